// A table of FM voices and timelines whose sample and state CRCs were recorded from the
// plain sample-by-sample synthesis. Every row is rendered twice: one sample at a time as the
// scheduler takes them, and in runs through genesis_sound_render_samples; both must give the
// recorded numbers bit for bit, whatever shortcut the synthesis takes.

#include <algorithm>
#include <array>
#include <vector>

#include "base/crc32.h"
#include "base/endian.h"
#include "genesis/sound/sound_render.h"
#include "sound_fixture.h"

namespace varn::test {
namespace {

enum : u32 {
    kAllChannels = 1,   // the voice on all six channels, each at its own pitch
    kDac         = 2,   // register 0x2B on, a new DAC byte every 7 samples
    kCh3Special  = 4,   // channel 3 in its special mode with three more frequencies
    kTimers      = 8,   // both timers running and reloaded through 0x27 every 50 samples
    kPsg         = 16,  // the three PSG tones loud underneath
};

struct FmCase {
    const char* name;
    u8 alg_fb;                 // 0xB0: feedback << 3 | algorithm
    std::array<u8, 4> dt_mul;  // 0x30 of the operators at +0, +4, +8, +0xC
    std::array<u8, 4> tl;      // 0x40
    u8 ks_ar, am_dr, sr, sl_rr;
    u8 block_fhi, fnum_lo;  // 0xA4, 0xA0
    u8 keys;                // slots keyed (0x28 high nibble)
    int key_off_at;         // sample of the key-off, -1 never
    int rekey_at;           // sample of a second key-on, -1 never
    int samples;
    u32 flags;
    u32 rate;  // cfg_sound_rate
    u32 samples_crc;
    u32 state_crc;
};

// clang-format off
const FmCase kCases[] = {
    // name, 0xB0, 0x30 and 0x40 by slot, 0x50-0x80, 0xA4, 0xA0, keys, key-off, second key-on,
    // samples, flags, output rate, recorded CRCs of the samples and of the state
    {"alg0 stack",               0x00, {0x01, 0x02, 0x01, 0x01}, {0x20, 0x18, 0x10, 0x00}, 0x1F, 0x05, 0x02, 0x2F, 0x22, 0x8D, 0xF, 2000, -1,   3000, 0,                   0, 0xb1768df4, 0x0effa9ab},
    {"alg1 fb1",                 0x09, {0x02, 0x01, 0x03, 0x01}, {0x10, 0x20, 0x08, 0x04}, 0x1A, 0x08, 0x03, 0x4A, 0x1A, 0x40, 0xF, 1500, -1,   2500, 0,                   0, 0x8458f3a5, 0x6302881d},
    {"alg2 fb3 mul0",            0x1A, {0x00, 0x01, 0x00, 0x02}, {0x08, 0x30, 0x12, 0x02}, 0x14, 0x0C, 0x06, 0x83, 0x2C, 0x11, 0xF, 1200, -1,   2400, 0,                   0, 0x57243aa2, 0x141e19c8},
    {"alg3 fb5 high mul",        0x2B, {0x0F, 0x07, 0x0C, 0x01}, {0x18, 0x14, 0x22, 0x00}, 0x1F, 0x00, 0x00, 0x0F, 0x12, 0xF0, 0xF, -1,   -1,   2000, 0,                   0, 0x1609bd28, 0x46e2b873},
    {"alg4 fb7 slow attack",     0x3C, {0x01, 0x01, 0x04, 0x02}, {0x00, 0x10, 0x00, 0x10}, 0x08, 0x04, 0x01, 0x5C, 0x24, 0x69, 0xF, 3000, 3500, 5000, 0,                   0, 0x1a6fbdc7, 0x4a3471bb},
    {"alg5 fast release",        0x05, {0x03, 0x01, 0x02, 0x01}, {0x00, 0x00, 0x08, 0x10}, 0x1F, 0x1F, 0x1F, 0xFF, 0x3A, 0x00, 0xF, 400,  -1,   1500, 0,                   0, 0x55cb2c87, 0x47640acd},
    {"alg6 quiet tl",            0x06, {0x01, 0x05, 0x01, 0x09}, {0x7F, 0x60, 0x50, 0x7F}, 0x1F, 0x02, 0x01, 0x11, 0x04, 0x80, 0xF, -1,   -1,   1000, 0,                   0, 0x8043cbf6, 0x3a7d6b57},
    {"alg7 loud saturates",      0x07, {0x01, 0x01, 0x01, 0x01}, {0x00, 0x00, 0x00, 0x00}, 0x1F, 0x00, 0x00, 0x0F, 0x22, 0x8D, 0xF, 900,  1000, 2000, kAllChannels,        0, 0x71b421d3, 0xdc05e4d4},
    {"all six, every alg",       0xFF, {0x01, 0x02, 0x03, 0x04}, {0x00, 0x06, 0x0C, 0x12}, 0x1F, 0x02, 0x00, 0x2F, 0x20, 0x40, 0xF, -1,   -1,   1470, kAllChannels,        0, 0x20130409, 0x14f1e03e},
    {"two slots keyed",          0x04, {0x01, 0x02, 0x01, 0x01}, {0x04, 0x08, 0x0C, 0x00}, 0x18, 0x06, 0x04, 0x36, 0x23, 0x00, 0x5, 700,  800,  1800, 0,                   0, 0x975c6e7b, 0x78e26e5c},
    {"top block, aliasing",      0x07, {0x0F, 0x0F, 0x0E, 0x0D}, {0x10, 0x10, 0x10, 0x10}, 0x1F, 0x00, 0x00, 0x0F, 0x3F, 0xFF, 0xF, -1,   -1,   1200, 0,                   0, 0xf7f7e6fa, 0x7de35a34},
    {"dac over channel six",     0x02, {0x01, 0x03, 0x01, 0x01}, {0x10, 0x18, 0x08, 0x00}, 0x1F, 0x04, 0x02, 0x3A, 0x22, 0x8D, 0xF, 1000, -1,   1600, kAllChannels | kDac, 0, 0x5f96b52c, 0x492ed875},
    {"channel 3 special",        0x04, {0x01, 0x02, 0x03, 0x01}, {0x10, 0x10, 0x00, 0x00}, 0x1F, 0x03, 0x01, 0x24, 0x21, 0x50, 0xF, 1300, -1,   1800, kCh3Special,         0, 0xfe53f67f, 0x3d1d4343},
    {"timers running",           0x00, {0x01, 0x01, 0x02, 0x01}, {0x14, 0x1C, 0x0C, 0x00}, 0x1D, 0x07, 0x05, 0x46, 0x1C, 0x20, 0xF, 1100, -1,   1700, kTimers | kCh3Special, 0, 0x8b4e1e8e, 0x00d7ddc1},
    {"over the psg, 22050",      0x03, {0x02, 0x01, 0x01, 0x03}, {0x0C, 0x14, 0x18, 0x00}, 0x1C, 0x09, 0x04, 0x58, 0x26, 0x33, 0xF, 600,  900,  1400, kAllChannels | kPsg, 1, 0x79a1fe4b, 0x3a2d4494},
    {"11025, dac, timers",       0x01, {0x01, 0x01, 0x01, 0x01}, {0x00, 0x08, 0x10, 0x00}, 0x12, 0x0A, 0x08, 0x67, 0x1E, 0xC0, 0xF, 500,  -1,   900,  kDac | kTimers | kPsg, 2, 0x87610564, 0x0e1405c7},
};
// clang-format on

class FmSettingsTableTest : public SoundTest {
  protected:
    static void key(int ch, u8 slots) {
        ym_write(0, 0x28, static_cast<u8>(slots << 4 | (ch < 3 ? ch : ch + 1)));
    }

