// The SH-2s' waiting loops under a switched cartridge slot: both cores wait in a loop whose
// code lies in slot 1 of the cartridge area, then in one whose read lies in slot 2, while the
// 68000 switches those slots to other banks (programs/cart_banks.s). The loops are held while
// they wait; where a switch changes their code or what they read, they go on as plain
// execution does, compared at every slice end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "base/endian.h"
#include "e2e/e2e_machine.h"
#include "media/image_loader.h"
#include "s32x/s32x.h"
#include "s32x/s32x_fuzz_image.h"
#include "sh2/sh2.h"
#include "sh2/sh2_bus.h"
#include "sh2/sh2_speed_paths.h"
#include "support/machine_compare_32x.h"
#include "support/test_files.h"

namespace varn::test {
namespace {

// The 68000: about eight frames, slot 1 to bank 2; eight more, slot 2 to bank 1.
const u16 kM68k[] = {0x7402, 0x303C, 0x7FFF, 0x51C8, 0xFFFE,  // moveq #2,d2; a while
                     0x51CA, 0xFFF6,                          // dbra d2
                     0x13FC, 0x0002, 0x00A1, 0x30F3,          // move.b #2,$A130F3
                     0x7402, 0x303C, 0x7FFF, 0x51C8, 0xFFFE,  // a while
                     0x51CA, 0xFFF6,                          //
                     0x13FC, 0x0001, 0x00A1, 0x30F5,          // move.b #1,$A130F5
                     0x60FE, 0x4E71};                         // bra.s *

// The cartridge: 1.5 MB, banks 1 and 2 tagged "BAN" b at 0x400 and holding the program's
// code for each at 0x1000.
std::vector<u8> cartridge(const std::vector<u8>& program) {
    std::vector<u8> image = fuzz::build_image(kM68k, std::span(program).first(0x100));
    image.resize(0x180000, 0);
    for (u32 bank = 1; bank <= 2; ++bank) {
        store_be32(&image[bank * 0x80000 + 0x400], 0x42414E00 | bank);
        std::copy_n(program.begin() + bank * 0x100, 0x100, image.begin() + bank * 0x80000 + 0x1000);
    }
    return image;
}

TEST(CartBanks32xTest, WaitingLoopsInSwitchedSlotsGoOnAsPlainExecution) {
    const auto program = read_program("sh2_cart_banks");
    ASSERT_GE(program.size(), 0x300u);
    const std::vector<u8> image = cartridge(program);
    const auto path             = std::filesystem::temp_directory_path() /
                      ("varn_cart_banks_" + std::to_string(::getpid()) + ".32x");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    const auto start = [&] {
        e2e_power_on(image, true);
        rom_release_source();
        image_loader.image_source    = kSourceFile;
        image_loader.image_file      = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        image_loader.image_file_size = image.size();
        image_loader.load_type       = kLoadPlain;
        image_loader.load_mode       = kMode32x;
    };
    // The slices counted off while both wait in slot 1 (the first run's: the plain run's are
    // none).
    u64 kept         = 0;
    const auto watch = [&](u64 frame) {
        if (frame > 6) return;
        u64 now = 0;
        for (const auto& w : sh2_loop_watch) now += w.slices_held + w.slices_slept;
        kept = std::max(kept, now);
    };
    const SpeedPathComparison r = compare_speed_paths_32x(start, 24, watch);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    EXPECT_GT(kept, 1000u) << "the loop in slot 1 was held or slept";
    EXPECT_NE(sh2_comm_bytes, nullptr);
    if (sh2_comm_bytes != nullptr) {
        EXPECT_EQ(sh2_comm_bytes[14], 0x22) << "bank 2's code ran where bank 1's loop stood";
        EXPECT_EQ(sh2_comm_bytes[15], 0x33) << "the wait on slot 2's data ended";
    }
    rom_release_source();
    std::filesystem::remove(path);
    s32x_set_fitted(false);
    s32x_reset();
    e2e_power_off();
}

}  // namespace
}  // namespace varn::test
