// SH-2 waiting loops, the instruction facts (see sh2_loop_facts.h).

#include "sh2/sh2_loop_facts.h"

#include <algorithm>
#include <memory>
#include <span>

#include "base/pattern_table.h"
#include "sh2/sh2_bus.h"
#include "sh2/sh2_ops_handlers.h"

namespace varn {

namespace sh2_loops {

namespace {

// What an instruction is, as the core's own opcode table names it: the handler the table
// (built from the one pattern list, sh2_ops_handlers.h) runs for the word. Both cores' tables
// give a word the same instruction; the main core's is asked.
using sh2::Master;

template <Sh2Handler... Handlers>
bool runs_one_of(u32 ir) {
    const Sh2Handler h = sh2_jump_table[ir & 0xFFFF];
    return ((h == Handlers) || ...);
}

}  // namespace

// Instructions with a delay slot.
bool is_delayed_branch(u32 ir) {
    return runs_one_of<&sh2::op_bt_s<Master, true>, &sh2::op_bt_s<Master, false>,
                       &sh2::op_bra<Master>, &sh2::op_bsr<Master>, &sh2::op_braf<Master>,
                       &sh2::op_bsrf<Master>, &sh2::op_jmp<Master>, &sh2::op_jsr<Master>,
                       &sh2::op_rts<Master>, &sh2::op_rte<Master>>(ir);
}

// Instructions that load SR (LDC Rm,SR and LDC.L @Rm+,SR): an interrupt may be due after them.
bool is_sr_load(u32 ir) {
    return runs_one_of<&sh2::op_ld<Master, sh2::Ctl::kSr>,
                       &sh2::op_ld_postinc<Master, sh2::Ctl::kSr>>(ir);
}

// A branch on T (BT, BF, BT/S, BF/S): taken where T is `on_true`, with a slot where `slotted`.
bool is_branch_on_t(u32 ir, bool& on_true, bool& slotted) {
    const Sh2Handler h = sh2_jump_table[ir & 0xFFFF];
    on_true            = h == &sh2::op_bt<Master, true> || h == &sh2::op_bt_s<Master, true>;
    slotted            = h == &sh2::op_bt_s<Master, true> || h == &sh2::op_bt_s<Master, false>;
    return on_true || slotted || h == &sh2::op_bt<Master, false>;
}

// Whether instruction `ir` reads and changes nothing but registers, T not read (`sets_t`
// where it sets T by a test: TST, CMP/EQ).
bool register_only(u32 ir, bool& sets_t) {
    using sh2::Cmp, sh2::Ext, sh2::Logic;
    sets_t = runs_one_of<&sh2::op_tst<Master>, &sh2::op_tst_imm<Master>,
                         &sh2::op_cmp_eq_imm<Master>, &sh2::op_cmp<Master, Cmp::kEq>>(ir);
    return sets_t ||
           runs_one_of<&sh2::op_nop<Master>, &sh2::op_mov_imm<Master>, &sh2::op_add_imm<Master>,
                       &sh2::op_mov_rr<Master>, &sh2::op_ext<Master, Ext::kUB>,
                       &sh2::op_ext<Master, Ext::kUW>, &sh2::op_ext<Master, Ext::kSB>,
                       &sh2::op_ext<Master, Ext::kSW>, &sh2::op_logic<Master, Logic::kAnd>,
                       &sh2::op_logic_imm<Master, Logic::kAnd>, &sh2::op_shift_n<Master, true, 2>,
                       &sh2::op_shift_n<Master, true, 8>, &sh2::op_shift_n<Master, true, 16>,
                       &sh2::op_shift_n<Master, false, 2>, &sh2::op_shift_n<Master, false, 8>,
                       &sh2::op_shift_n<Master, false, 16>>(ir);
}

namespace {

// What an instruction reaches, for each handler of the core's pattern list
// (sh2_ops_handlers.h): the registers its encoding names (R0 where it is implied) and its
// memory operand. An instruction the core does not carry names every register and is refused
// (it raises an exception); so is one the list below leaves out (has_all_facts).
enum OpRegs : u8 { kNamesNone = 0, kNamesRn = 1, kNamesRm = 2, kNamesR0 = 4, kNamesAll = 8 };
// The memory operand's address: its base, and the displacement the instruction's low bits
// give (its 4-bit or 8-bit field times the operand's size).
enum class OpBase : u8 {
    kNoBase,
    kAtR0Rn,
    kAtR0Rm,
    kAtRn,
    kAtRnPredec,
    kAtRm,
    kAtPc,
    kAtPcLong,
    kAtGbr,
    kAtGbrR0
};
enum class OpDisp : u8 { kNoDisp, kLow4, kLow8 };

struct OpFacts {
    Sh2Handler handler;
    u8 regs;
    Sh2LoopStepKind kind = kNone;
    OpBase base          = OpBase::kNoBase;
    u8 size              = 0;
    OpDisp disp          = OpDisp::kNoDisp;
};

// Instructions that reach no memory, by the registers they name.
constexpr OpFacts regs_only(Sh2Handler h, u8 regs) { return {h, regs}; }
// Instructions the round may not hold: read-modify-write, MAC, exceptions, SLEEP.
constexpr OpFacts refused(Sh2Handler h, u8 regs) { return {h, regs, kRefused}; }
constexpr OpFacts loads_from(Sh2Handler h, u8 regs, OpBase base, u8 size,
                             OpDisp d = OpDisp::kNoDisp) {
    return {h, regs, kLoad, base, size, d};
}
constexpr OpFacts stores_to(Sh2Handler h, u8 regs, OpBase base, u8 size,
                            OpDisp d = OpDisp::kNoDisp) {
    return {h, regs, kStore, base, size, d};
}

using sh2::Cmp, sh2::Ctl, sh2::Ext, sh2::Logic, sh2::Size;
using enum OpBase;
using enum OpDisp;
constexpr u8 kRn = kNamesRn, kNM = kNamesRn | kNamesRm, kNM0 = kNM | kNamesR0,
             kM0 = kNamesRm | kNamesR0, kR0 = kNamesR0;

template <Size S>
constexpr u8 kBytes = S == Size::kB   ? 1
                      : S == Size::kW ? 2
                                      : 4;

// The forms of one size: stores and loads through Rn, Rm, R0 and GBR.
template <Size S>
constexpr std::array<OpFacts, 8> sized_moves() {
    return {{
        stores_to(&sh2::op_store_r0<Master, S>, kNM0, kAtR0Rn, kBytes<S>),
        loads_from(&sh2::op_load_r0<Master, S>, kNM0, kAtR0Rm, kBytes<S>),
        stores_to(&sh2::op_store_ind<Master, S>, kNM, kAtRn, kBytes<S>),
        stores_to(&sh2::op_store_predec<Master, S>, kNM, kAtRnPredec, kBytes<S>),
        loads_from(&sh2::op_load_ind<Master, S>, kNM, kAtRm, kBytes<S>),
        loads_from(&sh2::op_load_postinc<Master, S>, kNM, kAtRm, kBytes<S>),
        stores_to(&sh2::op_store_gbr<Master, S>, kR0, kAtGbr, kBytes<S>, kLow8),
        loads_from(&sh2::op_load_gbr<Master, S>, kR0, kAtGbr, kBytes<S>, kLow8),
    }};
}

// The control and system registers' moves: STC/STS Rn, LDC/LDS Rm (named in the n field),
// and their forms through memory.
template <Ctl C>
constexpr std::array<OpFacts, 4> control_moves() {
    return {{
        regs_only(&sh2::op_st<Master, C>, kRn),
        regs_only(&sh2::op_ld<Master, C>, kRn),
        stores_to(&sh2::op_st_predec<Master, C>, kRn, kAtRnPredec, 4),
        loads_from(&sh2::op_ld_postinc<Master, C>, kRn, kAtRn, 4),
    }};
}

constexpr std::array<OpFacts, 89> kSingleFacts = {{
    refused(&sh2::op_illegal<Master>, kNamesAll),
    regs_only(&sh2::op_bsrf<Master>, kRn),
    regs_only(&sh2::op_braf<Master>, kRn),
    regs_only(&sh2::op_mul_l<Master>, kNM),
    regs_only(&sh2::op_clrt<Master>, kNamesNone),
    regs_only(&sh2::op_sett<Master>, kNamesNone),
    regs_only(&sh2::op_clrmac<Master>, kNamesNone),
    regs_only(&sh2::op_nop<Master>, kNamesNone),
    regs_only(&sh2::op_div0u<Master>, kNamesNone),
    regs_only(&sh2::op_movt<Master>, kRn),
    regs_only(&sh2::op_rts<Master>, kNamesNone),
    refused(sh2::sleep_handler<Master>(), kNamesNone),
    refused(&sh2::op_rte<Master>, kNamesNone),
    refused(&sh2::op_mac_l<Master>, kNM0),
    stores_to(&sh2::op_store_l_disp<Master>, kNM, kAtRn, 4, kLow4),
    regs_only(&sh2::op_div0s<Master>, kNM),
    regs_only(&sh2::op_tst<Master>, kNM),
    regs_only(&sh2::op_logic<Master, Logic::kAnd>, kNM),
    regs_only(&sh2::op_logic<Master, Logic::kXor>, kNM),
    regs_only(&sh2::op_logic<Master, Logic::kOr>, kNM),
    regs_only(&sh2::op_cmp_str<Master>, kNM),
    regs_only(&sh2::op_xtrct<Master>, kNM),
    regs_only(&sh2::op_mulu_w<Master>, kNM),
    regs_only(&sh2::op_muls_w<Master>, kNM),
    regs_only(&sh2::op_cmp<Master, Cmp::kEq>, kNM),
    regs_only(&sh2::op_cmp<Master, Cmp::kHs>, kNM),
    regs_only(&sh2::op_cmp<Master, Cmp::kGe>, kNM),
    regs_only(&sh2::op_div1<Master>, kNM),
    regs_only(&sh2::op_dmulu<Master>, kNM),
    regs_only(&sh2::op_cmp<Master, Cmp::kHi>, kNM),
    regs_only(&sh2::op_cmp<Master, Cmp::kGt>, kNM),
    regs_only(&sh2::op_sub<Master>, kNM),
    regs_only(&sh2::op_subc<Master>, kNM),
    regs_only(&sh2::op_subv<Master>, kNM),
    regs_only(&sh2::op_add<Master>, kNM),
    regs_only(&sh2::op_dmuls<Master>, kNM),
    regs_only(&sh2::op_addc<Master>, kNM),
    regs_only(&sh2::op_addv<Master>, kNM),
    regs_only(&sh2::op_shll<Master>, kRn),
    regs_only(&sh2::op_dt<Master>, kRn),
    regs_only(&sh2::op_shlr<Master>, kRn),
    regs_only(&sh2::op_cmp_pz<Master>, kRn),
    regs_only(&sh2::op_shar<Master>, kRn),
    regs_only(&sh2::op_rotl<Master>, kRn),
    regs_only(&sh2::op_rotcl<Master>, kRn),
    regs_only(&sh2::op_rotr<Master>, kRn),
    regs_only(&sh2::op_cmp_pl<Master>, kRn),
    regs_only(&sh2::op_rotcr<Master>, kRn),
    regs_only(&sh2::op_shift_n<Master, true, 2>, kRn),
    regs_only(&sh2::op_shift_n<Master, true, 8>, kRn),
    regs_only(&sh2::op_shift_n<Master, true, 16>, kRn),
    regs_only(&sh2::op_shift_n<Master, false, 2>, kRn),
    regs_only(&sh2::op_shift_n<Master, false, 8>, kRn),
    regs_only(&sh2::op_shift_n<Master, false, 16>, kRn),
    regs_only(&sh2::op_jsr<Master>, kRn),
    refused(&sh2::op_tas<Master>, kRn),
    regs_only(&sh2::op_jmp<Master>, kRn),
    refused(&sh2::op_mac_w<Master>, kNM),
    loads_from(&sh2::op_load_l_disp<Master>, kNM, kAtRm, 4, kLow4),
    regs_only(&sh2::op_mov_rr<Master>, kNM),
    regs_only(&sh2::op_not<Master>, kNM),
    regs_only(&sh2::op_swap_b<Master>, kNM),
    regs_only(&sh2::op_swap_w<Master>, kNM),
    regs_only(&sh2::op_negc<Master>, kNM),
    regs_only(&sh2::op_neg<Master>, kNM),
    regs_only(&sh2::op_ext<Master, Ext::kUB>, kNM),
    regs_only(&sh2::op_ext<Master, Ext::kUW>, kNM),
    regs_only(&sh2::op_ext<Master, Ext::kSB>, kNM),
    regs_only(&sh2::op_ext<Master, Ext::kSW>, kNM),
    regs_only(&sh2::op_add_imm<Master>, kRn),
    stores_to(&sh2::op_store_r0_disp<Master, Size::kB>, kM0, kAtRm, 1, kLow4),
    stores_to(&sh2::op_store_r0_disp<Master, Size::kW>, kM0, kAtRm, 2, kLow4),
    loads_from(&sh2::op_load_r0_disp<Master, Size::kB>, kM0, kAtRm, 1, kLow4),
    loads_from(&sh2::op_load_r0_disp<Master, Size::kW>, kM0, kAtRm, 2, kLow4),
    regs_only(&sh2::op_cmp_eq_imm<Master>, kR0),
    regs_only(&sh2::op_bt<Master, true>, kNamesNone),
    regs_only(&sh2::op_bt<Master, false>, kNamesNone),
    regs_only(&sh2::op_bt_s<Master, true>, kNamesNone),
    regs_only(&sh2::op_bt_s<Master, false>, kNamesNone),
    loads_from(&sh2::op_mov_w_pc<Master>, kRn, kAtPc, 2, kLow8),
    regs_only(&sh2::op_bra<Master>, kNamesNone),
    regs_only(&sh2::op_bsr<Master>, kNamesNone),
    refused(&sh2::op_trapa<Master>, kNamesNone),
    regs_only(&sh2::op_mova<Master>, kR0),
    regs_only(&sh2::op_tst_imm<Master>, kR0),
    regs_only(&sh2::op_logic_imm<Master, Logic::kAnd>, kR0),
    regs_only(&sh2::op_logic_imm<Master, Logic::kXor>, kR0),
    regs_only(&sh2::op_logic_imm<Master, Logic::kOr>, kR0),
    loads_from(&sh2::op_tst_gbr<Master>, kR0, kAtGbrR0, 1),
}};
constexpr std::array<OpFacts, 5> kMoreFacts    = {{
       refused(&sh2::op_logic_gbr<Master, Logic::kAnd>, kR0),
       refused(&sh2::op_logic_gbr<Master, Logic::kXor>, kR0),
       refused(&sh2::op_logic_gbr<Master, Logic::kOr>, kR0),
       loads_from(&sh2::op_mov_l_pc<Master>, kRn, kAtPcLong, 4, kLow8),
       regs_only(&sh2::op_mov_imm<Master>, kRn),
}};

template <std::size_t... N>
constexpr auto joined(const std::array<OpFacts, N>&... parts) {
    std::array<OpFacts, (N + ...)> out{};
    std::size_t i = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + i), i += N), ...);
    return out;
}

