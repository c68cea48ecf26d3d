// The recompiler (blocks of SH-2 code run as host code) against plain dispatch: the same
// program run both ways from the same reset, slice by slice with budgets that end slices
// everywhere, must leave the core, SDRAM and the cache arrays alike after every slice.

#include <functional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/code_cache.h"
#include "base/crc32.h"
#include "base/speed_paths.h"
#include "sh2/sh2_recompiler.h"
#include "sh2_test_support.h"

namespace varn::test {
namespace {

// What a slice end shows of the master and the memories it reaches.
struct View {
    std::array<u32, 16> r{};
    u32 pc = 0, sr = 0, gbr = 0, vbr = 0, mach = 0, macl = 0, pr = 0, status = 0;
    s32 counter = 0, carry = 0;
    u32 sdram = 0, cache = 0;
    bool operator==(const View&) const = default;
};

// The parts of SDRAM the programs below use: code, data, the vector table and the stack.
u32 sdram_crc() {
    u32 crc = 0;
    for (const auto& [from, to] : {std::pair{0x0u, 0x2000u},
                                   {0x20000u, 0x21000u},
                                   {0x30000u, 0x30200u},
                                   {0x3E000u, 0x40000u}}) {
        crc = crc32_update(crc, s32x_sdram.subspan(from, to - from));
    }
    return crc;
}

View view() {
    const auto& c = sh2_context;
    return {c.r,
            c.pc,
            c.sr,
            c.gbr,
            c.vbr,
            c.mach,
            c.macl,
            c.pr,
            c.status,
            c.cycle_counter,
            c.branch_carry,
            sdram_crc(),
            crc32(sh2_cache_array)};
}

constexpr u32 kSdram = 0x06000000;
constexpr u32 kCache = 0xC0000000;

class Sh2RecompilerTest : public Sh2Test {
  protected:
    void SetUp() override {
        Sh2Test::SetUp();
        ASSERT_TRUE(code_cache_allocate());
    }
    void TearDown() override { set_speed_paths(true); }

    // A clean machine with the master reset from a boot ROM whose vectors give `pc` and an
    // SDRAM stack, then `load` (it places the code, which the reset would have cleared from
    // the cache array, and may bind registers) and `setup` on the master's context.
    void start(const std::function<void()>& load, u32 pc,
               const std::function<void(Sh2CpuContext&)>& setup) {
        Sh2Test::SetUp();
        place(sh2_boot_rom, 0,
              words({static_cast<u16>(pc >> 16), static_cast<u16>(pc), 0x0603, 0xF000}));
        sh2_context.status = 0;
        sh2_reset_from_bios();
        load();
        setup(sh2_context);
    }

    // The slice ends of one way.
    std::vector<View> run_way(bool recompiled, const std::function<void()>& load, u32 pc,
                              const std::function<void(Sh2CpuContext&)>& setup,
                              std::span<const s32> budgets) {
        set_speed_paths(recompiled);
        start(load, pc, setup);
        std::vector<View> views;
        for (const s32 b : budgets) {
            if (sh2_context.status & kSh2StatusHalted) break;
            sh2_context.slice_cycles = -b;
            sh2_run_slice_alone();
            views.push_back(view());
        }
        return views;
    }

    // Runs both ways and names the first slice whose end differs and what differs there
    // (empty: none); the recompiled run is the one left in the records.
    std::string first_difference(const std::function<void()>& load, u32 pc,
                                 const std::function<void(Sh2CpuContext&)>& setup,
                                 std::span<const s32> budgets) {
        const auto plain = run_way(false, load, pc, setup, budgets);
        const u64 before = sh2_recompiler[0].translated;
        const auto fast  = run_way(true, load, pc, setup, budgets);
        EXPECT_GT(sh2_recompiler[0].translated, before) << "no block was written";
        if (plain.size() != fast.size()) {
            return "halted after " + std::to_string(plain.size()) + " slices plainly, " +
                   std::to_string(fast.size()) + " recompiled";
        }
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const View& p = plain[i];
            const View& f = fast[i];
            if (p == f) continue;
            std::string what = "slice " + std::to_string(i) + ":";
            const auto field = [&](const std::string& name, s64 a, s64 b) {
                if (a != b)
                    what += " " + name + " " + std::to_string(a) + " plainly, " +
                            std::to_string(b) + " recompiled;";
            };
            for (u32 r = 0; r < 16; ++r) field("R" + std::to_string(r), p.r[r], f.r[r]);
            field("PC", p.pc, f.pc);
            field("SR", p.sr, f.sr);
            field("GBR", p.gbr, f.gbr);
            field("VBR", p.vbr, f.vbr);
            field("MACH", p.mach, f.mach);
            field("MACL", p.macl, f.macl);
            field("PR", p.pr, f.pr);
            field("status", p.status, f.status);
            field("counter", p.counter, f.counter);
            field("carry", p.carry, f.carry);
            field("SDRAM CRC", p.sdram, f.sdram);
            field("cache array CRC", p.cache, f.cache);
            return what;
        }
        return "";
    }

