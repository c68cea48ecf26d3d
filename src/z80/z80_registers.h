#pragma once
// The Z80 core's register file access: A and F, the 8-bit registers by their opcode codes,
// the register pairs by their opcode fields, the (HL) or (IX+d) address, the PC's step and
// the branch conditions. The core (z80_run_loop.h) derives from it; nothing here knows a bus.

#include "base/types.h"
#include "z80/z80.h"
#include "z80/z80_detail.h"

namespace varn {

class Z80Registers {
  protected:
    using C = z80_cpu_context;

    static u8 a_of(const C& c) { return static_cast<u8>(c.af >> 8); }
    static u8 f_of(const C& c) { return static_cast<u8>(c.af); }
    static void set_a(C& c, u32 v) { c.af = static_cast<u16>((c.af & 0x00FF) | ((v & 0xFF) << 8)); }
    static void set_f(C& c, u32 v) { c.af = static_cast<u16>((c.af & 0xFF00) | (v & 0xFF)); }
    static void set_af(C& c, u32 a, u32 f) {
        c.af = static_cast<u16>(((a & 0xFF) << 8) | (f & 0xFF));
    }

    template <int R>
    static u8 reg(const C& c) {
        if constexpr (R == 0)
            return static_cast<u8>(c.bc >> 8);
        else if constexpr (R == 1)
            return static_cast<u8>(c.bc);
        else if constexpr (R == 2)
            return static_cast<u8>(c.de >> 8);
        else if constexpr (R == 3)
            return static_cast<u8>(c.de);
        else if constexpr (R == 4)
            return static_cast<u8>(c.hl >> 8);
        else if constexpr (R == 5)
            return static_cast<u8>(c.hl);
        else if constexpr (R == 7)
            return static_cast<u8>(c.af >> 8);
        else if constexpr (R == 8)
            return static_cast<u8>(c.ix >> 8);
        else if constexpr (R == 9)
            return static_cast<u8>(c.ix);
        else if constexpr (R == 10)
            return static_cast<u8>(c.iy >> 8);
        else if constexpr (R == 11)
            return static_cast<u8>(c.iy);
        else
            static_assert(R == 0, "no such register");
    }
    static void hi(u16& p, u32 v) { p = static_cast<u16>((p & 0x00FF) | ((v & 0xFF) << 8)); }
    static void lo(u16& p, u32 v) { p = static_cast<u16>((p & 0xFF00) | (v & 0xFF)); }
    template <int R>
    static void set_reg(C& c, u32 v) {
        if constexpr (R == 0)
            hi(c.bc, v);
        else if constexpr (R == 1)
            lo(c.bc, v);
        else if constexpr (R == 2)
            hi(c.de, v);
        else if constexpr (R == 3)
            lo(c.de, v);
        else if constexpr (R == 4)
            hi(c.hl, v);
        else if constexpr (R == 5)
            lo(c.hl, v);
        else if constexpr (R == 7)
            hi(c.af, v);
        else if constexpr (R == 8)
            hi(c.ix, v);
        else if constexpr (R == 9)
            lo(c.ix, v);
        else if constexpr (R == 10)
            hi(c.iy, v);
        else if constexpr (R == 11)
            lo(c.iy, v);
        else
            static_assert(R == 0, "no such register");
    }

    // HL, IX or IY by index mode.
    template <int X>
    static u16& xhl(C& c) {
        if constexpr (X == 0)
            return c.hl;
        else if constexpr (X == 1)
            return c.ix;
        else
            return c.iy;
    }
    // Register pair by the 2-bit field p: BC, DE, HL (or IX/IY), SP.
    template <int X, int P>
    static u16& rp(C& c) {
        if constexpr (P == 0)
            return c.bc;
        else if constexpr (P == 1)
            return c.de;
        else if constexpr (P == 2)
            return xhl<X>(c);
        else
            return c.sp;
    }
    // Same with AF in the last place (PUSH, POP).
    template <int X, int P>
    static u16& rp2(C& c) {
        if constexpr (P == 3)
            return c.af;
        else
            return rp<X, P>(c);
    }

    // (HL) or (IX+d) with d the third fetched byte.
    template <int X>
    static u16 mem_addr(C& c, u32 op) {
        if constexpr (X == 0)
            return c.hl;
        else
            return static_cast<u16>(xhl<X>(c) + static_cast<s8>(static_cast<u8>(op >> 16)));
    }

    static void advance(C& c, u32 n) { c.pc = static_cast<u16>(c.pc + n); }

    template <int Cc>
    static bool cond(const C& c) {
        using namespace z80_detail;
        const u8 f = f_of(c);
        if constexpr (Cc == 0)
            return !(f & kZ);
        else if constexpr (Cc == 1)
            return f & kZ;
        else if constexpr (Cc == 2)
            return !(f & kC);
        else if constexpr (Cc == 3)
            return f & kC;
        else if constexpr (Cc == 4)
            return !(f & kP);
        else if constexpr (Cc == 5)
            return f & kP;
        else if constexpr (Cc == 6)
            return !(f & kS);
        else
            return f & kS;
    }
};

}  // namespace varn