constexpr auto kOpFacts =
    joined(kSingleFacts, kMoreFacts, sized_moves<Size::kB>(), sized_moves<Size::kW>(),
           sized_moves<Size::kL>(), control_moves<Ctl::kSr>(), control_moves<Ctl::kGbr>(),
           control_moves<Ctl::kVbr>(), control_moves<Ctl::kMach>(), control_moves<Ctl::kMacl>(),
           control_moves<Ctl::kPr>());

static_assert(kOpFacts[0].handler == &sh2::op_illegal<Master> && kOpFacts.size() < 256);

// A handler's facts; those of a word the core does not carry where the list has none
// (has_all_facts tells).
u8 facts_of(Sh2Handler h) {
    for (std::size_t i = 0; i < kOpFacts.size(); ++i) {
        if (kOpFacts[i].handler == h) return static_cast<u8>(i);
    }
    return 0;
}

// The facts of every word, built once from the pattern list as the core's table is.
const OpFacts& facts(u32 ir) {
    static const auto index = [] {
        constexpr auto& patterns = sh2::kPatterns<Master>;
        std::array<OpcodePattern<u8>, patterns.size()> of{};
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            of[i] = {facts_of(patterns[i].handler), patterns[i].match, patterns[i].mask};
        }
        auto table = std::make_unique<std::array<u8, kOpcodeTableSize>>();
        (void)build_pattern_table<u8>(std::span(of), std::span(*table), MatchOrder::kLastWins);
        return table;
    }();
    return kOpFacts[(*index)[ir & 0xFFFF]];
}

}  // namespace