    static std::vector<int> channels(const FmCase& c) {
        if (c.flags & kAllChannels) return {0, 1, 2, 3, 4, 5};
        return {(c.flags & kCh3Special) ? 2 : 0};
    }

    static void set_up(const FmCase& c) {
        cfg_set(cfg_sound_rate, c.rate);
        ym2612_recalc_all_operators();
        for (int ch : channels(c)) {
            const int bank = ch / 3;
            const int r    = ch % 3;
            for (int slot = 0; slot < 4; ++slot) {
                const u8 base = static_cast<u8>(r + slot * 4);
                ym_write(bank, 0x30 + base, c.dt_mul[slot]);
                ym_write(bank, 0x40 + base, c.tl[slot]);
                ym_write(bank, 0x50 + base, c.ks_ar);
                ym_write(bank, 0x60 + base, c.am_dr);
                ym_write(bank, 0x70 + base, c.sr);
                ym_write(bank, 0x80 + base, c.sl_rr);
            }
            // Every channel its own algorithm when the row asks for all of them (0xFF).
            const u8 alg = c.alg_fb == 0xFF ? static_cast<u8>(ch << 3 | (ch + 2) % 8) : c.alg_fb;
            ym_write(bank, 0xB0 + r, alg);
            ym_write(bank, 0xB4 + r, 0xC0);
            ym_write(bank, 0xA4 + r, static_cast<u8>(c.block_fhi + (ch & 1)));
            ym_write(bank, 0xA0 + r, static_cast<u8>(c.fnum_lo + ch * 0x1D));
        }
        if (c.flags & kCh3Special) {
            const u8 mode = (c.flags & kTimers) ? 0x4F : 0x40;
            ym_write(0, 0x24, 0xF0);
            ym_write(0, 0x26, 0xE0);
            ym_write(0, 0x27, mode);
            for (int i = 0; i < 3; ++i) {
                ym_write(0, static_cast<u8>(0xAC + i), static_cast<u8>(0x19 + i * 3));
                ym_write(0, static_cast<u8>(0xA8 + i), static_cast<u8>(0x30 + i * 0x45));
            }
        } else if (c.flags & kTimers) {
            ym_write(0, 0x24, 0xF8);
            ym_write(0, 0x25, 0x01);
            ym_write(0, 0x26, 0xF0);
            ym_write(0, 0x27, 0x0F);
        }
        if (c.flags & kDac) ym_write(0, 0x2B, 0x80);
        if (c.flags & kPsg) {
            for (u8 ch = 0; ch < 3; ++ch) {
                psg_write(static_cast<u8>(0x80 | ch << 5 | (3 + ch * 5)));
                psg_write(static_cast<u8>(0x04 + ch));
                psg_write(static_cast<u8>(0x90 | ch << 5));
            }
        }
    }

