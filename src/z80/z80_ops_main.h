#pragma once
// The Z80 core's unprefixed opcodes and their DD/FD (IX, IY) forms: the decode to the
// instruction groups (z80_ops_load.h, z80_ops_arith.h, z80_ops_flow.h), and the prefixes,
// port I/O by an immediate port, DI, EI, HALT and the opcode trap.

#include "z80/z80_run_loop.h"

namespace varn {

// The decode of an unprefixed opcode, or of one after DD or FD (X = 1, 2: IX or IY in HL's
// place), by its fields: x = Op >> 6 the quarter, y = bits 3-5, z = bits 0-2, and y's halves
// p = y >> 1 and q = y & 1.
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_x(C& c, [[maybe_unused]] u32 op) {
    [[maybe_unused]] constexpr int y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    if constexpr (Op == 0x76) {
        return halt(c);
    } else if constexpr (Op >= 0x40 && Op < 0x80) {
        return op_ld_r_r<X, Op>(c, op);
    } else if constexpr (Op >= 0x80 && Op < 0xC0) {
        return op_alu8<X, Op>(c, op);
    } else if constexpr (Op < 0x40) {
        if constexpr (Op == 0x00) {  // NOP
            advance(c, 1);
            return 4;
        } else if constexpr (Op == 0x08) {
            return op_exchange<X, Op>(c);
        } else if constexpr (z == 0) {
            return op_jr<X, Op>(c, op);
        } else if constexpr (z == 1 && q == 0) {
            return op_ld_rr_nn<X, Op>(c, op);
        } else if constexpr (z == 1) {
            return op_add16<X, Op>(c);
        } else if constexpr (z == 2) {
            return op_ld_indirect<X, Op>(c, op);
        } else if constexpr (z >= 3 && z <= 5) {
            return op_inc_dec<X, Op>(c, op);
        } else if constexpr (z == 6) {
            return op_ld_r_n<X, Op>(c, op);
        } else {
            return op_accumulator<Op>(c);
        }
    } else {  // 0xC0-0xFF
        if constexpr (z == 0 || Op == 0xC9) {
            return op_ret<Op>(c);
        } else if constexpr ((z == 1 && q == 0) || (z == 5 && q == 0) || Op == 0xF9) {
            return op_stack<X, Op>(c);
        } else if constexpr (Op == 0xD9 || Op == 0xE3 || Op == 0xEB) {
            return op_exchange<X, Op>(c);
        } else if constexpr (z == 2 || Op == 0xC3 || Op == 0xE9) {
            return op_jp<X, Op>(c, op);
        } else if constexpr (z == 4 || z == 7 || Op == 0xCD) {
            return op_call<Op>(c, op);
        } else if constexpr (z == 6) {
            return op_alu8<X, Op>(c, op);
        } else if constexpr (Op == 0xD3 || Op == 0xDB) {
            return op_io<Op>(c, op);
        } else if constexpr (Op == 0xF3 || Op == 0xFB) {
            return op_di_ei<Op>(c);
        } else {  // CB, DD, ED, FD
            static_assert(Op == 0xCB || (z == 5 && q == 1 && p != 0));
            return op_prefix<X, Op>(c, op);
        }
    }
}

// The prefixes: CB (DD CB, FD CB after an index prefix, whose table entry the fourth byte
// picks after the displacement), DD, ED and FD. A prefix counts R once more.
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_prefix(C& c, u32 op) {
    if constexpr (Op == 0xCB) {
        if constexpr (X == 0) {
            count_r(c);
            return tables.cb[(op >> 8) & 0xFF](c, op);
        } else if constexpr (X == 1) {
            return tables.ddcb[op >> 24](c, op);
        } else {
            return tables.fdcb[op >> 24](c, op);
        }
    } else if constexpr (Op == 0xDD) {
        count_r(c);
        return tables.dd[(op >> 8) & 0xFF](c, op);
    } else if constexpr (Op == 0xED) {
        count_r(c);
        return tables.ed[(op >> 8) & 0xFF](c, op);
    } else {
        count_r(c);
        return tables.fd[(op >> 8) & 0xFF](c, op);
    }
}

// OUT (n),A and IN A,(n).
template <class Bus>
template <int Op>
inline u32 Z80Core<Bus>::op_io(C& c, u32 op) {
    const u8 port = static_cast<u8>(z80_detail::imm8<0>(op));
    if constexpr (Op == 0xD3)
        Bus::port_out(port, a_of(c));
    else
        set_a(c, Bus::port_in(port));
    advance(c, 2);
    return 11;
}

// DI, and EI: its 4 T-states are booked for the next slice, so that the instruction after it
// runs before an interrupt is looked at. A slice holds one booking: a later EI in the same
// slice charges its own time at once, so that every EI costs its 4 T-states and a run of EIs
// (RAM full of 0xFB) still moves the counter to the slice's end.
template <class Bus>
template <int Op>
inline u32 Z80Core<Bus>::op_di_ei(C& c) {
    if constexpr (Op == 0xF3) {
        c.iff1 = c.iff2 = 0;
        advance(c, 1);
        return 4;
    } else {
        const u32 now = c.extra_tstates != 0 ? 4 : 0;
        c.iff1 = c.iff2 = kZ80IffOn;
        c.extra_tstates = 4;
        advance(c, 1);
        return now;
    }
}

template <class Bus>
inline u32 Z80Core<Bus>::halt(C& c) {
    using namespace z80_detail;
    if (!c.halted) {
        c.woken      = 0;
        c.halted     = 1;
        c.slice_exit = kExitHalt;
        return kEndSlice;
    }
    if (!c.woken) {
        c.slice_exit = kExitHalt;
        return kEndSlice;
    }
    // Woken by an interrupt whose routine has returned here: step past the HALT. The
    // previous instruction's count is charged once more.
    c.halted = 0;
    c.woken  = 0;
    advance(c, 1);
    return kChargeAgain;
}

template <class Bus>
inline u32 Z80Core<Bus>::bad_opcode(C& c, u32) {
    trap(c);
    return z80_detail::kEndSlice;
}

}  // namespace varn
