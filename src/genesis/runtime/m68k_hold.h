#pragma once
// The main 68000 held in a wait loop across the slices of the frame loop with the 32X: a speed
// path (base/speed_paths.h).
//
// With the 32X the frame loop runs the 68000 slice by slice between the SH-2s' slices, and a
// 68000 waiting for the V blank spends each slice on a few rounds of its loop. While it stands in
// a wait loop of m68k_speed_paths.h (a TST or BTST loop, a poll loop, a poll loop with a call
// at its head) whose read is work RAM or the video chip's status, its slices are functions of
// its own record and of the word the loop reads: nothing but the 68000 writes its work RAM
// within a slice (the Z80 reaches it through its bank window, and is watched), the SH-2s cannot
// reach it, and the status word moves only with the frame position. Its slices are then taken
// from the kept slices of m68k_wait_replay.h, as in a Genesis wait stretch, while the Z80, the
// SH-2s and everything else run their slices as always.
//
// The record is written (m68k_wait_catch_up) wherever anything else may look at it or change
// it: before each slice-end probe of the checked loop, before each phase end (the line and
// frame events, which raise interrupts and end the frame), when the Z80 reaches the 68000's bus
// (before the access), and when the hold ends. The hold ends after a slice that leaves anything
// but the loop due at the 68000's next one (an interrupt to look at, a halt, a slice the
// counter skips), a status word the loop leaves on or whose read would clear a bit, a Z80
// access to the 68000's bus, or an armed light gun; and when the frame loop returns, so that a
// state save, the view and the next frame see the record as plain execution leaves it.

#include "base/types.h"
#include "genesis/io/lightgun.h"
#include "genesis/runtime/wait_stretch.h"
#include "genesis/vdp/vdp.h"
#include "m68k/m68k.h"
#include "m68k/m68k_wait_replay.h"
#include "runtime/frame_shape.h"

namespace varn {

struct M68kHold {
    bool held         = false;  // the 68000's slices are taken from kept ones
    bool reads_status = false;  // the loop reads the status port, whose word is worked out
    bool z80_touched  = false;  // the Z80 reached the 68000's bus in this slice
    // Tries that find no loop are spaced out (doubling up to a limit), so that a 68000 at work
    // pays little for them.
    u32 back_off = 0;
    u32 skip     = 0;
    u64 slices   = 0;  // slices held since power-on (tests, measurements)
};
extern M68kHold m68k_hold;

// The frame loop with the 32X brackets each run with these (the speed paths on): the called
// poll loops are looked for while it runs, and the hold never outlives it.
void m68k_hold_frame_start();
void m68k_hold_frame_end();

// Ends the hold with the record written.
void m68k_hold_end();

// The 68000's part of a slice: taken from a kept slice while held (the chain of kept slices,
// else one looked up or run and kept: a slice run that did more than the loop ends the hold),
// run as usual otherwise.
void m68k_hold_slice_slow();
[[gnu::always_inline]] inline void m68k_hold_cpu_slice() {
    if (!m68k_hold.held) {
        m68k_run_slice_alone();
        return;
    }
    ++m68k_hold.slices;
    if (m68k_wait_chain_step()) [[likely]]
        return;
    m68k_hold_slice_slow();
}

// The record written where something looks at it or may change it (the probe, a phase end).
[[gnu::always_inline]] inline void m68k_hold_catch_up() { m68k_wait_catch_up(); }

// Whether a status read made now gives the worked-out word and leaves the port as it is.
[[gnu::always_inline]] inline bool m68k_hold_status_steady() {
    return !vdp_control_state.second_word_pending && vdp_status_read_is_steady();
}

// Whether the status word may have moved since the last slice, which `phase_changed`: its
// held bits change at the line and frame events of a phase change (the V interrupt pending,
// the sprite bits of a line drawn, the field) and by the accesses of the 68000 and the Z80
// (neither makes any while held), its blanking bits with the phase and at the one slice within
// a phase that has the V blank bit early (on it and after it).
[[gnu::always_inline]] inline bool m68k_hold_status_may_move(bool phase_changed) {
    return phase_changed || frame_pos.slice_counter - kVdpStatusVblankEarlySlice < 2;
}

// After the rest of the slice (its chain, the SH-2s, the clock tail, which `phase_changed`):
// the hold goes on while nothing but the loop is due at the 68000's next slice and the loop
// goes round on what it will read; it ends otherwise. Where the 68000 is not held, a hold is
// tried (spaced out).
void m68k_hold_try();
[[gnu::always_inline]] inline void m68k_hold_after_slice(bool phase_changed) {
    M68kHold& h = m68k_hold;
    if (h.held) {
        if (!h.z80_touched && lightgun_latch.armed == 0 && m68k_wait_only_loop_due() &&
            (!h.reads_status || !m68k_hold_status_may_move(phase_changed) ||
             (m68k_hold_status_steady() && m68k_wait_value_holds(wait_stretch_status_word()))))
            [[likely]]
            return;
        m68k_hold_end();
        return;
    }
    if (h.skip != 0) [[likely]] {
        --h.skip;
        return;
    }
    m68k_hold_try();
}

// Forgets the hold (power-on, tests).
void m68k_hold_reset();

}  // namespace varn