    // The writes due at sample i; returns the samples until the next one is due.
    static int events_at(const FmCase& c, int i) {
        if (i == 0 || i == c.rekey_at) {
            for (int ch : channels(c)) key(ch, c.keys);
        }
        if (i == c.key_off_at) {
            for (int ch : channels(c)) key(ch, 0);
        }
        if ((c.flags & kDac) && i % 7 == 0) {
            ym_write(0, 0x2A, static_cast<u8>(0x80 + i * 37));
        }
        if ((c.flags & kTimers) && i % 50 == 0) {
            ym_write(0, 0x27, (c.flags & kCh3Special) ? 0x7F : 0x3F);
            for (int t = 0; t < 3; ++t) ym2612_timers_line();
        }
        int next = c.samples;
        for (int at : {c.key_off_at, c.rekey_at}) {
            if (at > i && at < next) next = at;
        }
        if (c.flags & kDac) next = std::min(next, (i / 7 + 1) * 7);
        if (c.flags & kTimers) next = std::min(next, (i / 50 + 1) * 50);
        return next - i;
    }

    static u32 state_crc() {
        std::vector<u8> st;
        auto put = [&st](u32 v) {
            u8 b[4];
            store_le32(b, v);
            st.insert(st.end(), b, b + 4);
        };
        put_ym2612_state(st);
        put(ym2612_state.timer_a_counter);
        put(ym2612_state.timer_b_counter);
        put(ym2612_read_status());
        return crc32(st);
    }

