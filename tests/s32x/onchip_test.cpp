// The SH-2 on-chip modules through each core's on-chip page: interrupt controller, division
// unit, DMA controller (also with the 32X FIFO), free-running timer, watchdog and serial link.

#include <array>
#include <tuple>
#include <utility>
#include <vector>

#include "base/endian.h"
#include "base/speed_paths.h"
#include "memory/store_marks.h"
#include "s32x/s32x_test_support.h"
#include "sh2/sh2_bus.h"

namespace varn::test {
namespace {

constexpr u32 kDvsr = 0xFFFFFF00, kDvdnt = 0xFFFFFF04, kDvcr = 0xFFFFFF08, kDvdnth = 0xFFFFFF10,
              kDvdntl = 0xFFFFFF14, kDvdnthMirror = 0xFFFFFF18, kDvdntlMirror = 0xFFFFFF1C;

class OnChipTest : public S32xTest {
  protected:
    // Channel `n` of `core`: source, destination, count, control; then DMAOR.
    static void dma(u32 core, u32 n, u32 sar, u32 dar, u32 tcr, u32 chcr, u32 dmaor = 1) {
        const u32 base = 0xFFFFFF80 + n * 0x10;
        wl(core, base, sar);
        wl(core, base + 4, dar);
        wl(core, base + 8, tcr);
        wl(core, base + 12, chcr);
        wl(core, 0xFFFFFFB0, dmaor);
    }
    static u32 tcr(u32 core, u32 n) { return rl(core, 0xFFFFFF88 + n * 0x10); }
    static u32 chcr(u32 core, u32 n) { return rl(core, 0xFFFFFF8C + n * 0x10); }
};

TEST_F(OnChipTest, DivisionUnitQuotientsRemaindersAndOverflow) {
    struct Case {
        u32 dvsr;
        u32 high, low;  // dividend; high ~0 marks a DVDNT write (sign-extended)
        bool via_dvdnt;
        u32 dvcr;  // OVFIE in bit 1
        u32 quotient, remainder;
        bool overflow;
    };
    const Case cases[] = {
        {7, 0, 100, true, 0, 14, 2, false},
        {7, 0, static_cast<u32>(-100), true, 0, static_cast<u32>(-14), static_cast<u32>(-2), false},
        {static_cast<u32>(-7), 0, 100, true, 0, static_cast<u32>(-14), 2, false},
        {2, 0, 0x80000000u, true, 0, 0xC0000000u, 0, false},  // a negative one that fits
        {0x10, 1, 0, false, 0, 0x10000000u, 0, false},        // 64-bit dividend
        {1, 0x7FFFFFFF, 0, false, 0, 0x7FFFFFFF, 0x7FFFFFFF, true},
        {static_cast<u32>(-1), 0x7FFFFFFF, 0, false, 0, 0x80000000u, 0x7FFFFFFF, true},
        {1, 0x7FFFFFFF, 0x1234, false, 2, 0x1234, 0x7FFFFFFF, true},  // OVFIE: left alone
        {static_cast<u32>(-1), 0x80000000u, 0, false, 0, 0x7FFFFFFF, 0x80000000u, true},
        {2, 0xFFFFFFFF, 0, false, 0, 0x80000000u, 0, false},  // the lowest quotient there is
        {2, 1, 0, false, 0, 0x7FFFFFFF, 1, true},             // one past the highest
        {static_cast<u32>(-3), 0xFFFFFFFF, 0xFFFFFFF9, false, 0, 2, static_cast<u32>(-1), false},
        // 32-bit dividends at the edges of the quicker 32-bit way: the lowest by -1 overflows
        // (DVDNTH keeps its sign extension), the lowest by 1 and the highest by -1 fit.
        {static_cast<u32>(-1), 0, 0x80000000u, true, 0, 0x7FFFFFFF, 0xFFFFFFFF, true},
        {1, 0, 0x80000000u, true, 0, 0x80000000u, 0, false},
        {static_cast<u32>(-1), 0, 0x7FFFFFFF, true, 0, 0x80000001u, 0, false},
        {5, 0xFFFFFFFF, 0x80000000u, false, 0, 0xE6666667u, static_cast<u32>(-3), false},
    };
    for (const auto& c : cases) {
        wl(0, kDvcr, c.dvcr);
        wl(0, kDvsr, c.dvsr);
        if (c.via_dvdnt) {
            wl(0, kDvdnt, c.low);
        } else {
            wl(0, kDvdnth, c.high);
            wl(0, kDvdntl, c.low);
        }
        EXPECT_EQ(rl(0, kDvdntl), c.quotient) << std::hex << c.dvsr << " " << c.low;
        // DVDNT has no store of its own: every width reads DVDNTL, the quotient.
        EXPECT_EQ(rl(0, kDvdnt), c.quotient) << std::hex << c.dvsr << " " << c.low;
        EXPECT_EQ(rw(0, kDvdnt + 2), c.quotient & 0xFFFF) << std::hex << c.dvsr;
        EXPECT_EQ(rb(0, kDvdnt), c.quotient >> 24) << std::hex << c.dvsr;
        EXPECT_EQ(rl(0, kDvdnth), c.remainder) << std::hex << c.dvsr << " " << c.low;
        EXPECT_EQ(rl(0, kDvcr) & 1, c.overflow ? 1u : 0u) << std::hex << c.dvsr;
        if (!c.overflow) {
            EXPECT_EQ(rl(0, kDvdntlMirror), c.quotient);
        }
    }
    // Division by zero: OVF, everything else as it was.
    wl(0, kDvcr, 0);
    wl(0, kDvsr, 3);
    wl(0, kDvdnt, 10);
    wl(0, kDvsr, 0);
    wl(0, kDvdnt, 99);
    EXPECT_EQ(rl(0, kDvcr), 1u);
    EXPECT_EQ(rl(0, kDvdntl), 99u);  // the written dividend
    EXPECT_EQ(rl(0, kDvdnt), 99u);
    EXPECT_EQ(rl(0, kDvdntlMirror), 3u);
    EXPECT_EQ(rl(0, kDvdnthMirror), 1u);
    EXPECT_EQ(rl(1, kDvcr), 0u);  // the slave's unit is its own
    // On either core the mirrors start a division as DVDNTH and DVDNTL do; the long words
    // past the unit's registers hold nothing.
    for (u32 core = 0; core < 2; ++core) {
        wl(core, kDvcr, 0);
        wl(core, kDvsr, 7);
        wl(core, kDvdnthMirror, 0);
        wl(core, kDvdntlMirror, 100 + core);
        EXPECT_EQ(rl(core, kDvdntl), 14u) << core;
        EXPECT_EQ(rl(core, kDvdnth), 2u + core) << core;
        std::array<u32, 8> regs{};
        for (u32 i = 0; i < 8; ++i) regs[i] = rl(core, kDvsr + 4 * i);
        for (u32 a = 0xFFFFFF20; a < 0xFFFFFF80; a += 4) wl(core, a, 0xFFFFFFFF);
        for (u32 i = 0; i < 8; ++i) EXPECT_EQ(rl(core, kDvsr + 4 * i), regs[i]) << core << " " << i;
    }
}

TEST_F(OnChipTest, InterruptControllerSetsLevelsAndVectors) {
    ww(0, 0xFFFFFEE2, 0x5A30);  // IPRA: DIVU 5, DMAC 10, WDT 3
    ww(0, 0xFFFFFEE4, 0x4142);  // VCRWDT
    wl(0, 0xFFFFFF0C, 0x50);    // VCRDIV
    wb(0, 0xFFFFFE60, 0x7F);    // IPRB high byte: SCI 7, FRT 15
    EXPECT_EQ(cpu(0).onchip_level[31 - 23], 3);
    EXPECT_EQ(cpu(0).onchip_vector[31 - 23], 0x41 * 4);
    EXPECT_EQ(cpu(0).onchip_vector[31 - 24], 0x42 * 4);
    EXPECT_EQ(cpu(0).onchip_level[31 - 21], 10);
    EXPECT_EQ(cpu(0).onchip_level[31 - 20], 5);
    EXPECT_EQ(cpu(0).onchip_vector[31 - 20], 0x50 * 4);
    EXPECT_EQ(cpu(0).onchip_level[31 - 25], 7);
    EXPECT_EQ(cpu(0).onchip_level[31 - 31], 15);
    EXPECT_EQ(rw(0, 0xFFFFFE60), 0x7F00u);
    EXPECT_EQ(cpu(1).onchip_level[31 - 23], 0);
}

TEST_F(OnChipTest, DmaMemoryModesAndTheirBounds) {
    for (u32 i = 0; i < 64; ++i) s32x_sdram[i] = static_cast<u8>(i + 1);
    // Word units, both incrementing, cost 2: 139 / 3 units a run (TB = 0 adds one).
    dma(0, 0, 0x06000000, 0x06001000, 8, 0x5401);
    cpu(0).cycle_counter = 0;
    sh2_dmac_service(0);
    EXPECT_EQ(std::vector<u8>(s32x_sdram.begin() + 0x1000, s32x_sdram.begin() + 0x1010),
              std::vector<u8>(s32x_sdram.begin(), s32x_sdram.begin() + 16));
    EXPECT_EQ(tcr(0, 0), 0u);
    EXPECT_EQ(chcr(0, 0) & 2, 2u);              // TE
    EXPECT_EQ(cpu(0).irq_pending, 0u);          // IE clear: no end interrupt
    EXPECT_EQ(cpu(0).cycle_counter, 16);        // 8 units at 2 cycles
    EXPECT_EQ(rl(0, 0xFFFFFF80), 0x06000000u);  // SAR as programmed

    // Byte and 16-byte units, both incrementing, copy the bytes as they stand.
    for (const auto& [control, count, to] :
         {std::tuple{0x5001u, 32u, 0x6000u}, std::tuple{0x5C01u, 2u, 0x6100u}}) {
        dma(0, 0, 0x06000000, 0x06000000 + to, count, control);
        cpu(0).cycle_counter = 0;
        sh2_dmac_service(0);
        EXPECT_EQ(tcr(0, 0), 0u) << std::hex << control;
        EXPECT_EQ(std::vector<u8>(s32x_sdram.begin() + to, s32x_sdram.begin() + to + 32),
                  std::vector<u8>(s32x_sdram.begin(), s32x_sdram.begin() + 32))
            << std::hex << control;
    }

    // Long units, destination decrementing; source fixed; IE: the end raises channel 1's
    // interrupt.
    dma(0, 1, 0x06000000, 0x0600200C, 4, 0x8805);
    sh2_dmac_service(0);
    EXPECT_EQ(cpu(0).irq_pending, kSh2IrqDma1);
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(load_be32(&s32x_sdram[0x2000 + 4 * k]), 0x01020304u);

    // A count larger than the area stops at its end.
    dma(0, 0, 0x0603FFF8, 0x06003000, 100, 0x5401);
    EXPECT_EQ(tcr(0, 0), 4u);
    sh2_dmac_service(0);
    EXPECT_EQ(chcr(0, 0) & 2, 2u);

    // A mode-3 step moves nothing and costs nothing.
    dma(0, 0, 0x06000000, 0x06004000, 4, 0xF401);
    cpu(0).cycle_counter = 0;
    sh2_dmac_service(0);
    EXPECT_EQ(load_be32(&s32x_sdram[0x4000]), 0u);
    EXPECT_EQ(cpu(0).cycle_counter, 0);
    // Without DME nothing moves either.
    dma(0, 0, 0x06000000, 0x06005000, 4, 0x5401, 0);
    sh2_dmac_service(0);
    EXPECT_EQ(load_be32(&s32x_sdram[0x5000]), 0u);
}

// Every store into a cache array moves the store mark of the 128-byte block it reaches (the
// recompiler trusts them for the code it made from there): a store through the bus, one of
// the DMA, and the reset that clears the array; the other core's marks and the other blocks
// stay.
TEST_F(OnChipTest, StoresIntoACacheArrayMoveItsStoreMarks) {
    std::array<u32, kStoreMarks> before = s32x_store_marks;
    const auto moved = [&](u32 mark) { return s32x_store_marks[mark] != before[mark]; };
    wl(1, 0xC0000204, 0x12345678);
    EXPECT_TRUE(moved(cache_mark_of(1, 0x204)));
    EXPECT_FALSE(moved(cache_mark_of(1, 0x100)));
    EXPECT_FALSE(moved(cache_mark_of(0, 0x204)));
    EXPECT_EQ(s32x_store_marks[cache_mark_of(1, 0x204)], before[cache_mark_of(1, 0x204)] + 2);
    // A store that reaches two blocks (of a cache array or SDRAM) moves each by one, a store
    // within one block that block by two, whatever its size.
    const struct {
        void (*store)(u32, u32);
        u32 a, first, last;  // the marks of its first and last byte
    } spans[] = {
        {sh2s_write_long, 0xC000027E, cache_mark_of(1, 0x27E), cache_mark_of(1, 0x280)},
        {sh2s_write_word, 0xC00002FF, cache_mark_of(1, 0x2FF), cache_mark_of(1, 0x300)},
        {sh2s_write_byte, 0xC00002FF, cache_mark_of(1, 0x2FF), cache_mark_of(1, 0x2FF)},
        {sh2_write_long, 0x260007FD, sdram_mark_of(0x7FD), sdram_mark_of(0x800)},
        {sh2_write_word, 0x260007FE, sdram_mark_of(0x7FE), sdram_mark_of(0x7FE)},
        {sh2_write_byte, 0x06000800, sdram_mark_of(0x800), sdram_mark_of(0x800)},
    };
    for (const auto& c : spans) {
        before = s32x_store_marks;
        c.store(c.a, 0x11223344);
        for (u32 m = 0; m < kStoreMarks; ++m) {
            const u32 by = (m == c.first) + (m == c.last);
            EXPECT_EQ(s32x_store_marks[m] - before[m], by) << std::hex << c.a << " mark " << m;
        }
    }

    before = s32x_store_marks;
    for (u32 i = 0; i < 16; ++i) s32x_sdram[i] = static_cast<u8>(0x90 + i);
    dma(0, 0, 0x06000000, 0xC00003F8, 8, 0x5401);  // words across two blocks of the master's
    sh2_dmac_service(0);
    EXPECT_EQ(load_be32(&sh2_cache_array[0x3F8]), 0x90919293u);
    EXPECT_EQ(load_be32(&sh2_cache_array[0x404]), 0x9C9D9E9Fu);
    EXPECT_TRUE(moved(cache_mark_of(0, 0x3F8)));
    EXPECT_TRUE(moved(cache_mark_of(0, 0x400)));
    EXPECT_FALSE(moved(cache_mark_of(0, 0x200)));
    EXPECT_FALSE(moved(cache_mark_of(1, 0x3F8)));

    before = s32x_store_marks;
    sh2s_reset_from_bios();
    for (u32 i = 0; i < kSh2CacheArraySize; i += 128) {
        EXPECT_TRUE(moved(cache_mark_of(1, i))) << i;
        EXPECT_FALSE(moved(cache_mark_of(0, i))) << i;
    }
}

// A transfer started by either write that starts one (the channel's control with the
// controller on, or the controller with the channel set) runs from the next tick with the
// ticks counted as with every tick stepped; writes of the addresses and the count look at
// nothing.
TEST_F(OnChipTest, TransfersStartOnTheTickAfterEitherStartingWrite) {
    for (const bool control_last : {false, true}) {
        std::vector<u32> counts[2];
        for (const bool counted : {false, true}) {
            s32x_reset();
            set_speed_paths(counted);
            const auto ticks = [&](u32 n) {
                for (u32 t = 0; t < n; ++t) {
                    if (counted) {
                        sh2_onchip_tick();
                    } else {
                        sh2_onchip_step_all();
                    }
                    counts[counted].push_back(tcr(0, 0));
                }
            };
            ticks(3);
            if (control_last) {
                wl(0, 0xFFFFFFB0, 1);
                ticks(2);
                wl(0, 0xFFFFFF80, 0x06000000);
                wl(0, 0xFFFFFF84, 0x06001000);
                wl(0, 0xFFFFFF88, 200);
                ticks(2);
                wl(0, 0xFFFFFF8C, 0x5401);
            } else {
                dma(0, 0, 0x06000000, 0x06001000, 200, 0x5401, 0);
                ticks(2);
                wl(0, 0xFFFFFFB0, 1);
            }
            ticks(5);
            set_speed_paths(true);
        }
        EXPECT_EQ(counts[0], counts[1]) << (control_last ? "control last" : "controller last");
        EXPECT_LT(counts[1].back(), 200u);
    }
}

TEST_F(OnChipTest, DmaUnitsPerRunFollowTheCycleBudget) {
    dma(1, 0, 0x06000000, 0x06010000, 1000, 0x5409);  // TA = 1: a unit costs 1
    sh2_dmac_service(1);
    EXPECT_EQ(tcr(1, 0), 1000u - 139 / 2);  // TB = 0 adds one per unit
    wl(1, 0xFFFFFF8C, 0x5419);              // TB = 1
    sh2_dmac_service(1);
    EXPECT_EQ(tcr(1, 0), 1000u - 69 - 139);
}

TEST_F(OnChipTest, DmaFromTheFifoTakesNoMoreThanItHolds) {
    m68k_wb(0xA15107, 0x04);  // 68000 to SH-2 transfer on, FIFO empty
    ww(0, 0x4010, 8);         // DREQ length in words
    for (u16 w = 1; w <= 4; ++w) m68k_ww(0xA15112, 0x1100 + w);
    dma(0, 0, 0x20004012, 0x06000000, 8, 0x4405);  // word units, destination incrementing
    sh2_dmac_service(0);
    EXPECT_EQ(tcr(0, 0), 4u);
    EXPECT_EQ(s32x_regs.fifo_fill, 0);
    EXPECT_EQ(load_be16(&s32x_sdram[6]), 0x1104u);
    sh2_dmac_service(0);  // empty FIFO: nothing moves, nothing lost
    EXPECT_EQ(tcr(0, 0), 4u);
    for (u16 w = 1; w <= 4; ++w) m68k_ww(0xA15112, 0x2200 + w);
    sh2_dmac_service(0);
    EXPECT_EQ(load_be16(&s32x_sdram[8]), 0x2201u);
    EXPECT_EQ(load_be16(&s32x_sdram[14]), 0x2204u);
    EXPECT_EQ(chcr(0, 0) & 2, 2u);
    EXPECT_EQ(rw(0, 0x4010), 0u);
    EXPECT_EQ(m68k_rb(0xA15107) & 0x04, 0u);  // the transfer is over
}

TEST_F(OnChipTest, DmaToPwmFeedsTheQueueAtItsRate) {
    for (u32 i = 0; i < 16; ++i) store_be16(&s32x_sdram[2 * i], static_cast<u16>(0x100 + i));
    dma(0, 1, 0x06000000, 0x20004038, 16, 0x1405);  // source incrementing, word units
    sh2_dmac_service(0);
    EXPECT_EQ(tcr(0, 1), 8u);  // the mono queue's 8 words
    ww(0, 0x4032, 0);
    s32x_pwm_line();
    sh2_dmac_service(0);
    EXPECT_EQ(tcr(0, 1), 7u);  // one word drained, one more taken
}

// A transfer to or from an end where nothing answers runs its count down and ends as any
// other: TE, the end interrupt with IE, the cycles charged; the memory end keeps what it held
// (a program that waits for the end would otherwise wait for ever).
TEST_F(OnChipTest, DmaWithAnEndThatMovesNothingStillEnds) {
    sh2_set_cart_size(0x1000);
    for (u32 i = 0; i < 0x1000; ++i) cart_rom[i] = static_cast<u8>(0xA0 ^ i);
    for (u32 i = 0; i < 0x40; ++i) s32x_sdram[0x100 + i] = static_cast<u8>(i + 1);
    struct Case {
        const char* what;
        u32 sar, dar, chcr;  // DE and IE set below
    };
    const Case cases[] = {
        {"into the cartridge, words", 0x26000100, 0x02000010, 0x5400},
        {"into the cartridge's cache-through image, longs", 0x26000100, 0x22000000, 0x5800},
        {"into the cartridge, 16-byte units", 0x26000100, 0x02000000, 0x5C00},
        {"into an unmapped area", 0x26000100, 0x10000000, 0x5400},
        {"into a 32X VDP register", 0x26000100, 0x20004100, 0x1400},
        {"into a PWM register with byte units", 0x26000100, 0x20004038, 0x1000},
        {"from an unmapped area", 0x10000000, 0x26000200, 0x5400},
        {"from a PWM register", 0x20004034, 0x26000200, 0x4400},
    };
    for (const Case& c : cases) {
        s32x_pwm_regs_clear();
        const std::vector<u8> cart(cart_rom.begin(), cart_rom.begin() + 0x1000);
        for (u32 n = 0; n < 2; ++n) {
            dma(0, n, c.sar, c.dar, 100, c.chcr | 5);
            cpu(0).irq_pending   = 0;
            cpu(0).cycle_counter = 0;
            for (u32 run = 0; run < 8 && (chcr(0, n) & 2) == 0; ++run) sh2_dmac_service(0);
            EXPECT_EQ(tcr(0, n), 0u) << c.what << ", channel " << n;
            EXPECT_EQ(chcr(0, n) & 2, 2u) << c.what << ", channel " << n;
            EXPECT_EQ(cpu(0).irq_pending, n == 0 ? kSh2IrqDma0 : kSh2IrqDma1) << c.what;
            EXPECT_EQ(cpu(0).cycle_counter, 200) << c.what;  // 100 units at 2 cycles
            wl(0, 0xFFFFFF8C + n * 0x10, 0);                 // DE off again
        }
        EXPECT_EQ(std::vector<u8>(cart_rom.begin(), cart_rom.begin() + 0x1000), cart) << c.what;
        EXPECT_EQ(load_be32(&s32x_sdram[0x200]), 0u) << c.what;
        EXPECT_EQ(s32x_regs.pwm_queue[0].fill, 0) << c.what;
    }
}

// The serial registers as a transfer's ends: each byte into the transmitter reaches the
// other core as a store of the program's would, the receiver gives the byte it holds.
TEST_F(OnChipTest, DmaThroughTheSerialRegistersEnds) {
    for (u32 i = 0; i < 4; ++i) s32x_sdram[0x300 + i] = static_cast<u8>(0x61 + i);
    dma(0, 0, 0x26000300, 0xFFFFFE03, 4, 0x1005);  // source incrementing, bytes, IE
    sh2_dmac_service(0);
    EXPECT_EQ(chcr(0, 0) & 2, 2u);
    EXPECT_EQ(cpu(0).irq_pending, kSh2IrqDma0);
    EXPECT_EQ(rb(1, 0xFFFFFE05), 0x64u);  // the last byte sent
    EXPECT_EQ(cpu(1).irq_pending, kSh2IrqSerial);
    dma(1, 1, 0xFFFFFE05, 0x26000310, 2, 0x4001);  // destination incrementing, bytes
    sh2_dmac_service(1);
    EXPECT_EQ(chcr(1, 1) & 2, 2u);
    EXPECT_EQ(load_be16(&s32x_sdram[0x310]), 0x6464u);
}

TEST_F(OnChipTest, FreeRunningTimerStepsAndCompareMatch) {
    // Reset step 0x114000 (16.16): the counter's top word after n runs.
    for (u32 i = 0; i < 4; ++i) sh2_frt_advance(0);
    EXPECT_EQ((rb(0, 0xFFFFFE12) << 8 | rb(0, 0xFFFFFE13)), (4 * 0x114000u) >> 16);
    wb(0, 0xFFFFFE16, 2);  // CKS 2: 0x8A0000 >> 7
    EXPECT_EQ(sh2_onchip[0].frt_step, 0x8A0000u >> 7);
    // OCRA 8 with clear on match: the counter comes back round.
    wb(0, 0xFFFFFE17, 0);  // OCRA selected
    wb(0, 0xFFFFFE14, 0);
    wb(0, 0xFFFFFE15, 8);
    wb(0, 0xFFFFFE11, 1);  // CCLRA
    wb(0, 0xFFFFFE12, 0);
    wb(0, 0xFFFFFE13, 7);
    sh2_frt_advance(0);                   // 7 + 1.08 > 8
    EXPECT_EQ(rb(0, 0xFFFFFE11), 0x09u);  // OCFA, CCLRA
    EXPECT_EQ(rb(0, 0xFFFFFE11), 0x01u);  // the read cleared it
    EXPECT_LT(sh2_onchip[0].frc, 0x10000u);
}

// The units' ticks counted (the speed path: the timers caught up when their registers are
// read, the watchdog served on its overflow's tick) against every tick stepped (the plain
// path), from the same set-up: what a program reads and every request raised agree at every
// tick, and the records agree at the end; so do they with the switch turned off for the middle
// third of the ticks (stepped ticks between counted ones).
TEST_F(OnChipTest, CountedTicksAgreeWithEveryTickStepped) {
    struct Setup {
        const char* name;
        u8 tcr, cclra;
        u16 ocra, frc;    // the counter's top word
        u16 wdt0, wdt1;   // WTCSR with the 0xA5 key, 0: stopped
        u32 ticks, look;  // ticks run, and the registers read every `look` ticks
    };
    const Setup setups[] = {
        {"free-running, 32-bit overflows", 0, 0, 0xFFFF, 0, 0x20, 0x61, 9000, 997},
        {"free-running, read every tick", 1, 0, 0x0100, 0xFF00, 0x21, 0x60, 3000, 1},
        {"cleared, step past the compare value", 0, 1, 8, 0, 0x20, 0, 4000, 333},
        {"cleared, counter above the compare value", 2, 1, 0x40, 0x8000, 0x22, 0x21, 20000, 1201},
        {"cleared, wrapping within it", 3, 1, 0x1000, 0, 0, 0x20, 50000, 7},
        {"cleared, compare value 0", 0, 1, 0, 0x1234, 0, 0, 500, 50},
    };
    struct Look {
        u32 frc, flags, wdt0, wdt1, irq0, irq1, quotient;
        bool operator==(const Look&) const = default;
    };
    enum class Ticks { stepped, counted, switched };
    const auto run = [&](const Setup& s, Ticks ticks) {
        s32x_reset();
        set_speed_paths(ticks != Ticks::stepped);
        wb(0, 0xFFFFFE16, s.tcr);
        wb(0, 0xFFFFFE17, 0);  // OCRA selected
        wb(0, 0xFFFFFE14, s.ocra >> 8);
        wb(0, 0xFFFFFE15, s.ocra & 0xFF);
        wb(0, 0xFFFFFE12, s.frc >> 8);
        wb(0, 0xFFFFFE13, s.frc & 0xFF);
        wb(0, 0xFFFFFE11, s.cclra);
        if (s.wdt0 != 0) ww(0, 0xFFFFFE80, 0xA500 | s.wdt0);
        if (s.wdt1 != 0) ww(1, 0xFFFFFE80, 0xA500 | s.wdt1);
        std::vector<Look> looks;
        for (u32 t = 1; t <= s.ticks; ++t) {
            const bool counted =
                ticks == Ticks::counted ||
                (ticks == Ticks::switched && (t <= s.ticks / 3 || t > 2 * s.ticks / 3));
            if (ticks == Ticks::switched) set_speed_paths(counted);
            if (counted) {
                sh2_onchip_tick();
            } else {
                sh2_onchip_step_all();
            }
            Look l{};
            l.irq0 = std::exchange(cpu(0).irq_pending, 0);
            l.irq1 = std::exchange(cpu(1).irq_pending, 0);
            if (t % s.look == 0) {
                l.frc   = rb(0, 0xFFFFFE12) << 8 | rb(0, 0xFFFFFE13);
                l.flags = rb(0, 0xFFFFFE11);  // the read clears them
                l.wdt0  = rw(0, 0xFFFFFE80) << 8 | rb(0, 0xFFFFFE83);
                l.wdt1  = rw(1, 0xFFFFFE80) << 8 | rb(1, 0xFFFFFE83);
                // A division between ticks, as a program on the other core makes them.
                wl(1, kDvsr, t | 1);
                wl(1, kDvdnt, 0x7FFFFFFF - t);
                l.quotient = rl(1, kDvdnt);
                // The second watchdog's count set anew: its next overflow moves.
                if (s.wdt1 != 0) ww(1, 0xFFFFFE80, 0x5A00 | ((t * 37) & 0xFF));
            }
            looks.push_back(l);
        }
        sh2_onchip_sync();
        const Sh2OnChip& m = sh2_onchip[0];
        looks.push_back({m.frc, u32{m.ocfa} << 2 | u32{m.ocfb} << 1 | m.ovf, sh2_onchip[0].wdt_acc,
                         sh2_onchip[1].wdt_acc, u32{m.wdt_ovf}, u32{sh2_onchip[1].wdt_wovf}, 0});
        set_speed_paths(true);
        return looks;
    };
    for (const Setup& s : setups) {
        const std::vector<Look> stepped = run(s, Ticks::stepped);
        for (const Ticks ticks : {Ticks::counted, Ticks::switched}) {
            const std::vector<Look> counted = run(s, ticks);
            ASSERT_EQ(stepped.size(), counted.size());
            for (std::size_t t = 0; t < stepped.size(); ++t) {
                const Look& a = stepped[t];
                const Look& b = counted[t];
                ASSERT_EQ(a, b) << s.name << (ticks == Ticks::switched ? ", switched" : "")
                                << ": tick " << t + 1 << std::hex << " (stepped/counted)"
                                << " frc " << a.frc << "/" << b.frc << " flags " << a.flags << "/"
                                << b.flags << " watchdogs " << a.wdt0 << "," << a.wdt1 << "/"
                                << b.wdt0 << "," << b.wdt1 << " requests " << a.irq0 << ","
                                << a.irq1 << "/" << b.irq0 << "," << b.irq1;
            }
        }
    }
}

TEST_F(OnChipTest, WatchdogIntervalPeriodsAndKeys) {
    // Interval mode, divider 8192: the step overflows after 0x100000000 / 0x45A57 runs.
    ww(0, 0xFFFFFE80, 0xA527);
    EXPECT_EQ(rb(0, 0xFFFFFE80), 0x27u);
    const u32 runs = static_cast<u32>((0x100000000ull + 0x45A57 - 1) / 0x45A57);
    for (u32 i = 0; i + 1 < runs; ++i) sh2_wdt_advance(0);
    EXPECT_EQ(cpu(0).irq_pending & kSh2IrqWatchdog, 0u);
    sh2_wdt_advance(0);
    EXPECT_EQ(cpu(0).irq_pending & kSh2IrqWatchdog, kSh2IrqWatchdog);
    EXPECT_EQ(rb(0, 0xFFFFFE80) & 0x80, 0x80u);
    // Count written with 0x5A; other keys change nothing.
    ww(0, 0xFFFFFE80, 0x5AF0);
    EXPECT_EQ(rb(0, 0xFFFFFE81), 0xF0u);
    ww(0, 0xFFFFFE80, 0x1200);
    EXPECT_EQ(rb(0, 0xFFFFFE81), 0xF0u);
    EXPECT_EQ(rb(0, 0xFFFFFE80) & 0x7F, 0x27u);
    // Watchdog mode: flagged in RSTCSR, no request.
    cpu(1).irq_pending = 0;
    ww(1, 0xFFFFFE80, 0xA560);  // TME, watchdog mode, divider 2
    for (u32 i = 0; i < 4; ++i) sh2_wdt_advance(1);
    EXPECT_EQ(rb(1, 0xFFFFFE83) & 0x80, 0x80u);
    EXPECT_EQ(cpu(1).irq_pending, 0u);
    ww(1, 0xFFFFFE82, 0xA500);
    EXPECT_EQ(rb(1, 0xFFFFFE83) & 0x80, 0u);
}

TEST_F(OnChipTest, SerialByteReachesTheOtherCore) {
    wb(0, 0xFFFFFE03, 0x5C);
    EXPECT_EQ(rb(1, 0xFFFFFE05), 0x5Cu);
    EXPECT_EQ(rb(1, 0xFFFFFE04) & 0x40, 0x40u);
    EXPECT_EQ(cpu(1).irq_pending, kSh2IrqSerial);
    EXPECT_EQ(cpu(1).irq_check, 1);
    EXPECT_EQ(cpu(0).irq_pending, 0u);
    wb(1, 0xFFFFFE04, 0xBF);  // clears RDRF only
    EXPECT_EQ(rb(1, 0xFFFFFE04), 0x84u);
}

}  // namespace
}  // namespace varn::test
