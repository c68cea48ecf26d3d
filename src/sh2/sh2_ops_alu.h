/*
 * Handlers for the arithmetic, logic, shift and rotate instructions, each a template over I: it
 * decodes its registers from the instruction word through rn and rm, writes the result and, where
 * the instruction has one, the T bit, and returns a cycle count, 1 for the register forms. The
 * forms on the byte at GBR + R0 use I::read8 and I::write8 and take their count from cost<I>.
 * Carries and borrows come from 64-bit sums, signed overflows from sign bits.
 */
#pragma once
// SH-2 instruction handlers: arithmetic, logic, shifts and rotates. Stands on
// sh2_ops_moves.h.

#include "sh2/sh2_ops_moves.h"

namespace varn {
namespace sh2 {

// ---------------------------------------------------------------------------------------
// Arithmetic and logic
// ---------------------------------------------------------------------------------------

template <class I>
u32 op_add(u32 ir) {
    rn<I>(ir) += rm<I>(ir);
    return 1;
}
template <class I>
u32 op_add_imm(u32 ir) {
    rn<I>(ir) += sign_extend8(ir);
    return 1;
}
template <class I>
u32 op_addc(u32 ir) {
    const u32 a = rn<I>(ir), b = rm<I>(ir);
    // Worked in 64 bits so the carry lands in bit 32: 0xFFFFFFFF + 0 with T 1 gives Rn 0 and T 1.
    const u64 s = u64{a} + b + get_t<I>();
    rn<I>(ir)   = static_cast<u32>(s);
    set_t<I>((s >> 32) != 0);
    return 1;
}
template <class I>
u32 op_addv(u32 ir) {
    const u32 a = rn<I>(ir), b = rm<I>(ir), s = a + b;
    rn<I>(ir) = s;
    // Overflow when both operands share a sign the sum lacks: 0x7FFFFFFF + 1 gives 0x80000000 and
    // T 1.
    set_t<I>((~(a ^ b) & (a ^ s)) >> 31);
    return 1;
}
template <class I>
u32 op_sub(u32 ir) {
    rn<I>(ir) -= rm<I>(ir);
    return 1;
}
template <class I>
u32 op_subc(u32 ir) {
    const u32 a = rn<I>(ir), b = rm<I>(ir);
    // A borrow wraps the 64-bit difference and sets bit 32: 0 - 1 with T 0 gives T 1.
    const u64 d = u64{a} - b - get_t<I>();
    rn<I>(ir)   = static_cast<u32>(d);
    set_t<I>((d >> 32) != 0);
    return 1;
}
template <class I>
u32 op_subv(u32 ir) {
    const u32 a = rn<I>(ir), b = rm<I>(ir), d = a - b;
    rn<I>(ir) = d;
    // Overflow when the operands differ in sign and the result's sign is not Rn's: 0x80000000 - 1
    // gives 0x7FFFFFFF and T 1.
    set_t<I>(((a ^ b) & (a ^ d)) >> 31);
    return 1;
}
template <class I>
u32 op_neg(u32 ir) {
    rn<I>(ir) = 0u - rm<I>(ir);
    return 1;
}
template <class I>
u32 op_negc(u32 ir) {
    // T ends 1 whenever Rm or the old T is nonzero.
    const u64 d = u64{0} - rm<I>(ir) - get_t<I>();
    rn<I>(ir)   = static_cast<u32>(d);
    set_t<I>((d >> 32) != 0);
    return 1;
}
template <class I>
u32 op_dt(u32 ir) {
    // Decremented before the test: 1 gives T 1, and 0 wraps to 0xFFFFFFFF with T 0.
    set_t<I>(--rn<I>(ir) == 0);
    return 1;
}

// HS and HI compare unsigned, GE and GT signed, each as Rn against Rm.
enum class Cmp { kEq, kHs, kGe, kHi, kGt };
template <class I, Cmp C>
u32 op_cmp(u32 ir) {
    const u32 n = rn<I>(ir), m = rm<I>(ir);
    if constexpr (C == Cmp::kEq) set_t<I>(n == m);
    if constexpr (C == Cmp::kHs) set_t<I>(n >= m);
    if constexpr (C == Cmp::kGe) set_t<I>(static_cast<s32>(n) >= static_cast<s32>(m));
    if constexpr (C == Cmp::kHi) set_t<I>(n > m);
    if constexpr (C == Cmp::kGt) set_t<I>(static_cast<s32>(n) > static_cast<s32>(m));
    return 1;
}
template <class I>
u32 op_cmp_pz(u32 ir) {
    set_t<I>(static_cast<s32>(rn<I>(ir)) >= 0);
    return 1;
}
template <class I>
u32 op_cmp_pl(u32 ir) {
    set_t<I>(static_cast<s32>(rn<I>(ir)) > 0);
    return 1;
}
template <class I>
u32 op_cmp_eq_imm(u32 ir) {
    // The immediate is sign-extended, so 0x80 matches R0 only as 0xFFFFFF80.
    set_t<I>(I::cpu().r[0] == sign_extend8(ir));
    return 1;
}
// T when any of the four bytes of Rn equals the byte of Rm in the same place.
template <class I>
u32 op_cmp_str(u32 ir) {
    const u32 x = rn<I>(ir) ^ rm<I>(ir);
    // Equal bytes leave a zero byte in the XOR: 0x12345678 and 0xAB34CDEF give 0xB9009B97, whose
    // second byte is zero, so T is 1.
    set_t<I>((x & 0xFF000000u) == 0 || (x & 0xFF0000) == 0 || (x & 0xFF00) == 0 || (x & 0xFF) == 0);
    return 1;
}

enum class Logic { kAnd, kOr, kXor };
template <Logic L>
SH2_INLINE u32 logic(u32 a, u32 b) {
    if constexpr (L == Logic::kAnd) return a & b;
    if constexpr (L == Logic::kOr) return a | b;
    if constexpr (L == Logic::kXor) return a ^ b;
}
template <class I, Logic L>
u32 op_logic(u32 ir) {
    rn<I>(ir) = logic<L>(rn<I>(ir), rm<I>(ir));
    return 1;
}
template <class I, Logic L>
u32 op_logic_imm(u32 ir) {
    // Zero-extended, unlike the arithmetic immediates: AND clears R0's top 24 bits, while OR and
    // XOR keep them.
    I::cpu().r[0] = logic<L>(I::cpu().r[0], ir & 0xFF);
    return 1;
}
// The byte at GBR + R0 read, operated on and written back.
template <class I, Logic L>
u32 op_logic_gbr(u32 ir) {
    const u32 a = I::cpu().gbr + I::cpu().r[0];
    I::write8(a, logic<L>(I::read8(a), ir & 0xFF));
    return cost<I>(3 + ((I::cpu().cur >> 1) & 1), 3);
}
template <class I>
u32 op_tst(u32 ir) {
    set_t<I>((rn<I>(ir) & rm<I>(ir)) == 0);
    return 1;
}
template <class I>
u32 op_tst_imm(u32 ir) {
    set_t<I>((I::cpu().r[0] & ir & 0xFF) == 0);
    return 1;
}
template <class I>
u32 op_tst_gbr(u32 ir) {
    set_t<I>((I::read8(I::cpu().gbr + I::cpu().r[0]) & ir & 0xFF) == 0);
    return cost<I>(3 + ((I::cpu().cur >> 1) & 1), 3);
}
template <class I>
u32 op_not(u32 ir) {
    rn<I>(ir) = ~rm<I>(ir);
    return 1;
}
// Test and set, without any bus lock.
template <class I>
u32 op_tas(u32 ir) {
    const u32 a = rn<I>(ir);
    const u32 v = I::read8(a);
    set_t<I>(v == 0);
    // Bit 7 is set and written back even when it already was, in a write apart from the read.
    I::write8(a, v | 0x80);
    return cost<I>(5 - ((I::cpu().cur >> 1) & 1), 4);
}

// ---------------------------------------------------------------------------------------
// Shifts and rotates
// ---------------------------------------------------------------------------------------

template <class I>
u32 op_shll(u32 ir) {  // also SHAL
    u32& n = rn<I>(ir);
    set_t<I>(n >> 31);
    n <<= 1;
    return 1;
}
template <class I>
u32 op_shlr(u32 ir) {
    u32& n = rn<I>(ir);
    set_t<I>(n & 1);
    n >>= 1;
    return 1;
}
template <class I>
u32 op_shar(u32 ir) {
    u32& n = rn<I>(ir);
    set_t<I>(n & 1);
    // The signed shift copies the sign bit: 0x80000001 gives 0xC0000000 and T 1.
    n = static_cast<u32>(static_cast<s32>(n) >> 1);
    return 1;
}
template <class I>
u32 op_rotl(u32 ir) {
    u32& n = rn<I>(ir);
    set_t<I>(n >> 31);
    n = (n << 1) | (n >> 31);
    return 1;
}
template <class I>
u32 op_rotr(u32 ir) {
    u32& n = rn<I>(ir);
    set_t<I>(n & 1);
    n = (n >> 1) | (n << 31);
    return 1;
}
template <class I>
u32 op_rotcl(u32 ir) {
    u32& n      = rn<I>(ir);
    // The old T is kept before set_t replaces it, so it enters at bit 0 while bit 31 goes to T.
    const u32 t = get_t<I>();
    set_t<I>(n >> 31);
    n = (n << 1) | t;
    return 1;
}
template <class I>
u32 op_rotcr(u32 ir) {
    u32& n      = rn<I>(ir);
    const u32 t = get_t<I>();
    set_t<I>(n & 1);
    n = (n >> 1) | (t << 31);
    return 1;
}
// SHLL2/8/16 (Left) and SHLR2/8/16.
template <class I, bool Left, u32 N>
u32 op_shift_n(u32 ir) {
    u32& n = rn<I>(ir);
    // T is left untouched, unlike the single-bit shifts.
    n      = Left ? n << N : n >> N;
    return 1;
}

// ---------------------------------------------------------------------------------------

}  // namespace sh2
}  // namespace varn
