#pragma once
// The Genesis Z80 held in a waiting loop across the slices of the frame loop with the 32X: a
// speed path (base/speed_paths.h).
//
// With the 32X the frame loop runs the Z80 slice by slice between the 68000's and the SH-2s'
// slices, a few instructions a slice. A sound driver waiting for its next command goes round a
// loop that reads bytes of its RAM (z80_wait_loop.h proves such a loop: nothing but its own
// registers and a short store window change, and its reads keep their values while nothing
// else writes the RAM). While it stands in one, its slices are taken from the kept slices of
// z80_wait_loop.h, as in a Genesis wait stretch, and the record is left behind until something
// may look at it. Loops that read the YM2612's status are not held (its timers move as the
// slices go).
//
// The record is written (z80_wait_catch_up) before each slice-end probe of the checked loop
// and before a 68000 read of the Z80's RAM (whose window bytes lag with it). The hold ends,
// with the record written, on whatever brings an idle Z80's count up to date
// (z80_idle_catch_up: a 68000 store into the Z80's RAM, the reset line, the interrupt line
// raised, a new slice length, a slice run by another entry), after a slice that leaves an
// interrupt due or did more than the loop, and when the frame loop returns.

#include "base/types.h"
#include "genesis/z80/genesis_z80.h"
#include "genesis/z80/z80_wait_loop.h"

namespace varn {

struct Z80Hold {
    bool held = false;  // the Z80's slices are taken from kept ones
};
extern Z80Hold z80_hold;

// The Z80's part of a slice with the speed paths on (the Z80 released): taken from a kept
// slice while held (the chain of kept slices, else one looked up or run and kept), run as
// usual otherwise, after which a hold is looked for. The slices held are counted in
// z80_wait_stats.
void z80_hold_slice_slow();
[[gnu::always_inline]] inline void z80_hold_slice() {
    if (z80_hold.held && z80_wait_chain_step()) [[likely]]
        return;
    z80_hold_slice_slow();
}

// Ends the hold with the record written (the frame loop's end, z80_idle_catch_up).
void z80_hold_end();

// Forgets the hold (power-on, tests).
void z80_hold_reset();

}  // namespace varn
