#include "genesis/runtime/frame_speed_paths.h"

#include <algorithm>

#include "base/config.h"
#include "genesis/bus/pad_timeout.h"
#include "genesis/io/lightgun.h"
#include "genesis/runtime/frame_steps.h"
#include "genesis/runtime/m68k_hold.h"
#include "genesis/runtime/wait_stretch.h"
#include "genesis/sound/ym2612.h"
#include "genesis/z80/genesis_z80.h"
#include "genesis/z80/z80_hold.h"
#include "m68k/m68k.h"
#include "m68k/m68k_speed_paths.h"
#include "runtime/sound_output.h"

namespace varn {

u32 slice_end_span = 1;
u64 slices_gone_on = 0;

namespace {

// The slices of a wait stretch (wait_stretch.h), from the next one until the stretch ends:
// the CPUs' part replayed where it can be, the rest of the chain and of the slice as always
// (the machine has no add-on units here). The CPUs' records are brought up to date before a
// phase change, at the stretch's end and, in the checked loop, before every slice-end probe;
// in between nothing looks at them. The frame loop's counts go in and come back by value, so
// that they stay in its registers.
struct StretchRun {
    u32 phase_left;
    u32 slices;        // slices run in the stretch
    bool frame_ended;  // the frame ended within it, or a CPU halted
    bool halted;
};
//
// Between the line events, where neither a light gun nor a pad's time-out is counting and no
// FM timer reaches an event, the slices in which both CPUs follow their chains are run as one
// (wait_stretch_cpus_run): the sample clock and the position step through them, samples made
// where they fall, and nothing else in them has an effect.
[[gnu::always_inline]] inline u32 slices_as_one(u32 phase_left) {
    if ((lightgun_latch.armed | pad_timeout[0] | pad_timeout[1]) != 0 || phase_left <= 2) return 0;
    u32 n             = phase_left - 1;  // the phase's last slice runs alone
    const u32 ym_wait = ym2612_state.timer_wait;
    if (ym_wait != 0) {
        if (ym_wait <= 2) return 0;
        n = std::min(n, ym_wait - 1);  // the slice of the timer's event runs alone
    }
    return wait_stretch_cpus_run(n);
}
//
// `kWorks`: the Z80 is at work (wait_stretch_works_cpus) and runs every slice as always; only
// the 68000's slices are replayed, and none run as one.
template <bool kChecked, bool kStatus, bool kWorks>
[[gnu::noinline]] StretchRun run_wait_stretch(u32 sample_step, u32 phase_left, void (*probe)()) {
    StretchRun run{phase_left, 0, false, false};
    for (;;) {
        if (const u32 n = kWorks ? 0 : slices_as_one(run.phase_left)) {
            run.slices += n;
            if (ym2612_state.timer_wait != 0) ym2612_state.timer_wait -= n;
            // The probe comes where it comes in a slice: before the last one's clock.
            for (u32 i = 1; i < n; ++i) sample_clock_step<make_sample<false, true>>(sample_step);
            frame_pos.slice_counter += n - 1;
            if constexpr (kChecked) {
                wait_stretch_catch_up();
                slice_end_span = n;
                call_bound(probe);
                slice_end_span = 1;
            }
            sample_clock_step<make_sample<false, true>>(sample_step);
            ++frame_pos.slice_counter;
            run.phase_left -= n;
            if (m68k_wait_replay.cur->next_skipped) {
                wait_stretch_catch_up();
                return run;
            }
            continue;
        }
        ++run.slices;
        // A slice done the slow way, or one that changes the phase, is followed by the whole
        // test of wait_stretch_holds; a chained slice within a phase by the quick one.
        bool whole_test = false;
        bool holds      = true;
        if constexpr (kWorks) {
            holds = wait_stretch_works_cpus(whole_test);
        } else {
            bool m68k_done = false;
            whole_test     = !wait_stretch_cpus_chained(m68k_done);
            if (whole_test) [[unlikely]]
                holds = wait_stretch_cpus_rest(m68k_done);
        }
        if (kWorks ? !holds : whole_test) [[unlikely]] {
            if ((m68k_context.status & kM68kStatusHalted) != 0 ||
                (z80_may_run() && (z80_context.status & kZ80StatusHalted) != 0)) {
                wait_stretch_catch_up();
                if constexpr (kChecked) call_bound(probe);
                run.frame_ended = run.halted = true;
                return run;
            }
        }
        lightgun_tick(frame_pos.slice_counter, frame_pos.slice_phase);
        const bool ym_moved = ym2612_state.timer_wait == 1;
        ym2612_timers_line();
        if constexpr (kChecked) {
            wait_stretch_catch_up();
            call_bound(probe);
        }
        if (run.phase_left == 1) {  // the phase ends with this slice
            wait_stretch_catch_up();
            whole_test = true;
        }
        if (slice_clock_tail<make_sample<false, true>, phase_end<false>>(
                sample_step, run.phase_left) == SliceEnd::kFrameEnded) {
            run.frame_ended = true;
            return run;
        }
        if (!holds || !(whole_test ? wait_stretch_holds<kStatus>(ym_moved)
                                   : wait_stretch_holds_chained<kStatus>(ym_moved))) [[unlikely]] {
            wait_stretch_catch_up();
            return run;
        }
    }
}

// The slice-end probe of the checked loop, after the chain.
template <bool kChecked>
[[gnu::always_inline]] inline void slice_probe([[maybe_unused]] void (*probe)()) {
    if constexpr (kChecked) {
        z80_idle_sync();  // the probe looks, and the count goes on
        call_bound(probe);
    }
}

// What the work between two slices that the frame loop's 68000 goes on into from inside its
// chain of instructions (m68k_slice_go_on) needs. The slices gone on into are counted in
// slices_gone_on, and the loop counts them as its own.
struct SliceGoOn {
    u32 sample_step;
    void (*probe)();
};
SliceGoOn go_on{};

// Whether the work between two slices can act on the 68000 or stop the machine: a light gun
// or a pad time-out counting, or a Z80 let run (`z80_runs`) whose slices are not counted idle.
[[gnu::always_inline]] inline bool chain_acts(bool z80_runs) {
    return (lightgun_latch.armed | pad_timeout[0] | pad_timeout[1]) != 0 ||
           (z80_runs && !z80_idle.armed);
}

// The work between two of those slices, as one_slice does it after the 68000's, where the
// phase goes on past the slice (the loop grants no more slices than that) and none of it can
// act on the 68000. Where it could (the 68000 reached for the Z80 or a pad), the 68000 goes
// on no further until the loop binds the slot again at the next phase.
template <bool kChecked>
bool go_on_between_slices() {
    const bool z80_runs = z80_may_run();
    if (chain_acts(z80_runs)) [[unlikely]] {
        m68k_slice_go_on = nullptr;
        return false;
    }
    if (z80_runs) z80_idle_count();
    ym2612_timers_line();
    slice_probe<kChecked>(go_on.probe);
    sample_clock_step<make_sample<false, true>>(go_on.sample_step);
    ++frame_pos.slice_counter;
    ++slices_gone_on;
    return true;
}

// The Z80's slice in the chain behind the 68000's, when the settings enable it and the 68000
// lets it run: counted where the last one left the Z80 idle. False where it stopped on an
// emulation error.
[[gnu::always_inline]] inline bool z80_slice() {
    if (z80_may_run()) {
        z80_idle_run();
        if ((z80_context.status & kZ80StatusHalted) != 0) [[unlikely]]
            return false;
    }
    return true;
}

// One slice of the loop: the 68000's, the chain (an idle Z80's slice counted, z80_idle_run),
// the probe (checked loop) and the clock tail. `kGoOn`: the loop has bound m68k_slice_go_on,
// so the 68000 may have gone on into further slices of the phase before this one's end.
enum class SliceStep { kGoesOn, kPhaseChanged, kFrameEnded, kHalted };
template <bool kChecked, bool kGoOn>
[[gnu::always_inline]] inline SliceStep one_slice([[maybe_unused]] void (*probe)(), u32 sample_step,
                                                  u32& phase_left) {
    // The 68000 may go on into the phase's slices up to its last one, and counts them off.
    if constexpr (kGoOn) m68k_slices_to_go_on = phase_left - 1;
    m68k_run_slice_alone();
    if constexpr (kGoOn) phase_left = m68k_slices_to_go_on + 1;
    if ((m68k_context.status & kM68kStatusHalted) != 0 || !z80_slice()) [[unlikely]] {
        z80_idle_catch_up();
        if constexpr (kChecked) call_bound(probe);
        return SliceStep::kHalted;
    }
    chain_after_cpus();
    slice_probe<kChecked>(probe);
    switch (slice_clock_tail<make_sample<false, true>, phase_end<false>>(sample_step, phase_left)) {
        case SliceEnd::kPhaseGoesOn:
            return SliceStep::kGoesOn;
        case SliceEnd::kPhaseChanged:
            return SliceStep::kPhaseChanged;
        case SliceEnd::kFrameEnded:
            break;
    }
    return SliceStep::kFrameEnded;
}

// Where the machine waits (no add-on units, speed paths on): a wait stretch when `stretch_first`,
// then slice by slice with a stretch looked for after each one, another stretch where one
// begins, until a phase changes with no stretch begun there, the frame ends or a CPU halts. A
// 68000 back from its frame interrupt waits again long before the vertical blank's 512 slices
// are over; the frame loop itself looks only at phase changes.
struct WaitingRun {
    u32 phase_left;
    u32 slices;
    bool frame_ended;  // the frame ended, or a CPU halted
    bool halted;
    bool stretched;  // a stretch ran
};
template <bool kChecked>
[[gnu::noinline]] WaitingRun run_waiting(u32 sample_step, u32 phase_left, void (*probe)(),
                                         bool stretch_first) {
    WaitingRun w{phase_left, 0, false, false, false};
    bool begins = stretch_first;
    for (;;) {
        if (begins) {
            // The stretch's kind picks its instantiation: [Z80 at work][loop reads the status].
            using StretchFn                        = StretchRun (*)(u32, u32, void (*)());
            static constexpr StretchFn kRuns[2][2] = {
                {run_wait_stretch<kChecked, false, false>, run_wait_stretch<kChecked, true, false>},
                {run_wait_stretch<kChecked, false, true>, run_wait_stretch<kChecked, true, true>}};
            const StretchRun run = kRuns[wait_stretch.z80_works][wait_stretch.reads_status](
                sample_step, w.phase_left, probe);
            const bool again = wait_stretch_ended(run.slices);
            w.slices += run.slices;
            w.phase_left = run.phase_left;
            w.stretched  = true;
            if (run.frame_ended) {
                w.frame_ended = true;
                w.halted      = run.halted;
                return w;
            }
            // The Z80 came back to a loop proven before: a stretch of both CPUs from here.
            if (again && wait_stretch_begin_slow()) continue;
        }
        begins = false;
        while (!begins) {
            ++w.slices;
            const SliceStep step = one_slice<kChecked, false>(probe, sample_step, w.phase_left);
            if (step == SliceStep::kHalted || step == SliceStep::kFrameEnded) {
                z80_idle_catch_up();
                w.frame_ended = true;
                w.halted      = step == SliceStep::kHalted;
                return w;
            }
            begins = wait_stretch_begin();  // brings an idle Z80 up to date where it looks
            if (!begins && step == SliceStep::kPhaseChanged) return w;
        }
    }
}

// The frame loop of scheduler.cpp with the speed paths' ways through the slices. A wait
// stretch is looked for after each phase change (a line's drawing or blank, the vertical
// blank), so that the slices in between pay nothing for it; where stretches are found,
// run_waiting looks after every slice (from a frame start when the last frame ran a stretch,
// and after each stretch) until the next phase change. Within a phase the 68000 goes on from
// slice to slice by itself wherever it can (not in run_waiting, which looks for a stretch
// after every slice). `kChecked`: the slice-end probe is bound.
template <bool kChecked>
FrameResult run_speed_frame_loop(void (*const probe)()) {
    const u32 sample_step    = sample_step_for_option(cfg(cfg_sound_rate));
    u32 phase_left           = slices_to_phase_end(frame_pos.slice_phase, frame_pos.slice_counter);
    u64 slices               = 0;
    FrameResult result       = FrameResult::kFrameEnd;
    bool stretched           = false;
    u32 counted              = 0;  // slices of the loop itself
    const u64 gone_on_before = slices_gone_on;
    bool waits = wait_stretch.ran_last_frame, stretch_first = false;
    go_on = {sample_step, probe};
    // A called poll loop pays only in a stretch, and no instruction looks for it: the frame
    // start looks where the 68000 stands, and once one is found the tries for a stretch look
    // too (wait_stretch_begin); while the 68000 goes round it, the slices that start in it keep
    // the wait stop where it stands (two of the shared images' sound tests poll so, in one
    // loop in the vertical blank and another in the picture). The plain loop never looks (the
    // flag is down outside this loop).
    m68k::m68k_wait_call_loops = true;
    if (m68k_context.fetch_pos != m68k::m68k_wait_stop.at && m68k_wait_stop_at_called_loop())
        wait_stretch.called_loops = true;
    for (;;) {
        if (waits) [[unlikely]] {
            const WaitingRun w =
                run_waiting<kChecked>(sample_step, phase_left, probe, stretch_first);
            slices += w.slices;
            phase_left = w.phase_left;
            stretched |= w.stretched;
            if (w.halted) result = FrameResult::kHalted;
            if (w.frame_ended) break;
        }
        if (!chain_acts(z80_may_run())) m68k_slice_go_on = go_on_between_slices<kChecked>;
        SliceStep step;
        do {
            ++counted;
            step = one_slice<kChecked, true>(probe, sample_step, phase_left);
        } while (step == SliceStep::kGoesOn);
        m68k_slice_go_on     = nullptr;
        m68k_slices_to_go_on = 0;
        // An idle Z80's slices are counted on across a phase change (the one event there that
        // acts on the Z80, the interrupt raised at the frame end, applies them, and so does a
        // try for a wait stretch); the frame leaves it up to date.
        if (step != SliceStep::kPhaseChanged) {
            z80_idle_catch_up();
            if (step == SliceStep::kHalted) result = FrameResult::kHalted;
            break;
        }
        waits = stretch_first = wait_stretch_begin();
    }
    m68k::m68k_wait_call_loops = false;
    slices += counted + (slices_gone_on - gone_on_before);
    wait_stretch.ran_last_frame = stretched;
    run_stats.slices += slices;
    return result;
}

}  // namespace

namespace {

// One slice of the 32X machine with its 68000 and Z80 held in their wait loops (m68k_hold.h,
// z80_hold.h), then the chain and the add-on units' slices. False where a CPU stopped on an
// emulation error.
[[gnu::always_inline]] inline bool held_32x_slice() {
    m68k_hold_cpu_slice();
    if ((m68k_context.status & kM68kStatusHalted) != 0) [[unlikely]]
        return false;
    if (z80_may_run()) {
        z80_hold_slice();
        if ((z80_context.status & kZ80StatusHalted) != 0) [[unlikely]]
            return false;
    }
    chain_after_cpus();
    addon_slices();
    return true;
}

// The frame loop of scheduler.cpp for the 32X without the Sega CD: the 68000 held in its wait
// loops (m68k_hold.h) between the SH-2s' slices, its record written before each probe and each
// phase end, and when the loop leaves; the Z80 likewise (z80_hold.h). `kChecked`: the
// slice-end probe is bound.
template <bool kChecked>
FrameResult run_held_32x_frame_loop(void (*const probe)()) {
    const u32 sample_step = sample_step_for_option(cfg(cfg_sound_rate));
    u32 phase_left        = slices_to_phase_end(frame_pos.slice_phase, frame_pos.slice_counter);
    u64 slices            = 0;
    FrameResult result    = FrameResult::kFrameEnd;
    m68k_hold_frame_start();
    for (;;) {
        ++slices;
        if (!held_32x_slice()) [[unlikely]] {
            m68k_hold_frame_end();
            z80_hold_end();
            if constexpr (kChecked) call_bound(probe);
            result = FrameResult::kHalted;
            break;
        }
        if constexpr (kChecked) {
            m68k_hold_catch_up();
            z80_wait_catch_up();
            call_bound(probe);
        }
        if (phase_left == 1) m68k_hold_catch_up();  // the line events look
        const SliceEnd end =
            slice_clock_tail<make_sample<true>, phase_end<true>>(sample_step, phase_left);
        if (end == SliceEnd::kFrameEnded) break;
        m68k_hold_after_slice(end == SliceEnd::kPhaseChanged);
    }
    m68k_hold_frame_end();
    z80_hold_end();
    run_stats.slices += slices;
    return result;
}

}  // namespace

FrameResult run_frame_speed_paths_32x(void (*probe)()) {
    if (probe != nullptr) [[unlikely]]
        return run_held_32x_frame_loop<true>(probe);
    return run_held_32x_frame_loop<false>(nullptr);
}

void frame_speed_paths_reset() {
    wait_stretch_reset();
    m68k_hold_reset();
}

FrameResult run_frame_speed_paths(void (*probe)()) {
    FrameResult result;
    // The probe sees the machine as it runs: FM samples may be held at a slice end, as
    // without it (the check takes in only the samples made).
    if (probe != nullptr) [[unlikely]] {
        result = run_speed_frame_loop<true>(probe);
    } else {
        result = run_speed_frame_loop<false>(nullptr);
    }
    // A frame left at a halt holds samples still: they are made before anyone looks.
    ym2612_flush_samples();
    return result;
}

}  // namespace varn
