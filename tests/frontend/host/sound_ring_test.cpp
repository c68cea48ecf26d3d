#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "base/config.h"
#include "frontend/host/sound_ring.h"
#include "runtime/sound_output.h"
#include "runtime/thread_link.h"

namespace varn {
namespace {

void write(SoundRing& ring, u32 offset, u8 value, u32 bytes) {
    SoundWindow w;
    ASSERT_TRUE(ring.lock(offset, bytes, w));
    std::memset(w.piece1, value, w.length1);
    if (w.piece2 != nullptr) std::memset(w.piece2, value, w.length2);
    ring.unlock();
}

using namespace std::chrono_literals;

TEST(SoundRing, CursorsFollowWhatTheDeviceTakes) {
    SoundRing ring;
    ring.open(1000, 1000);  // a byte a millisecond
    const auto t0 = SoundRing::Clock::now();
    EXPECT_EQ(ring.size(), 1000u);
    EXPECT_EQ(ring.play_cursor(t0), 0u);
    EXPECT_EQ(ring.write_cursor(t0), 0u);
    write(ring, 0, 0x11, 600);

    std::vector<u8> out(256, 0xEE);
    // Stopped: silence, and the cursors stay.
    EXPECT_EQ(ring.take(out.data(), 256, t0), 0u);
    EXPECT_EQ(out, std::vector<u8>(256, 0));
    EXPECT_EQ(ring.write_cursor(t0 + 50ms), 0u);

    ring.start();
    EXPECT_EQ(ring.take(out.data(), 256, t0), 256u);
    EXPECT_EQ(out, std::vector<u8>(256, 0x11));
    EXPECT_EQ(ring.play_cursor(t0), 0u);  // the piece being played starts there
    EXPECT_EQ(ring.write_cursor(t0), 256u);
    // Between takes the cursors move on with the sound, at most by the piece taken.
    EXPECT_EQ(ring.play_cursor(t0 + 100ms), 100u);
    EXPECT_EQ(ring.write_cursor(t0 + 100ms), 356u);
    EXPECT_EQ(ring.write_cursor(t0 + 900ms), 512u);
    ring.take(out.data(), 256, t0 + 256ms);
    EXPECT_EQ(ring.play_cursor(t0 + 256ms), 256u);
    EXPECT_EQ(ring.write_cursor(t0 + 256ms), 512u);
    ring.stop();  // a stopped device's cursors stand still
    EXPECT_EQ(ring.write_cursor(t0 + 400ms), 512u);
    ring.start();

    // What was taken is zeroed: a writer that falls behind leaves silence, not old sound.
    const std::vector<u8> c = ring.contents();
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[511], 0);
    EXPECT_EQ(c[512], 0x11);

    // The device wraps at the end of the buffer.
    std::vector<u8> more(600);
    ring.take(more.data(), 600, t0 + 512ms);
    EXPECT_EQ(ring.write_cursor(t0 + 512ms), 112u);
    EXPECT_EQ(ring.play_cursor(t0 + 512ms), 512u);
}

TEST(SoundRing, LockWrapsAtTheEndAndRefusesWhatCannotFit) {
    SoundRing ring;
    SoundWindow w;
    EXPECT_FALSE(ring.lock(0, 2, w));  // no buffer yet
    ring.open(1000, 1000);
    ASSERT_TRUE(ring.lock(900, 300, w));
    EXPECT_EQ(w.length1, 100u);
    EXPECT_EQ(w.length2, 200u);
    ring.unlock();
    ASSERT_TRUE(ring.lock(0, 300, w));
    EXPECT_EQ(w.length1, 300u);
    EXPECT_EQ(w.piece2, nullptr);
    EXPECT_EQ(w.length2, 0u);
    ring.unlock();
    EXPECT_FALSE(ring.lock(0, 1002, w));
    EXPECT_EQ(w.piece1, nullptr);
    ring.unlock();  // harmless without a lock
}

TEST(SoundRing, ZeroAndStopSilenceEverythingAndKeepThePosition) {
    SoundRing ring;
    ring.open(400, 1000);
    const auto t0 = SoundRing::Clock::now();
    ring.start();
    write(ring, 0, 0x7F, 400);
    std::vector<u8> out(100);
    ring.take(out.data(), 100, t0);
    ring.stop();
    ring.zero();
    EXPECT_EQ(ring.contents(), std::vector<u8>(400, 0));
    EXPECT_EQ(ring.write_cursor(t0 + 10ms), 100u);
    ring.start();
    ring.take(out.data(), 100, t0 + 20ms);
    EXPECT_EQ(out, std::vector<u8>(100, 0));  // resuming starts from silence
    EXPECT_EQ(ring.write_cursor(t0 + 20ms), 200u);
}

// The emulation thread's frame end over a ring whose clock the test moves.
class RingHost : public Host {
  public:
    explicit RingHost(SoundRing& ring) : ring_(ring) {}
    void post_request(u32, u32) override {}
    u32 now_ms() override { return 0; }
    void sleep_ms(u32) override {}
    bool sound_streaming() override { return true; }
    u32 sound_buffer_bytes() override { return ring_.size(); }
    u32 sound_write_cursor() override { return ring_.write_cursor(now); }
    bool sound_lock(u32 offset, u32 bytes, SoundWindow& window) override {
        return ring_.lock(offset, bytes, window);
    }
    bool sound_unlock(const SoundWindow&) override {
        ring_.unlock();
        return true;
    }
    SoundRing::Clock::time_point now;

