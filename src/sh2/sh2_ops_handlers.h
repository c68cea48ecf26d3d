#pragma once
// The SH-2 instruction handlers and the pattern list the opcode tables are built from, as
// headers stacked in order, each on the one before: sh2_ops_flow.h (the flows and the halting
// instructions), sh2_ops_moves.h, sh2_ops_alu.h, sh2_ops_muldiv.h, sh2_ops_control.h (status
// registers and branches), and this one: the pattern list and the table build.

#include "sh2/sh2_ops_control.h"

namespace varn {
namespace sh2 {

// The pattern list
// ---------------------------------------------------------------------------------------

// SHLL's mask: the main table gives it 0x4n00 alone; the older table takes every 0x4nm0 that
// no later entry claims (0x4n30 and the like shift Rn left instead of halting).
template <class I>
constexpr u16 shll_mask() {
    return kOwnFlow<I> ? 0xF00F : 0xF0FF;
}

template <class I>
constexpr std::array<OpcodePattern<Sh2Handler>, kSh2PatternCount> patterns() {
    using enum Ctl;
    return {{
        {&op_illegal<I>, 0x0000, 0x0000},  // anything no later entry claims
        {&op_st<I, kSr>, 0x0002, 0xF0FF},
        {&op_st<I, kGbr>, 0x0012, 0xF0FF},
        {&op_st<I, kVbr>, 0x0022, 0xF0FF},
        {&op_bsrf<I>, 0x0003, 0xF0FF},
        {&op_braf<I>, 0x0023, 0xF0FF},
        {&op_store_r0<I, kB>, 0x0004, 0xF00F},
        {&op_store_r0<I, kW>, 0x0005, 0xF00F},
        {&op_store_r0<I, kL>, 0x0006, 0xF00F},
        {&op_mul_l<I>, 0x0007, 0xF00F},
        {&op_clrt<I>, 0x0008, 0xFFFF},
        {&op_sett<I>, 0x0018, 0xFFFF},
        {&op_clrmac<I>, 0x0028, 0xFFFF},
        {&op_nop<I>, 0x0009, 0xFFFF},
        {&op_div0u<I>, 0x0019, 0xFFFF},
        {&op_movt<I>, 0x0029, 0xF0FF},
        {&op_st<I, kMach>, 0x000A, 0xF0FF},
        {&op_st<I, kMacl>, 0x001A, 0xF0FF},
        {&op_st<I, kPr>, 0x002A, 0xF0FF},
        {&op_rts<I>, 0x000B, 0xFFFF},
        {sleep_handler<I>(), 0x001B, 0xFFFF},  // SLEEP
        {&op_rte<I>, 0x002B, 0xFFFF},
        {&op_load_r0<I, kB>, 0x000C, 0xF00F},
        {&op_load_r0<I, kW>, 0x000D, 0xF00F},
        {&op_load_r0<I, kL>, 0x000E, 0xF00F},
        {&op_mac_l<I>, 0x000F, 0xF00F},
        {&op_store_l_disp<I>, 0x1000, 0xF000},
        {&op_store_ind<I, kB>, 0x2000, 0xF00F},
        {&op_store_ind<I, kW>, 0x2001, 0xF00F},
        {&op_store_ind<I, kL>, 0x2002, 0xF00F},
        {&op_store_predec<I, kB>, 0x2004, 0xF00F},
        {&op_store_predec<I, kW>, 0x2005, 0xF00F},
        {&op_store_predec<I, kL>, 0x2006, 0xF00F},
        {&op_div0s<I>, 0x2007, 0xF00F},
        {&op_tst<I>, 0x2008, 0xF00F},
        {&op_logic<I, Logic::kAnd>, 0x2009, 0xF00F},
        {&op_logic<I, Logic::kXor>, 0x200A, 0xF00F},
        {&op_logic<I, Logic::kOr>, 0x200B, 0xF00F},
        {&op_cmp_str<I>, 0x200C, 0xF00F},
        {&op_xtrct<I>, 0x200D, 0xF00F},
        {&op_mulu_w<I>, 0x200E, 0xF00F},
        {&op_muls_w<I>, 0x200F, 0xF00F},
        {&op_cmp<I, Cmp::kEq>, 0x3000, 0xF00F},
        {&op_cmp<I, Cmp::kHs>, 0x3002, 0xF00F},
        {&op_cmp<I, Cmp::kGe>, 0x3003, 0xF00F},
        {&op_div1<I>, 0x3004, 0xF00F},
        {&op_dmulu<I>, 0x3005, 0xF00F},
        {&op_cmp<I, Cmp::kHi>, 0x3006, 0xF00F},
        {&op_cmp<I, Cmp::kGt>, 0x3007, 0xF00F},
        {&op_sub<I>, 0x3008, 0xF00F},
        {&op_subc<I>, 0x300A, 0xF00F},
        {&op_subv<I>, 0x300B, 0xF00F},
        {&op_add<I>, 0x300C, 0xF00F},
        {&op_dmuls<I>, 0x300D, 0xF00F},
        {&op_addc<I>, 0x300E, 0xF00F},
        {&op_addv<I>, 0x300F, 0xF00F},
        {&op_shll<I>, 0x4000, shll_mask<I>()},
        {&op_dt<I>, 0x4010, 0xF0FF},
        {&op_shll<I>, 0x4020, 0xF0FF},  // SHAL
        {&op_shlr<I>, 0x4001, 0xF0FF},
        {&op_cmp_pz<I>, 0x4011, 0xF0FF},
        {&op_shar<I>, 0x4021, 0xF0FF},
        {&op_st_predec<I, kMach>, 0x4002, 0xF0FF},
        {&op_st_predec<I, kMacl>, 0x4012, 0xF0FF},
        {&op_st_predec<I, kPr>, 0x4022, 0xF0FF},
        {&op_st_predec<I, kSr>, 0x4003, 0xF0FF},
        {&op_st_predec<I, kGbr>, 0x4013, 0xF0FF},
        {&op_st_predec<I, kVbr>, 0x4023, 0xF0FF},
        {&op_rotl<I>, 0x4004, 0xF0FF},
        {&op_rotcl<I>, 0x4024, 0xF0FF},
        {&op_rotr<I>, 0x4005, 0xF0FF},
        {&op_cmp_pl<I>, 0x4015, 0xF0FF},
        {&op_rotcr<I>, 0x4025, 0xF0FF},
        {&op_ld_postinc<I, kMach>, 0x4006, 0xF0FF},
        {&op_ld_postinc<I, kMacl>, 0x4016, 0xF0FF},
        {&op_ld_postinc<I, kPr>, 0x4026, 0xF0FF},
        {&op_ld_postinc<I, kSr>, 0x4007, 0xF0FF},
        {&op_ld_postinc<I, kGbr>, 0x4017, 0xF0FF},
        {&op_ld_postinc<I, kVbr>, 0x4027, 0xF0FF},
        {&op_shift_n<I, true, 2>, 0x4008, 0xF0FF},
        {&op_shift_n<I, true, 8>, 0x4018, 0xF0FF},
        {&op_shift_n<I, true, 16>, 0x4028, 0xF0FF},
        {&op_shift_n<I, false, 2>, 0x4009, 0xF0FF},
        {&op_shift_n<I, false, 8>, 0x4019, 0xF0FF},
        {&op_shift_n<I, false, 16>, 0x4029, 0xF0FF},
        {&op_ld<I, kMach>, 0x400A, 0xF0FF},
        {&op_ld<I, kMacl>, 0x401A, 0xF0FF},
        {&op_ld<I, kPr>, 0x402A, 0xF0FF},
        {&op_jsr<I>, 0x400B, 0xF0FF},
        {&op_tas<I>, 0x401B, 0xF0FF},
        {&op_jmp<I>, 0x402B, 0xF0FF},
        {&op_ld<I, kSr>, 0x400E, 0xF0FF},
        {&op_ld<I, kGbr>, 0x401E, 0xF0FF},
        {&op_ld<I, kVbr>, 0x402E, 0xF0FF},
        {&op_mac_w<I>, 0x400F, 0xF00F},
        {&op_load_l_disp<I>, 0x5000, 0xF000},
        {&op_load_ind<I, kB>, 0x6000, 0xF00F},
        {&op_load_ind<I, kW>, 0x6001, 0xF00F},
        {&op_load_ind<I, kL>, 0x6002, 0xF00F},
        {&op_mov_rr<I>, 0x6003, 0xF00F},
        {&op_load_postinc<I, kB>, 0x6004, 0xF00F},
        {&op_load_postinc<I, kW>, 0x6005, 0xF00F},
        {&op_load_postinc<I, kL>, 0x6006, 0xF00F},
        {&op_not<I>, 0x6007, 0xF00F},
        {&op_swap_b<I>, 0x6008, 0xF00F},
        {&op_swap_w<I>, 0x6009, 0xF00F},
        {&op_negc<I>, 0x600A, 0xF00F},
        {&op_neg<I>, 0x600B, 0xF00F},
        {&op_ext<I, Ext::kUB>, 0x600C, 0xF00F},
        {&op_ext<I, Ext::kUW>, 0x600D, 0xF00F},
        {&op_ext<I, Ext::kSB>, 0x600E, 0xF00F},
        {&op_ext<I, Ext::kSW>, 0x600F, 0xF00F},
        {&op_add_imm<I>, 0x7000, 0xF000},
        {&op_store_r0_disp<I, kB>, 0x8000, 0xFF00},
        {&op_store_r0_disp<I, kW>, 0x8100, 0xFF00},
        {&op_load_r0_disp<I, kB>, 0x8400, 0xFF00},
        {&op_load_r0_disp<I, kW>, 0x8500, 0xFF00},
        {&op_cmp_eq_imm<I>, 0x8800, 0xFF00},
        {&op_bt<I, true>, 0x8900, 0xFF00},
        {&op_bt<I, false>, 0x8B00, 0xFF00},
        {&op_bt_s<I, true>, 0x8D00, 0xFF00},
        {&op_bt_s<I, false>, 0x8F00, 0xFF00},
        {&op_mov_w_pc<I>, 0x9000, 0xF000},
        {&op_bra<I>, 0xA000, 0xF000},
        {&op_bsr<I>, 0xB000, 0xF000},
        {&op_store_gbr<I, kB>, 0xC000, 0xFF00},
        {&op_store_gbr<I, kW>, 0xC100, 0xFF00},
        {&op_store_gbr<I, kL>, 0xC200, 0xFF00},
        {&op_trapa<I>, 0xC300, 0xFF00},
        {&op_load_gbr<I, kB>, 0xC400, 0xFF00},
        {&op_load_gbr<I, kW>, 0xC500, 0xFF00},
        {&op_load_gbr<I, kL>, 0xC600, 0xFF00},
        {&op_mova<I>, 0xC700, 0xFF00},
        {&op_tst_imm<I>, 0xC800, 0xFF00},
        {&op_logic_imm<I, Logic::kAnd>, 0xC900, 0xFF00},
        {&op_logic_imm<I, Logic::kXor>, 0xCA00, 0xFF00},
        {&op_logic_imm<I, Logic::kOr>, 0xCB00, 0xFF00},
        {&op_tst_gbr<I>, 0xCC00, 0xFF00},
        {&op_logic_gbr<I, Logic::kAnd>, 0xCD00, 0xFF00},
        {&op_logic_gbr<I, Logic::kXor>, 0xCE00, 0xFF00},
        {&op_logic_gbr<I, Logic::kOr>, 0xCF00, 0xFF00},
        {&op_mov_l_pc<I>, 0xD000, 0xF000},
        {&op_mov_imm<I>, 0xE000, 0xF000},
    }};
}

template <class I>
constexpr auto kPatterns = patterns<I>();

// Fills instance I's table from the pattern list. The list is checked by the census test; a
// typing error in it leaves the table as it was and is reported there.
template <class I>
void build_table() {
    (void)build_pattern_table<Sh2Handler>(std::span(kPatterns<I>), std::span(I::table()),
                                          MatchOrder::kLastWins);
}

// MOV.W/L @(disp,PC),Rn as the speed switch stands at power-on: their operand read from the
// code's image with the speed paths on (the pattern list's handlers), through the bus alone
// with them off. The words are those the table gives either form of each.
template <class I>
void pick_pc_operands(bool from_image) {
    if constexpr (!kOwnFlow<I>) {
        for (Sh2Handler& h : I::table()) {
            if (h == &op_mov_w_pc<I> || h == &op_mov_w_pc<I, false>) {
                h = from_image ? &op_mov_w_pc<I> : &op_mov_w_pc<I, false>;
            } else if (h == &op_mov_l_pc<I> || h == &op_mov_l_pc<I, false>) {
                h = from_image ? &op_mov_l_pc<I> : &op_mov_l_pc<I, false>;
            }
        }
    }
}

// Until the build, every word halts (so a table used too early never jumps through null).
template <class I>
Sh2JumpTable unbuilt_table() {
    Sh2JumpTable t;
    t.fill(&op_illegal<I>);
    return t;
}

}  // namespace sh2
}  // namespace varn