    // Random straight code with memory moves, compares and branches of every kind at
    // `origin` (SDRAM or the cache array), run both ways in slices of 1 to 40 cycles: the
    // first difference (empty: none).
    std::string random_difference(u32 seed, u32 origin) {
        // Forms with registers R0-R7 free; R8 points into SDRAM data, R9 into the cache array.
        const u16 forms[] = {
            0x6003, 0x300C, 0x3008, 0x2009, 0x200B, 0x200A, 0x2008, 0x3000, 0x3002,
            0x3003, 0x3006, 0x3007, 0x300E, 0x300A, 0x300F, 0x300B, 0x6007, 0x600B,
            0x600A, 0x6008, 0x6009, 0x600C, 0x600D, 0x600E, 0x600F, 0x200D, 0x0007,
            0x200E, 0x200F, 0x3005, 0x300D, 0x2007, 0x3004, 0x200C,
        };
        const u16 rn_forms[] = {
            0x4000, 0x4001, 0x4021, 0x4004, 0x4005, 0x4024, 0x4025, 0x4008, 0x4018,
            0x4028, 0x4009, 0x4019, 0x4029, 0x4010, 0x4011, 0x4015, 0x0029, 0x402A,
            0x002A, 0x000A, 0x001A, 0x400A, 0x401A, 0x401E, 0x0012,
        };
        const u16 immediates[] = {0xE000, 0x7000, 0x8800, 0xC800, 0xC900, 0xCA00, 0xCB00};
        const u16 fixed[]      = {0x0008, 0x0018, 0x0009, 0x0019, 0x0028};
        // Memory: @(disp,R8) and @(disp,R9) long moves, R0 moves with a displacement, indirect.
        const u16 memory[] = {0x1800, 0x5080, 0x8080, 0x8180, 0x8480, 0x8580, 0x1900,
                              0x5090, 0x8090, 0x8490, 0x2800, 0x2801, 0x2802, 0x6080,
                              0x6081, 0x6082, 0x2900, 0x6092, 0xC400, 0xC000};
        std::mt19937 random(seed * 977 + origin);
        std::vector<u16> code;
        const u32 length = origin == kCache ? 400 : 700;
        while (code.size() < length) {
            const u32 kind = random() % 16;
            const u32 n = random() % 8, m = random() % 8;
            if (kind < 5) {
                code.push_back(
                    static_cast<u16>(forms[random() % std::size(forms)] | (n << 8) | (m << 4)));
            } else if (kind < 7) {
                code.push_back(
                    static_cast<u16>(rn_forms[random() % std::size(rn_forms)] | (n << 8)));
            } else if (kind < 9) {
                u16 w = immediates[random() % std::size(immediates)];
                if ((w & 0xF000) == 0xE000 || (w & 0xF000) == 0x7000) w |= n << 8;
                code.push_back(static_cast<u16>(w | (random() & 0xFF)));
            } else if (kind < 10) {
                code.push_back(fixed[random() % std::size(fixed)]);
            } else if (kind < 13) {
                const u16 w = memory[random() % std::size(memory)];
                // Registers: the data pointer's field is kept, the other is R0-R7.
                const bool rn_is_pointer = (w & 0xF000) == 0x1000 || (w & 0xF000) == 0x2000;
                const u16 other          = rn_is_pointer ? static_cast<u16>(m << 4)
                                           : (w & 0xF000) == 0x8000 || (w & 0xF000) == 0xC000
                                               ? 0
                                               : static_cast<u16>(n << 8);
                const u16 disp = (w & 0xF000) == 0xC000 ? static_cast<u16>(random() & 0x3F)
                                 : (w & 0xF000) == 0x2000 || (w & 0xF000) == 0x6000
                                     ? 0
                                     : static_cast<u16>(random() & 7);
                code.push_back(static_cast<u16>(w | other | disp));
            } else if (kind < 14) {
                // PC-relative loads and MOVA, from the code itself.
                const u16 pcrel[] = {0x9000, 0xD000, 0xC700};
                u16 w             = pcrel[random() % 3];
                if ((w & 0xF000) != 0xC000) w |= static_cast<u16>(n << 8);
                code.push_back(static_cast<u16>(w | (random() & 0x3F)));
            } else {
                // A branch a short way on (a delay slot from the register forms).
                const u16 branches[] = {0x8900, 0x8B00, 0x8D00, 0x8F00, 0xA000};
                const u16 w          = branches[random() % std::size(branches)];
                code.push_back(static_cast<u16>(w | (random() % 6)));
                if (w != 0x8900 && w != 0x8B00) {
                    code.push_back(static_cast<u16>(forms[random() % 20] | (n << 8) | (m << 4)));
                }
            }
        }
        // Round again from the start: BRA back, then a slot, behind a run of NOPs that
        // catches the last branches forward.
        for (u32 k = 0; k < 8; ++k) code.push_back(0x0009);
        const s32 back = -static_cast<s32>(code.size()) - 2;
        code.push_back(static_cast<u16>(0xA000 | (back & 0xFFF)));
        code.push_back(0x0009);
        const auto load = [&] {
            if (origin == kSdram) {
                put_words(s32x_sdram, 0, code);
            } else {
                put_words(sh2_cache_array, 0, code);
            }
        };
        const auto setup = [&](Sh2CpuContext& c) {
            std::mt19937 values(seed);
            for (u32 i = 0; i < 8; ++i) c.r[i] = values();
            c.r[8] = kSdram + 0x20000;
            c.r[9] = kCache + 0x700;
            c.gbr  = kSdram + 0x30000;
            c.sr   = 0xF0 | (values() & 0x301);
        };
        const auto b = budgets(600, seed, 40);
        return first_difference(load, origin, setup, b);
    }

