// Small SH-2 programs (tests/e2e/programs) in a 32X cartridge, run as a user would, each with
// the speed paths on and off:
// - dma_end: a DMA transfer into the read-only cartridge ends, with its flag and interrupt;
// - pwm_tone: a 1 kHz sine fed into the PWM's mono queue at a cycle of about 22 kHz comes out
//   of the 44.1 kHz sound as that tone and little else.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/endian.h"
#include "base/speed_paths.h"
#include "e2e_machine.h"
#include "genesis/runtime/scheduler.h"
#include "s32x/s32x.h"
#include "s32x/s32x_fuzz_image.h"
#include "support/test_files.h"

namespace varn::test {
namespace {

// The cartridge: the 68000 idles, the master SH-2 runs the program from its start, the slave
// enters it at offset 4.
std::vector<u8> program_cartridge(const std::vector<u8>& program) {
    std::vector<u8> input(fuzz::kCodeIn, 0);
    input[0]           = 4;  // the header's boot fields from the input
    input[1]           = 1;  // 16 bytes of 68000 code
    const u32 fields[] = {fuzz::kSh2Start, 0x06000000, 0x40 + static_cast<u32>(program.size()),
                          0x06000000,      0x06000044, 0x06000000,
                          0x06000000};
    for (u32 k = 0; k < 7; ++k) store_be32(&input[fuzz::kHeaderIn + 4 * k], fields[k]);
    for (const u16 w : {0x60FE, 0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71}) {
        input.push_back(static_cast<u8>(w >> 8));  // bra.s *, then nops
        input.push_back(static_cast<u8>(w));
    }
    input.insert(input.end(), program.begin(), program.end());
    return fuzz::build_image(input.data(), input.size());
}

void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (std::size_t j = 0; j < len / 2; ++j, w *= step) {
                const auto u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j]           = u + v;
                a[i + j + len / 2] = u - v;
            }
        }
    }
}

struct Spectrum {
    double outside_tone = 0;  // fraction of the energy outside 900-1100 Hz
    double above_6k     = 0;  // fraction above 6 kHz
};

// Over half-overlapping Hann windows of 4096 samples, each with its mean taken out.
Spectrum spectrum(const std::vector<s16>& s, double rate) {
    constexpr std::size_t kN = 4096;
    double total = 0, tone = 0, high = 0;
    for (std::size_t at = 0; at + kN <= s.size(); at += kN / 2) {
        double mean = 0;
        for (std::size_t i = 0; i < kN; ++i) mean += s[at + i];
        mean /= kN;
        std::vector<std::complex<double>> y(kN);
        for (std::size_t i = 0; i < kN; ++i) {
            y[i] = (s[at + i] - mean) * (0.5 - 0.5 * std::cos(2 * M_PI * i / kN));
        }
        fft(y);
        for (std::size_t k = 1; k < kN / 2; ++k) {
            const double e = std::norm(y[k]), f = static_cast<double>(k) * rate / kN;
            total += e;
            if (f >= 900 && f <= 1100) tone += e;
            if (f > 6000) high += e;
        }
    }
    return {total > 0 ? 1 - tone / total : 1, total > 0 ? high / total : 1};
}

// Both communication words as the program left them after `frames`.
std::array<u16, 2> comm_after(const std::vector<u8>& image, u64 frames) {
    e2e_power_on(image, true);
    for (u64 f = 0; f < frames; ++f) run_frame();
    const std::array<u16, 2> comm = {load_be16(&s32x_regs.comm[0]), load_be16(&s32x_regs.comm[2])};
    s32x_set_fitted(false);
    s32x_reset();
    e2e_power_off();
    return comm;
}

TEST(S32xProgramsTest, DmaIntoTheCartridgeEndsWithItsFlagAndInterrupt) {
    const auto program = read_program("sh2_dma_end");
    ASSERT_FALSE(program.empty());
    const auto image = program_cartridge(program);
    for (const bool on : {true, false}) {
        set_speed_paths(on);
        const auto comm = comm_after(image, 4);
        set_speed_paths(true);
        EXPECT_EQ(comm[0], 0x00E1u) << "TE seen, speed paths " << on;
        EXPECT_EQ(comm[1], 0x001Eu) << "end interrupt taken, speed paths " << on;
    }
}

TEST(S32xProgramsTest, PwmToneComesOutClean) {
    const auto program = read_program("sh2_pwm_tone");
    ASSERT_FALSE(program.empty());
    const auto image = program_cartridge(program);
    E2eRunPlan plan{"pwm_tone", 70, 70, 70, {}, true};
    std::vector<s16> sound[2];
    for (const bool on : {true, false}) {
        set_speed_paths(on);
        const E2eRunResult r = e2e_run_image(image, plan);
        set_speed_paths(true);
        ASSERT_TRUE(r.loaded);
        EXPECT_FALSE(r.halted);
        EXPECT_TRUE(r.pwm_played);
        if (const char* dir = std::getenv("VARN_E2E_DUMP"); dir != nullptr && on) {
            e2e_dump(dir, "pwm_tone.bin", r);
        }
        // (the first ten frames left out: the start and the output stage settling)
        sound[on].assign(r.sound.begin() + 10 * 735, r.sound.end());
    }
    EXPECT_EQ(sound[0], sound[1]);
    const Spectrum sp = spectrum(sound[1], 44100);
    std::printf("outside 900-1100 Hz: %.5f, above 6 kHz: %.5f\n", sp.outside_tone, sp.above_6k);
    EXPECT_LT(sp.outside_tone, 0.003);
    EXPECT_LT(sp.above_6k, 0.003);
}

}  // namespace
}  // namespace varn::test
