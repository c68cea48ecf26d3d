// The SH-2 waiting loops of every shape (tests/s32x/speed_paths/programs/wait_loops.s) on both
// cores of the 32X: each plays alike with the speed paths and without them (compared at every
// slice end), both cores go on past their waits at the slice plain execution does, and the
// loops the speed path can prove idle have their slices slept or held.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "base/endian.h"
#include "e2e/e2e_machine.h"
#include "runtime/frame_shape.h"
#include "s32x/s32x.h"
#include "s32x/s32x_fuzz_image.h"
#include "sh2/sh2.h"
#include "sh2/sh2_speed_paths.h"
#include "support/machine_compare_32x.h"
#include "support/test_files.h"

namespace varn::test {
namespace {

// What the speed path does with a shape's waits.
enum class Kept {
    kPlain,  // run plainly: nothing proven idle
    kSlept,  // slices counted off (the loop comes round in none of them), some held perhaps
    kHeld,   // slices held (counted off only when something may look)
};

struct Shape {
    const char* name;
    Kept kept;
};

// In the order of the program's table.
const Shape kShapes[] = {
    {"comm_byte_tst_bt", Kept::kHeld},
    {"comm_word_cached_cmp_bt", Kept::kHeld},
    {"comm_long_and_bf_s", Kept::kHeld},
    {"comm_heartbeat", Kept::kHeld},
    {"sdram_word_tst_bt_s", Kept::kHeld},
    {"sdram_long_cached_cmp_bf", Kept::kHeld},
    // (held while the other core runs no code; the 68000 reads the master's heartbeat)
    {"sdram_heartbeat", Kept::kHeld},
    {"adapter_byte_tst_bf", Kept::kHeld},
    {"adapter_word_cached_cmp_pz", Kept::kHeld},
    {"int_mask_and_comm", Kept::kHeld},
    {"dreq_ctrl_and_comm_cached", Kept::kHeld},
    {"pwm_ctrl_and_comm", Kept::kHeld},
    {"fb_ctrl_and_comm", Kept::kHeld},
    // (the bits a loop does not test may change: the V blank wait is held through the lines'
    // H blanks; the H blank wait's own bit changes twice a line, and each stretch the position
    // shows lasting is held from its first slice)
    {"vdp_vblank_in_out", Kept::kHeld},
    {"vdp_hblank_tst_bf_s", Kept::kSlept},  // the two waits counted off in turn, handing over
    {"fb_swap_cmp_bf", Kept::kHeld},
    {"comm_byte_register_counter", Kept::kHeld},  // the register counted off with the rounds
    {"pwm_ctrl_tst_bt", Kept::kHeld},
    {"vdp_vblank_word_cached", Kept::kHeld},
    {"comm_byte_time_out", Kept::kHeld},  // ends at the round its counter runs out in
    // (one loop with two masks in turn, and loops alike but for the bit they test)
    {"vdp_same_loop_other_bit", Kept::kHeld},
    {"comm_byte_called_after", Kept::kHeld},  // its round passes through its own end
    {"one_loop_two_places", Kept::kHeld},     // recorded again where it reads elsewhere
    // (the other core reads the heartbeat as it leaves its wait: counted off before it runs)
    {"sdram_heartbeat_read", Kept::kHeld},
    {"sdram_heartbeat_dma", Kept::kHeld},  // (a DMA transfer reads the heartbeat meanwhile)
    // (both cores count in one place: each one's code ends the other's held stretch, so
    // the two are slept)
    {"sdram_heartbeat_shared", Kept::kSlept},
    {"sdram_heartbeat_busy", Kept::kHeld},  // held once the other core waits too
    // (a store between the waits, run plainly at each hand-over)
    {"vdp_hblank_raster", Kept::kSlept},
    // (its mask register changes inside the round: written where the pairing leaves it)
    {"vdp_hblank_mask_in_round", Kept::kSlept},
    // (T at its waits' heads is not what their rounds have there, but each sets it before it
    // reads it)
    {"vdp_hblank_cmp_eq", Kept::kSlept},
    // (the other core waits for the heartbeat to move: each count off of it must wake that
    // wait, as the plain stores do)
    {"sdram_heartbeat_watched", Kept::kHeld},
};

// The 68000's part: two frames and more after power-on it reads the SDRAM word at 0x1200 (the
// master's heartbeat where it keeps one there) and sets communication byte 12, then the SDRAM
// word at 0x1000, then clears the adapter control byte's FM bit, then writes the PWM control
// register's timer interval, each as long after the last.
const u16 kM68k[] = {0x7200, 0x303C, 0x7FFF, 0x51C8, 0xFFFE,  // moveq #0,d1; a while
                     0x51C9, 0xFFF6,                          // dbra d1 (about 2.6 frames)
                     0x3439, 0x0060, 0x1200,                  // move.w $601200,d2
                     0x117C, 0x0001, 0x002C,                  // move.b #1,$2C(a0)
                     0x7200, 0x303C, 0x7FFF, 0x51C8, 0xFFFE,  // a while
                     0x51C9, 0xFFF6,                          //
                     0x33FC, 0x0001, 0x0060, 0x1000,          // move.w #1,$601000
                     0x7200, 0x303C, 0x7FFF, 0x51C8, 0xFFFE,  // a while
                     0x51C9, 0xFFF6,                          //
                     0x13FC, 0x0000, 0x00A1, 0x5100,          // move.b #0,$A15100
                     0x7200, 0x303C, 0x7FFF, 0x51C8, 0xFFFE,  // a while
                     0x51C9, 0xFFF6,                          //
                     0x33FC, 0x0F00, 0x00A1, 0x5130,          // move.w #$0F00,$A15130
                     0x60FE, 0x4E71, 0x4E71, 0x4E71, 0x4E71,  // bra.s *
                     0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71};

struct Program {
    std::vector<u8> image;  // the cartridge
    u32 done = 0;           // where both cores end, as the SH-2s see it
};

// The cartridge running shape `k` of the assembled program on both SH-2s.
Program cartridge(const std::vector<u8>& program, u32 k) {
    const u32 start = load_be32(&program[4 + 8 * k]);
    const u32 done  = load_be32(&program[8 + 8 * k]);
    // (the cartridge's start code copies the SH-2 code to SDRAM after 0x40 bytes of its own)
    return {fuzz::build_image(kM68k, std::span(program).subspan(start)),
            0x06000040 + (done - start)};
}

class WaitLoops32xTest : public ::testing::TestWithParam<u32> {
  protected:
    void TearDown() override {
        s32x_set_fitted(false);
        s32x_reset();
        e2e_power_off();
    }
};

TEST_P(WaitLoops32xTest, PlaysAlikeAndIsKeptAsProven) {
    const auto program = read_program("sh2_wait_loops");
    ASSERT_FALSE(program.empty());
    ASSERT_EQ(load_be32(program.data()), std::size(kShapes));
    const Shape& shape = kShapes[GetParam()];
    const Program p    = cartridge(program, GetParam());
    // The rounds counted off and slices held in the first two frames, while both still wait.
    u64 counted[2] = {}, held[2] = {}, slept[2] = {};
    const auto watch = [&](u64 frame) {
        if (frame > 2) return;
        for (u32 core = 0; core < 2; ++core) {
            counted[core] = std::max(counted[core], sh2_loop_watch[core].rounds_counted);
            held[core]    = std::max(held[core], sh2_loop_watch[core].slices_held);
            slept[core]   = std::max(slept[core], sh2_loop_watch[core].slices_slept);
        }
    };
    const SpeedPathComparison r =
        compare_speed_paths_32x([&] { e2e_power_on(p.image, true); }, 13, watch);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    // (the plain run, compared alike, came second) Both cores went on past their waits.
    EXPECT_EQ(sh2_context.pc, p.done);
    EXPECT_EQ(sh2s_context.pc, p.done);
    for (u32 core = 0; core < 2; ++core) {
        switch (shape.kept) {
            case Kept::kHeld:
                EXPECT_GT(held[core], 1000u) << "core " << core;
                break;
            case Kept::kSlept:
                // (counted off before the slice's dispatch, not slice by slice through it)
                EXPECT_GT(counted[core], 1000u) << "core " << core;
                EXPECT_GT(slept[core], 1000u) << "core " << core;
                break;
            case Kept::kPlain:
                EXPECT_EQ(counted[core], 0u) << "core " << core;
                break;
        }
    }
}

// How long the status's blank bits keep their value, as worked out from the position, against
// the position stepped slice by slice through two frames as the frame loop steps it: at every
// slice of the first, for V, H and both, the slices up to the first whose bits differ.
void no_sample() {}
bool next_phase(u32 phase, u32 n) {
    if (frame_phase_change(phase, n)) scheduler_reset();  // the next frame's V blank
    return false;
}

TEST(VdpBlankTimingTest, LastsAsTheSteppedPositionShows) {
    scheduler_reset();
    std::vector<u16> bits;
    std::vector<std::array<u32, 3>> lasts;
    constexpr u32 kAsked[3] = {0x8000, 0x4000, 0xC000};
    u32 phase_left          = slices_to_phase_end(frame_pos.slice_phase, frame_pos.slice_counter);
    for (u32 k = 0; k < 2 * kSlicesPerFrame; ++k) {
        bits.push_back(s32x_vdp_status() & 0xC000);
        lasts.push_back({s32x_vdp_blank_lasts(kAsked[0]), s32x_vdp_blank_lasts(kAsked[1]),
                         s32x_vdp_blank_lasts(kAsked[2])});
        slice_clock_tail<no_sample, next_phase>(0, phase_left);
    }
    for (u32 k = 0; k < kSlicesPerFrame; ++k) {
        for (u32 b = 0; b < 3; ++b) {
            u32 run = 1;
            while (((bits[k + run] ^ bits[k]) & kAsked[b]) == 0) ++run;
            ASSERT_EQ(lasts[k][b], run) << "slice " << k << ", bits " << std::hex << kAsked[b];
        }
    }
    EXPECT_EQ(s32x_vdp_blank_lasts(0x2000), 0u);  // a bit that follows writes, not the position
}

INSTANTIATE_TEST_SUITE_P(Shapes, WaitLoops32xTest, ::testing::Range(0u, u32{std::size(kShapes)}),
                         [](const ::testing::TestParamInfo<u32>& param) {
                             return std::string(kShapes[param.param].name);
                         });

}  // namespace
}  // namespace varn::test
