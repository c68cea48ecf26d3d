#pragma once
// SH-2 instruction handlers: multiplication and division. Stands on sh2_ops_alu.h.

#include "sh2/sh2_ops_alu.h"

namespace varn {
namespace sh2 {

// Multiplication and division
// ---------------------------------------------------------------------------------------

template <class I>
u32 op_mul_l(u32 ir) {
    I::cpu().macl = rn<I>(ir) * rm<I>(ir);
    return cost<I>(3, 1);
}
template <class I>
u32 op_muls_w(u32 ir) {
    I::cpu().macl = static_cast<u32>(static_cast<s32>(static_cast<s16>(rn<I>(ir))) *
                                     static_cast<s16>(rm<I>(ir)));
    return cost<I>(1, 2);
}
template <class I>
u32 op_mulu_w(u32 ir) {
    I::cpu().macl = (rn<I>(ir) & 0xFFFF) * (rm<I>(ir) & 0xFFFF);
    return cost<I>(1, 2);
}
template <class I>
SH2_INLINE void set_mac(u64 v) {
    I::cpu().mach = static_cast<u32>(v >> 32);
    I::cpu().macl = static_cast<u32>(v);
}
template <class I>
SH2_INLINE u64 get_mac() {
    return (u64{I::cpu().mach} << 32) | I::cpu().macl;
}
template <class I>
u32 op_dmuls(u32 ir) {
    set_mac<I>(static_cast<u64>(s64{static_cast<s32>(rn<I>(ir))} * static_cast<s32>(rm<I>(ir))));
    return cost<I>(3, 2);
}
template <class I>
u32 op_dmulu(u32 ir) {
    set_mac<I>(u64{rn<I>(ir)} * rm<I>(ir));
    return cost<I>(3, 2);
}

// MAC.L @Rm+,@Rn+: the long at Rm, then the long at Rn, their signed product added to
// MACH:MACL. With S set the sum is held within 48 signed bits.
template <class I>
u32 op_mac_l(u32 ir) {
    u32& m      = rm<I>(ir);
    const s32 a = static_cast<s32>(I::read32(m));
    m += 4;
    u32& n      = rn<I>(ir);
    const s32 b = static_cast<s32>(I::read32(n));
    n += 4;
    const s64 product = s64{a} * b;
    const s64 mac     = static_cast<s64>(get_mac<I>());
    s64 sum;
    const bool wrapped = __builtin_add_overflow(mac, product, &sum);
    if (I::cpu().sr & kSh2SrS) {
        constexpr s64 kMax = 0x00007FFFFFFFFFFFLL, kMin = -0x0000800000000000LL;
        // A sum that wrapped has the sign of its operands (both the same).
        const bool negative = wrapped ? product < 0 : sum < 0;
        if (wrapped || sum > kMax || sum < kMin) sum = negative ? kMin : kMax;
    }
    set_mac<I>(static_cast<u64>(sum));
    return cost<I>(3, 1);
}

// MAC.W @Rm+,@Rn+: the word at Rm, then the word at Rn. With S set, the product is added to
// MACL alone, a signed overflow giving the limit of its sign and setting bit 0 of MACH; with S
// clear it is added to the whole 64-bit MACH:MACL, sign-extended.
template <class I>
u32 op_mac_w(u32 ir) {
    u32& m      = rm<I>(ir);
    const s16 a = static_cast<s16>(I::read16(m));
    m += 2;
    u32& n      = rn<I>(ir);
    const s16 b = static_cast<s16>(I::read16(n));
    n += 2;
    const s32 product = s32{a} * b;
    auto& c           = I::cpu();
    if (c.sr & kSh2SrS) {
        const s64 sum = s64{static_cast<s32>(c.macl)} + product;
        if (sum > 0x7FFFFFFF || sum < -0x80000000LL) {
            c.mach |= 1;
            c.macl = sum > 0 ? 0x7FFFFFFFu : 0x80000000u;
        } else {
            c.macl = static_cast<u32>(sum);
        }
    } else {
        set_mac<I>(get_mac<I>() + static_cast<u64>(s64{product}));
    }
    return cost<I>(3, 2);
}

// Division steps. Q and M as the SR shows them are kept in step with the working copies.
template <class I>
SH2_INLINE void set_div_state(u32 q, u32 m, bool t) {
    auto& c = I::cpu();
    c.div_q = 0u - q;
    c.div_m = 0u - m;
    c.sr    = (c.sr & ~(kSh2SrQ | kSh2SrM | kSh2SrT)) | (q ? kSh2SrQ : 0) | (m ? kSh2SrM : 0) |
           (t ? kSh2SrT : 0);
}
template <class I>
u32 op_div0u(u32) {
    set_div_state<I>(0, 0, false);
    return 1;
}
template <class I>
u32 op_div0s(u32 ir) {
    const u32 q = rn<I>(ir) >> 31, m = rm<I>(ir) >> 31;
    set_div_state<I>(q, m, q != m);
    return 1;
}
// One step of non-restoring division: Rn shifted left through T; Rm subtracted when the last
// step's Q equals M, added otherwise; the new Q from the shifted-out bit, M and the carry.
// The processor shifts Rn before it reads Rm, so DIV1 Rn,Rn works with the shifted value.
template <class I>
u32 op_div1(u32 ir) {
    auto& c        = I::cpu();
    u32& n         = rn<I>(ir);
    const u32 oldq = c.div_q & 1;
    const u32 m    = c.div_m & 1;
    u32 q          = n >> 31;
    const u32 was  = (n << 1) | get_t<I>();
    n              = was;
    const u32 d    = rm<I>(ir);
    u32 carry;
    if (oldq == m) {
        n     = was - d;
        carry = n > was;  // borrow
    } else {
        n     = was + d;
        carry = n < was;
    }
    q = q ^ m ^ carry;
    set_div_state<I>(q, m, q == m);
    return 1;
}

// ---------------------------------------------------------------------------------------

}  // namespace sh2
}  // namespace varn
