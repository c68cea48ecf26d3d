#include "genesis/runtime/wait_stretch.h"

#include <algorithm>

#include "m68k/m68k_bus.h"

namespace varn {

WaitStretch wait_stretch{};

namespace {

constexpr u32 kMaxBackOff = 1024;
// The looking for a called poll loop is spaced out less: a loop found late costs a stretch.
constexpr u32 kMaxCallBackOff = 32;

// The loop reads the video chip's status port (a steady read there is nothing else).
bool loop_reads_status() {
    return (m68k::m68k_wait_stop.address & kM68kAddressMask) - 0xC00004u < 4;
}

// The loop may start a stretch, with the 68000's kept slices made ready for it: a loop on
// work RAM, which nothing writes while the machine waits, or on the status port, whose word
// is worked out instead of read. A status read clears a pending command word, which a kept
// slice would not: with one pending the loop's next read must be made.
bool loop_begins() {
    wait_stretch.reads_status = false;
    if (m68k_wait_reads_work_ram()) return m68k_wait_replay_start();
    if (!loop_reads_status() || vdp_control_state.second_word_pending) return false;
    const u32 word = wait_stretch_status_word();
    if (!m68k_wait_replay_start(&word)) return false;
    wait_stretch.reads_status = true;
    return true;
}

// The Z80 reaches the 68000's bus within a stretch in which it works: the 68000's record is
// brought up to date before the access, and the stretch ends after the slice.
void z80_reaches_68000_bus() {
    m68k_wait_catch_up();
    wait_stretch.z80_touched = true;
    z80_window_watch         = nullptr;
}

constexpr u32 kMaxWorksBackOff = 1024;
// A stretch of the 68000 alone pays for its start and end from about this many slices on.
constexpr u32 kWorksPaysOff = 8;

}  // namespace

bool wait_stretch_begin_slow() {
    z80_idle_catch_up();  // a stretch keeps the Z80's record as it stands
    WaitStretch& s = wait_stretch;
    bool begins    = lightgun_latch.armed == 0 && loop_begins();
    s.z80_blocked  = false;
    s.z80_works    = false;
    if (begins) {
        s.z80_runs = z80_may_run();
        if (s.z80_runs && !z80_wait_loop_prove()) {
            s.z80_runs = false;
            if (s.works_skip == 0) {
                s.z80_works      = true;
                s.z80_touched    = false;
                s.z80_back       = false;
                z80_window_watch = z80_reaches_68000_bus;
            } else {
                --s.works_skip;
                begins        = false;
                s.z80_blocked = true;
            }
        }
    }
    if (!begins) {
        s.back_off = s.back_off == 0 ? 1 : std::min(2 * s.back_off, kMaxBackOff);
        s.skip     = s.back_off;
        return false;
    }
    s.back_off = 0;
    return true;
}

bool wait_stretch_z80_back_in_loop() {
    wait_stretch.z80_back = z80_wait_loop_known();
    return wait_stretch.z80_back;
}

bool wait_stretch_ended(u32 slices) {
    WaitStretch& s = wait_stretch;
    if (!s.z80_works) return false;
    z80_window_watch = nullptr;
    s.z80_works      = false;
    s.works_slices += slices;
    if (s.z80_touched && slices < kWorksPaysOff) {
        s.works_back_off = std::min(2 * s.works_back_off + 1, kMaxWorksBackOff);
        s.works_skip     = s.works_back_off;
    } else {
        s.works_back_off = 0;
    }
    return s.z80_back;
}

bool wait_stretch_z80_back_slow() {
    z80_idle_catch_up();
    return z80_may_run() && z80_wait_loop_known();
}

bool wait_stretch_begin_elsewhere() {
    WaitStretch& s = wait_stretch;
    if (!m68k::m68k_wait_call_loops) return false;
    if (s.call_skip != 0) {
        --s.call_skip;
        return false;
    }
    // The stop moves to the loop found only where a stretch begins there: while the Z80 works
    // the 68000's slices run as they did (a round run at once from the stop costs more than a
    // few rounds run plainly).
    const m68k::M68kWaitStop kept = m68k::m68k_wait_stop;
    if (!m68k_wait_stop_at_called_loop() || !wait_stretch_begin_slow()) {
        m68k::m68k_wait_stop = kept;
        s.call_back_off = s.call_back_off == 0 ? 1 : std::min(2 * s.call_back_off, kMaxCallBackOff);
        s.call_skip     = s.call_back_off;
        s.skip          = 0;
        return false;
    }
    s.call_back_off = 0;
    return true;
}

bool wait_stretch_cpus_rest(bool m68k_done) {
    bool holds = true;
    if (!m68k_done) {
        z80_wait_catch_up();
        holds = m68k_wait_slice_slow();
    }
    if ((m68k_context.status & kM68kStatusHalted) != 0) return false;
    if (!z80_may_run()) return holds && !wait_stretch.z80_runs;
    if (holds && wait_stretch.z80_runs) {
        // The Z80's chain holds across a 68000 slice done the slow way: it ran the loop alone.
        if (z80_wait_chain_step()) return true;
        m68k_wait_catch_up();
        return z80_wait_slice_slow();
    }
    wait_stretch_catch_up();
    z80_run_paths_on();
    return false;
}

void wait_stretch_reset() {
    wait_stretch     = WaitStretch{};
    z80_window_watch = nullptr;
    m68k_wait_replay_reset();
    z80_wait_loop_reset();
}

}  // namespace varn
