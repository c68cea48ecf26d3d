/*
 * Computes Z80 results together with their F values for the instruction handlers: the 8-bit ALU on
 * A (its operation fixed at compile time by Op), INC and DEC, 16-bit ADD, ADC and SBC, the CB
 * rotates and shifts, BIT and DAA. Each one reads A and F through a_of and f_of and writes back
 * through set_af or set_f, so the register record is the only state they share. S, Z and parity
 * come from the kSZ and kSZP tables. Carry, half carry and overflow are derived from the bits of
 * the operands and the wide, unmasked result.
 */
#pragma once
// The Z80 core's ALU: 8-bit arithmetic and logic on A, increments, 16-bit adds, rotates
// and shifts, BIT and DAA, with this machine's flag rules.

#include "z80/z80_run_loop.h"

namespace varn {

// 8-bit ALU on A: ADD ADC SUB SBC AND XOR OR CP by the opcode's bits 3-5.
template <class Bus>
template <int Op>
inline void Z80Core<Bus>::alu(C& c, u32 v) {
    using namespace z80_detail;
    const u32 a    = a_of(c);
    const u32 f    = f_of(c);
    // The k35 bits carry over from the old F in most of the operations below; rot replaces the
    // whole of F.
    const u32 keep = f & k35;
    if constexpr (Op == 0 || Op == 1) {
        // r can reach 0x1FF, and its bit 8 becomes carry. Worked example: a = 0x7F, v = 0x01 gives
        // r = 0x80. (a^r)&(v^r)&0x80 is 0x80, so overflow sets, and there is no carry.
        const u32 r = a + v + (Op == 1 ? (f & kC) : 0);
        set_af(c, r,
               keep | kSZ[r & 0xFF] | ((a ^ v ^ r) & kH) | (((a ^ r) & (v ^ r) & 0x80) >> 5) |
                   ((r >> 8) & kC));
    } else if constexpr (Op == 2 || Op == 3 || Op == 7) {
        // A borrow wraps the u32, which sets bit 8. Worked example: a = 0, v = 1 gives r =
        // 0xFFFFFFFF, so A becomes 0xFF with carry set.
        const u32 r  = a - v - (Op == 3 ? (f & kC) : 0);
        const u32 nf = keep | kSZ[r & 0xFF] | ((a ^ v ^ r) & kH) |
                       (((a ^ v) & (a ^ r) & 0x80) >> 5) | kN | ((r >> 8) & kC);
        if constexpr (Op == 7)
            set_f(c, nf);
        else
            set_af(c, r, nf);
    } else if constexpr (Op == 4) {
        const u32 r = a & v;
        set_af(c, r, keep | kSZP[r] | kH);
    } else if constexpr (Op == 5) {
        const u32 r = (a ^ v) & 0xFF;
        set_af(c, r, keep | kSZP[r]);
    } else {
        const u32 r = (a | v) & 0xFF;
        set_af(c, r, keep | kSZP[r]);
    }
}

template <class Bus>
inline u8 Z80Core<Bus>::inc8(C& c, u32 v) {
    using namespace z80_detail;
    const u32 r = (v + 1) & 0xFF;
    // H sets when the low nibble wraps to 0, P/V only for 0x7F to 0x80, and carry is kept.
    set_f(c, (f_of(c) & (kC | k35)) | kSZ[r] | ((r & 0x0F) == 0 ? kH : 0) | (r == 0x80 ? kP : 0));
    return static_cast<u8>(r);
}

template <class Bus>
inline u8 Z80Core<Bus>::dec8(C& c, u32 v) {
    using namespace z80_detail;
    const u32 r = (v - 1) & 0xFF;
    // H sets when the old low nibble was 0 (a borrow), and P/V only for 0x80 to 0x7F.
    set_f(c,
          (f_of(c) & (kC | k35)) | kSZ[r] | ((v & 0x0F) == 0 ? kH : 0) | (r == 0x7F ? kP : 0) | kN);
    return static_cast<u8>(r);
}

template <class Bus>
inline void Z80Core<Bus>::add16(C& c, u16& d, u32 v) {
    using namespace z80_detail;
    const u32 r = static_cast<u32>(d) + v;
    // S, Z and P are kept, H and N clear, and bit 16 is the carry. Worked example: 0xFFFF + 1
    // leaves 0 with carry set.
    set_f(c, (f_of(c) & (kS | kZ | kP | k35)) | ((r >> 16) & kC));
    d = static_cast<u16>(r);
}

template <class Bus>
inline void Z80Core<Bus>::adc16(C& c, u32 v) {
    using namespace z80_detail;
    const u32 h = c.hl;
    const u32 r = h + v + (f_of(c) & kC);
    // Sign comes from result bit 15 (r >> 8 moves it into kS), Z tests all 16 bits, and overflow
    // is the 0x8000 test shifted down to bit 2.
    set_f(c, (f_of(c) & k35) | ((r >> 8) & kS) | ((r & 0xFFFF) == 0 ? kZ : 0) |
                 (((h ^ r) & (v ^ r) & 0x8000) >> 13) | ((r >> 16) & kC));
    c.hl = static_cast<u16>(r);
}

template <class Bus>
inline void Z80Core<Bus>::sbc16(C& c, u32 v) {
    using namespace z80_detail;
    const u32 h = c.hl;
    // A borrow wraps r, so bit 16 gives the carry, as in the 8-bit subtract.
    const u32 r = h - v - (f_of(c) & kC);
    set_f(c, (f_of(c) & k35) | ((r >> 8) & kS) | ((r & 0xFFFF) == 0 ? kZ : 0) |
                 (((h ^ v) & (h ^ r) & 0x8000) >> 13) | kN | ((r >> 16) & kC));
    c.hl = static_cast<u16>(r);
}

// CB rotates and shifts: RLC RRC RL RR SLA SRA (6 has no handler) SRL.
template <class Bus>
template <int Op>
inline u8 Z80Core<Bus>::rot(C& c, u32 v) {
    using namespace z80_detail;
    u32 r, cy;
    const u32 cin = f_of(c) & kC;
    if constexpr (Op == 0) {
        cy = v >> 7;
        r  = (v << 1) | cy;
    } else if constexpr (Op == 1) {
        cy = v & 1;
        r  = (v >> 1) | (cy << 7);
    } else if constexpr (Op == 2) {
        cy = v >> 7;
        r  = (v << 1) | cin;
    } else if constexpr (Op == 3) {
        cy = v & 1;
        r  = (v >> 1) | (cin << 7);
    } else if constexpr (Op == 4) {
        cy = v >> 7;
        r  = v << 1;
    } else if constexpr (Op == 5) {
        cy = v & 1;
        r  = (v >> 1) | (v & 0x80);
    } else {
        cy = v & 1;
        r  = v >> 1;
    }
    r &= 0xFF;
    // F is rebuilt from nothing, so H and N clear and cy (0 or 1) is the carry.
    set_f(c, kSZP[r] | cy);
    return static_cast<u8>(r);
}

template <class Bus>
template <int B>
inline void Z80Core<Bus>::bit(C& c, u32 v) {
    using namespace z80_detail;
    const bool set = (v >> B) & 1;
    // A clear bit sets both Z and P/V; S sets only when bit 7 is tested and set.
    set_f(c, (f_of(c) & (kC | k35)) | kH | (set ? 0 : (kZ | kP)) | ((B == 7 && set) ? kS : 0));
}

template <class Bus>
inline u32 Z80Core<Bus>::daa(C& c) {
    using namespace z80_detail;
    const u32 f  = f_of(c);
    const u32 a0 = a_of(c);
    u32 a        = a0;
    u32 h = 0, cy = 0;
    if (!(f & kN)) {
        // Both corrections test the original A in a0, not the partly adjusted a. Worked example:
        // a0 = 0x9A gives +6 and then +0x60, so A becomes 0x00 with H and carry set.
        if ((a0 & 0x0F) > 9 || (f & kH)) {
            a = (a + 6) & 0xFF;
            h = kH;
        }
        if (a0 > 0x99 || (f & kC)) {
            a  = (a + 0x60) & 0xFF;
            cy = kC;
        }
    } else {
        if ((a0 & 0x0F) > 9 || (f & kH)) {
            // The low correction sets carry if A is below 6; the high correction sets it in any
            // case.
            cy = (f & kC) | (a < 6 ? kC : 0);
            a  = (a - 6) & 0xFF;
            h  = kH;
        }
        if (a0 > 0x99 || (f & kC)) {
            a  = (a - 0x60) & 0xFF;
            cy = kC;
        }
    }
    // N passes through unchanged, and the function returns 4 to its caller.
    set_af(c, a, kSZP[a] | h | (f & kN) | cy);
    return 4;
}

}  // namespace varn
