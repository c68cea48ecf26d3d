#pragma once
// The Z80 core's jumps, calls, returns and restarts of the unprefixed table, and JP (IX),
// JP (IY). Every taken one goes through jump (set_pc), which ends the slice where the target
// holds no code.

#include "z80/z80_run_loop.h"

namespace varn {

// DJNZ, JR and JR cc (column 0 of 0x08-0x3F).
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_jr(C& c, u32 op) {
    using namespace z80_detail;
    constexpr int y  = (Op >> 3) & 7;
    const u32 target = c.pc + 2 + static_cast<s8>(imm8<X>(op));
    if constexpr (Op == 0x10) {
        const u32 b = (reg<0>(c) - 1u) & 0xFF;
        set_reg<0>(c, b);
        if (b != 0) return jump(c, target, 13);
        advance(c, 2);
        return 8;
    } else if constexpr (Op == 0x18) {
        return jump(c, target, 12);
    } else {
        if (cond<y - 4>(c)) return jump(c, target, 12);
        advance(c, 2);
        return 7;
    }
}

// JP nn, JP cc,nn and JP (HL).
template <class Bus>
template <int X, int Op>
inline u32 Z80Core<Bus>::op_jp(C& c, [[maybe_unused]] u32 op) {
    constexpr int y = (Op >> 3) & 7;
    if constexpr (Op == 0xE9) {
        return jump(c, xhl<X>(c), X ? 8 : 4);
    } else if constexpr (Op == 0xC3) {
        return jump(c, z80_detail::imm16<X>(op), 10);
    } else {
        if (cond<y>(c)) return jump(c, z80_detail::imm16<X>(op), 10);
        advance(c, 3);
        return 10;
    }
}

// CALL nn, CALL cc,nn and RST.
template <class Bus>
template <int Op>
inline u32 Z80Core<Bus>::op_call(C& c, [[maybe_unused]] u32 op) {
    constexpr int y = (Op >> 3) & 7;
    if constexpr ((Op & 7) == 7) {
        push(c, c.pc + 1u);
        return jump(c, y * 8, 11);
    } else if constexpr (Op == 0xCD) {
        push(c, c.pc + 3u);
        return jump(c, z80_detail::imm16<0>(op), 17);
    } else {
        if (cond<y>(c)) {
            push(c, c.pc + 3u);
            return jump(c, z80_detail::imm16<0>(op), 17);
        }
        advance(c, 3);
        return 10;
    }
}

// RET and RET cc.
template <class Bus>
template <int Op>
inline u32 Z80Core<Bus>::op_ret(C& c) {
    constexpr int y = (Op >> 3) & 7;
    if constexpr (Op == 0xC9) {
        return jump(c, pop(c), 10);
    } else {
        if (cond<y>(c)) return jump(c, pop(c), 11);
        advance(c, 1);
        return 5;
    }
}

}  // namespace varn
