/*
 * Checks region detection from a cartridge header's three region bytes, along with small low-level
 * helpers: digit conversions, byte swapping, block clearing and copying, ROM clearing, the debug
 * text buffer and the CPU feature probe. Region detection also sets scd_region, pal_flag and
 * overseas_flag, and each case checks all three.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/low_level.h"
#include "support/runtime_fixture.h"

namespace varn::test {
namespace {

using RegionTest = RuntimeTest;

TEST_F(RegionTest, HeaderRegionIsTriedInTheConfiguredOrder) {
    struct Case {
        const char* bytes;
        u32 order;
        u32 expected;
    };
    // Each row gives header bytes, an order and the expected region. A header allowing several
    // regions, such as "JUE" or "F", resolves differently by order, while "4" yields USA under
    // every order tried.
    const Case cases[] = {
        {"JUE", 2, kRegionEurope}, {"JUE", 4, kRegionJapan},  {"JUE", 0, kRegionUsa},
        {"4  ", 3, kRegionUsa},    {"4  ", 4, kRegionUsa},    {"F  ", 4, kRegionJapan},
        {"F  ", 2, kRegionEurope}, {"   ", 3, kRegionEurope}, {"   ", 5, kRegionJapan},
        {"8  ", 0, kRegionEurope}, {"1  ", 0, kRegionJapan},  {"f  ", 1, kRegionUsa},
        {":  ", 4, kRegionJapan},   // 0x3A reads as 3: Japan and USA bits
        {"J E", 0, kRegionEurope},  // other letters rule out USA before the digit is read
        {"E  ", 9, kRegionEurope},  // an order out of range counts as 0
    };
    for (const Case& c : cases) {
        cfg_set(cfg_region_order, c.order);
        EXPECT_EQ(region_detect(reinterpret_cast<const u8*>(c.bytes)), c.expected)
            << c.bytes << " order " << c.order;
        EXPECT_EQ(region.scd_region, c.expected);
        // Only Europe sets pal_flag, and only Japan clears overseas_flag.
        EXPECT_EQ(region.pal_flag, c.expected == kRegionEurope ? 1u : 0u);
        EXPECT_EQ(region.overseas_flag, c.expected == kRegionJapan ? 0u : 1u);
    }
}

TEST(LowLevel, DigitConversions) {
    // Tens go in bits 8–11 and units in bits 0–3, so 99 gives 0x909. For 255 the tens are 25,
    // which keeps its low four bits (9), and the units are 5, giving 0x905.
    EXPECT_EQ(byte_to_decimal_digits(99), 0x909u);
    EXPECT_EQ(byte_to_decimal_digits(255), 0x905u);  // the tens keep their low four bits
    EXPECT_EQ(byte_to_decimal_digits(7), 0x007u);
    EXPECT_EQ(byte_to_bcd(59), 0x59u);
    EXPECT_EQ(byte_to_bcd(0), 0u);
}

TEST(LowLevel, BlockHelpersHonourTheirCounts) {
    u8 buf[5] = {1, 2, 3, 4, 5};
    // A count of 5 swaps two pairs and leaves the odd fifth byte. Counts of 1 and 0 swap nothing,
    // so buf[0] stays 2.
    mem_swap_bytes16(buf, 5);
    EXPECT_EQ(std::memcmp(buf, "\x02\x01\x04\x03\x05", 5), 0);
    mem_swap_bytes16(buf, 1);
    mem_swap_bytes16(buf, 0);
    EXPECT_EQ(buf[0], 2);

    u8 block[48];
    std::memset(block, 0xAA, sizeof block);
    mem_clear16(block, 0);
    EXPECT_EQ(block[0], 0xAA);
    // Count 2 clears 32 bytes: block[31] becomes 0 while block[32] keeps 0xAA.
    mem_clear16(block, 2);
    EXPECT_EQ(block[31], 0);
    EXPECT_EQ(block[32], 0xAA);

    u8 words[12] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0};
    mem_copy_dwords(words + 4, words, 0);
    EXPECT_EQ(words[4], 5);
    // Each dword is read after the previous one was written four bytes ahead. As a result, 1 2 3 4
    // is repeated into bytes 4–11.
    mem_copy_dwords(words + 4, words, 2);  // upward overlap repeats the first word
    EXPECT_EQ(std::memcmp(words, "\x01\x02\x03\x04\x01\x02\x03\x04\x01\x02\x03\x04", 12), 0);
}

TEST(LowLevel, RomBufferClearZeroesTheWholeCartridgeImage) {
    cart_rom[0]                   = 1;
    cart_rom[cart_rom.size() - 1] = 2;
    rom_buffer_clear();
    EXPECT_EQ(std::count(cart_rom.begin(), cart_rom.end(), 0), static_cast<long>(cart_rom.size()));
}

TEST(LowLevel, TextBufferAppendsAndWrapsWithinItself) {
    debug_text_reset();
    debug_text_append("PC");
    debug_text_append_blank();
    debug_text_append_hex(0x12AB, 4);
    debug_text_append_separator();
    debug_text_append_hex(0xF, 1);
    EXPECT_EQ(std::string(debug_text_buffer()), "PC 12AB, F");
    debug_text_reset();
    // The test expects 300 one-character appends to leave 44 characters after wrapping at 256.
    for (int i = 0; i < 300; ++i) debug_text_append("x");  // wraps, never overruns
    EXPECT_EQ(std::strlen(debug_text_buffer()), 300u - 256u);
}

TEST(LowLevel, FeatureProbeRuns) {
    cpu_detect_features();
#if defined(__x86_64__)
    // All ones marks the feature as present.
    EXPECT_EQ(cpu_has_mmx, 0xFFFFFFFFu);  // every x86-64 processor has it
#endif
}

}  // namespace
}  // namespace varn::test
