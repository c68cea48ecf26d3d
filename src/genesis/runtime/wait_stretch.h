#pragma once
// Wait stretches: a speed path (base/speed_paths.h) for the slices in which every CPU waits.
//
// While the main 68000 goes round a wait loop on a steady read of work RAM and the Z80 either does
// not run or goes round a loop that only waits (m68k_wait_replay.h, z80_wait_loop.h; the Z80's
// calls and pushes may store into a few stack bytes, part of the loop's state with all its
// registers), neither CPU writes anything else, so what each one reads stays as it is until
// something outside them changes it: a line or frame event of the video chip, an interrupt, a timer
// overflow of the YM2612. Each CPU's slice is then a function of its own state, and the frame loop
// takes the kept outcome of a slice run before from the same state instead of running it, following
// each CPU's chain of kept slices. The records are written only where something else may look at
// them: before a phase change, at the stretch's end and before each check of the whole machine.
// Everything else a slice does (the sample clock and the samples, the position, the line and frame
// events, the six-button pads' time-outs, the FM timers) still runs slice by slice, so that the
// machine is exactly where plain execution has it at every slice end; the stretch ends at the first
// slice after which a CPU's read could give another value or an interrupt is due, or when a light
// gun is armed.
//
// The 68000 may also wait on the video chip's status, whose word moves with the position (the
// blanking bits at phase changes, the V blank bit in one slice of line 223, the interrupt and
// sprite bits at line and frame events) but not with anything the waiting CPUs do. Its word is
// then worked out after every slice without reading the port; the stretch goes on while the
// loop goes round on it, the 68000's slices kept for each word apart.

#include "base/types.h"
#include "genesis/bus/pad_timeout.h"
#include "genesis/io/lightgun.h"
#include "genesis/vdp/vdp.h"
#include "genesis/z80/genesis_z80.h"
#include "genesis/z80/z80_wait_loop.h"
#include "m68k/m68k.h"
#include "m68k/m68k_speed_paths.h"
#include "m68k/m68k_wait_replay.h"

