// SH-2 code that costs the recompiler on both cores of the 32X
// (tests/s32x/speed_paths/programs/hot_blocks.s): hot routines at strides of a power of two
// are each written once and never evicted, with no system call, and a loop rewritten in every
// round is left to the plain dispatch loop, its blocks written a bounded number of times, while
// one rewritten once a frame keeps its blocks. Each plays alike with the speed paths and without
// them (compared at every slice end).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/endian.h"
#include "e2e/e2e_machine.h"
#include "genesis/runtime/scheduler.h"
#include "memory/memory.h"
#include "s32x/s32x.h"
#include "s32x/speed_paths/hot_blocks_cartridge.h"
#include "sh2/sh2_recompiler.h"
#include "sh2/sh2_speed_paths.h"
#include "support/machine_compare_32x.h"
#include "support/test_files.h"

namespace varn::test {
namespace {

// What each core's recompiler did in a frame, and the core's slices.
struct Counts {
    u64 translated = 0, evictions = 0, spells = 0, left_alone = 0, plain = 0, slices = 0;
};
std::array<Counts, 2> counts_now() {
    std::array<Counts, 2> out{};
    for (u32 core = 0; core < 2; ++core) {
        const Sh2Recompiler& r = sh2_recompiler[core];
        out[core]              = {r.translated, r.evictions, r.spells,
                                  r.left_alone, r.plain,     sh2_loop_watch[core].serial};
    }
    return out;
}

class Recompiler32xTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program_ = read_program("sh2_hot_blocks");
        ASSERT_FALSE(program_.empty());
        ASSERT_EQ(hot_blocks_shapes(program_), 3u);
    }
    void TearDown() override {
        set_speed_paths(true);
        s32x_set_fitted(false);
        s32x_reset();
        e2e_power_off();
    }
    // Runs `frames` frames of shape `k` with the speed paths on; the counts each frame added.
    std::vector<std::array<Counts, 2>> per_frame(u32 k, u32 frames) {
        set_speed_paths(true);
        e2e_power_on(hot_blocks_cartridge(program_, k), true);
        std::vector<std::array<Counts, 2>> out;
        for (u32 f = 0; f < frames; ++f) {
            const auto before = counts_now();
            EXPECT_NE(run_frame(), FrameResult::kHalted) << "frame " << f;
            const auto after = counts_now();
            std::array<Counts, 2> d{};
            for (u32 core = 0; core < 2; ++core) {
                d[core] = {after[core].translated - before[core].translated,
                           after[core].evictions - before[core].evictions,
                           after[core].spells - before[core].spells,
                           after[core].left_alone - before[core].left_alone,
                           after[core].plain - before[core].plain,
                           after[core].slices - before[core].slices};
            }
            out.push_back(d);
        }
        return out;
    }
    std::vector<u8> program_;
};

TEST_F(Recompiler32xTest, HotRoutinesAtPowerOfTwoStridesAreWrittenOnce) {
    const SpeedPathComparison r = compare_speed_paths_32x(
        [&] { e2e_power_on(hot_blocks_cartridge(program_, kHotBlocksStrided), true); }, 8);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    const auto frames = per_frame(kHotBlocksStrided, 12);
    for (u32 core = 0; core < 2; ++core) {
        u64 translated = 0;
        for (u32 f = 0; f < frames.size(); ++f) {
            const Counts& c = frames[f][core];
            translated += c.translated;
            EXPECT_EQ(c.evictions, 0u) << "core " << core << " frame " << f;
            EXPECT_EQ(c.spells, 0u) << "core " << core << " frame " << f;
            // Every block is written in the first frames: none after.
            if (f >= 2) {
                EXPECT_EQ(c.translated, 0u) << "core " << core << " frame " << f;
            }
        }
        EXPECT_GT(translated, 8u) << "core " << core;
        EXPECT_LT(translated, 64u) << "core " << core;
    }
}

// A loop rewritten once a frame, then run 3,000 rounds: its blocks are written again each
// frame (that repays), never left to the dispatch loop. A loop rewritten in every round: left
// to the dispatch loop after a few blocks written in vain, its blocks written a bounded number
// of times, and its slices run by the plain dispatch (nothing looked for, nothing watched) but
// for one in each while that looks again.
TEST_F(Recompiler32xTest, CodeRewrittenOftenIsLeftToTheDispatchLoopWhereWritingItDoesNotRepay) {
    struct Case {
        u32 shape;
        bool left_alone;
        u64 most;  // blocks written in 60 frames, at most
    };
    for (const Case& k :
         {Case{kHotBlocksRewriting, false, 200}, Case{kHotBlocksRounds, true, 60}}) {
        const SpeedPathComparison r = compare_speed_paths_32x(
            [&] { e2e_power_on(hot_blocks_cartridge(program_, k.shape), true); }, 8);
        EXPECT_TRUE(r.same) << "shape " << k.shape << ": " << r.what;
        EXPECT_FALSE(r.halted) << "shape " << k.shape;
        const auto frames = per_frame(k.shape, 60);
        for (u32 core = 0; core < 2; ++core) {
            u64 translated = 0, left = 0, late = 0, plain = 0, slices = 0;
            for (u32 f = 0; f < frames.size(); ++f) {
                translated += frames[f][core].translated;
                left += frames[f][core].left_alone;
                if (f >= 30) {
                    late += frames[f][core].translated;
                    plain += frames[f][core].plain;
                    slices += frames[f][core].slices;
                }
            }
            EXPECT_EQ(left > 0, k.left_alone) << "shape " << k.shape << " core " << core;
            EXPECT_LE(translated, k.most) << "shape " << k.shape << " core " << core;
            if (k.left_alone) {
                EXPECT_LE(late, 4u) << "core " << core << ": blocks written in the last 30 frames";
                EXPECT_GE(plain * (kSh2GuardQuietSlices + 1), slices * kSh2GuardQuietSlices)
                    << "core " << core << ": slices run plainly in the last 30 frames";
            } else {
                EXPECT_EQ(plain, 0u) << "core " << core;
                EXPECT_GE(late, 30u) << "core " << core << ": the rewritten code ran interpreted";
            }
        }
    }
}

}  // namespace
}  // namespace varn::test
