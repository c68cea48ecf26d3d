// The differential check hears the sound: each chip's part of every sample is compared, a
// sample that differs in one chip is named with the chip and the sample, and FM samples the
// speed paths hold back are compared once they are made rather than made early for the check.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/speed_paths.h"
#include "e2e/e2e_machine.h"
#include "memory/memory.h"
#include "support/machine_compare.h"
#include "support/machine_compare_sound.h"
#include "support/test_files.h"

namespace varn::test {
namespace {

// A machine's samples as its chips make them: each chip's part, added in the order the
// scheduler adds them (PSG, YM2612, PCM, PWM).
struct ChipParts {
    s16 psg, fm, pcm, pwm;
};

ChipParts parts_of(u32 i) {
    return {static_cast<s16>(i * 3), static_cast<s16>(100 - i), static_cast<s16>(i & 7),
            static_cast<s16>(-static_cast<s16>(i))};
}

constexpr u32 kFrame = 20;  // samples a frame

// Feeds `ear` samples [from, to) of such a machine, with `fault` added to chip `chip`'s part
// of sample `at`, and takes in all but the last `held`.
void make(SoundEar& ear, std::vector<s16>& area, u32 from, u32 to, u32 chip, u32 at, u32 held) {
    for (u32 i = from; i < to; ++i) {
        ChipParts p = parts_of(i);
        if (i == at) {
            s16* part[] = {&p.psg, &p.fm, &p.pcm, &p.pwm};
            if (chip < 4) *part[chip] = static_cast<s16>(*part[chip] + 5);
        }
        const s16 genesis = static_cast<s16>(p.psg + p.fm);
        const s16 pcm     = static_cast<s16>(genesis + p.pcm);
        const s16 mixed   = static_cast<s16>(pcm + p.pwm);
        ear.psg_made(i, i / kFrame, i % kFrame, p.psg);
        ear.addon_made(kHearPcm, i, genesis, pcm);
        ear.addon_made(kHearPwm, i, pcm, mixed);
        area[i % kFrame] = mixed;
    }
    ear.take(to - held, area.data());  // the latest samples, held, are not made yet
}

struct EarCase {
    u32 chip;  // kHearPsg ... kHearPwm
    u32 at;    // the sample that differs
    u32 held;  // FM samples the run with the speed paths holds at the slice end
};

class SoundEarTest : public ::testing::TestWithParam<EarCase> {};

// The run with the speed paths has a chip's part of one sample differ; it holds the last
// samples it made. Its digest agrees with the other's history at the count it has made until
// the sample that differs is among them, and the difference names that chip and sample.
TEST_P(SoundEarTest, NamesTheChipAndTheSampleThatDiffers) {
    const EarCase c = GetParam();
    SoundEar on, off;
    on.reset(0, false, true);
    off.reset(0, true, true);
    std::vector<s16> area_on(kFrame), area_off(kFrame);
    constexpr u32 kSlices = 6;  // slice ends, ten samples made before each
    for (u32 slice = 0; slice < kSlices; ++slice) {
        const u32 to   = (slice + 1) * 10;
        const u32 held = slice + 1 < kSlices ? c.held : 0;  // all made at the last
        make(on, area_on, slice * 10, to, c.chip, c.at, held);
        make(off, area_off, slice * 10, to, 4, 0, 0);
        ASSERT_EQ(on.taken(), to - held);
        const bool made = c.at < on.taken();
        EXPECT_EQ(on.digest() != off.digest_at(on.taken()), made) << "slice " << slice;
    }
    const std::string what = sound_difference(on.values(), off.values(), on.taken());
    const std::string name = sound_stream_name(c.chip);
    EXPECT_NE(
        what.find(name + " from sample " + std::to_string(c.at) + " (frame " +
                  std::to_string(c.at / kFrame) + ", sample " + std::to_string(c.at % kFrame)),
        std::string::npos)
        << what;
    EXPECT_NE(what.find(sound_stream_name(kHearMix)), std::string::npos) << what;
    for (u32 other = 0; other < 4; ++other) {
        if (other == c.chip) continue;
        EXPECT_EQ(what.find(sound_stream_name(other)), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, SoundEarTest,
                         ::testing::Values(EarCase{kHearPsg, 0, 0}, EarCase{kHearFm, 13, 4},
                                           EarCase{kHearFm, 19, 9}, EarCase{kHearPcm, 42, 3},
                                           EarCase{kHearPwm, 59, 1}));

// A cartridge that changes one register of a held FM note again and again, after waits of
// every length, under a PSG tone; it counts its changes in the first word of work RAM.
struct HeldNoteCase {
    const char* program;
    const char* name;
};
void PrintTo(const HeldNoteCase& k, std::ostream* os) { *os << k.program; }

class HeldSoundTest : public ::testing::TestWithParam<HeldNoteCase> {
  protected:
    void TearDown() override {
        set_speed_paths(true);
        e2e_power_off();
    }
};

// The samples held back across slice ends are made at each change, and are those plain
// execution makes under the setting before it: the algorithm, or the pitch moved by the low
// byte of its frequency alone (a write that changes what the synthesis reads, though the
// byte beside it that holds the block stays).
TEST_P(HeldSoundTest, FmSamplesHeldAcrossChangesAreComparedOnceMade) {
    const auto image = read_program(GetParam().program);
    ASSERT_FALSE(image.empty());
    const SpeedPathComparison r = compare_speed_paths([&] { e2e_power_on(image); }, 40);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_EQ(r.frames, 40u);
    EXPECT_GT(r.held, r.slices / 4)
        << "the check saw no FM samples held: it proved nothing of them";
    EXPECT_GT(load_be16(m68k_ram.data()), 40u) << "the setting changed";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, HeldSoundTest,
    ::testing::Values(HeldNoteCase{"speed_paths_fm_voice_changes", "Algorithm"},
                      HeldNoteCase{"speed_paths_fm_pitch_low_byte", "PitchLowByte"}),
    [](const ::testing::TestParamInfo<HeldNoteCase>& param) { return param.param.name; });

}  // namespace
}  // namespace varn::test
