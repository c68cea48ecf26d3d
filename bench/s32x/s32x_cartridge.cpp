// Writes a 32X benchmark image: a shape of the assembled hot-blocks program
// (tests/s32x/speed_paths/programs/hot_blocks.s) as a cartridge that `varn-run` runs.
//
//   s32x_cartridge PROGRAM SHAPE OUT.32x

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "s32x/speed_paths/hot_blocks_cartridge.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: s32x_cartridge PROGRAM SHAPE OUT.32x\n");
        return 2;
    }
    // The program file is read whole in binary; exit code 1 marks a file that cannot be read,
    // recognised or written, and 2 marks bad arguments.
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "s32x_cartridge: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<varn::u8> program{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
    // Parsed in base 10 with no end check, so text that is not a number reads as shape 0.
    const unsigned long shape = std::strtoul(argv[2], nullptr, 10);
    const varn::u32 shapes    = varn::test::hot_blocks_shapes(program);
    // The program must report from 1 to 64 shapes and hold at least 4 bytes plus 12 per shape; 3
    // shapes, for example, need 40 bytes.
    if (shapes == 0 || shapes > 64 || program.size() < 4 + 12 * shapes) {
        std::fprintf(stderr, "s32x_cartridge: %s is not the assembled hot-blocks program\n",
                     argv[1]);
        return 1;
    }
    if (shape >= shapes) {
        std::fprintf(stderr, "s32x_cartridge: shape %lu out of 0-%u\n", shape, shapes - 1);
        return 2;
    }
    const auto image = varn::test::hot_blocks_cartridge(program, static_cast<varn::u32>(shape));
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    // A file that failed to open also fails the write, so this one test covers both.
    if (!out) {
        std::fprintf(stderr, "s32x_cartridge: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
