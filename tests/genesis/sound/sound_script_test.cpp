// Long fixed scripts of register writes, option changes and state round trips, rendered one
// sample at a time as the scheduler does. The CRCs of their samples and of the operators'
// running state were recorded from the straightforward sample-by-sample synthesis; any
// shortcut taken for speed (idle channels, silent chips, precomputed steps) must give the
// same numbers bit for bit.

#include <array>
#include <vector>

#include "base/byte_io.h"
#include "base/crc32.h"
#include "base/endian.h"
#include "sound_fixture.h"

namespace varn::test {
namespace {

class SoundScriptTest : public SoundTest {
  protected:
    u32 seed_ = 0;
    u32 next() {
        seed_ = seed_ * 1664525u + 1013904223u;
        return seed_ >> 8;
    }
    u32 below(u32 n) { return next() % n; }

    void random_fm_write() {
        const int bank = static_cast<int>(below(2));
        const u32 pick = below(100);
        if (pick < 20) {  // key on/off, channel codes 0-7 (3 and 7 do nothing)
            ym_write(0, 0x28, static_cast<u8>(below(16) << 4 | below(8)));
        } else if (pick < 70) {  // operator registers; TL kept mostly audible
            const u8 reg = static_cast<u8>(0x30 + below(0x70));
            u8 data      = static_cast<u8>(below(256));
            if ((reg & 0xF0) == 0x40) data &= 0x3F;
            ym_write(bank, reg, data);
        } else if (pick < 85) {  // frequencies, special frequencies
            ym_write(bank, static_cast<u8>(0xA0 + below(0x10)), static_cast<u8>(below(256)));
        } else if (pick < 92) {  // algorithm, panning
            ym_write(bank, static_cast<u8>(0xB0 + below(8)), static_cast<u8>(below(256)));
        } else if (pick < 95) {  // channel 3 / 6 mode
            ym_write(bank, 0x27, static_cast<u8>(below(2) << 6));
        } else if (pick < 97) {
            ym_write(0, 0x2B, static_cast<u8>(below(2) << 7));
        } else {
            ym_write(0, 0x2A, static_cast<u8>(below(256)));
        }
    }

    void random_event() {
        const u32 pick = below(1000);
        if (pick < 20) {
            cfg_set(cfg_sound_rate, below(3));
            ym2612_recalc_all_operators();
        } else if (pick < 30) {
            cfg_set(cfg_sound_aliasing, below(2));
        } else if (pick < 45) {
            ConfigWord* words[] = {&sound_enable_all, &sound_enable_fm, &sound_enable_dac,
                                   &sound_enable_psg};
            cfg_set(*words[below(4)], below(4) == 0 ? 0 : kSoundEnabled);
        } else if (pick < 55) {
            std::array<u8, 256> buf{};
            ByteWriter w(buf);
            ASSERT_TRUE(ym2612_save_state_chunk(w));
            ASSERT_TRUE(psg_save_state(w));
            ByteReader r(std::span<const u8>(buf.data(), w.position()));
            ASSERT_TRUE(ym2612_load_state_chunk(r));
            ASSERT_TRUE(psg_load_state(r));
        } else if (pick < 58) {
            ym2612_reset();
            psg_reset();
        } else if (pick < 200) {
            psg_write(static_cast<u8>(below(256)));
        } else {
            random_fm_write();
        }
    }

    // Runs the script of one seed; returns {CRC of the samples, CRC of the running state}.
    // `deferred`: the samples go one after another into one area through ym2612_defer_sample,
    // as the scheduler hands them over, and the script's events come while they are held.
    std::pair<u32, u32> run(u32 seed, int segments, bool deferred = false) {
        seed_ = seed;
        std::vector<s16> area(static_cast<std::size_t>(segments) * 6001);
        std::size_t made = 0;
        for (int seg = 0; seg < segments; ++seg) {
            const u32 events = below(12);
            for (u32 e = 0; e < events; ++e) random_event();
            const u32 n = 1 + below(below(8) == 0 ? 6000 : 400);
            for (u32 i = 0; i < n; ++i) {
                s16& s = area[made++];
                s      = static_cast<s16>(next());  // whatever the slot held before
                psg_render_sample(s);
                if (deferred) {
                    ym2612_defer_sample(s);
                } else {
                    ym2612_output_sample(s);
                }
            }
        }
        ym2612_flush_samples();
        std::vector<u8> bytes(made * 2);
        for (std::size_t i = 0; i < made; ++i) store_le16(&bytes[i * 2], static_cast<u16>(area[i]));
        const u32 samples = crc32(bytes);
        std::vector<u8> st;
        auto put = [&st](u32 v) {
            u8 b[4];
            store_le32(b, v);
            st.insert(st.end(), b, b + 4);
        };
        put_ym2612_state(st);
        psg_settle();
        for (std::size_t i = 0; i < 4; ++i) {
            put(psg_regs.counter[i]);
            put(psg_regs.polarity[i]);
            put(psg_regs.output[i]);
        }
        return {samples, crc32(st)};
    }
};

TEST_F(SoundScriptTest, ScriptsGiveTheRecordedSamplesAndState) {
    struct Case {
        u32 seed;
        int segments;
        u32 samples_crc;
        u32 state_crc;
    };
    // Re-recorded when PSG tones too high for the output rate came to hold their high level
    // (the scripts write small periods); with that rule off the earlier values still hold.
    const Case cases[] = {
        {1, 400, 0x6c1293bf, 0x26d05701},
        {0xC0FFEE, 400, 0xac033d00, 0x0f84e586},
        {0x5EED1234, 400, 0xb0f4db21, 0x3ccbf8b9},
        {777, 400, 0x32af994a, 0x56e0cdf7},
    };
    for (const Case& c : cases) {
        for (bool deferred : {false, true}) {
            SetUp();
            const auto [samples, state] = run(c.seed, c.segments, deferred);
            EXPECT_EQ(samples, c.samples_crc) << std::hex << "seed " << c.seed << " " << deferred;
            EXPECT_EQ(state, c.state_crc) << std::hex << "seed " << c.seed << " " << deferred;
        }
    }
}

}  // namespace
}  // namespace varn::test
