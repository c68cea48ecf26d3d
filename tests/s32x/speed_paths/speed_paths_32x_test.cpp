// The SH-2 speed path (waiting loops counted off a round at a time) never changes what the
// 32X does: the shared 32X images, booted from their headers with their sound testers
// playing, run with the speed paths and without them from the same power-on and compared at
// every slice end, 32X parts included.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/speed_paths.h"
#include "e2e/e2e_machine.h"
#include "genesis/runtime/scheduler.h"
#include "memory/memory.h"
#include "s32x/s32x.h"
#include "s32x/s32x_fuzz_image.h"
#include "sh2/sh2_bus.h"
#include "sh2/sh2_speed_paths.h"
#include "support/machine_compare_32x.h"
#include "support/test_files.h"

namespace varn::test {
namespace {

struct Image32x {
    const char* file;
    u64 frames;
    std::vector<PadPress> presses;  // what starts the sound tester
    bool holds = false;             // its waiting loops have slices held (sh2_speed_paths.h)
};

// Appends (at == size) or sets a big-endian word.
void put_be16(std::vector<u8>& v, std::size_t at, u16 w) {
    if (at + 2 > v.size()) v.resize(at + 2);
    v[at]     = static_cast<u8>(w >> 8);
    v[at + 1] = static_cast<u8>(w);
}

std::vector<u8> read_image(const std::string& file) {
    const auto path = std::filesystem::path(VARN_TESTDATA_DIR) / "roms/32x" / file;
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SpeedPaths32xTest : public ::testing::TestWithParam<Image32x> {
  protected:
    void TearDown() override {
        set_speed_paths(true);
        e2e_power_off();
    }
};

TEST_P(SpeedPaths32xTest, PlaysAlikeWithAndWithoutTheSpeedPaths) {
    const Image32x& p = GetParam();
    const auto image  = read_image(p.file);
    if (image.empty()) GTEST_SKIP() << "shared test image not found: " << p.file;
    ASSERT_LE(image.size(), cart_rom.size());
    u64 counted = 0, held = 0;
    const auto pad = [&](u64 frame) {
        u8 buttons = 0;
        for (const PadPress& press : p.presses) {
            if (frame >= press.first && frame < press.end) buttons |= press.buttons;
        }
        e2e_set_pad(buttons);
        counted += sh2_loop_watch[0].rounds_counted + sh2_loop_watch[1].rounds_counted;
        held += sh2_loop_watch[0].slices_held + sh2_loop_watch[1].slices_held;
    };
    const SpeedPathComparison r =
        compare_speed_paths_32x([&] { e2e_power_on(image, true); }, p.frames, pad);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    EXPECT_EQ(r.frames, p.frames);
    EXPECT_GT(counted, 0u) << "no waiting loop was counted off: the comparison proved nothing";
    if (p.holds) {
        EXPECT_GT(held, 0u) << "no slice was held: the comparison proved nothing of it";
    }
}

// The cartridges below are built from fuzz inputs: the unit is switched off again after each.
class SpeedPaths32xRandomTest : public ::testing::Test {
  protected:
    void TearDown() override {
        s32x_set_fitted(false);
        s32x_reset();
        e2e_power_off();
    }
};

// One cartridge run with the speed paths and without them, compared at every slice end, with
// the most rounds each core's waiting loops had counted off at a frame end (the plain run,
// second, counts none).
struct BothWays {
    SpeedPathComparison comparison;
    u64 counted[2] = {};
    u64 held[2]    = {};  // and the most slices each had held
};

BothWays run_both_ways(const std::vector<u8>& image, u64 frames) {
    BothWays both;
    const auto watch = [&](u64) {
        for (u32 core = 0; core < 2; ++core) {
            both.counted[core] = std::max(both.counted[core], sh2_loop_watch[core].rounds_counted);
            both.held[core]    = std::max(both.held[core], sh2_loop_watch[core].slices_held);
        }
    };
    both.comparison = compare_speed_paths_32x([&] { e2e_power_on(image, true); }, frames, watch);
    return both;
}

// The same for the cartridge of `input` (the 68000's part, laid out as the fuzz target reads
// it) with the SH-2 program `sh2` after it.
BothWays run_both_ways(std::vector<u8> input, std::span<const u16> sh2, u64 frames) {
    for (const u16 w : sh2) put_be16(input, input.size(), w);
    return run_both_ways(fuzz::build_image(input.data(), input.size()), frames);
}

// Both cores went on past their waits, to instruction `n` of the SH-2 program (which the
// cartridge copies to the start of SDRAM, after the 0x40 bytes of its register set-up).
void expect_both_cores_at(u32 n) {
    const u32 end = 0x06000000 + 0x40 + 2 * n;
    EXPECT_EQ(sh2_context.pc, end);
    EXPECT_EQ(sh2s_context.pc, end);
}

// Random code on both sides, as the 32X fuzz target builds it (a fixed seed): the speed path
// must keep whatever the programs do, waiting loops or not.
TEST_F(SpeedPaths32xRandomTest, RandomCartridgesRunAlike) {
    std::mt19937 random(0x32A);
    for (u32 round = 0; round < 24; ++round) {
        std::vector<u8> input(0x20 + 0x400);
        for (u8& b : input) b = static_cast<u8>(random());
        input[0] &= 0xFB;  // the boot fields the start code sets: both cores start at once
        const auto image = fuzz::build_image(input.data(), input.size());
        const SpeedPathComparison r =
            compare_speed_paths_32x([&] { e2e_power_on(image, true); }, 1 + (input[0] & 1));
        EXPECT_TRUE(r.same) << "input " << round << ": " << r.what;
    }
}

// Both cores in the same waiting loop, whose round takes longer than a slice: a heartbeat byte
// in SDRAM that both bump (so each sees the other's counts between its slices), a poll of a
// communication byte, and fifty 3-cycle multiplies. Its rounds are recorded across slices and
// counted off; slices end everywhere in it, inside the heartbeat included.
TEST_F(SpeedPaths32xRandomTest, ARoundLongerThanASliceIsCountedOffAndPlaysAlike) {
    std::vector<u8> input(fuzz::kCodeIn + 16, 0);
    input[1] = 1;                                // 16 bytes of 68000 code
    put_be16(input, fuzz::kCodeIn, 0x60FE);      // bra.s * (the 68000 waits)
    const u16 head[] = {0xE310, 0x4318, 0x33EC,  // R3 = SDRAM + 0x1000
                        0xE503, 0xE607,          // R5 = 3, R6 = 7
                        0x6430, 0x7401, 0x2340,  // heartbeat: @R3 += 1 via R4
                        0xE020, 0x028C,          // R2 = communication byte 0
                        0xE400};                 // R4 overwritten
    for (const u16 w : head) put_be16(input, input.size(), w);
    for (u32 k = 0; k < 50; ++k) put_be16(input, input.size(), 0x0657);  // mul.l r5,r6
    put_be16(input, input.size(), 0xAFC6);                               // bra to the heartbeat
    put_be16(input, input.size(), 0x0009);                               // nop
    put_be16(input, input.size(), 0x0009);  // (the start copies whole longs)
    const auto image              = fuzz::build_image(input.data(), input.size());
    const auto [r, counted, held] = run_both_ways(image, 4);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    EXPECT_GT(counted[0], 100u);
    EXPECT_GT(counted[1], 100u);
}

// Both cores wait on what only the 68000 stores: a communication byte, then an SDRAM word
// through its window. Each store lands between slices while the loops sleep counted off, and
// both cores must wake at the slice plain execution wakes them in.
TEST_F(SpeedPaths32xRandomTest, LoopsWakeWhenThe68000StoresWhatTheyRead) {
    std::vector<u8> input(fuzz::kCodeIn, 0);
    input[1]         = 3;                                        // 48 bytes of 68000 code
    const u16 m68k[] = {0x4A39, 0x0060, 0x1002, 0x67F8,          // until the SH-2s wait
                        0x303C, 0x2000, 0x51C8, 0xFFFE,          // a while
                        0x117C, 0x0001, 0x002C,                  // move.b #1,$2C(a0)
                        0x303C, 0x2000, 0x51C8, 0xFFFE,          // a while
                        0x33FC, 0x0001, 0x0060, 0x1000, 0x60FE,  // move.w #1,$601000; bra.s *
                        0x4E71, 0x4E71, 0x4E71, 0x4E71};
    for (const u16 w : m68k) put_be16(input, input.size(), w);
    const u16 sh2[]               = {0x63E3, 0xE010, 0x4018, 0x330C,  // R3 = SDRAM + 0x1000
                                     0xE001, 0x8032,                  // @(2,R3) = 1: waiting
                                     0x6283, 0x722C,                  // R2 = communication byte 12
                                     0x6020, 0x2008, 0x89FC,          // until @R2 != 0
                                     0x6031, 0x2008, 0x89FC,          // until @R3 != 0
                                     0xAFFE, 0x0009, 0x0009};         // bra *
    const auto [r, counted, held] = run_both_ways(input, sh2, 5);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    EXPECT_GT(counted[0], 100u);
    EXPECT_GT(counted[1], 100u);
    // (the plain run, compared alike, came second) Both cores went on past both waits.
    expect_both_cores_at(14);
}

// Both cores wait while the adapter control byte the system registers' first word reads back
// holds the 68000's FM bit, until the 68000 clears it: a read covered by the adapter store
// mark, which the 68000's store must move.
TEST_F(SpeedPaths32xRandomTest, LoopsWakeWhenThe68000StoresTheAdapterByte) {
    std::vector<u8> input(fuzz::kCodeIn, 0);
    input[1]         = 2;                                 // 32 bytes of 68000 code
    const u16 m68k[] = {0x4A39, 0x0060, 0x1002, 0x67F8,   // until the SH-2s wait
                        0x303C, 0x2000, 0x51C8, 0xFFFE,   // a while
                        0x13FC, 0x0000, 0x00A1, 0x5100,   // move.b #0,$A15100: FM off
                        0x60FE, 0x4E71, 0x4E71, 0x4E71};  // bra.s *
    for (const u16 w : m68k) put_be16(input, input.size(), w);
    const u16 sh2[]               = {0x63E3, 0xE010, 0x4018, 0x330C,  // R3 = SDRAM + 0x1000
                                     0xE001, 0x8032,                  // @(2,R3) = 1: waiting
                                     0x6080, 0xC880, 0x8BFC,   // while @R8 (adapter byte) has FM
                                     0xAFFE, 0x0009, 0x0009};  // bra *
    const auto [r, counted, held] = run_both_ways(input, sh2, 4);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    EXPECT_GT(counted[0], 100u);
    EXPECT_GT(counted[1], 100u);
    expect_both_cores_at(9);
}

// Each core starts its DMA controller copying 2 KB from the cartridge into SDRAM, or into its
// own cache array, and waits on the last word it lands: the transfer runs between slices
// while the loop sleeps counted off (the cache array, without store marks, is read again at
// every resume).
TEST_F(SpeedPaths32xRandomTest, LoopsWakeWhenTheirDmaStoresWhatTheyRead) {
    struct Destination {
        u32 start;
        u8* master;  // where the last word lands, for each core
        u8* slave;
    };
    const Destination destinations[] = {
        {0x26002000, &s32x_sdram[0x27FE], &s32x_sdram[0x27FE]},
        {0xC0000000, &sh2_cache_array[0x7FE], &sh2s_cache_array[0x7FE]},
    };
    for (const Destination& d : destinations) {
        std::vector<u8> input(fuzz::kCodeIn, 0);
        input[1] = 1;
        put_be16(input, input.size(), 0x60FE);  // bra.s * (the 68000 waits)
        input.resize(fuzz::kCodeIn + 16);
        const u32 last                = d.start + 0x7FE;
        const u16 sh2[]               = {0xD109,
                                         0xD20A,
                                         0xD30A,
                                         0xD50B,  // R1, R2, R3, R5 = the longs below
                                         0xE480,  // R4 = 0xFFFFFF80, channel 0
                                         0x1410,
                                         0x1421,  // SAR0 = R1, DAR0 = R2
                                         0xE004,
                                         0x4018,
                                         0x1402,  // TCR0 = 0x400 words
                                         0xE001,
                                         0x140C,  // DMAOR = 1
                                         0x1453,  // CHCR0 = R5: started
                                         0x6031,
                                         0x2008,
                                         0x89FC,  // until @R3 != 0
                                         0xAFFE,
                                         0x0009,
                                         0x0009,
                                         0x0009,  // bra *
                                         0x2200,
                                         0x1878,  // source: ends with the last long's word
                                         static_cast<u16>(d.start >> 16),
                                         static_cast<u16>(d.start),
                                         static_cast<u16>(last >> 16),
                                         static_cast<u16>(last),  // its last word
                                         0x0000,
                                         0x5601};  // word units, both incrementing, auto
        const auto [r, counted, held] = run_both_ways(input, sh2, 3);
        EXPECT_TRUE(r.same) << std::hex << d.start << ": " << r.what;
        EXPECT_FALSE(r.halted);
        EXPECT_GT(counted[0], 10u);
        EXPECT_GT(counted[1], 10u);
        expect_both_cores_at(16);
        EXPECT_EQ(load_be16(d.master), 0x5601);
        EXPECT_EQ(load_be16(d.slave), 0x5601);
        TearDown();
    }
}

// Both cores wait on a communication byte the 68000 sets, each bumping its own heartbeat byte
// in the communication words (the first to reach a TAS.B byte 0, the other byte 1): their
// sleeping slices are held. Meanwhile the 68000 reads both heartbeats again and again into
// its work RAM, so that held slices are counted off in the middle of its slices and what it
// reads is compared too.
TEST_F(SpeedPaths32xRandomTest, HeldSlicesCountOffWhereThe68000ReadsTheHeartbeats) {
    std::vector<u8> input(fuzz::kCodeIn, 0);
    input[1]         = 3;                        // 48 bytes of 68000 code
    const u16 m68k[] = {0x4BF9, 0x00FF, 0x0000,  // lea $FF0000,a5
                        0x323C, 0x0040,          // move.w #$40,d1
                        0x3AE8, 0x0020,          // loop: move.w $20(a0),(a5)+
                        0x303C, 0x0100,          // move.w #$100,d0
                        0x51C8, 0xFFFE,          // dbra d0,*
                        0x51C9, 0xFFF2,          // dbra d1,loop
                        0x117C, 0x0001, 0x002C,  // move.b #1,$2C(a0)
                        0x60FE, 0x4E71, 0x4E71,  // bra.s *
                        0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71};
    for (const u16 w : m68k) put_be16(input, input.size(), w);
    const u16 sh2[]   = {0x63E3, 0xE010, 0x4018, 0x330C,  // R3 = SDRAM + 0x1000
                         0x6583, 0x7520, 0x6253,          // R5, R2 = communication byte 0
                         0x431B, 0x8900, 0x7201,          // tas.b @R3: the second R2 = byte 1
                         0x6620, 0x7601, 0x2260,          // wait: heartbeat @R2 += 1 via R6
                         0x845C, 0xE600,                  // R0 = byte 12; R6 overwritten
                         0x8800, 0x89F8,                  // until R0 != 0
                         0xAFFE, 0x0009, 0x0009};         // bra *
    const auto result = run_both_ways(input, sh2, 3);
    const auto& r     = result.comparison;
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    EXPECT_GT(result.held[0], 100u);
    EXPECT_GT(result.held[1], 100u);
    expect_both_cores_at(17);
}

// The first core to reach a TAS.B (the master: it runs first in each slice) counts a while in
// a loop that is never counted off and then stores an SDRAM word; the other waits on that word
// asleep, and must wake at the slice plain execution wakes it in.
TEST_F(SpeedPaths32xRandomTest, ALoopWakesWhenTheOtherCoreStoresWhatItReads) {
    std::vector<u8> input(fuzz::kCodeIn, 0);
    input[1] = 1;
    put_be16(input, input.size(), 0x60FE);  // bra.s * (the 68000 waits)
    input.resize(fuzz::kCodeIn + 16);
    const u16 sh2[]               = {0x63E3, 0xE010, 0x4018, 0x330C,  // R3 = SDRAM + 0x1000
                                     0x431B, 0x8B07,                  // tas.b @R3; bf to the wait
                                     0xE540, 0x4518,                  // R5 = 0x4000
                                     0x4510, 0x8BFD,                  // until --R5 == 0
                                     0xE001, 0x8131,                  // @(2,R3) = 1
                                     0xA003, 0x0009,                  // bra to the end
                                     0x8531, 0x2008, 0x89FC,   // the wait: until @(2,R3) != 0
                                     0xAFFE, 0x0009, 0x0009};  // bra *
    const auto [r, counted, held] = run_both_ways(input, sh2, 2);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    EXPECT_GT(counted[1], 100u);
    expect_both_cores_at(17);
}

// Both cores bump a heartbeat byte where stores are lost (the cartridge, the boot ROM) while
// they wait on a communication byte the 68000 sets: each round reads the same byte back, so
// the loop may be counted off only as one that stores nothing.
TEST_F(SpeedPaths32xRandomTest, AHeartbeatWhereStoresAreLostPlaysAlike) {
    const struct {
        const char* what;
        u16 base;  // R6 := the heartbeat's page
    } cases[] = {{"the cartridge", 0x66D3}, {"the boot ROM", 0xE600}};
    for (const auto& k : cases) {
        std::vector<u8> input(fuzz::kCodeIn, 0);
        input[1]         = 1;                                // 16 bytes of 68000 code
        const u16 m68k[] = {0x303C, 0x2000, 0x51C8, 0xFFFE,  // a while
                            0x117C, 0x0001, 0x002C,          // move.b #1,$2C(a0)
                            0x60FE};                         // bra.s *
        for (const u16 w : m68k) put_be16(input, input.size(), w);
        const u16 sh2[]               = {0x6383, 0x7320,  // R3 = the communication words
                                         k.base, 0xE001, 0x4018, 0x360C,  // R6 = its page + 0x100
                                         0x6060, 0x7001, 0x2600,  // wait: heartbeat @R6 += 1 via R0
                                         0x843C, 0x2008, 0x89F9,  // until byte 12 != 0
                                         0xAFFE, 0x0009};         // bra *
        const auto [r, counted, held] = run_both_ways(input, sh2, 2);
        EXPECT_TRUE(r.same) << k.what << ": " << r.what;
        EXPECT_FALSE(r.halted) << k.what;
        expect_both_cores_at(12);
        TearDown();
    }
}

// The slave goes round two status waits in turn: one that tests the frame buffer's access
// bit and V blank, bumping a byte where stores are lost (so that the status is its second
// read), and one on the V blank bit alone, which is kept aside when the slave leaves it and
// taken back when it comes round. The first wait, recorded again after each take-back, must
// have its own code, marks and reads filed rather than keep the kept wait's: its status read
// checked at each slice, so that the register the shifted status stays in at the loop's head
// shows the H blank bit as plain execution leaves it. Meanwhile the master flips the frame
// buffer at each V blank and waits for the flip to show.
TEST_F(SpeedPaths32xRandomTest, AWaitRecordedAgainAfterAKeptOneIsTakenBackPlaysAlike) {
    std::vector<u8> input(fuzz::kCodeIn, 0);
    input[1] = 1;
    put_be16(input, input.size(), 0x60FE);  // bra.s * (the 68000 waits)
    input.resize(fuzz::kCodeIn + 16);
    const u16 sh2[]               = {0x6383, 0x7320,  // R3 = the communication words
                                     0xE010, 0x4018, 0x64E3, 0x340C,  // R4 = SDRAM + 0x1000
                                     0x441B, 0x8B0F,          // tas.b @R4; bf to the slave's part
                                     0x84AA, 0x4011, 0x89FC,  // master: until V blank
                                     0x85A5, 0xCA01, 0x81A5,  // the other frame buffer
                                     0x6103, 0x85A5, 0x201A,  // until the status shows it
                                     0xC801, 0x8BFB,          //
                                     0x84AA, 0x4011, 0x8BFC,  // until V blank is over
                                     0xAFF0, 0x0009,          // bra to the master's first wait
                                     0x0009, 0xE703,          // slave: R7 = 3 (the boot ROM)
                                     0x6070, 0x7001, 0x2700,  // @R7 += 1 via R0 (lost)
                                     0x85A5, 0xC802, 0x8BF9,  // while the frame buffer is busy
                                     0x4000, 0x8BF7,          // or until V blank (R0 shifted)
                                     0x8431, 0x7001, 0x8031,  // communication byte 1 += 1
                                     0x84AA, 0x4011, 0x8BFC,  // until V blank is over
                                     0xAFF0, 0x0009};         // bra to the slave's first wait
    const auto [r, counted, held] = run_both_ways(input, sh2, 2);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    EXPECT_GT(counted[1], 100u);
}

// SH-2 code put together word by word, with branches to labels bound later.
class Sh2Code {
  public:
    void put(std::initializer_list<u16> ws) { words_.insert(words_.end(), ws); }
    u32 here() const { return static_cast<u32>(words_.size()); }
    // BT, BF (8-bit displacement) or BRA (12-bit) at the next word, to `label`.
    void branch(u16 op, u32 label) { fixes_.push_back({here(), label, op}), put({op}); }
    std::vector<u16> done(std::vector<u32> labels) {
        for (const Fix& f : fixes_) {
            const s32 disp = static_cast<s32>(labels[f.label]) - static_cast<s32>(f.at) - 2;
            const u16 mask = (f.op & 0xF000) == 0xA000 ? 0x0FFF : 0x00FF;
            words_[f.at]   = static_cast<u16>(f.op | (disp & mask));
        }
        if (words_.size() % 2) words_.push_back(0x0009);  // (the start copies whole longs)
        return words_;
    }

  private:
    struct Fix {
        u32 at, label;
        u16 op;
    };
    std::vector<u16> words_;
    std::vector<Fix> fixes_;
};

// One sample whose PWM or PCM part one run makes one step off: the check names the chip and
// the sample (a chip that adds to the samples through its slot, as the PWM and the Sega CD's
// PCM do, bound with the fault in the run with the speed paths only).
struct OneSampleOff {
    u64 first  = 0;  // the machine's count of samples where the run started
    u64 sample = 0;  // the sample of the run made one step off
};
OneSampleOff one_off;

void add_one_at_the_sample(s16* slot) {
    if (run_stats.samples - one_off.first == one_off.sample) *slot = static_cast<s16>(*slot + 1);
}
void pwm_one_off(s16* slot) {
    s32x_pwm_sample(slot);
    add_one_at_the_sample(slot);
}

TEST_F(SpeedPaths32xRandomTest, ASampleOneChipMakesOffInOneRunIsNamed) {
    struct Case {
        bool pwm;
        u64 sample;
        const char* named;
    };
    std::vector<u8> input(fuzz::kCodeIn + 16, 0);
    input[1] = 1;                                        // 16 bytes of 68000 code
    put_be16(input, fuzz::kCodeIn, 0x60FE);              // bra.s * (the 68000 waits)
    const u16 sh2[] = {0xAFFE, 0x0009, 0x0009, 0x0009};  // bra *; nop (both SH-2s wait)
    for (const u16 w : sh2) put_be16(input, input.size(), w);
    const auto image = fuzz::build_image(input.data(), input.size());
    for (const Case c : {Case{true, 0, "PWM sound"}, Case{true, 1500, "PWM sound"},
                         Case{false, 700, "Sega CD PCM sound"}}) {
        one_off.sample              = c.sample;
        const SpeedPathComparison r = compare_speed_paths_32x(
            [&] {
                e2e_power_on(image, true);
                one_off.first = run_stats.samples;
                if (!speed_paths_enabled()) return;
                if (c.pwm) {
                    frame_slots.s32x_pwm_sample = pwm_one_off;
                } else {
                    frame_slots.segacd_pcm_sample = add_one_at_the_sample;
                }
            },
            3);
        frame_slots.segacd_pcm_sample = nullptr;
        EXPECT_FALSE(r.same);
        const std::string named =
            std::string(c.named) + " from sample " + std::to_string(c.sample) + " (frame ";
        EXPECT_NE(r.what.find(named), std::string::npos) << r.what;
        EXPECT_NE(r.what.find("sound (mixed) from sample " + std::to_string(c.sample)),
                  std::string::npos)
            << r.what;
    }
}

// Random handshakes through the communication words between the SH-2s (a fixed seed), with
// byte stores from either side while the other polls: one core (either) stores a count into
// byte A and polls byte B until it comes back; the other waits on byte A (read as a byte or
// within its word), bumping a heartbeat in another communication byte, and stores what it
// read into byte B. The waits sleep counted off, and each byte store must wake the other
// core at the slice plain execution wakes it in.
TEST_F(SpeedPaths32xRandomTest, CommunicationByteHandshakesBetweenTheCoresPlayAlike) {
    std::mt19937 random(0x5B2);
    for (u32 round = 0; round < 12; ++round) {
        std::array<u16, 16> bytes{};
        std::iota(bytes.begin(), bytes.end(), u16{0});
        std::shuffle(bytes.begin(), bytes.end(), random);
        const u16 a = bytes[0], b = bytes[1];
        const u16 h              = bytes[2] / 2 != a / 2 ? bytes[2] : bytes[3];  // not in A's word
        const bool master_stores = random() & 1, word_poll = random() & 1;
        enum : u32 { kStorer, kNext, kWait, kPoller, kPoll, kLabels };
        std::vector<u32> label(kLabels);
        Sh2Code c;
        c.put({0x6383, 0x7320,                  // R3 = the communication words
               0xE010, 0x4018, 0x64E3, 0x340C,  // R4 = SDRAM + 0x1000
               0x441B});                        // tas.b @R4: T on the master
        c.branch(master_stores ? 0x8900 : 0x8B00, kStorer);
        label[kPoller] = c.here();
        c.put({0xE200, 0x6733,                  // R2 = the last byte seen
               static_cast<u16>(0x7700 | h)});  // R7 = byte H
        label[kPoll] = c.here();
        c.put({0x6070, 0x7001, 0x2700});  // heartbeat @R7 += 1 via R0
        if (word_poll) {
            c.put({static_cast<u16>(0x8530 | a / 2)});  // mov.w @(A & ~1,R3),R0
            if (a % 2 == 0) c.put({0x4019});            // shlr8 r0
            c.put({0x600E});                            // exts.b r0,r0
        } else {
            c.put({static_cast<u16>(0x8430 | a)});  // mov.b @(A,R3),R0
        }
        c.put({0x3020});  // cmp/eq r2,r0
        c.branch(0x8900, kPoll);
        c.put({0x6203, static_cast<u16>(0x8030 | b)});  // R2 = R0, stored into byte B
        c.branch(0xA000, kPoll);
        c.put({0x0009});
        label[kStorer] = c.here();
        c.put({0xE100});  // R1 = the count
        label[kNext] = c.here();
        c.put({0x7101, 0x6013,                // R1 += 1
               static_cast<u16>(0x8030 | a),  // stored into byte A
               0x651E});                      // R5 = what comes back
        label[kWait] = c.here();
        c.put({static_cast<u16>(0x8430 | b), 0x3050});  // until byte B == R5
        c.branch(0x8B00, kWait);
        c.branch(0xA000, kNext);
        c.put({0x0009});

        std::vector<u8> input(fuzz::kCodeIn, 0);
        input[1] = 1;
        put_be16(input, input.size(), 0x60FE);  // bra.s * (the 68000 waits)
        input.resize(fuzz::kCodeIn + 16);
        const auto [r, counted, held] = run_both_ways(input, c.done(label), 2);
        const std::string what = "round " + std::to_string(round) + ": bytes " + std::to_string(a) +
                                 ", " + std::to_string(b) + ", " + std::to_string(h) +
                                 (master_stores ? ", the master" : ", the slave") + " stores" +
                                 (word_poll ? ", the word polled" : "");
        EXPECT_TRUE(r.same) << what << ": " << r.what;
        EXPECT_FALSE(r.halted) << what;
        EXPECT_GT(counted[master_stores ? 1 : 0], 10u) << what;
        TearDown();
    }
}

// Fuzz inputs of the 32X speed-path target (fuzz/s32x/seeds), run as the target runs them
// but compared at every slice end: shapes random code seldom forms, each a shortcut's edge.
struct Shape32x {
    const char* program;
    const char* name;
    // What shows that the shape was reached, on the machine after the plain run.
    bool (*reached)();
};
void PrintTo(const Shape32x& k, std::ostream* os) { *os << k.program; }

u16 mov_imm_at(std::span<u8> area, u32 at) { return load_be16(&area[at]); }

// Code rewritten in a block's second store-mark block, the first left as it was: the
// master's routine across SDRAM 0x400, the slave's across cache-array 0x80. The blocks kept
// must be given up there, as their first part's mark never moves.
bool code_rewritten() {
    const auto rewritten = [](u16 op) { return (op & 0xFF00) == 0xE000 && op != 0xE000; };
    return rewritten(mov_imm_at(s32x_sdram, 0x400)) &&
           (rewritten(mov_imm_at(sh2_cache_array, 0x80)) ||
            rewritten(mov_imm_at(sh2s_cache_array, 0x80)));
}

// PWM widths back at those the output stage rested at (0) while its high-pass filter still
// settles from the width before: the samples there are not at rest. Counted in the plain run.
u64 settling_at_rest = 0;
void pwm_sample_counted(s16* slot) {
    const S32xRegs& r = s32x_regs;
    if (r.pwm_out_left == 0 && r.pwm_out_right == 0 && s32x_pwm_output_now() != 0) {
        ++settling_at_rest;
    }
    s32x_pwm_sample(slot);
}
bool settled_back_at_rest() { return settling_at_rest > 0; }

class SpeedPaths32xShapeTest : public ::testing::TestWithParam<Shape32x> {
  protected:
    void TearDown() override {
        set_speed_paths(true);
        s32x_set_fitted(false);
        s32x_reset();
        e2e_power_off();
    }
};

TEST_P(SpeedPaths32xShapeTest, PlaysAlikeWithAndWithoutTheSpeedPaths) {
    const Shape32x& k = GetParam();
    const auto input  = read_program(k.program);
    ASSERT_GT(input.size(), fuzz::kCodeIn);
    const auto image            = fuzz::build_image(input.data(), input.size());
    const u64 frames            = 1 + (input[0] & 3);
    settling_at_rest            = 0;
    const SpeedPathComparison r = compare_speed_paths_32x(
        [&] {
            e2e_power_on(image, true);
            if (!speed_paths_enabled()) frame_slots.s32x_pwm_sample = pwm_sample_counted;
        },
        frames);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    EXPECT_EQ(r.frames, frames);
    EXPECT_TRUE(k.reached()) << "the shape was not reached: the comparison proved nothing of it";
}

INSTANTIATE_TEST_SUITE_P(Seeds, SpeedPaths32xShapeTest,
                         ::testing::Values(Shape32x{"s32x_shape_code_over_two_marks",
                                                    "CodeOverTwoMarks", code_rewritten},
                                           Shape32x{"s32x_shape_pwm_back_to_rest", "PwmBackToRest",
                                                    settled_back_at_rest}),
                         [](const ::testing::TestParamInfo<Shape32x>& param) {
                             return param.param.name;
                         });

INSTANTIATE_TEST_SUITE_P(
    Shared, SpeedPaths32xTest,
    ::testing::Values(
        Image32x{"gema-soundtest_mars.32x", 150, {{40, 44, kPadC}}},
        Image32x{"nikona-rom_mars.32x", 150, {{30, 34, kPadStart}, {80, 84, kPadC}}, true}),
    [](const ::testing::TestParamInfo<Image32x>& param) {
        return std::string(param.param.file).substr(0, 4);
    });

}  // namespace
}  // namespace varn::test