    // Renders a row one sample at a time (runs = false) or in runs between its writes.
    std::pair<u32, u32> render(const FmCase& c, bool runs) {
        SetUp();
        set_up(c);
        std::vector<s16> out(static_cast<std::size_t>(c.samples));
        for (int i = 0; i < c.samples;) {
            const int n = events_at(c, i);
            if (runs) {
                genesis_sound_render_samples(
                    std::span<s16>(&out[static_cast<std::size_t>(i)], static_cast<std::size_t>(n)));
            } else {
                for (int k = 0; k < n; ++k) {
                    s16& s = out[static_cast<std::size_t>(i + k)];
                    psg_render_sample(s);
                    ym2612_output_sample(s);
                }
            }
            i += n;
        }
        std::vector<u8> bytes(out.size() * 2);
        for (std::size_t i = 0; i < out.size(); ++i) {
            store_le16(&bytes[i * 2], static_cast<u16>(out[i]));
        }
        return {crc32(bytes), state_crc()};
    }
};

TEST_F(FmSettingsTableTest, EveryVoiceGivesTheRecordedSamplesBothWays) {
    for (const FmCase& c : kCases) {
        for (bool runs : {false, true}) {
            const auto [samples, state] = render(c, runs);
            EXPECT_EQ(samples, c.samples_crc)
                << std::hex << c.name << (runs ? " (runs)" : " (one by one)");
            EXPECT_EQ(state, c.state_crc) << std::hex << c.name << (runs ? " (runs)" : "");
        }
    }
}

// Samples held back (ym2612_defer_sample) must come out as one by one when registers are
// written again with the values they hold after an option changed without a recalculation:
// the write then still changes the operators (aliasing off stops a phase the output rate
// cannot carry; another output rate scales the envelope rates).
TEST_F(FmSettingsTableTest, RewritesAfterOptionChangesMoveHeldSamplesOn) {
    auto run = [this](bool deferred) {
        SetUp();
        cfg_set(sound_enable_dac, 0);
        for (int ch : {0, 2}) {
            for (int slot = 0; slot < 4; ++slot) {
                const u8 base = static_cast<u8>(ch + slot * 4);
                ym_write(0, 0x30 + base, 0x0F);
                ym_write(0, 0x40 + base, 0x10);
                ym_write(0, 0x50 + base, 0x0C);
                ym_write(0, 0x60 + base, 0x04);
                ym_write(0, 0x70 + base, 0x03);
                ym_write(0, 0x80 + base, 0x35);
            }
            ym_write(0, static_cast<u8>(0xB0 + ch), 0x07);
            ym_write(0, static_cast<u8>(0xA4 + ch), 0x3F);
            ym_write(0, static_cast<u8>(0xA0 + ch), 0xF0);
        }
        ym_write(0, 0x27, 0x40);
        ym_write(0, 0xAD, 0x3F);
        ym_write(0, 0xA9, 0xE0);
        key(0, 0xF);
        key(2, 0xF);
        std::vector<s16> area(600);
        std::size_t made = 0;
        auto render      = [&](int n) {
            for (int i = 0; i < n; ++i) {
                s16& s = area[made++];
                s      = 0;
                if (deferred) {
                    ym2612_defer_sample(s);
                } else {
                    ym2612_output_sample(s);
                }
            }
        };
        render(100);
        cfg_set(cfg_sound_aliasing, 0);
        ym_write(0, 0xA4, 0x3F);  // the same values: the phase now stops
        render(100);
        ym_write(0, 0x27, 0x40);  // the same mode: channel 3's own frequencies stop too
        render(100);
        ym_write(0, 0x31, 0x0F);
        render(100);
        cfg_set(cfg_sound_rate, 1);
        ym_write(0, 0x50, 0x0C);  // the same value: the rates are scaled for 22050 Hz
        ym_write(0, 0x44, 0x10);
        render(200);
        ym2612_flush_samples();
        return std::make_pair(area, state_crc());
    };
    const auto one_by_one = run(false);
    const auto held       = run(true);
    EXPECT_EQ(held.first, one_by_one.first);
    EXPECT_EQ(held.second, one_by_one.second);
}

// Samples held back keep the DAC byte and the sound options each was taken under: the DAC
// byte written while they are held, and each Sound-menu word switched off and on between them,
// must give what one sample at a time gives.
TEST_F(FmSettingsTableTest, HeldSamplesKeepTheirDacByteAndOptions) {
    ConfigWord* const words[] = {&sound_enable_dac, &sound_enable_all, &sound_enable_fm};
    for (ConfigWord* word : words) {
        auto run = [this, word](bool deferred) {
            SetUp();
            for (int slot = 0; slot < 4; ++slot) {
                const u8 base = static_cast<u8>(slot * 4);
                ym_write(0, 0x30 + base, 0x01);
                ym_write(0, 0x40 + base, 0x08);
                ym_write(0, 0x50 + base, 0x1F);
                ym_write(0, 0x80 + base, 0x0F);
            }
            ym_write(0, 0xB0, 0x07);
            ym_write(0, 0xA4, 0x22);
            ym_write(0, 0xA0, 0x69);
            key(0, 0xF);
            ym_write(0, 0x2B, 0x80);
            std::vector<s16> area(300);
            for (std::size_t i = 0; i < area.size(); ++i) {
                if (i % 9 == 4) ym_write(0, 0x2A, static_cast<u8>(0x30 + i));
                if (i == 50 || i == 130) cfg_set(*word, 0);
                if (i == 90 || i == 170) cfg_set(*word, kSoundEnabled);
                s16& s = area[i];
                s      = static_cast<s16>(i * 7);
                if (deferred) {
                    ym2612_defer_sample(s);
                } else {
                    ym2612_output_sample(s);
                }
            }
            ym2612_flush_samples();
            return std::make_pair(area, state_crc());
        };
        const auto one_by_one = run(false);
        const auto held       = run(true);
        EXPECT_EQ(held.first, one_by_one.first) << (word - words[0]);
        EXPECT_EQ(held.second, one_by_one.second);
    }
}

}  // namespace
}  // namespace varn::test