namespace varn {

struct WaitStretch {
    bool z80_runs     = false;  // the Z80 runs its slices (in a loop that only reads)
    bool reads_status = false;  // the 68000's loop reads the video chip's status
    // The Z80 runs its slices as always, at work outside any loop proven to wait: only the
    // 68000's slices are replayed. The stretch ends after a slice in which the Z80 reached the
    // 68000's bus (`z80_touched`; its record is brought up to date before the access) or came
    // back to a loop proven before (`z80_back`: a stretch of both CPUs is tried at once).
    bool z80_works   = false;
    bool z80_touched = false;
    bool z80_back    = false;
    // After such a stretch ended on the 68000's bus, the next tries that find the Z80 at work
    // start none (doubling up to a limit), so that a driver that reads the cartridge all the
    // time does not begin and end one at every slice.
    u32 works_back_off = 0;
    u32 works_skip     = 0;
    u64 works_slices   = 0;  // slices of such stretches (benchmarks and tests)
    // After a try that found the Z80 doing more than wait, the next tries are spaced out
    // (doubling up to a limit), so that a machine whose 68000 waits while its Z80 works pays
    // little for them.
    u32 back_off = 0;
    u32 skip     = 0;
    // The last try failed on the Z80 alone (its loop not proven): while the tries are spaced
    // out, one is still made where the Z80 comes back to a loop proven before (a driver back
    // from its work waits again long before the spacing runs out).
    bool z80_blocked = false;
    // A stretch ran in the last frame: the next one looks for one at every slice from its
    // start (frame_speed_paths.cpp).
    bool ran_last_frame = false;
    // The 68000 has been found in a called poll loop (m68k_speed_paths.h), which no
    // instruction looks for: from then on the tries below look for one where the 68000
    // stands when it is not where the last wait loop left it (a game often waits in one loop
    // in the V blank and in another in the picture), spaced out as above while none is found.
    bool called_loops = false;
    u32 call_back_off = 0;
    u32 call_skip     = 0;
};
extern WaitStretch wait_stretch;

// Made after every slice that is not in a stretch: true when a stretch starts at the next
// slice. The cheap tests stay inline: the 68000 stands where a wait loop left it, and no
// back-off is running.
bool wait_stretch_begin_slow();
bool wait_stretch_begin_elsewhere();
bool wait_stretch_z80_back_slow();
inline bool wait_stretch_z80_back() {
    return wait_stretch.z80_blocked && z80_wait_loop_place(z80_context.pc) &&
           wait_stretch_z80_back_slow();
}
inline bool wait_stretch_begin() {
    if (m68k_context.fetch_pos != m68k::m68k_wait_stop.at) {
        if (!wait_stretch.called_loops) return false;
        return wait_stretch_begin_elsewhere();
    }
    if (wait_stretch.skip != 0 && !wait_stretch_z80_back()) {
        --wait_stretch.skip;
        return false;
    }
    return wait_stretch_begin_slow();
}

// Both CPUs' records brought up to date: at a stretch's end, at each phase change (the
// line and frame events look at them) and wherever the machine is looked at from outside.
inline void wait_stretch_catch_up() {
    m68k_wait_catch_up();
    z80_wait_catch_up();
}

// The CPUs' part of a slice within a stretch: the 68000's slice, then the Z80's when it runs.
// The common case is inline: both follow their chains of kept slices (the Z80's only while it
// may still run, and the Z80 still held while it does not run), and nothing but the slice's
// own events can then end the stretch. Otherwise wait_stretch_cpus_rest does the rest of the
// slice the slow way (`m68k_done`: the 68000's link was taken) and tells whether the stretch
// holds after it (the slice itself ran as it would have).
bool wait_stretch_cpus_rest(bool m68k_done);
[[gnu::always_inline]] inline bool wait_stretch_cpus_chained(bool& m68k_done) {
    m68k_done = m68k_wait_chain_step();
    if (!m68k_done) return false;
    if (wait_stretch.z80_runs) return z80_may_run() && z80_wait_chain_step();
    return !z80_may_run();
}

// Slices run as one: up to `n` slices in which both CPUs follow their chains, none followed by
// a slice the 68000's counter skips but the last. Gives the slices taken (0 when the chains do
// not go on); the CPUs then stand at the last one's end, with their records left behind.
[[gnu::always_inline]] inline u32 wait_stretch_cpus_run(u32 n) {
    const bool z80 = wait_stretch.z80_runs;
    if (z80 != z80_may_run()) return 0;
    M68kWaitReplay& m       = m68k_wait_replay;
    Z80WaitReplay& z        = z80_wait_replay;
    const M68kKeptSlice* mk = m.cur;
    const Z80KeptSlice* zk  = z.cur;
    u8 r_steps              = z.r_steps;
    u32 done                = 0;
    while (done < n) {
        const M68kKeptSlice* mn = mk->next;
        if (mn == nullptr || mn->stamp != mk->next_stamp) break;
        if (z80) {
            const Z80KeptSlice* zn = zk->next;
            if (zn == nullptr || zn->stamp != zk->next_stamp) break;
            zk      = zn;
            r_steps = static_cast<u8>(r_steps + zn->r_delta);
        }
        mk = mn;
        ++done;
        if (mn->next_skipped) break;
    }
    if (done == 0) return 0;
    m.cur    = mk;
    m.behind = true;
    m68k_wait_replay.stats.replayed += done;
    if (z80) {
        z.cur     = zk;
        z.r_steps = r_steps;
        z.behind  = true;
        z80_wait_stats.replayed += done;
    }
    return done;
}

// The CPUs' part of a slice within a stretch in which the Z80 is at work: the 68000 follows
// its chain of kept slices, or its slice is done the slow way (`whole_test` set), then the Z80
// runs its slice as always. False when the stretch cannot go on after it: the 68000's slice
// changed more than its loop can or halted, the Z80 does not run, stopped on an emulation
// error, reached the 68000's bus or is back in a loop proven before (checked only where it
// stands at one of their places).
bool wait_stretch_z80_back_in_loop();
[[gnu::always_inline]] inline bool wait_stretch_works_cpus(bool& whole_test) {
    bool holds = true;
    if (!m68k_wait_chain_step()) [[unlikely]] {
        whole_test = true;
        holds      = m68k_wait_slice_slow();
        if ((m68k_context.status & kM68kStatusHalted) != 0) return false;
    }
    if (!z80_may_run()) [[unlikely]]
        return false;
    z80_run_paths_on();
    if ((z80_context.status & kZ80StatusHalted) != 0) [[unlikely]]
        return false;
    return holds && !wait_stretch.z80_touched &&
           !(z80_wait_loop_place(z80_context.pc) && wait_stretch_z80_back_in_loop());
}

// After every stretch, of `slices` slices: the Z80's window watch taken away. True when a
// stretch of both CPUs should be tried at once (the Z80 came back to a loop proven before).
bool wait_stretch_ended(u32 slices);

// The word the 68000's loop on the status port would read now (a byte read gives the low byte).
inline u32 wait_stretch_status_word() {
    const u32 word = vdp_status_word();
    return m68k::m68k_wait_stop.size == 1 ? word & 0xFF : word;
}

// After the rest of a stretch's slice (the chain, the sample, the phase change): true while
// the stretch holds for the next slice. `ym_moved`: the YM2612's timers reached an event in
// this slice, the only thing that changes its status while nothing writes. The six-button
// pads' time-outs may run on: they change only the pads, which neither waiting CPU reads.
// Interrupts and halts change only at a phase change or in a slice run the slow way (the
// T-states a Z80's EI books are part of its kept slices), so within a phase a chained slice
// needs only the quick test: the 68000's
// next slice is not one the counter skips, and the Z80's reads of the status still hold.
// `kStatus`: the 68000's loop reads the status port, whose word both tests look at (it may
// change in a slice of a phase as well as at a phase change).
template <bool kStatus>
inline bool wait_stretch_holds(bool ym_moved) {
    if (lightgun_latch.armed != 0) return false;
    if (!m68k_wait_only_loop_due()) return false;
    if (kStatus && !m68k_wait_value_holds(wait_stretch_status_word())) return false;
    if (!wait_stretch.z80_runs) return true;
    return z80_wait_no_irq_due() && (!ym_moved || z80_wait_ym_holds());
}
template <bool kStatus>
[[gnu::always_inline]] inline bool wait_stretch_holds_chained(bool ym_moved) {
    if (m68k_wait_replay.cur->next_skipped) return false;
    if (kStatus && !m68k_wait_value_holds(wait_stretch_status_word())) return false;
    return !ym_moved || !wait_stretch.z80_runs || z80_wait_ym_holds();
}

// Forgets what the stretches keep (power-on, tests).
void wait_stretch_reset();

}  // namespace varn
