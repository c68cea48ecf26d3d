// The earlier machine's emulation thread on a real thread with an injected clock (these
// tests also run under ThreadSanitizer), and its pacing.

#include <algorithm>
#include <thread>
#include <vector>

#include "genesis/io/demo_stream.h"
#include "genesis/io/input_update.h"
#include "genesis/runtime/scheduler.h"
#include "genesis/vdp/render_output.h"
#include "legacy/emu_thread_v024.h"
#include "legacy_machine_support.h"
#include "media/file_commands.h"
#include "media/image_loader.h"
#include "runtime/machine_table.h"
#include "runtime/pacing.h"
#include "sh2/sh2.h"
#include "support/emu_thread.h"

namespace varn::test {
namespace {

class LegacyThreadTest : public LegacyMachineFixture {
  protected:
    void SetUp() override {
        LegacyMachineFixture::SetUp();
        emu_thread_bind_v024();
        thread_link_reset();
        pace_reset();
        scheduler_reset_all();
        input_update_reset();
        emu_thread_bind_v024();  // the input reset put the main program's routines back
        emu_set_host(&host);
        host.set_yield_step(1);
        frame_skip_select(0);  // every frame drawn and presented, none paced
        // A cartridge that loops on itself: stack at 0xFFFE00, code at 0x200.
        put_long(0, 0x00FFFE00);
        put_long(4, 0x00000200);
        put_words(0x200, {0x60FE});
        image_loader.image_size = 0x400;
        machine_kind            = kMachineGenesis;
        thread                  = emu_thread_start();
    }
    void TearDown() override {
        emu_thread_end(thread);
        emu_set_host(nullptr);
        frame_skip_select(kFrameSkipAuto);
        thread_link_reset();
        LegacyMachineFixture::TearDown();
    }

    void wait_frames(u32 n) {
        const u32 target = host.frames_presented() + n;
        wait_until([&] { return host.frames_presented() >= target; });
    }

