#pragma once
// The Z80 core's constants: the flag bits and their tables, the codes a handler ends a slice
// with, and which slots of the prefixed tables have a handler.

#include <array>

#include "base/types.h"

namespace varn {

namespace z80_detail {

inline constexpr u8 kS = 0x80, kZ = 0x40, kY = 0x20, kH = 0x10, kX = 0x08, kP = 0x04, kN = 0x02,
                    kC  = 0x01;
inline constexpr u8 k35 = kX | kY;

constexpr std::array<u8, 256> make_sz() {
    std::array<u8, 256> t{};
    for (int v = 0; v < 256; ++v) t[v] = static_cast<u8>((v & kS) | (v == 0 ? kZ : 0));
    return t;
}
constexpr std::array<u8, 256> make_szp() {
    std::array<u8, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int ones = 0;
        for (int b = 0; b < 8; ++b) ones += (v >> b) & 1;
        t[v] = static_cast<u8>((v & kS) | (v == 0 ? kZ : 0) | ((ones & 1) ? 0 : kP));
    }
    return t;
}
inline constexpr std::array<u8, 256> kSZ  = make_sz();
inline constexpr std::array<u8, 256> kSZP = make_szp();

// A handler returning this ends the slice at once: it carries any running (negative)
// counter across zero. The run loop then looks at slice_exit.
inline constexpr u32 kEndSlice = 0x80000000u;
// A handler returning this charges the previous instruction's T-states once more (a HALT
// falling through after its interrupt).
inline constexpr u32 kChargeAgain = 0xFFFFFFFFu;
inline constexpr u8 kExitHalt     = 1;
inline constexpr u8 kExitTrap     = 2;
inline constexpr u8 kExitPause    = 3;  // a chain stopped before the slice's end (see link)

// Slots of the DD/FD tables that have a handler: the instructions that use HL, H, L or (HL)
// with IX/IY in their place, less EX DE,HL and INC/DEC of the index halves.
constexpr bool index_slot_live(int o) {
    constexpr int kOthers[] = {0x09, 0x19, 0x29, 0x39, 0x21, 0x22, 0x2A, 0x23, 0x2B, 0x34,
                               0x35, 0x36, 0x26, 0x2E, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9, 0xCB};
    for (int x : kOthers)
        if (x == o) return true;
    const int y = (o >> 3) & 7, z = o & 7;
    if (o >= 0x40 && o < 0x80 && o != 0x76) {
        if (y == 6 || z == 6) return true;
        return y == 4 || y == 5 || z == 4 || z == 5;
    }
    if (o >= 0x80 && o < 0xC0) return z == 4 || z == 5 || z == 6;
    return false;
}

// Slots of the ED table that have a handler.
constexpr bool ed_slot_live(int o) {
    const int y = (o >> 3) & 7, z = o & 7;
    if (o >= 0x40 && o < 0x80) {
        if (z == 0 || z == 2 || z == 3) return true;
        if (z == 1) return y != 6;
        constexpr int kOthers[] = {0x44, 0x45, 0x4D, 0x46, 0x56, 0x5E,
                                   0x47, 0x4F, 0x57, 0x5F, 0x67, 0x6F};
        for (int x : kOthers)
            if (x == o) return true;
        return false;
    }
    return o >= 0xA0 && o < 0xC0 && z < 4 && y >= 4;
}

// Bytes of an opcode with its DD/FD prefix (index mode X: 0 none, 1 IX, 2 IY), and the
// immediates that follow them in the four fetched bytes.
template <int X>
inline constexpr u32 kOpLength = X ? 2 : 1;
template <int X>
constexpr u32 imm8(u32 op) {
    return (op >> (8 * kOpLength<X>)) & 0xFF;
}
template <int X>
constexpr u32 imm16(u32 op) {
    return (op >> (8 * kOpLength<X>)) & 0xFFFF;
}

// Register codes: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A; 8/9 IXH/IXL, 10/11 IYH/IYL.
// With index mode X (0 HL, 1 IX, 2 IY) H and L stand for the index halves.
constexpr int xreg(int x, int r) {
    if (x == 0 || (r != 4 && r != 5)) return r;
    return (x == 1 ? 8 : 10) + (r - 4);
}

}  // namespace z80_detail

}  // namespace varn