Sh2LoopOperand operand(u32 ir, u32 pc, const std::array<u32, 16>& r, u32 gbr, bool slot) {
    const OpFacts& f = facts(ir);
    if (f.kind == kNone || f.kind == kRefused) return {f.kind};
    const u32 n = (ir >> 8) & 15, m = (ir >> 4) & 15;
    const u32 disp = f.disp == kLow4   ? (ir & 15) * f.size
                     : f.disp == kLow8 ? (ir & 0xFF) * f.size
                                       : 0;
    u32 base       = 0;
    switch (f.base) {
        case kAtR0Rn:
            base = r[0] + r[n];
            break;
        case kAtR0Rm:
            base = r[0] + r[m];
            break;
        case kAtRn:
            base = r[n];
            break;
        case kAtRnPredec:
            base = r[n] - f.size;
            break;
        case kAtRm:
            base = r[m];
            break;
        case kAtPc:
        case kAtPcLong:
            if (slot) return {kRefused};
            base = f.base == kAtPc ? pc + 4 : (pc + 4) & ~3u;
            break;
        case kAtGbr:
            base = gbr;
            break;
        case kAtGbrR0:
            base = gbr + r[0];
            break;
        case kNoBase:
            break;
    }
    return {f.kind, base + disp, f.size};
}

