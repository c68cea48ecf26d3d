// SH-2 loops that are not waits: a loop found not to qualify is left alone for a while that
// doubles each time it is found so again, up to a bound, so that it costs a record now and
// then, and a place that later holds a wait is still looked at again within the bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "e2e/e2e_machine.h"
#include "genesis/runtime/scheduler.h"
#include "s32x/s32x.h"
#include "s32x/s32x_fuzz_image.h"
#include "sh2/sh2.h"
#include "sh2/sh2_speed_paths.h"

namespace varn::test {
namespace {

// Both SH-2s count in a register for ever (`0: add #1,r3 / bra 0b / nop`): no round leaves the
// core as it found it. The 68000 jumps to itself.
std::vector<u8> counting_cartridge() {
    const u16 m68k[] = {0x60FE};  // bra.s *
    // (the copy to SDRAM goes by longs)
    const u8 sh2[] = {0x73, 0x01, 0xAF, 0xFD, 0x00, 0x09, 0x00, 0x09};
    return fuzz::build_image(m68k, sh2);
}

// The times a loop left alone after each look is looked at in `slices` slices of its core.
u64 looks_in(u64 slices) {
    u64 looks = 0;
    for (u64 t = 0; t < slices; ++looks) {
        t += std::min<u64>(u64{kSh2LoopRejectSlices} << std::min<u64>(looks, 16),
                           kSh2LoopRejectMost);
    }
    return looks;
}

TEST(LoopsLeftAlone32xTest, ALoopThatNeverQualifiesIsLookedAtLessOftenUpToABound) {
    e2e_power_on(counting_cartridge(), true);
    // Past the bound twice over: a while that stopped doubling and one that went on differ.
    for (u32 f = 0; f < 60; ++f)
        ASSERT_NE(run_frame(), FrameResult::kHalted)
            << f << " pc " << std::hex << sh2_context.pc << " status " << sh2_context.status;
    for (u32 core = 0; core < 2; ++core) {
        const Sh2LoopWatch& w = sh2_loop_watch[core];
        ASSERT_GT(w.serial, 2 * (kSh2LoopRejectMost + 2 * kSh2LoopRejectSlices)) << "core " << core;
        const u64 looks = looks_in(w.serial);
        EXPECT_GE(w.rejections, looks - 1) << "core " << core;
        EXPECT_LE(w.rejections, looks + 1) << "core " << core;
        EXPECT_EQ(w.rounds_counted, 0u) << "core " << core;
    }
    s32x_set_fitted(false);
    s32x_reset();
    e2e_power_off();
}

}  // namespace
}  // namespace varn::test
