#pragma once
// The Z80 core's loads and exchanges of the unprefixed table and their DD/FD (IX, IY) forms:
// 8-bit loads between registers, immediates and memory, 16-bit immediates and loads through
// an address, the stack's PUSH, POP and LD SP,HL, and the exchanges.

#include <utility>

#include "z80/z80_run_loop.h"

namespace varn {

// LD r,r', LD r,(HL) and LD (HL),r (0x40-0x7F less HALT). With an index prefix (HL) is
// (IX+d) and the other register is the real one; elsewhere H and L are the index halves.
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_ld_r_r(C& c, [[maybe_unused]] u32 op) {
    using namespace z80_detail;
    constexpr int y = (Op >> 3) & 7, z = Op & 7;
    if constexpr (y == 6) {
        Bus::write_byte(mem_addr<X>(c, op), reg<z>(c));
        advance(c, X ? 3 : 1);
        return X ? 19 : 7;
    } else if constexpr (z == 6) {
        set_reg<y>(c, Bus::read_byte(mem_addr<X>(c, op)));
        advance(c, X ? 3 : 1);
        return X ? 19 : 7;
    } else {
        set_reg<xreg(X, y)>(c, reg<xreg(X, z)>(c));
        advance(c, kOpLength<X>);
        return 4;
    }
}

// LD r,n and LD (HL),n (column 6 of 0x00-0x3F); LD (IX+d),n has its immediate after d.
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_ld_r_n(C& c, u32 op) {
    using namespace z80_detail;
    constexpr int y = (Op >> 3) & 7;
    if constexpr (y == 6) {
        Bus::write_byte(mem_addr<X>(c, op), static_cast<u8>(X ? op >> 24 : imm8<X>(op)));
        advance(c, X ? 4 : 2);
        return X ? 19 : 10;
    } else {
        set_reg<xreg(X, y)>(c, imm8<X>(op));
        advance(c, kOpLength<X> + 1);
        return 7;
    }
}

// Loads through an address (column 2 of 0x00-0x3F): A to and from (BC) and (DE), HL to and
// from (nn), A to and from (nn).
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_ld_indirect(C& c, [[maybe_unused]] u32 op) {
    using namespace z80_detail;
    constexpr int p               = Op >> 4;
    [[maybe_unused]] const u16 nn = static_cast<u16>(imm16<X>(op));
    if constexpr (Op == 0x02)
        Bus::write_byte(c.bc, a_of(c));
    else if constexpr (Op == 0x0A)
        set_a(c, Bus::read_byte(c.bc));
    else if constexpr (Op == 0x12)
        Bus::write_byte(c.de, a_of(c));
    else if constexpr (Op == 0x1A)
        set_a(c, Bus::read_byte(c.de));
    else if constexpr (Op == 0x22)
        Bus::write_word(nn, xhl<X>(c));
    else if constexpr (Op == 0x2A)
        xhl<X>(c) = Bus::read_word(nn);
    else if constexpr (Op == 0x32)
        Bus::write_byte(nn, a_of(c));
    else
        set_a(c, Bus::read_byte(nn));
    if constexpr (p < 2) {
        advance(c, 1);
        return 7;
    } else if constexpr (p == 2) {
        advance(c, kOpLength<X> + 2);
        return X ? 20 : 16;
    } else {
        advance(c, 3);
        return 13;
    }
}

// LD rr,nn.
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_ld_rr_nn(C& c, u32 op) {
    constexpr int p = Op >> 4;
    rp<X, p>(c)     = static_cast<u16>(z80_detail::imm16<X>(op));
    advance(c, z80_detail::kOpLength<X> + 2);
    return X ? 14 : 10;
}

// POP, PUSH and LD SP,HL.
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_stack(C& c) {
    constexpr int p = (Op >> 4) & 3;
    if constexpr (Op == 0xF9) {
        c.sp = xhl<X>(c);
        advance(c, z80_detail::kOpLength<X>);
        return X ? 10 : 6;
    } else if constexpr ((Op & 0xF) == 0x1) {
        rp2<X, p>(c) = pop(c);
        advance(c, z80_detail::kOpLength<X>);
        return X ? 14 : 10;
    } else {
        push(c, rp2<X, p>(c));
        advance(c, z80_detail::kOpLength<X>);
        return X ? 15 : 11;
    }
}

// EX AF,AF', EXX, EX (SP),HL and EX DE,HL.
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_exchange(C& c) {
    if constexpr (Op == 0x08) {
        std::swap(c.af, c.af2);
    } else if constexpr (Op == 0xD9) {
        std::swap(c.bc, c.bc2);
        std::swap(c.de, c.de2);
        std::swap(c.hl, c.hl2);
    } else if constexpr (Op == 0xE3) {
        u16& h      = xhl<X>(c);
        const u16 v = Bus::read_word(c.sp);
        Bus::write_word(c.sp, h);
        h = v;
        advance(c, z80_detail::kOpLength<X>);
        return X ? 23 : 19;
    } else {
        std::swap(c.de, c.hl);
    }
    advance(c, 1);
    return 4;
}

}  // namespace varn
