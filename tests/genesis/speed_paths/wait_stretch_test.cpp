// Wait stretches: while both CPUs wait, their slices are replayed from slices run before from
// the same state. The machine must stay exactly where plain execution has it at every slice
// end, and the Z80's proof must take only loops that read.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/speed_paths.h"
#include "e2e/e2e_machine.h"
#include "genesis/runtime/wait_stretch.h"
#include "genesis/sound/ym2612.h"
#include "genesis/z80/genesis_z80.h"
#include "genesis/z80/z80_wait_loop.h"
#include "m68k/m68k_bus.h"
#include "m68k/m68k_wait_replay.h"
#include "memory/memory.h"
#include "support/machine_compare.h"
#include "support/test_files.h"

namespace varn::test {
namespace {

std::vector<u8> shared_cartridge(const std::string& name) {
    const auto path = std::filesystem::path(VARN_TESTDATA_DIR) / "roms/genesis" / name;
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sound driver that waits for its command byte and the YM2612's timer B while the 68000
// waits for its frame interrupt: most slices are replayed, many between line events run as
// one, and the machine is the same as plain execution at every slice end it is in step at,
// through the timer's ticks and the notes the pad plays.
TEST(WaitStretchTest, ReplayedSlicesLeaveTheMachineWherePlainExecutionHasIt) {
    const auto image = shared_cartridge("minimusic-sample.bin");
    if (image.empty()) GTEST_SKIP() << "shared test images not found";
    // The power-on clears the counts: they are taken as the second run (the plain one) starts.
    u32 starts        = 0;
    u64 m68k_replayed = 0, z80_replayed = 0;
    const SpeedPathComparison r = compare_speed_paths(
        [&] {
            if (starts++ == 1) {
                m68k_replayed = m68k_wait_stats.replayed;
                z80_replayed  = z80_wait_stats.replayed;
            }
            e2e_power_on(image);
        },
        240, [](u64 frame) { e2e_set_pad(frame >= 100 && frame < 108 ? kPadC : 0); });
    e2e_power_off();
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_EQ(r.frames, 240u);
    EXPECT_GT(m68k_replayed, r.slices / 4) << "the 68000's waiting slices are replayed";
    EXPECT_GT(z80_replayed, r.slices / 4) << "the Z80's waiting slices are replayed";
    EXPECT_GT(r.as_one, r.slices / 8) << "slices between line events are run as one";
}

// A program run with the speed paths and without them, with the 68000's and the Z80's slices
// the run with them replayed (the power-on clears the counts: they are taken as the second
// run, the plain one, starts).
struct CountedRun {
    SpeedPathComparison r;
    u64 m68k_replayed = 0;
    u64 z80_replayed  = 0;
    u64 works_slices  = 0;  // in stretches in which the Z80 worked
};
CountedRun run_counted(const std::vector<u8>& image, u64 frames) {
    CountedRun run;
    u32 starts = 0;
    run.r      = compare_speed_paths(
        [&] {
            if (starts++ == 1) {
                run.m68k_replayed = m68k_wait_stats.replayed;
                run.z80_replayed  = z80_wait_stats.replayed;
                run.works_slices  = wait_stretch.works_slices;
            }
            e2e_power_on(image);
        },
        frames);
    e2e_power_off();
    return run;
}

// A program assembled with the tests, run so for `frames` frames: the machine must be where
// plain execution has it at every slice end it is in step at.
CountedRun run_program_alike(const char* name, u64 frames) {
    const auto image = read_program(name);
    EXPECT_FALSE(image.empty()) << name;
    if (image.empty()) return {};
    CountedRun run = run_counted(image, frames);
    EXPECT_TRUE(run.r.same) << run.r.what;
    EXPECT_EQ(run.r.frames, frames);
    return run;
}

// A sound driver whose main loop calls a tick routine that turns interrupts off, saves AF and
// HL on the stack and works in B, while the 68000 polls the status through a subroutine call,
// in one loop in the V blank and in another in the picture: most slices of both CPUs are
// replayed, and the machine is where plain execution has it at every slice end it is in step
// at, through the driver's ticks at each V interrupt.
TEST(WaitStretchTest, ReplaysADriverLoopThatSavesItsRegisters) {
    const auto image = shared_cartridge("nikona-rom_md.bin");
    if (image.empty()) GTEST_SKIP() << "shared test images not found";
    const CountedRun run = run_counted(image, 240);
    EXPECT_TRUE(run.r.same) << run.r.what;
    EXPECT_EQ(run.r.frames, 240u);
    EXPECT_GT(run.m68k_replayed, run.r.slices / 2) << "the 68000's waiting slices are replayed";
    EXPECT_GT(run.z80_replayed, run.r.slices / 2) << "the Z80's waiting slices are replayed";
}

// The 68000 waits on work RAM while the H interrupt comes every fourth line: a stretch must
// end at the line whose event makes the interrupt due, so that the interrupt is taken where
// plain execution takes it.
TEST(WaitStretchTest, EndsWhereALineInterruptBecomesDue) {
    const CountedRun run = run_program_alike("speed_paths_wait_with_line_interrupts", 30);
    EXPECT_GT(run.m68k_replayed, 0u) << "the waiting slices are replayed";
    EXPECT_GT(load_be32(&m68k_ram[0x10]), 30u) << "the loop went round";
}

// The 68000 polls the V blank bit of the video chip's status with interrupts masked while the
// Z80 jumps to itself: the word it reads changes at every phase of every line and at the frame
// end, and the stretch must follow it, so that the loop leaves each wait in the slice where
// plain execution leaves it.
TEST(WaitStretchTest, FollowsTheStatusWordThroughTheLines) {
    const CountedRun run = run_program_alike("speed_paths_wait_on_status", 30);
    EXPECT_GT(run.m68k_replayed, run.r.slices / 2) << "the waiting slices are replayed";
    EXPECT_GT(run.z80_replayed, run.r.slices / 2) << "the Z80's slices are replayed";
    EXPECT_GT(run.r.as_one, run.r.slices / 4) << "slices between line events are run as one";
    EXPECT_GE(load_be32(&m68k_ram[0x10]), 28u) << "a frame counted at each V blank";
}

// The same wait with a call at the head of each poll round, to subroutines that return at once
// until the V interrupt sets their flags (one called by a BSR.W and reached through a BRA.W,
// one called by a BSR.S and reached through a BRA.S and a BRA.W): the rounds push and pop the
// return address, the work runs once a frame, and the machine must be where plain execution
// has it at every slice end.
TEST(WaitStretchTest, PollsThroughACallToASubroutineThatReturnsAtOnce) {
    const CountedRun run = run_program_alike("speed_paths_called_poll_loop", 30);
    EXPECT_GT(run.m68k_replayed, run.r.slices / 2) << "the waiting slices are replayed";
    EXPECT_GT(run.r.as_one, run.r.slices / 8) << "slices between line events are run as one";
    EXPECT_GE(load_be32(&m68k_ram[0x10]), 28u) << "a frame counted at each V blank";
    EXPECT_GE(load_be32(&m68k_ram[0x14]), 28u) << "the first subroutine's work, once a frame";
    EXPECT_GE(load_be32(&m68k_ram[0x18]), 28u) << "the second subroutine's work, once a frame";
}

// The 68000 waits with BTST on a byte: a bit of a work-RAM flag at a short address that the
// V interrupt sets (BEQ), then the V blank bit of the status byte at a long address, while it
// is set (BNE) and while it is clear (BEQ, bit 11 of the byte). Both loops must run their
// rounds at once and start stretches, and the machine must be where plain execution has it at
// every slice end, each wait left in the slice where plain execution leaves it.
TEST(WaitStretchTest, WaitsWithBtstOnAByteInWorkRamAndOnTheStatus) {
    const auto image = read_program("speed_paths_btst_wait");
    ASSERT_FALSE(image.empty());
    // The address the last loop that ran its rounds at once reads, at each frame start of the
    // run with the speed paths (the first; the plain run leaves no loop). The frames start in
    // the V blank, the loops taking turns from one to the next.
    std::set<u32> loops;
    u32 starts                  = 0;
    u64 m68k_replayed           = 0;
    const SpeedPathComparison r = compare_speed_paths(
        [&] {
            if (starts++ == 1) m68k_replayed = m68k_wait_stats.replayed;
            e2e_power_on(image);
        },
        30,
        [&](u64) {
            const m68k::M68kWaitStop& w = m68k::m68k_wait_stop;
            if (starts == 1 && w.size == 1) loops.insert(w.address & kM68kAddressMask);
        });
    e2e_power_off();
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_EQ(r.frames, 30u);
    EXPECT_TRUE(loops.contains(0xFFF030)) << "the loop on the work-RAM flag";
    EXPECT_TRUE(loops.contains(0xC00005)) << "the loop on the status";
    EXPECT_GT(m68k_replayed, r.slices / 2) << "the waiting slices are replayed";
    EXPECT_GT(r.as_one, r.slices / 8) << "slices between line events are run as one";
    EXPECT_GE(load_be32(&m68k_ram[0x10]), 13u) << "a frame counted every second V blank";
    EXPECT_GE(load_be32(&m68k_ram[0x14]), 28u) << "a V interrupt at each frame";
}

// The 68000 waits on work RAM while the Z80 waits for the YM2612's timer and then works through
// a delay at each overflow, and at every fourth sets the 68000's flag through the bank window:
// while the Z80 works only the 68000's slices are replayed, the 68000's record is brought up to
// date before the Z80 reaches its bus, and the stretches of both CPUs come back where the Z80
// waits again. The machine must be where plain execution has it at every slice end.
TEST(WaitStretchTest, ReplaysThe68000AloneWhileTheZ80Works) {
    const CountedRun run = run_program_alike("speed_paths_z80_at_work", 60);
    EXPECT_GT(run.works_slices, run.r.slices / 4) << "the 68000 replayed while the Z80 works";
    EXPECT_GT(run.z80_replayed, run.r.slices / 16) << "the Z80's waits for the timer replayed";
    EXPECT_GT(run.m68k_replayed, run.r.slices / 2) << "the 68000's waiting slices are replayed";
    EXPECT_GE(load_be32(&m68k_ram[0x10]), 20u) << "the Z80 woke the 68000 through the window";
    EXPECT_GE(load_be32(&m68k_ram[0x14]), 58u) << "a frame counted at each V interrupt";
}

// A Z80 that stops on an emulation error within such a stretch halts the machine in that
// slice, as plain execution does.
TEST(WaitStretchTest, HaltsWhereTheWorkingZ80Stops) {
    const auto image = read_program("speed_paths_z80_stops_at_work");
    ASSERT_FALSE(image.empty());
    const CountedRun run = run_counted(image, 4);
    EXPECT_TRUE(run.r.same) << run.r.what;
    EXPECT_TRUE(run.r.halted) << "the Z80 stopped";
    EXPECT_GT(run.works_slices, 0u) << "the 68000 replayed while the Z80 worked";
}

// The proof runs the Z80's loop on its record and puts the record and the RAM back; it takes a
// loop that reads its RAM or the YM2612 status, through fixed addresses or registers, tests and
// branches, calls routines that return, and saves and restores registers on the stack with
// interrupts off for a while, and refuses one that counts, calls what never comes back, pops
// what it never pushed, stores over more than a short run of the RAM, writes the YM2612,
// reads the refresh register or the 68000's bus.
struct ProofCase {
    const char* what;
    std::vector<u8> program;  // at Z80 address 0
    bool proven;
};

class Z80WaitProofTest : public ::testing::TestWithParam<ProofCase> {
  protected:
    void SetUp() override {
        set_speed_paths(true);
        z80_reset_records();
        z80_wait_loop_reset();
        ym2612_clear();
        z80_context.sp = 0x1FF0;  // a push would land in the RAM compared below
    }
    void TearDown() override { z80_reset_records(); }
};

TEST_P(Z80WaitProofTest, TakesOnlyLoopsThatRead) {
    const ProofCase& c = GetParam();
    std::copy(c.program.begin(), c.program.end(), z80_ram.begin());
    z80_ram[0x1F00] = 0;  // the command byte the loops read
    z80_cpu_context before;
    std::memcpy(&before, &z80_context, sizeof before);
    const std::array<u8, kZ80RamSize> ram = z80_ram;

    EXPECT_EQ(z80_wait_loop_prove(), c.proven) << c.what;
    EXPECT_EQ(std::memcmp(&before, &z80_context, sizeof before), 0) << c.what << ": record";
    EXPECT_EQ(z80_ram, ram) << c.what << ": RAM";
}

INSTANTIATE_TEST_SUITE_P(
    Loops, Z80WaitProofTest,
    ::testing::Values(
        // LD A,(1F00h); OR A; CALL NZ,0100h; LD A,(4000h); RRA; RRA; JR NC,loop
        ProofCase{
            "command and timer poll",
            {0x3A, 0x00, 0x1F, 0xB7, 0xC4, 0x00, 0x01, 0x3A, 0x00, 0x40, 0x1F, 0x1F, 0x30, 0xF2},
            true},
        ProofCase{"jump to itself", {0xC3, 0x00, 0x00}, true},
        // LD A,(1F00h); CP 5; JP NZ,0000h
        ProofCase{"compare and jump", {0x3A, 0x00, 0x1F, 0xFE, 0x05, 0xC2, 0x00, 0x00}, true},
        // LD A,(1F00h); LD (1F01h),A; JR loop: the same byte stored each round
        ProofCase{"stores what it read", {0x3A, 0x00, 0x1F, 0x32, 0x01, 0x1F, 0x18, 0xF8}, true},
        // LD HL,1F01h; loop: INC (HL); JR loop
        ProofCase{"counts in its RAM", {0x21, 0x01, 0x1F, 0x34, 0x18, 0xFD}, false},
        // LD A,(1F00h); INC A; LD (1F01h),A; LD (1F40h),A; JR loop: the stores too far apart
        ProofCase{"stores far apart",
                  {0x3A, 0x00, 0x1F, 0x3C, 0x32, 0x01, 0x1F, 0x32, 0x40, 0x1F, 0x18, 0xF4},
                  false},
        // The same storing the 0 the bytes hold: stores that change nothing, held as reads
        ProofCase{"stores what the bytes hold, far apart",
                  {0x3A, 0x00, 0x1F, 0x00, 0x32, 0x01, 0x1F, 0x32, 0x40, 0x1F, 0x18, 0xF4},
                  true},
        // LD A,(1F00h); LD (4000h),A; JR loop: a write to the YM2612
        ProofCase{"writes the YM2612", {0x3A, 0x00, 0x1F, 0x32, 0x00, 0x40, 0x18, 0xF8}, false},
        // LD A,R; AND 0; JR Z,loop: the refresh register moves on with the slices
        ProofCase{"reads R", {0xED, 0x5F, 0xE6, 0x00, 0x28, 0xFA}, false},
        // A driver's main loop: CALL 0008h (a RET); CALL 0018h; LD A,(1F00h); LD B,A;
        // LD A,(1F02h); CP B; JR Z,loop. At 0018h its tick routine: DI; PUSH AF; PUSH HL;
        // LD HL,1F03h; LD A,(HL); OR A; JR Z,done; LD (HL),0; done: POP HL; POP AF; EI; RET
        ProofCase{
            "saves its registers with interrupts off",
            {0xCD, 0x08, 0x00, 0xCD, 0x18, 0x00, 0x18, 0x01, 0xC9, 0x3A, 0x00, 0x1F, 0x47, 0x3A,
             0x02, 0x1F, 0xB8, 0x28, 0xED, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF3, 0xF5, 0xE5, 0x21,
             0x03, 0x1F, 0x7E, 0xB7, 0x28, 0x02, 0x36, 0x00, 0xE1, 0xF1, 0xFB, 0xC9},
            true},
        // LD A,(1F00h); CPL; OR A; CALL NZ,0100h; JR loop: the call is taken, to NOPs
        ProofCase{"calls", {0x3A, 0x00, 0x1F, 0x2F, 0xB7, 0xC4, 0x00, 0x01, 0x18, 0xF6}, false},
        // LD A,(1F00h); RST 08h; OR A; JR Z,loop; NOP; 0008: RET
        ProofCase{"calls a delay through RST",
                  {0x3A, 0x00, 0x1F, 0xCF, 0xB7, 0x28, 0xF9, 0x00, 0xC9},
                  true},
        // LD A,(1F00h); CALL 0010h; OR A; CALL Z,0010h; JR loop; 0010: RET: the two calls
        // store two return addresses in turn into the same stack word
        ProofCase{"two calls into one stack word",
                  {0x3A, 0x00, 0x1F, 0xCD, 0x10, 0x00, 0xB7, 0xCC, 0x10, 0x00, 0x18, 0xF4, 0x00,
                   0x00, 0x00, 0x00, 0xC9},
                  true},
        // LD A,(1F00h); OR A; RET Z; JR loop: pops a word it never pushed, climbing the stack
        ProofCase{"returns without a call", {0x3A, 0x00, 0x1F, 0xB7, 0xC8, 0x18, 0xF9}, false},
        // LD HL,1F00h; loop: LD A,(HL); OR A; JR Z,loop
        ProofCase{"reads through HL", {0x21, 0x00, 0x1F, 0x7E, 0xB7, 0x28, 0xFC}, true},
        // LD A,(8000h); OR A; JR Z,loop: the bank window onto the 68000's bus
        ProofCase{"reads the 68000's bus", {0x3A, 0x00, 0x80, 0xB7, 0x28, 0xFA}, false},
        // INC A; JR loop: A never comes back within the steps looked at
        ProofCase{"counts", {0x3C, 0x18, 0xFD}, false}),
    [](const ::testing::TestParamInfo<ProofCase>& param) {
        std::string name = param.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A loop proven once is known again wherever the Z80 stands at one of its steps with the
// registers it had there, its code unchanged and its reads giving their values, and nowhere
// else: here at each round of a delay loop at one PC, not at a count the loop never reached,
// between two instructions or with the command byte changed.
TEST_F(Z80WaitProofTest, KnowsTheStepsOfALoopProvenBefore) {
    // LD A,(1F00h); LD (1F40h),A; LD (1F10h),A; LD B,3; DJNZ $; JP 0000h: the two stores,
    // too far apart for a window, give their bytes the values they hold, so the loop is known
    // only while the bytes hold them
    const std::vector<u8> program = {0x3A, 0x00, 0x1F, 0x32, 0x40, 0x1F, 0x32, 0x10,
                                     0x1F, 0x06, 0x03, 0x10, 0xFE, 0xC3, 0x00, 0x00};
    std::copy(program.begin(), program.end(), z80_ram.begin());
    z80_ram[0x1F00] = 0;
    z80_ram[0x1F10] = 0;
    z80_ram[0x1F40] = 0;
    z80_context.af  = static_cast<u16>(z80_context.af & 0xFF);  // A as the loop reads it
    z80_context.bc  = 0;
    const z80_cpu_context start = z80_context;
    ASSERT_TRUE(z80_wait_loop_prove());
    struct Case {
        const char* what;
        u16 pc, b;
        u8 command, stored;
        bool known;
    };
    const Case cases[] = {{"the start", 0x0000, 0, 0, 0, true},
                          {"the delay's first round", 0x000B, 3, 0, 0, true},
                          {"the delay's last round", 0x000B, 1, 0, 0, true},
                          {"after the delay", 0x000D, 0, 0, 0, true},
                          {"a count the delay never reached", 0x000B, 7, 0, 0, false},
                          {"between two instructions", 0x000C, 3, 0, 0, false},
                          {"the command byte changed", 0x000B, 2, 1, 0, false},
                          {"a byte it stores changed", 0x000B, 2, 0, 1, false}};
    for (const Case& k : cases) {
        z80_context     = start;
        z80_context.pc  = k.pc;
        z80_context.bc  = static_cast<u16>(k.b << 8);
        z80_ram[0x1F00] = k.command;
        z80_ram[0x1F40] = k.stored;
        EXPECT_EQ(z80_wait_loop_known(), k.known) << k.what;
    }
}

// The idle Z80's counted slices applied at once leave the record where running each slice
// leaves it: JR $ and JP to itself, slice lengths from one round to the longest, counters the
// slice before left anywhere below a round, many slices and one.
TEST(Z80IdleCountTest, CountedSlicesLeaveTheRecordWhereRunningThemDoes) {
    struct Case {
        const char* what;
        std::vector<u8> code;  // at 0x0100
        s32 budget;
    };
    const Case cases[] = {{"JR $", {0x18, 0xFE}, -228},
                          {"JP to itself", {0xC3, 0x00, 0x01}, -228},
                          {"JR $, a slice of one round", {0x18, 0xFE}, -12},
                          {"JP to itself, a slice of one round", {0xC3, 0x00, 0x01}, -10},
                          {"JR $, an odd slice", {0x18, 0xFE}, -131}};
    set_speed_paths(true);
    for (const Case& k : cases) {
        for (const u32 n : {1u, 2u, 7u, 4000u}) {
            for (const u32 counter : {0u, 5u, 9u}) {
                auto start = [&] {
                    z80_reset_records();
                    std::copy(k.code.begin(), k.code.end(), z80_ram.begin() + 0x100);
                    z80_reset_latch           = 0xFFFFFFFF;
                    z80_context.pc            = 0x100;
                    z80_context.slice_budget  = k.budget;
                    z80_context.cycle_counter = counter;
                    z80_idle_run();  // runs: the slice that arms the count
                };
                start();
                ASSERT_TRUE(z80_idle.armed) << k.what;
                for (u32 i = 0; i < n; ++i) z80_run_paths_on();
                z80_cpu_context run;
                std::memcpy(&run, &z80_context, sizeof run);

                start();
                for (u32 i = 0; i < n; ++i) z80_idle_run();
                EXPECT_EQ(z80_idle.slices, n) << k.what;
                z80_idle_catch_up();
                EXPECT_FALSE(z80_idle.armed);
                EXPECT_EQ(std::memcmp(&run, &z80_context, sizeof run), 0)
                    << k.what << ", " << n << " slices from counter " << counter << ": counter "
                    << z80_context.cycle_counter << " (run " << run.cycle_counter << "), R "
                    << int(z80_context.r) << " (run " << int(run.r) << ")";
            }
        }
    }
    z80_reset_records();
}

// A slice shorter than a round is not counted (a slice could then start at or past zero), and
// a 68000 store into the Z80's RAM, the interrupt line and the reset line apply the counted
// slices before they act.
TEST(Z80IdleCountTest, WhatTouchesTheZ80AppliesTheCountedSlicesFirst) {
    set_speed_paths(true);
    e2e_power_on(std::vector<u8>(0x1000));  // the 68000's map
    auto idle = [](s32 budget) {
        z80_reset_records();
        z80_ram[0x100]           = 0x18;  // JR $
        z80_ram[0x101]           = 0xFE;
        z80_reset_latch          = 0xFFFFFFFF;
        z80_context.pc           = 0x100;
        z80_context.slice_budget = budget;
        z80_idle_run();
        for (int i = 0; i < 5; ++i) z80_idle_run();
    };
    idle(-11);
    EXPECT_FALSE(z80_idle.armed) << "a slice shorter than a round";
    EXPECT_EQ(z80_idle.slices, 0u);

    idle(-228);
    ASSERT_EQ(z80_idle.slices, 5u);
    m68k_write_byte(0xA00200, 0x55);
    EXPECT_FALSE(z80_idle.armed) << "a 68000 store into the Z80's RAM";
    EXPECT_EQ(z80_ram[0x200], 0x55);
    const u8 r_after = z80_context.r;
    EXPECT_EQ(r_after, static_cast<u8>(6 + 6 * 19)) << "six slices of 19 rounds, R counted";

    idle(-228);
    z80_irq_raise();
    EXPECT_FALSE(z80_idle.armed) << "the interrupt line";
    EXPECT_EQ(z80_context.r, r_after);

    // Six slices of 229 T-states in rounds of 12: 115 rounds, 6 past zero (after the first
    // slice alone, 11).
    idle(-229);
    z80_reset();
    EXPECT_FALSE(z80_idle.armed) << "the reset line";
    EXPECT_EQ(z80_context.cycle_counter, 6u) << "the counted slices ran before the reset";
    z80_reset_records();
    e2e_power_off();
}

}  // namespace
}  // namespace varn::test
