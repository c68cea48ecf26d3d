// The SH-2 division unit as a program drives it (tests/s32x/speed_paths/programs/divider.s),
// recompiled and plainly: what each register reads back after a division through DVDNT and
// through DVDNTH:DVDNTL, an overflow each way and a zero divisor. DVDNT reads back what DVDNTL
// holds, the quotient after a division, which is where 3D programs take a projected point.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/endian.h"
#include "e2e/e2e_machine.h"
#include "s32x/s32x.h"
#include "s32x/speed_paths/hot_blocks_cartridge.h"
#include "sh2/sh2_bus.h"
#include "sh2/sh2_recompiler.h"
#include "support/machine_compare_32x.h"
#include "support/test_files.h"

namespace varn::test {
namespace {

// The unit's registers after one division, as the program stores them.
struct Registers {
    u32 dvdnt, dvdntl, dvdnth, dvdnth_mirror, dvdntl_mirror, dvcr;
};

constexpr u32 kResults = 0x10000;  // in SDRAM

TEST(Divider32xTest, DvdntReadsTheQuotientRecompiledAndPlainly) {
    const std::vector<u8> program = read_program("sh2_divider");
    ASSERT_FALSE(program.empty());
    const std::vector<u8> image = sh2_program_cartridge(program);

    const SpeedPathComparison r = compare_speed_paths_32x([&] { e2e_power_on(image, true); }, 4);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    EXPECT_GT(sh2_recompiler[0].translated, 0u) << "the program was not recompiled";

    constexpr u32 kMinus2 = 0xFFFFFFFE, kAllOnes = 0xFFFFFFFF;
    const Registers expected[] = {
        {14, 14, 2, 2, 14, 0},                          // 100 / 7 through DVDNT
        {14, 14, kMinus2, kMinus2, 14, 0},              // -100 / -7
        {853, 853, 100, 100, 853, 0},                   // 256000 / 300
        {0x10000000, 0x10000000, 0, 0, 0x10000000, 0},  // 0x1_00000000 / 16 through DVDNTL
        // 0x7FFFFFFF_00000000 / 1 overflows: DVDNTH and the mirrors keep what they held
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0x10000000, 1},
        // 0x80000000 / -1 through DVDNT overflows: the highest quotient, DVDNTH the sign
        {0x7FFFFFFF, 0x7FFFFFFF, kAllOnes, 0, 0x10000000, 1},
        {99, 99, 0, 0, 0x10000000, 1},  // 99 / 0: the dividend as written, nothing divided
    };
    // Both runs left the same SDRAM (compared above); the one left in the records is read.
    for (u32 i = 0; i < std::size(expected); ++i) {
        const u8* at = &s32x_sdram[kResults + 24 * i];
        const Registers got{load_be32(at),      load_be32(at + 4),  load_be32(at + 8),
                            load_be32(at + 12), load_be32(at + 16), load_be32(at + 20)};
        const Registers& e = expected[i];
        EXPECT_EQ(got.dvdnt, e.dvdnt) << "division " << i + 1 << ": DVDNT";
        EXPECT_EQ(got.dvdntl, e.dvdntl) << "division " << i + 1 << ": DVDNTL";
        EXPECT_EQ(got.dvdnth, e.dvdnth) << "division " << i + 1 << ": DVDNTH";
        EXPECT_EQ(got.dvdnth_mirror, e.dvdnth_mirror) << "division " << i + 1 << ": 0x18";
        EXPECT_EQ(got.dvdntl_mirror, e.dvdntl_mirror) << "division " << i + 1 << ": 0x1C";
        EXPECT_EQ(got.dvcr, e.dvcr) << "division " << i + 1 << ": DVCR";
    }
    s32x_set_fitted(false);
    s32x_reset();
    e2e_power_off();
}

}  // namespace
}  // namespace varn::test