    static std::vector<s32> budgets(u32 count, u32 seed, s32 longest) {
        std::mt19937 random(seed);
        std::vector<s32> out(count);
        for (s32& b : out) b = 1 + static_cast<s32>(random() % static_cast<u32>(longest));
        return out;
    }

    static void put_words(std::span<u8> image, u32 offset, const std::vector<u16>& ws) {
        for (std::size_t i = 0; i < ws.size(); ++i) store_be16(&image[offset + 2 * i], ws[i]);
    }
};

// Random straight code with memory moves, compares and branches of every kind, in SDRAM and
// in the cache array: slices of 1 to 40 cycles end inside blocks, on delayed branches and in
// their slots.
TEST_F(Sh2RecompilerTest, RandomCodeRunsAlikeInSdramAndTheCacheArray) {
    for (const u32 origin : {kSdram, kCache}) {
        const u64 entered = sh2_recompiler[0].entered;
        for (u32 seed = 1; seed <= 12; ++seed) {
            EXPECT_EQ(random_difference(seed, origin), "")
                << "seed " << seed << " at " << std::hex << origin;
            EXPECT_EQ(sh2_context.status & kSh2StatusHalted, 0u)
                << "seed " << seed << " halted at " << std::hex << sh2_context.pc;
        }
        EXPECT_GT(sh2_recompiler[0].entered, entered) << "no slice ended inside a block";
    }
}

// The same with the pages made writable one at a time and a half of a few pages: blocks are
// written across the edges of the writable pages, batches end where the pages do, and the
// half fills and is emptied again and again, in the middle of batches too.
TEST_F(Sh2RecompilerTest, BlocksWrittenAcrossWindowEdgesAndIntoAFullHalfRunAlike) {
    // The cache mapped once, as on a host that refuses the second view.
    code_cache_release();
    ASSERT_TRUE(code_cache_allocate(false));
    ASSERT_FALSE(code_cache_two_views());
    const u32 half = detail::sh2_code_half_bytes, window = detail::sh2_code_window_bytes;
    detail::sh2_code_half_bytes   = 6 * kCodeCachePage;
    detail::sh2_code_window_bytes = kCodeCachePage;
    for (const u32 origin : {kSdram, kCache}) {
        for (u32 seed = 1; seed <= 4; ++seed) {
            EXPECT_EQ(random_difference(seed, origin), "")
                << "seed " << seed << " at " << std::hex << origin;
            const Sh2Recompiler& r = sh2_recompiler[0];
            EXPECT_GT(r.flushes, 0u) << "the half never filled";
            EXPECT_GT(r.spells, r.flushes) << "seed " << seed;
            EXPECT_LE(r.code_next, r.code_begin + 6 * kCodeCachePage);
        }
    }
    detail::sh2_code_half_bytes   = half;
    detail::sh2_code_window_bytes = window;
    code_cache_release();
    ASSERT_TRUE(code_cache_allocate());
    sh2_recompiler_reset();
}

// Every slice length from 1 to 24 cycles over a block that ends in a delayed branch whose
// slot is a 3-cycle multiply: slices end at each of its instructions, and the slot's cycles
// past the end move to the next slice.
TEST_F(Sh2RecompilerTest, EverySliceEndInABlockAndAtItsDelayedBranch) {
    const std::vector<u16> code = {
        0xE105, 0xE207, 0x7101, 0x3128, 0x6313, 0x4300,  // mov, add, sub, shll
        0x2138, 0x8801, 0x0029,                          // tst, cmp/eq, movt
        0xAFF5, 0x0127,                                  // bra to the start; mul.l r2,r1
    };
    const u64 entered = sh2_recompiler[0].entered;
    for (s32 length = 1; length <= 24; ++length) {
        const std::vector<s32> b(200, length);
        EXPECT_EQ(first_difference([&] { put_words(s32x_sdram, 0, code); }, kSdram,
                                   [](Sh2CpuContext&) {}, b),
                  "")
            << "slices of " << length;
    }
    EXPECT_GT(sh2_recompiler[0].entered, entered) << "no slice ended inside a block";
}

// The system and MAC registers and PR pushed and popped through the stack (STS.L, STC.L,
// LDS.L, LDC.L but to SR) with CLRMAC and a multiply between, at every slice length from 1
// to 24 cycles, in SDRAM and the cache array: each pops into another register than it
// pushed, so the values move round the registers from round to round.
TEST_F(Sh2RecompilerTest, ControlRegistersThroughTheStackRunAlike) {
    const std::vector<u16> code = {
        0x4F22, 0x4F12, 0x4F02,  // sts.l pr, macl, mach,@-r15
        0x4F13, 0x4F23, 0x4F03,  // stc.l gbr, vbr, sr,@-r15
        0x0028,                  // clrmac
        0x312D,                  // dmuls.l r2,r1
        0x4F06, 0x4F16,          // lds.l @r15+,mach; macl
        0x4F17, 0x4F27,          // ldc.l @r15+,gbr; vbr
        0x4F26,                  // lds.l @r15+,pr
        0x63F6,                  // mov.l @r15+,r3
        0x7105, 0x7203,          // add #5,r1; add #3,r2
        0xAFEE, 0x0009,          // bra to the start
    };
    for (const u32 origin : {kSdram, kCache}) {
        const auto load = [&] {
            put_words(origin == kSdram ? std::span<u8>(s32x_sdram) : std::span<u8>(sh2_cache_array),
                      0, code);
        };
        const auto setup = [](Sh2CpuContext& c) {
            c.r[1] = 0x12345;
            c.r[2] = 0xFFFF0007;
            c.mach = 0x11;
            c.macl = 0x22;
            c.gbr  = kSdram + 0x30000;
            c.vbr  = kSdram + 0x30100;
            c.pr   = 0x33;
        };
        for (s32 length = 1; length <= 24; ++length) {
            const std::vector<s32> b(120, length);
            EXPECT_EQ(first_difference(load, origin, setup, b), "")
                << std::hex << origin << std::dec << ", slices of " << length;
        }
        EXPECT_NE(sh2_context.pr, 0x33u) << std::hex << origin;
    }
}

// BT and BF a short way forward inside a block, at every slice length from 1 to 24 cycles
// (slices end on the branch either way, on the instructions passed over and on the one
// landed on) and in SDRAM and the cache array:
//   - a loop that masks a byte, skips an add when it is zero and stores a word, twice a
//     round, closed by BF/S (a pixel loop);
//   - skips that land on a store, on another skip and on the block's last step, with a MAC
//     (counted as it runs) among the instructions passed over;
//   - a skip that lands on a BRA the block has no room left for (the taken way hands back).
TEST_F(Sh2RecompilerTest, ShortBranchesForwardInsideABlockRunAlike) {
    std::vector<u16> crowded(38, 0x7101);  // add #1,r1 (x38)
    crowded.insert(crowded.end(), {
                                      0xC801,  // tst #1,r0
                                      0x8906,  // bt over seven to the BRA (the 48th)
                                      0x7201, 0x7201, 0x7201, 0x7201, 0x7201, 0x7201, 0x7201,
                                      0xAFCF,  // bra to the start
                                      0x7001,  // add #1,r0
                                  });
    const std::vector<std::vector<u16>> programs = {
        {
            0x6283,          // loop: mov r8,r2
            0x6024,          // mov.b @r2+,r0
            0xC8FF,          // tst #255,r0
            0x8900,          // bt over the add
            0x30DC,          // add r13,r0
            0x600C,          // extu.b r0,r0
            0x2A01,          // mov.w r0,@r10
            0x7A02,          // add #2,r10
            0x7001,          // add #1,r0
            0xC803,          // tst #3,r0
            0x8B00,          // bf over the add
            0x30DC,          // add r13,r0
            0x2A01,          // mov.w r0,@r10
            0x4310,          // dt r3
            0x8FF0,          // bf/s loop
            0x7801,          // add #1,r8
            0xE310,          // mov #16,r3
            0xAFED, 0x0009,  // bra loop
        },
        {
            0xC801,          // loop: tst #1,r0
            0x8902,          // bt over three to the store
            0x7101,          // add #1,r1
            0x0F4F,          // mac.l @r4+,@r15+ (cycles as it runs)
            0x7201,          // add #1,r2
            0x2A12,          // mov.l r1,@r10
            0x8B01,          // bf over two
            0x7301, 0x7401,  //
            0x8900,          // bt to the next skip
            0x7501,          //
            0x8B00,          // bf over one
            0x7601,          //
            0x7001,          // add #1,r0
            0x6483, 0x6F93,  // the MAC's pointers back
            0xC802,          // tst #2,r0
            0x8900,          // bt to the block's last step
            0x7601,          //
            0xAFEB, 0x0009,  // bra loop
        },
        crowded,
    };
    for (std::size_t k = 0; k < programs.size(); ++k) {
        for (const u32 origin : {kSdram, kCache}) {
            const auto load = [&] {
                put_words(
                    origin == kSdram ? std::span<u8>(s32x_sdram) : std::span<u8>(sh2_cache_array),
                    0, programs[k]);
                for (u32 i = 0; i < 64; ++i) s32x_sdram[0x20000 + i] = static_cast<u8>(i * 37);
            };
            const auto setup = [](Sh2CpuContext& c) {
                c.r[3]  = 16;
                c.r[4]  = kSdram + 0x20000;
                c.r[8]  = kSdram + 0x20000;
                c.r[9]  = kSdram + 0x20020;
                c.r[10] = kSdram + 0x20800;
                c.r[13] = 0x55;
                c.r[15] = kSdram + 0x20020;
            };
            for (s32 length = 1; length <= 24; ++length) {
                const std::vector<s32> b(120, length);
                EXPECT_EQ(first_difference(load, origin, setup, b), "")
                    << "program " << k << " at " << std::hex << origin << std::dec << ", slices of "
                    << length;
            }
        }
    }
}

// A loop whose tenth round rewrites an instruction further on in its own block (then run
// the new way in that round and in every later one, through the block written again): in
// SDRAM, where the store moves a store mark, and in the cache array, where it does not.
TEST_F(Sh2RecompilerTest, CodeRewrittenAfterItWasTranslatedRunsAsRewritten) {
    const std::vector<u16> code = {
        0xE300,          // mov #0,r3
        0xE40A,          // mov #10,r4
        0x4410,          // loop: dt r4
        0x8B01,          // bf to the add's nop
        0x2121,          // mov.w r2,@r1: add #1,r3 becomes add #16,r3
        0x0009, 0x0009,  //
        0x7301,          // add #1,r3 (rewritten)
        0xAFF8, 0x0009,  // bra loop
    };
    for (const u32 origin : {kSdram, kCache}) {
        const auto load = [&] {
            put_words(origin == kSdram ? std::span<u8>(s32x_sdram) : std::span<u8>(sh2_cache_array),
                      0, code);
        };
        const auto setup = [&](Sh2CpuContext& c) {
            c.r[1] = origin + 14;
            c.r[2] = 0x7310;
        };
        const auto b = budgets(300, 7, 30);
        EXPECT_EQ(first_difference(load, origin, setup, b), "") << std::hex << origin;
        const u32 r3 = sh2_context.r[3];
        EXPECT_GT(r3, 9u + 16u) << std::hex << origin;
        EXPECT_EQ((r3 - 9) % 16, 0u) << "the old instruction ran after the rewrite";
    }
}

// The first `count` places in SDRAM from 0x1000 on, 16 bytes apart, whose blocks fall in the
// table's set of offset `offset` of the region at `origin`.
std::vector<u32> places_in_the_set_of(u32 origin, u32 count, u32 offset = 0) {
    std::vector<u32> out;
    for (u32 at = 0x1000; at < 0x1F000 && out.size() < count; at += 0x10) {
        if (sh2_block_slot(kSdram, at) == sh2_block_slot(origin, offset))
            out.push_back(kSdram + at);
    }
    return out;
}

// A loop that calls four routines, each a short loop of its own, at places that take one
// record each of the direct table a place's offset picked (8, 16 and 64 KB apart), and at
// places that fall in one set of this table: every block is written once and none is evicted,
// so that after the first rounds no block is written at all.
TEST_F(Sh2RecompilerTest, HotRoutinesThatAliasInTheTableAreWrittenOnce) {
    struct Case {
        const char* name;
        std::vector<u32> routines;
    };
    const Case cases[] = {
        {"8 KB apart", {kSdram + 0x2000, kSdram + 0x4000, kSdram + 0x6000, kSdram + 0x8000}},
        {"16 KB apart", {kSdram + 0x4000, kSdram + 0x8000, kSdram + 0xC000, kSdram + 0x10000}},
        {"64 KB apart", {kSdram + 0x1000, kSdram + 0x11000, kSdram + 0x21000, kSdram + 0x31000}},
        {"one set", places_in_the_set_of(kSdram, 4, 0x1000)},
    };
    // jsr @r8 .. jsr @r11, each with a NOP in its slot; bra to the start.
    const std::vector<u16> main = {0x480B, 0x0009, 0x490B, 0x0009, 0x4A0B,
                                   0x0009, 0x4B0B, 0x0009, 0xAFF6, 0x0009};
    // mov #8,r1; 0: add #1,r3; dt r1; bf 0b; rts; nop
    const std::vector<u16> routine = {0xE108, 0x7301, 0x4110, 0x8BFC, 0x000B, 0x0009};
    for (const Case& k : cases) {
        ASSERT_EQ(k.routines.size(), 4u) << k.name;
        const auto load = [&] {
            put_words(s32x_sdram, 0, main);
            for (const u32 at : k.routines) put_words(s32x_sdram, at - kSdram, routine);
        };
        const auto setup = [&](Sh2CpuContext& c) {
            for (u32 i = 0; i < 4; ++i) c.r[8 + i] = k.routines[i];
        };
        const std::vector<s32> b(400, 150);
        EXPECT_EQ(first_difference(load, kSdram, setup, b), "") << k.name;
        // The same run again from its start, counted: none written after the first slices.
        const Sh2Recompiler& r = sh2_recompiler[0];
        set_speed_paths(true);
        start(load, kSdram, setup);
        const u64 translated = r.translated, evictions = r.evictions;
        u64 warm = 0;
        for (u32 i = 0; i < b.size(); ++i) {
            if (i == 20) warm = r.translated;
            sh2_context.slice_cycles = -b[i];
            sh2_run_slice_alone();
        }
        EXPECT_GT(warm, translated) << k.name;
        EXPECT_EQ(r.translated, warm) << k.name << ": blocks written after the first rounds";
        EXPECT_EQ(r.evictions, evictions) << k.name;
        EXPECT_GT(sh2_context.r[3], 400u * 150u / 16u) << k.name << ": the routines did not run";
    }
}

// A loop that rewrites an instruction of its own block in each of its first 2,000 rounds,
// then no more: the area is left to the dispatch loop after a few blocks written in vain, for
// whiles that double, so that the blocks written stay few; once the code holds, blocks are
// written there again and run, nothing refused any more.
TEST_F(Sh2RecompilerTest, CodeRewrittenEveryRoundIsLeftToTheDispatchLoopUntilItHolds) {
    const std::vector<u16> code = {
        0x4515,  // 0x00: cmp/pl r5
        0x8B02,  // 0x02: bf 0x0A
        0x2121,  // 0x04: mov.w r2,@r1 (the add at 0x0C)
        0x226A,  // 0x06: xor r6,r2 (add #1 and add #2 in turn)
        0x75FF,  // 0x08: add #-1,r5
        0x0009,  // 0x0A: nop
        0x7301,  // 0x0C: add #1,r3 (rewritten)
        0xAFF7,  // 0x0E: bra 0x00
        0x0009,  // 0x10: nop
    };
    const auto load  = [&] { put_words(s32x_sdram, 0, code); };
    const auto setup = [](Sh2CpuContext& c) {
        c.r[1] = kSdram + 0x0C;
        c.r[2] = 0x7302;
        c.r[5] = 2000;
        c.r[6] = 3;
    };
    const std::vector<s32> b(1500, 100);
    const Sh2Recompiler& r = sh2_recompiler[0];
    const u64 translated   = r.translated;
    const u64 left         = r.left_alone;
    EXPECT_EQ(first_difference(load, kSdram, setup, b), "");
    EXPECT_EQ(sh2_context.r[5], 0u) << "the rewriting rounds did not end";
    EXPECT_GT(r.left_alone, left) << "the area was never left to the dispatch loop";
    // (without the guard, two blocks a round: about 4,000)
    EXPECT_LT(r.translated - translated, 60u);
    // The last slices: the code holds, its blocks run and nothing is refused.
    const u64 refused = r.refused, written = r.translated;
    const u32 rounds = sh2_context.r[3];
    const std::vector<s32> more(100, 100);
    for (const s32 cycles : more) {
        sh2_context.slice_cycles = -cycles;
        sh2_run_slice_alone();
    }
    EXPECT_EQ(r.refused, refused);
    EXPECT_EQ(r.translated, written);
    EXPECT_GT(sh2_context.r[3], rounds);
}

// With the cache's two views no system call is made to write code; with one mapping the
// protection changes are counted.
TEST_F(Sh2RecompilerTest, WritingCodeMakesNoSystemCallWithTwoViews) {
    std::vector<u16> code(32, 0x7301);          // add #1,r3 (x32)
    code.insert(code.end(), {0xAFDE, 0x0009});  // bra to the start
    const auto load = [&] { put_words(s32x_sdram, 0, code); };
    for (const bool two : {true, false}) {
        code_cache_release();
        ASSERT_TRUE(code_cache_allocate(two));
        ASSERT_EQ(code_cache_two_views(), two);
        sh2_recompiler_reset();
        const u64 spells = sh2_recompiler[0].spells, translated = sh2_recompiler[0].translated;
        const std::vector<s32> b(50, 60);
        EXPECT_EQ(first_difference(
                      load, kSdram, [](Sh2CpuContext&) {}, b),
                  "")
            << two;
        EXPECT_GT(sh2_recompiler[0].translated, translated);
        if (two) {
            EXPECT_EQ(sh2_recompiler[0].spells, spells);
        } else {
            EXPECT_GT(sh2_recompiler[0].spells, spells);
        }
    }
    code_cache_release();
    ASSERT_TRUE(code_cache_allocate());
    sh2_recompiler_reset();
}

// An entry into a block's code (made where a jump lands inside the block) whose block lost
// its place in the table to others that fall in the same set (as many as it has ways), the
// last of which then rewrites an instruction after the entry: reached again from the dispatch
// loop and run on into from a BRA, the entry must not go into the code of the block that is
// gone. In SDRAM, and in the cache array (evicted by SDRAM blocks, the store moving no store
// mark).
TEST_F(Sh2RecompilerTest, AnEntryIntoABlockThatLostItsSlotRunsNoStaleCode) {
    for (const u32 origin : {kSdram, kCache}) {
        // The blocks that take the set of `origin`'s first, one after the other: each but the
        // last jumps on to the next.
        const std::vector<u32> evictors = places_in_the_set_of(origin, kSh2BlockWays);
        ASSERT_EQ(evictors.size(), kSh2BlockWays);
        const u32 evictor   = evictors.back();
        const u64 evictions = sh2_recompiler[0].evictions;
        const auto load     = [&] {
            std::span<u8> image =
                origin == kSdram ? std::span<u8>(s32x_sdram) : std::span<u8>(sh2_cache_array);
            std::vector<u16> a(16, 0x7301);       // add #1,r3 (x16)
            a.insert(a.end(), 8, 0x7401);         // 0x20: add #1,r4 (x8), the second rewritten
            a.insert(a.end(), {0x4B2B, 0x0009});  // jmp @r11
            put_words(image, 0, a);
            put_words(image, 0x100, {0x6BC3, 0x4A2B, 0x0009});  // r11 = r12; jmp @r10 (0x20)
            put_words(image, 0x400, {0x7501, 0xAE0D, 0x0009});  // add #1,r5; bra 0x20
            // mov.l @(8,pc),r1 (the next); jmp @r1
            for (std::size_t k = 0; k + 1 < evictors.size(); ++k) {
                put_words(s32x_sdram, evictors[k] - kSdram,
                              {0xD101, 0x412B, 0x0009, 0x0009, static_cast<u16>(evictors[k + 1] >> 16),
                           static_cast<u16>(evictors[k + 1])});
            }
            // The last: mov.w r14,@r13 (add #1,r4 at 0x22 becomes add #16,r4); jmp @r8.
            put_words(s32x_sdram, evictor - kSdram, {0x2DE1, 0x482B, 0x0009});
        };
        const auto setup = [&](Sh2CpuContext& c) {
            c.r[8]  = origin + 0x400;
            c.r[10] = origin + 0x20;
            c.r[11] = origin + 0x100;
            c.r[12] = evictors.front();
            c.r[13] = origin + 0x22;
            c.r[14] = 0x7410;
        };
        const u64 entered = sh2_recompiler[0].entered;
        const std::vector<s32> b(40, 200);
        EXPECT_EQ(first_difference(load, origin, setup, b), "") << std::hex << origin;
        EXPECT_GT(sh2_recompiler[0].entered, entered) << "no entry was made";
        EXPECT_GT(sh2_recompiler[0].evictions, evictions) << "no block was evicted";
        EXPECT_GT(sh2_context.r[4], 8u + 16u) << std::hex << origin;
    }
}

// Calls, returns and jumps through registers (JSR, BSRF, RTS, JMP, BRAF), forward and back,
// nested (PR kept on the stack), into a routine in the other memory and back, where a block
// runs on into the block the handler's branch leads to; the routine that jumps away rewrites
// an instruction a return lands on, so a block run on into must be found changed. At every
// slice length from 1 to 24 cycles, in SDRAM and in the cache array.
TEST_F(Sh2RecompilerTest, CallsReturnsAndJumpsThroughRegistersRunAlike) {
    const std::vector<u16> code = {
        0xE608,          // 0x00: mov #8,r6
        0x480B, 0x7101,  // 0x02: loop: jsr @r8 (0x40); add #1,r1
        0x7201,          // 0x06: add #1,r2 (rewritten to add #16,r2)
        0x0923, 0x7301,  // 0x08: braf r9 (0x10); add #1,r3
        0x7310, 0x0009,  // 0x0C: passed over
        0x4610,          // 0x10: dt r6
        0x8BF6,          // 0x12: bf loop
        0x4A2B, 0x7401,  // 0x14: jmp @r10 (0x60); add #1,r4
    };
    const std::vector<u16> routine = {
        0x4F22,          // 0x40: sts.l pr,@-r15
        0x7501,          // 0x42: add #1,r5
        0x0B03, 0x0009,  // 0x44: bsrf r11 (0x58)
        0x4F26,          // 0x48: lds.l @r15+,pr
        0x000B, 0x0009,  // 0x4A: rts
    };
    const std::vector<u16> inner = {0x7701, 0x000B, 0x0009};  // 0x58: add #1,r7; rts
    const std::vector<u16> away  = {
         0x4C0B, 0x0009,  // 0x60: jsr @r12 (the other memory)
         0x2DE1,          // 0x64: mov.w r14,@r13
         0xAFCB, 0x0009,  // 0x66: bra to the start
    };
    const std::vector<u16> other = {0x7001, 0x000B, 0x0009};  // add #1,r0; rts
    for (const u32 origin : {kSdram, kCache}) {
        const u32 elsewhere = origin == kSdram ? kCache + 0x700 : kSdram + 0x1000;
        const auto image    = [](u32 at) {
            return at >= kCache ? std::span<u8>(sh2_cache_array) : std::span<u8>(s32x_sdram);
        };
        const auto load = [&] {
            put_words(image(origin), 0, code);
            put_words(image(origin), 0x40, routine);
            put_words(image(origin), 0x58, inner);
            put_words(image(origin), 0x60, away);
            put_words(image(elsewhere), elsewhere & 0xFFFF, other);
        };
        const auto setup = [&](Sh2CpuContext& c) {
            c.r[8]  = origin + 0x40;
            c.r[9]  = 4;
            c.r[10] = origin + 0x60;
            c.r[11] = 0x10;
            c.r[12] = elsewhere;
            c.r[13] = origin + 6;
            c.r[14] = 0x7210;
        };
        for (s32 length = 1; length <= 24; ++length) {
            const std::vector<s32> b(150, length);
            EXPECT_EQ(first_difference(load, origin, setup, b), "")
                << std::hex << origin << std::dec << ", slices of " << length;
        }
        EXPECT_GT(sh2_context.r[2], 8u + 16u) << "the rewritten instruction never ran";
        EXPECT_GT(sh2_context.r[0], 1u) << "the other memory's routine never ran";
    }
}

// A store into a register that raises an interrupt in the middle of a block: the block runs
// on to the slice's end as plain dispatch does, and the interrupt is taken at the next slice.
TEST_F(Sh2RecompilerTest, AnInterruptRaisedByAStoreInABlockIsTakenAtTheNextSlice) {
    const std::vector<u16> code = {
        0xE540, 0x4518, 0x7514,                  // r5 = 0x4014
        0xE601, 0x7601, 0x7601,                  // counting
        0x2551,                                  // mov.w r5,@r5: raises the V interrupt
        0x7601, 0x7601, 0x7601, 0xAFF8, 0x0009,  // bra to the counting
    };
    const std::vector<u16> handler = {0x7701, 0x002B, 0x0009};  // add #1,r7; rte; nop
    const auto load                = [&] {
        put_words(s32x_sdram, 0, code);
        put_words(s32x_sdram, 0x1000, handler);
        store_be32(&s32x_sdram[0x30000 + 70 * 4], kSdram + 0x1000);
        sh2_register_tables.sysregs.write_word[0x14] = [](u32, u32) {
            sh2_raise_irq(sh2_context, kSh2IrqVBlank);
        };
    };
    const auto setup = [](Sh2CpuContext& c) {
        c.vbr = kSdram + 0x30000;
        c.sr  = 0;
    };
    const auto b = budgets(300, 3, 25);
    EXPECT_EQ(first_difference(load, kSdram, setup, b), "");
    EXPECT_GT(sh2_context.r[7], 10u) << "the interrupt was not taken";
}

// A batch that filled a core's half to its last byte: the next block asked for empties the
// half and is written there, the recompiler staying on, and the code runs as plainly.
TEST_F(Sh2RecompilerTest, AHalfFilledToItsLastByteIsEmptiedAndWrittenAgain) {
    std::vector<u16> code(32, 0x7301);          // add #1,r3 (x32)
    code.insert(code.end(), {0xAFDE, 0x0009});  // bra to the start
    const auto load  = [&] { put_words(s32x_sdram, 0, code); };
    const auto setup = [](Sh2CpuContext&) {};
    const std::vector<s32> budgets(8, 50);
    const auto plain = run_way(false, load, kSdram, setup, budgets);
    set_speed_paths(true);
    start(load, kSdram, setup);
    Sh2Recompiler& r = sh2_recompiler[0];
    u64 translated = 0, flushes = 0;
    for (std::size_t i = 0; i < budgets.size(); ++i) {
        if (i == 4) {
            ASSERT_NE(r.code_next, r.code_begin) << "no block was written before";
            r.code_next = r.code_end;
            for (Sh2Block& b : r.blocks) b.start = 0xFFFFFFFFu;
            translated = r.translated;
            flushes    = r.flushes;
        }
        sh2_context.slice_cycles = -budgets[i];
        sh2_run_slice_alone();
        EXPECT_TRUE(view() == plain[i]) << "slice " << i;
    }
    EXPECT_TRUE(sh2_recompiler_mapped()) << "the recompiler switched itself off";
    EXPECT_GT(r.translated, translated) << "no block was written";
    EXPECT_GT(r.flushes, flushes) << "the half was not emptied";
}

}  // namespace
}  // namespace varn::test
