// The differential check of the two 68000 cores on random programs (see
// support/m68k_differential.h): no difference outside the named intended ones.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/m68k_differential.h"

namespace varn::test {
namespace {

// A random program: registers, SR and interrupt levels at random, address registers near
// the code or in work RAM so that memory operands and jumps land somewhere useful, and
// opcodes that both cores define (the rest stop a run at once), with random extension words.
std::vector<u8> random_program(std::mt19937& rng, u32 words) {
    std::vector<u8> in(diff::kHeader + 2 * words);
    auto put32 = [&](std::size_t at, u32 v) { store_be32(&in[at], v); };
    for (u32 i = 0; i < 8; ++i) put32(4 * i, rng());
    for (u32 i = 0; i < 7; ++i) {
        const u32 r = rng();
        put32(32 + 4 * i, (r & 1) ? 0x001000 + (r >> 8) % 0x2000 : 0xFF0000 + (r >> 8) % 0x10000);
    }
    const u16 sr = static_cast<u16>((rng() & 0x271F) | ((rng() & 3) == 0 ? 0 : 0x2000));
    store_be16(&in[0x3C], sr);
    in[0x3E] = static_cast<u8>((rng() & 3) == 0 ? rng() & 0xFE : 0);
    diff::prepare_once();
    for (u32 w = 0; w < words; ++w) {
        u32 op = rng() & 0xFFFF;
        if ((rng() & 1) == 0) {
            while (!diff::main_defines(op) || !diff::legacy_defines(op)) op = rng() & 0xFFFF;
        }
        store_be16(&in[diff::kHeader + 2 * w], static_cast<u16>(op));
    }
    return in;
}

// A program of `words` at the code address, in supervisor mode with no interrupt.
std::vector<u8> fixed_program(std::initializer_list<u16> words) {
    std::vector<u8> in(diff::kHeader + 2 * words.size());
    store_be16(&in[0x3C], 0x2700);
    std::size_t at = diff::kHeader;
    for (const u16 w : words) {
        store_be16(&in[at], w);
        at += 2;
    }
    return in;
}

// A program of 0x300 bytes with runs of words at their addresses, SR and the interrupt levels
// raised every 8th round.
struct CodeRun {
    u32 at;
    std::initializer_list<u16> words;
};
std::vector<u8> program_with(u16 sr, u8 levels, std::initializer_list<CodeRun> runs) {
    std::vector<u8> in(diff::kHeader + 0x300);
    store_be16(&in[0x3C], sr);
    in[0x3E] = levels;
    for (const CodeRun& r : runs) {
        u32 at = r.at;
        for (const u16 w : r.words) {
            store_be16(&in[diff::kHeader + at - diff::kCodeAt], w);
            at += 2;
        }
    }
    return in;
}

// Each intended difference stops a run before it, with its name; the instruction before it
// runs alike on both cores.
TEST(LegacyDifferential, AnIntendedDifferenceStopsTheRunByItsName) {
    diff::prepare_once();
    diff::reset_memory();
    struct Case {
        std::vector<u8> program;
        const char* stopped;
    };
    const Case cases[] = {
        {fixed_program({0x4E71, 0x4E57, 0xFFF8}), "LINK A7"},        // NOP; LINK A7,#-8
        {fixed_program({0x7008, 0xE100}), "ASL.B #8"},               // MOVEQ #8,D0; ASL.B #8,D0
        {fixed_program({0x4E71, 0x4E56, 0xFFF8, 0x4E71}), nullptr},  // LINK A6 runs alike
        // JMP $901001: the banked-ROM window shows the cartridge, where the code's bytes
        // F9 00 make a line-F word.
        {fixed_program({0x4EF9, 0x0090, 0x1001}), "an encoding outside the 68000's set"},
        // Level 1 enters at round 7 with A7 at 0x128C: the PC it pushes from 0x107A lands on
        // its handler at 0x128A as 0x107A, a byte move to an address register.
        {program_with(0x2000, 0x02,
                      {{0x1000, {0x4EF8, 0x106C}},  // JMP $106C
                       {0x106C, {0x4FF8, 0x128C, 0x4E71, 0x4E71, 0x4E71, 0x4E71, 0x4E71}}}),
         "an encoding outside the 68000's set"},
        // Level 7 enters at round 7; its handler at 0x1026 checks D1 = 0x7FFF against the SR
        // the entry pushed (0xA700): more than 0x7FFF apart.
        {program_with(0xA700, 0x80, {{0x1000, {0x323C, 0x7FFF}}, {0x1026, {0x4397}}}),
         "CHK with Dn and the bound more than 0x7FFF apart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopped != nullptr ? c.stopped : "none");
        const DiffResult r = run_differential(c.program, 16);
        EXPECT_FALSE(r.differs) << r.detail;
        if (c.stopped == nullptr) {
            EXPECT_EQ(r.stopped, nullptr);
        } else {
            ASSERT_NE(r.stopped, nullptr);
            EXPECT_STREQ(r.stopped, c.stopped);
        }
        EXPECT_GE(r.rounds, 1u);
    }
}

TEST(LegacyDifferential, RandomProgramsDifferOnlyWhereIntended) {
    diff::prepare_once();
    diff::reset_memory();
    std::mt19937 rng(0x41u);
    std::map<std::string, u32> stops;
    u32 rounds = 0;
    for (u32 n = 0; n < 3000; ++n) {
        const std::vector<u8> in = random_program(rng, 64);
        const DiffResult r       = run_differential(in, 256);
        ASSERT_FALSE(r.differs) << "program " << n << ": " << r.detail;
        rounds += r.rounds;
        if (r.stopped) ++stops[r.stopped];
    }
    // The runs compare real work, not just a first instruction.
    EXPECT_GT(rounds, 3000u * 4);
    RecordProperty("rounds", static_cast<int>(rounds));
    for (const auto& [name, count] : stops) RecordProperty(name, static_cast<int>(count));
    for (const auto& [name, count] : stops) {
        bool named = false;
        for (const char* d : kIntendedDifferences) named = named || name == d;
        EXPECT_TRUE(named) << name;
    }
}

}  // namespace
}  // namespace varn::test
