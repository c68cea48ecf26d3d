#pragma once
// The Z80 core's arithmetic and logic of the unprefixed table and their DD/FD (IX, IY)
// forms: the 8-bit ALU on A, increments and decrements, the 16-bit add to HL, and the
// operations on A and the flags alone. The ALU itself is in z80/z80_alu.h.

#include "z80/z80_run_loop.h"

namespace varn {

// ADD ADC SUB SBC AND XOR OR CP on A: with a register or (HL) (0x80-0xBF), or with an
// immediate (column 6 of 0xC0-0xFF).
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_alu8(C& c, [[maybe_unused]] u32 op) {
    using namespace z80_detail;
    constexpr int y = (Op >> 3) & 7, z = Op & 7;
    if constexpr (Op >= 0xC0) {
        alu<y>(c, imm8<X>(op));
        advance(c, 2);
        return 7;
    } else if constexpr (z == 6) {
        alu<y>(c, Bus::read_byte(mem_addr<X>(c, op)));
        advance(c, X ? 3 : 1);
        return X ? 19 : 7;
    } else {
        alu<y>(c, reg<xreg(X, z)>(c));
        advance(c, kOpLength<X>);
        return 4;
    }
}

// INC rr, DEC rr (column 3 of 0x00-0x3F), INC r and DEC r (columns 4 and 5), r or (HL).
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_inc_dec(C& c, [[maybe_unused]] u32 op) {
    constexpr int y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    if constexpr (z == 3) {
        u16& d = rp<X, p>(c);
        d      = static_cast<u16>(q ? d - 1 : d + 1);
        advance(c, z80_detail::kOpLength<X>);
        return X ? 10 : 6;
    } else if constexpr (y == 6) {
        const u16 a = mem_addr<X>(c, op);
        const u8 v  = Bus::read_byte(a);
        Bus::write_byte(a, z == 4 ? inc8(c, v) : dec8(c, v));
        advance(c, X ? 3 : 1);
        return X ? 23 : 11;
    } else {
        set_reg<y>(c, z == 4 ? inc8(c, reg<y>(c)) : dec8(c, reg<y>(c)));
        advance(c, 1);
        return 4;
    }
}

// ADD HL,rr.
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_add16(C& c) {
    constexpr int p = Op >> 4;
    add16(c, xhl<X>(c), rp<X, p>(c));
    advance(c, z80_detail::kOpLength<X>);
    return X ? 15 : 11;
}

// RLCA RRCA RLA RRA DAA CPL SCF CCF (column 7 of 0x00-0x3F).
template <class Bus>
template <int Op>
inline u32 Z80Core<Bus>::op_accumulator(C& c) {
    using namespace z80_detail;
    constexpr int y = (Op >> 3) & 7;
    const u32 a = a_of(c), f = f_of(c);
    constexpr u32 keep = kS | kZ | kP | k35;
    if constexpr (y == 0)
        set_af(c, (a << 1) | (a >> 7), (f & keep) | (a >> 7));
    else if constexpr (y == 1)
        set_af(c, (a >> 1) | (a << 7), (f & keep) | (a & 1));
    else if constexpr (y == 2)
        set_af(c, (a << 1) | (f & kC), (f & keep) | (a >> 7));
    else if constexpr (y == 3)
        set_af(c, (a >> 1) | ((f & kC) << 7), (f & keep) | (a & 1));
    else if constexpr (y == 4)
        daa(c);
    else if constexpr (y == 5)
        set_af(c, ~a, f | kH | kN);
    else if constexpr (y == 6)
        set_f(c, (f & ~u32{kH | kN}) | kC);
    else
        set_f(c, (f & ~u32{kH | kN | kC}) | ((f & kC) << 4) | (~f & kC));
    advance(c, 1);
    return 4;
}

}  // namespace varn