bool has_all_facts() {
    return std::ranges::all_of(sh2::kPatterns<Master>, [](const auto& p) {
        return p.handler == &sh2::op_illegal<Master> || facts_of(p.handler) != 0;
    });
}

u32 regs_used(u32 ir) {
    const u8 regs = facts(ir).regs;
    if ((regs & kNamesAll) != 0) return 0xFFFF;
    return ((regs & kNamesRn) != 0 ? 1u << ((ir >> 8) & 15) : 0) |
           ((regs & kNamesRm) != 0 ? 1u << ((ir >> 4) & 15) : 0) |
           ((regs & kNamesR0) != 0 ? 1u : 0);
}

// Whether instruction `ir` might read or write register `x`.
bool may_touch(u32 ir, u32 x) { return (regs_used(ir) >> x & 1) != 0; }

// Whether `ir` gives register `x` a value without reading it first: Rn of the moves of an
// immediate or a PC-relative word, and of the loads and unary operations from another Rm; R0
// of the GBR loads, MOVA and the R0 loads from another Rm.
bool overwrites(u32 ir, u32 x) {
    using sh2::Ext, sh2::Size;
    const u32 n = (ir >> 8) & 15, m = (ir >> 4) & 15;
    if (runs_one_of<&sh2::op_mov_imm<Master>, &sh2::op_mov_w_pc<Master>, &sh2::op_mov_l_pc<Master>>(
            ir))
        return n == x;
    if (runs_one_of<&sh2::op_load_ind<Master, Size::kB>, &sh2::op_load_ind<Master, Size::kW>,
                    &sh2::op_load_ind<Master, Size::kL>, &sh2::op_mov_rr<Master>,
                    &sh2::op_not<Master>, &sh2::op_swap_b<Master>, &sh2::op_swap_w<Master>,
                    &sh2::op_negc<Master>, &sh2::op_neg<Master>, &sh2::op_ext<Master, Ext::kUB>,
                    &sh2::op_ext<Master, Ext::kUW>, &sh2::op_ext<Master, Ext::kSB>,
                    &sh2::op_ext<Master, Ext::kSW>, &sh2::op_load_l_disp<Master>>(ir))
        return n == x && m != x;
    if (runs_one_of<&sh2::op_load_gbr<Master, Size::kB>, &sh2::op_load_gbr<Master, Size::kW>,
                    &sh2::op_load_gbr<Master, Size::kL>, &sh2::op_mova<Master>>(ir))
        return x == 0;
    if (runs_one_of<&sh2::op_load_r0_disp<Master, Size::kB>,
                    &sh2::op_load_r0_disp<Master, Size::kW>>(ir))
        return x == 0 && m != 0;
    return false;
}

}  // namespace sh2_loops

}  // namespace varn
