#pragma once
// SH-2 instruction handlers: the status and control registers, and the branches. Stands on
// sh2_ops_muldiv.h.

#include "sh2/sh2_ops_muldiv.h"

namespace varn {
namespace sh2 {

// Status and control registers
// ---------------------------------------------------------------------------------------

template <class I>
u32 op_clrt(u32) {
    set_t<I>(false);
    return 1;
}
template <class I>
u32 op_sett(u32) {
    set_t<I>(true);
    return 1;
}
template <class I>
u32 op_clrmac(u32) {
    I::cpu().mach = 0;
    I::cpu().macl = 0;
    return cost<I>(mem_cycles<I>(), 1);
}
template <class I>
u32 op_nop(u32) {
    return 1;
}

enum class Ctl { kSr, kGbr, kVbr, kMach, kMacl, kPr };
template <class I, Ctl R>
SH2_INLINE u32& ctl() {
    auto& c = I::cpu();
    if constexpr (R == Ctl::kSr) return c.sr;
    if constexpr (R == Ctl::kGbr) return c.gbr;
    if constexpr (R == Ctl::kVbr) return c.vbr;
    if constexpr (R == Ctl::kMach) return c.mach;
    if constexpr (R == Ctl::kMacl) return c.macl;
    if constexpr (R == Ctl::kPr) return c.pr;
}
// A new SR may unmask a pending interrupt: it is looked at from the next slice.
template <class I, Ctl R>
SH2_INLINE void set_ctl(u32 v) {
    ctl<I, R>() = v;
    if constexpr (R == Ctl::kSr) I::cpu().irq_check = 1;
}
// Register-to-register cycles: 1, except the MAC registers, which cost a memory access.
template <class I, Ctl R>
SH2_INLINE u32 ctl_cycles() {
    if constexpr (R == Ctl::kMach || R == Ctl::kMacl) return cost<I>(mem_cycles<I>(), 1);
    return 1;
}
template <class I, Ctl R>
u32 op_st(u32 ir) {  // STC, STS
    rn<I>(ir) = ctl<I, R>();
    return ctl_cycles<I, R>();
}
template <class I, Ctl R>
u32 op_ld(u32 ir) {  // LDC, LDS; the source register field is bits 8-11
    set_ctl<I, R>(rn<I>(ir));
    return ctl_cycles<I, R>();
}
template <class I, Ctl R>
u32 op_st_predec(u32 ir) {  // STC.L, STS.L
    const u32 a = rn<I>(ir) - 4;
    I::write32(a, ctl<I, R>());
    rn<I>(ir) = a;
    if constexpr (R == Ctl::kSr || R == Ctl::kGbr || R == Ctl::kVbr) {
        return cost<I>(3 - ((I::cpu().cur >> 1) & 1), 2);
    } else {
        return cost<I>(mem_cycles<I>(), 1);
    }
}
template <class I, Ctl R>
u32 op_ld_postinc(u32 ir) {  // LDC.L, LDS.L
    u32& n      = rn<I>(ir);
    const u32 v = I::read32(n);
    n += 4;
    set_ctl<I, R>(v);
    if constexpr (R == Ctl::kSr || R == Ctl::kGbr || R == Ctl::kVbr) {
        return 3;
    } else {
        return cost<I>(mem_cycles<I>(), 1);
    }
}

// ---------------------------------------------------------------------------------------
// Branches
// ---------------------------------------------------------------------------------------

// Conditional branches: taken when T equals `When`.
template <class I, bool When>
u32 op_bt(u32 ir) {
    if ((get_t<I>() != 0) != When) return 1;
    return Flow<I>::template branch<I>(insn_address<I>() + 4 + sign_extend8(ir) * 2, cost<I>(3, 1));
}
template <class I, bool When>
u32 op_bt_s(u32 ir) {
    if ((get_t<I>() != 0) != When) return Flow<I>::template delayed_not_taken<I>(1);
    return Flow<I>::template delayed<I>(insn_address<I>() + 4 + sign_extend8(ir) * 2,
                                        cost<I>(2, 1));
}
template <class I>
u32 op_bra(u32 ir) {
    return Flow<I>::template delayed<I>(insn_address<I>() + 4 + sign_extend(ir & 0xFFF, 12) * 2, 2);
}
template <class I>
u32 op_bsr(u32 ir) {
    const u32 a = insn_address<I>();
    I::cpu().pr = a + 4;
    return Flow<I>::template delayed<I>(a + 4 + sign_extend(ir & 0xFFF, 12) * 2, 2);
}
template <class I>
u32 op_braf(u32 ir) {
    return Flow<I>::template delayed<I>(insn_address<I>() + 4 + rn<I>(ir), 2);
}
template <class I>
u32 op_bsrf(u32 ir) {
    const u32 a = insn_address<I>();
    I::cpu().pr = a + 4;
    return Flow<I>::template delayed<I>(a + 4 + rn<I>(ir), 2);
}
template <class I>
u32 op_jmp(u32 ir) {
    return Flow<I>::template delayed<I>(rn<I>(ir), 2);
}
template <class I>
u32 op_jsr(u32 ir) {
    const u32 target = rn<I>(ir);
    I::cpu().pr      = insn_address<I>() + 4;
    return Flow<I>::template delayed<I>(target, 2);
}
template <class I>
u32 op_rts(u32) {
    return Flow<I>::template delayed<I>(I::cpu().pr, 2);
}
// PC and SR from the stack (all 32 bits of SR); the new mask is looked at from the next slice.
template <class I>
u32 op_rte(u32) {
    auto& c          = I::cpu();
    const u32 target = I::read32(c.r[15]);
    c.sr             = I::read32(c.r[15] + 4);
    c.r[15] += 8;
    c.irq_check = 1;
    return Flow<I>::template delayed<I>(target, 4);
}
// SR and the address after TRAPA stacked, then the handler from the vector table.
template <class I>
u32 op_trapa(u32 ir) {
    auto& c = I::cpu();
    c.r[15] -= 4;
    I::write32(c.r[15], c.sr);
    c.r[15] -= 4;
    I::write32(c.r[15], Flow<I>::template following<I>());
    return Flow<I>::template branch<I>(I::read32(c.vbr + (ir & 0xFF) * 4), 8);
}

// ---------------------------------------------------------------------------------------

}  // namespace sh2
}  // namespace varn