    RecordingHost host;
    std::thread thread;
};

TEST_F(LegacyThreadTest, IdleRunPauseStopAndExit) {
    EXPECT_EQ(emu_thread_procedure, emu_thread_main_v024);
    emu_stop_and_wait();
    EXPECT_EQ(emu_thread_state.load(), kThreadIdle);

    // A power-on under the file pause: the thread takes the entry, clears the halt bits of
    // the five CPUs, empties the run entry and runs.
    emu_pause_request(kPauseFile);
    genesis_power_on_machine_v024();
    for (u32* status : {&m68k_context_v024.status, &z80_context_v024.status,
                        &s68k_context_v024.status, &sh2_context.status, &sh2s_context.status})
        *status |= 0x300;
    emu_thread_target.store(genesis_run_entry_v024);
    emu_resume_request(kPauseFile);
    wait_frames(3);
    EXPECT_EQ(emu_thread_state.load(), kThreadRunning);
    EXPECT_EQ(emu_thread_target.load(), nullptr);
    EXPECT_EQ(emu_pause_ack.load(), 0u);

    emu_pause_request(kPauseUser);
    EXPECT_EQ(emu_thread_state.load(), kThreadPaused);
    for (const u32 status : {m68k_context_v024.status, z80_context_v024.status,
                             s68k_context_v024.status, sh2_context.status, sh2s_context.status})
        EXPECT_EQ(status & 0x300, 0u);
    const u32 frames = host.frames_presented();
    wait_thread_passes(host, 100);
    EXPECT_EQ(host.frames_presented(), frames) << "a paused thread runs no frame";
    emu_resume_request(kPauseUser);
    wait_frames(2);
    EXPECT_EQ(emu_thread_state.load(), kThreadRunning);

    emu_stop_and_wait();
    EXPECT_EQ(emu_thread_state.load(), kThreadIdle);
    const auto posts = host.requests();
    // Idle, running, paused, running, idle: every change told to the window.
    EXPECT_GE(std::count(posts.begin(), posts.end(), kRequestThreadStateChanged), 5);
}

TEST_F(LegacyThreadTest, RebootRestartsTheRunningMachineWithoutHanging) {
    genesis_power_on_v024();
    wait_frames(2);
    emu_pause_request(kPauseUser);
    m68k_ram[0x100] = 0x55;
    emu_resume_request(kPauseUser);
    emu_reboot_sequence_v024();
    wait_frames(2);
    emu_pause_request(kPauseUser);
    EXPECT_EQ(m68k_ram[0x100], 0) << "the power-on cleared the work RAM";
    EXPECT_EQ(emu_thread_target.load(), nullptr);
    emu_resume_request(kPauseUser);
    // Reboots back to back, and one while paused for another reason: each ends running.
    for (int i = 0; i < 3; ++i) emu_reboot_sequence_v024();
    emu_pause_request(kPauseMenu);
    emu_reboot_sequence_v024();
    EXPECT_EQ(emu_pause_ack.load(), kPauseMenu);
    emu_resume_request(kPauseMenu);
    wait_frames(2);
    EXPECT_EQ(emu_thread_state.load(), kThreadRunning);
    EXPECT_EQ(emu_pause_req.load(), 0u);
    EXPECT_EQ(emu_pause_ack.load(), 0u);
}

TEST_F(LegacyThreadTest, RecordDemoStartsFromThePowerOnOfTheMachineInMemory) {
    genesis_power_on_v024();
    wait_frames(2);
    emu_pause_request(kPauseUser);
    m68k_ram[0x100] = 0x55;
    cart_rom[0x300] = 0x66;  // the image in memory is kept, not loaded again
    emu_resume_request(kPauseUser);
    demo_save_dialog();  // the first use starts recording
    wait_frames(2);
    emu_pause_request(kPauseUser);
    EXPECT_EQ(demo_recording.load(), 1u);
    EXPECT_EQ(m68k_ram[0x100], 0);
    EXPECT_EQ(cart_rom[0x300], 0x66);
    EXPECT_EQ(emu_thread_target.load(), nullptr) << "the running thread took the power-on";
    demo_recording.store(0);
    emu_resume_request(kPauseUser);
    wait_frames(1);
    EXPECT_EQ(emu_thread_state.load(), kThreadRunning);
}

TEST_F(LegacyThreadTest, F12IsNoFastForward) {
    genesis_power_on_v024();
    HostInputState input;
    input.keyboard[kKeyFastForward] = 0x80;
    host.set_input(input);
    wait_frames(4);
    EXPECT_EQ(emu_thread_state.load(), kThreadRunning);
    EXPECT_FALSE(emu_fast_forward());
}

// ---- Pacing ---------------------------------------------------------------------------

class LegacyPacingTest : public LegacyMachineFixture {
  protected:
    void SetUp() override {
        LegacyMachineFixture::SetUp();
        pace_reset();
        emu_set_host(&host);
        cfg_set(cfg_frame_skip, kFrameSkipAuto);
    }
    void TearDown() override {
        emu_set_host(nullptr);
        frame_skip_select(kFrameSkipAuto);
        thread_link_reset();
        pace_reset();
        LegacyMachineFixture::TearDown();
    }
    RecordingHost host;
};

TEST_F(LegacyPacingTest, OnlyTheNormalPeriodEvenInTheFastForwardState) {
    host.set_yield_step(1);
    host.set_clock(5000);
    pace_rebase(host.now_ms());
    emu_thread_state.store(kThreadFastForward);  // never set by this program; ignored
    for (u32 i = 0; i < 60; ++i) EXPECT_FALSE(frame_pace_v024());
    EXPECT_NEAR(static_cast<double>(host.now_ms() - 5000), 1000.0, 1.0);

    // A fixed setting does not pace, fast-forward state or not.
    frame_skip_select(0);
    const u32 now = host.now_ms();
    for (u32 i = 0; i < 10; ++i) frame_pace_v024();
    EXPECT_EQ(host.now_ms(), now);
}

TEST_F(LegacyPacingTest, LateFramesRaiseTheLevelToAtMost56AndSkipByTheCounter) {
    pace_rebase(host.now_ms());
    std::vector<bool> drawn;
    for (u32 i = 0; i < 80; ++i) {
        host.advance_clock(30);
        drawn.push_back(!frame_pace_v024());
    }
    EXPECT_EQ(pace.frame_skip_level, 56u);
    // At level 56 the counter climbs by 8 a skipped frame: one frame in eight is drawn.
    std::vector<u32> at;
    for (u32 i = 64; i < drawn.size(); ++i)
        if (drawn[i]) at.push_back(i);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[1] - at[0], 8u);
}

}  // namespace
}  // namespace varn::test
