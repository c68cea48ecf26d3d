// The 68000 held in its wait loops across the slices of the frame loop with the 32X
// (genesis/runtime/m68k_hold.h): each loop shape of tests/s32x/speed_paths/programs/m68k_waits.s
// plays alike with the speed paths and without them (compared at every slice end), has slices
// held, and gets out of its loops as plain execution does. One shape gives the Z80 a waiting
// loop of its own (genesis/z80/z80_hold.h), held between the commands and interrupts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/speed_paths.h"
#include "e2e/e2e_machine.h"
#include "genesis/runtime/m68k_hold.h"
#include "genesis/runtime/scheduler.h"
#include "genesis/z80/z80_wait_loop.h"
#include "m68k/m68k_bus.h"
#include "s32x/s32x.h"
#include "s32x/s32x_fuzz_image.h"
#include "support/machine_compare_32x.h"
#include "support/test_files.h"

namespace varn::test {
namespace {

struct Shape {
    const char* name;
    u32 min_rounds;         // times it got through its loops in the frames run (0xFF0010)
    bool z80_held = false;  // the Z80 waits in a loop of its own, held as well
};

// In the order of the program's table.
constexpr Shape kShapes[] = {
    {"called_bsr_w_vblank", 4},      {"called_bsr_s_two_hops", 4},
    {"poll_without_a_call", 4},      {"flag_set_by_the_v_interrupt", 4},
    {"btst_on_the_status_byte", 4},  {"flag_written_by_the_z80", 50},
    {"h_blank_bit", 4 * 224},        {"called_with_line_interrupts", 4},
    {"z80_given_commands", 4, true},
};

constexpr u64 kFrames = 6;

// The cartridge whose 68000 runs shape `k` of the assembled program through the 32X's window
// on the cartridge, the SH-2s going round a branch to itself, with the V and line interrupts
// led to the program's handlers.
std::vector<u8> cartridge(std::vector<u8> program, u32 k) {
    const u32 entry = load_be16(&program[10 + 2 * k]);
    store_be32(&program[2], 0x880000 + fuzz::kM68kCode + entry);  // the JMP at its start
    std::vector<u8> input(fuzz::kCodeIn, 0);
    program.resize((program.size() + 15) & ~std::size_t{15});
    input[1] = static_cast<u8>(program.size() / 16);
    input.insert(input.end(), program.begin(), program.end());
    for (const u8 b : {0xAF, 0xFE, 0x00, 0x09}) input.push_back(b);  // bra *; nop
    auto image = fuzz::build_image(input.data(), input.size());
    // The 32X's 68000 vectors lead to the cartridge's jump table: vector n to entry n - 1.
    for (const auto& [vector, handler] : {std::pair{30u, 6u}, std::pair{28u, 8u}}) {
        const u32 at = fuzz::kM68kCode + load_be16(&program[handler]);
        fuzz::put_words(image, fuzz::kJumpTable + 6 * (vector - 1),
                        {0x4EF9, 0x0088, static_cast<u16>(at)});
    }
    return image;
}

class Hold32xTest : public ::testing::Test {
  protected:
    void TearDown() override {
        s32x_set_fitted(false);
        s32x_reset();
        e2e_power_off();
    }
};
class M68kHold32xTest : public Hold32xTest, public ::testing::WithParamInterface<u32> {};

TEST_P(M68kHold32xTest, PlaysAlikeWithSlicesHeld) {
    const auto program = read_program("m68k_waits");
    ASSERT_GT(program.size(), 10 + 2 * std::size(kShapes));
    const Shape& shape = kShapes[GetParam()];
    const auto image   = cartridge(program, GetParam());
    u64 held = 0, z80_held = 0;
    const auto watch = [&](u64) {
        held     = std::max(held, m68k_hold.slices);
        z80_held = std::max(z80_held, z80_wait_stats.replayed);
    };
    const SpeedPathComparison r =
        compare_speed_paths_32x([&] { e2e_power_on(image, true); }, kFrames, watch);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    EXPECT_GT(held, 1000u) << "too few slices held: the comparison proved little of the hold";
    if (shape.z80_held) {
        EXPECT_GT(z80_held, 1000u) << "too few of the Z80's slices held";
    }
    // (the plain run, compared alike, came second)
    EXPECT_GE(m68k_read_long(0xFF0010), shape.min_rounds);
}

// The Z80's record lags while it is held; the slice-end probe of the check writes it, so the
// check cannot see what the 68000 reads of the Z80's RAM between two probes, nor the record as
// the frame loop leaves it. Without the probe the runs both ways must leave the same: the sum
// of the byte the Z80 moves through its rounds, read by the 68000 once a frame, and the Z80's
// record and RAM at each frame end.
TEST_F(Hold32xTest, Z80HeldLeavesWhatIsSeenOfItAsPlainExecution) {
    const auto image = cartridge(read_program("m68k_waits"), 8);
    struct Seen {
        std::vector<u8> work_ram, z80_ram;
        std::vector<u16> z80_regs;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> runs;
    for (const bool paths : {true, false}) {
        set_speed_paths(paths);
        e2e_power_on(image, true);
        Seen seen;
        for (u64 f = 0; f < kFrames; ++f) {
            ASSERT_EQ(run_frame(), FrameResult::kFrameEnd);
            seen.work_ram.push_back(static_cast<u8>(m68k_read_byte(0xFF0030)));
            seen.z80_ram.insert(seen.z80_ram.end(), z80_ram.begin(), z80_ram.end());
            const z80_cpu_context& c = z80_context;
            seen.z80_regs.insert(seen.z80_regs.end(), {c.af, c.bc, c.hl, c.sp, c.pc, c.r});
        }
        if (paths) {
            EXPECT_GT(z80_wait_stats.replayed, 1000u);
        }
        runs.push_back(std::move(seen));
        e2e_power_off();
    }
    set_speed_paths(true);
    EXPECT_TRUE(runs[0].work_ram == runs[1].work_ram) << "what the 68000 read of the Z80's RAM";
    EXPECT_TRUE(runs[0].z80_ram == runs[1].z80_ram) << "the Z80's RAM at a frame end";
    EXPECT_TRUE(runs[0].z80_regs == runs[1].z80_regs) << "the Z80's record at a frame end";
}

INSTANTIATE_TEST_SUITE_P(Shapes, M68kHold32xTest, ::testing::Range(0u, u32{std::size(kShapes)}),
                         [](const ::testing::TestParamInfo<u32>& param) {
                             return std::string(kShapes[param.param].name);
                         });

}  // namespace
}  // namespace varn::test
