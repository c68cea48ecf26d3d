#pragma once
// The 32X cartridges of tests/s32x/speed_paths/programs/hot_blocks.s (SH-2 code that is
// costly to translate), for the tests beside it and the 32X benchmark images in bench/s32x,
// and of any other SH-2 program run by both cores.

#include <algorithm>
#include <span>
#include <vector>

#include "base/endian.h"
#include "base/types.h"
#include "s32x/s32x_fuzz_image.h"

namespace varn::test {

inline constexpr u32 kHotBlocksStrided   = 0;  // hot routines at strides of a power of two
inline constexpr u32 kHotBlocksRewriting = 1;  // a loop rewritten every frame
inline constexpr u32 kHotBlocksRounds    = 2;  // a loop rewritten in every round

// The number of shapes in the assembled program (0: it is not the program).
inline u32 hot_blocks_shapes(const std::vector<u8>& program) {
    return program.size() >= 4 ? load_be32(program.data()) : 0;
}

// The cartridge whose SH-2s both run `program` from its byte `start` on (copied to SDRAM
// 0x06000040, with the fuzz cartridge's start code before it), the 68000 jumping to itself.
inline std::vector<u8> sh2_program_cartridge(const std::vector<u8>& program, u32 start = 0) {
    const u16 m68k[] = {0x60FE};  // bra.s *
    return fuzz::build_image(m68k, std::span(program).subspan(start));
}

// The cartridge running shape `k` of the assembled program on both SH-2s, the 68000 jumping
// to itself, with the routine the shape places in the cartridge copied there.
inline std::vector<u8> hot_blocks_cartridge(const std::vector<u8>& program, u32 k) {
    const u32 start       = load_be32(&program[4 + 12 * k]);
    const u32 routine     = load_be32(&program[8 + 12 * k]);
    const u32 end         = load_be32(&program[12 + 12 * k]);
    std::vector<u8> image = sh2_program_cartridge(program, start);
    if (routine != 0) {
        image.resize(0x400000, 0);
        for (const u32 at : {0x100000u, 0x200000u, 0x300000u, 0x180000u, 0x280000u, 0x380000u})
            std::copy(program.begin() + routine, program.begin() + end, image.begin() + at);
    }
    return image;
}

}  // namespace varn::test