  private:
    SoundRing& ring_;
};

// An emulation thread held back and catching up, and one that runs steadily slower or faster
// than the device: the device plays the frames' samples in the order they were made, each
// at most once, with silence where frames were missing or dropped. The samples count up from
// 1 (as 16-bit words, wrapping before 0), so the order shows in their values.
TEST(SoundRing, TheDevicePlaysTheFramesInTheirOrderWhateverTheWritersPace) {
    struct Frames {
        u32 count;
        double gap_ms;  // from each frame's hand-over to the next one's
    };
    struct Case {
        const char* what;
        std::vector<Frames> frames;
        u32 min_percent;  // of the samples made that must reach the device
    };
    const Case cases[] = {
        {"steady", {{240, 16.667}}, 100},
        {"3% slower than the device", {{240, 17.2}}, 100},
        {"3% faster than the device", {{240, 16.2}}, 95},
        {"held back 300 ms, then frames back to back",
         {{60, 16.667}, {1, 300}, {18, 0.2}, {120, 16.667}},
         85},
        {"held back 600 ms, then a frame a millisecond",
         {{60, 16.667}, {1, 600}, {38, 1}, {120, 16.667}},
         75},
        // The third frame of the catch-up lands just inside the lead limit, the fourth goes
        // back to the limit a little before it, and the thread is held back again: the
        // third frame's last samples lie beyond the fourth's end until the device gets there.
        {"held back again right after a frame written over the one before",
         {{60, 16.667}, {1, 300}, {3, 0.65}, {1, 150}, {120, 16.667}},
         95},
    };
    cfg_set(cfg_sound_rate, 0);
    thread_link_reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sound_output_reset();
        SoundRing ring;
        ring.open(176400, 88200);
        ring.start();
        RingHost host(ring);
        emu_set_host(&host);
        const auto t0 = SoundRing::Clock::now();
        auto at       = [&](double ms) {
            return t0 + std::chrono::microseconds(static_cast<long long>(ms * 1000));
        };

        // The device takes 512 samples every 11.61 ms; frames of 735 samples are handed over
        // at the case's times, in time order with the takes.
        const double take_ms = 1024 * 1000.0 / 88200;
        std::vector<s16> device;
        std::vector<u8> piece(1024);
        u32 made = 0, next_take = 0;
        auto take_until = [&](double ms) {
            while (next_take * take_ms <= ms) {
                ring.take(piece.data(), 1024, at(next_take * take_ms));
                for (u32 i = 0; i < 1024; i += 2)
                    device.push_back(static_cast<s16>(piece[i] | piece[i + 1] << 8));
                ++next_take;
            }
        };
        double now = 0;
        for (const Frames& f : c.frames) {
            for (u32 n = 0; n < f.count; ++n, now += f.gap_ms) {
                take_until(now);
                host.now = at(now);
                for (u32 i = 0; i < 735; ++i) {
                    *sound_next_slot() = static_cast<s16>(made++ % 65535 + 1);
                    sound_frame.sound_write_pos += 2;
                }
                sound_frame_end();
            }
        }
        take_until(now + 200);
        emu_set_host(nullptr);

        u32 heard = 0, last = 0, out_of_turn = 0;
        for (std::size_t i = 0; i < device.size(); ++i) {
            if (device[i] == 0) continue;
            const u32 value = static_cast<u16>(device[i]);
            // The next sample played comes later in the made sequence (within half the
            // wrap), never earlier nor again.
            if (last != 0 && (value + 65535 - last) % 65535 - 1 >= 32767) {
                if (++out_of_turn <= 3)
                    ADD_FAILURE() << "device sample " << i << " is " << value << " after " << last;
            }
            last = value;
            ++heard;
        }
        EXPECT_EQ(out_of_turn, 0u);
        EXPECT_GE(heard * 100, made * c.min_percent) << heard << " of " << made;
    }
    sound_output_reset();
}

}  // namespace
}  // namespace varn
