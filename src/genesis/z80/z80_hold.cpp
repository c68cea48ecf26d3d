#include "genesis/z80/z80_hold.h"

namespace varn {

Z80Hold z80_hold{};

namespace {

// The most tries a fresh proof skips while the Z80 works (z80_wait_loop_prove_fresh): a proof
// runs up to a loop's length of instructions one by one, about as much as a few hundred
// slices.
constexpr u32 kMostSkipped = 4095;

// The hold starts: the record lags from here on, and the idle count's catch-up points end it.
void start() {
    z80_hold.held  = true;
    z80_idle.armed = true;
}

// The Z80 held from its next slice in the loop just taken, where it reads nothing that moves
// by itself.
void take_if_still() {
    if (z80_wait_port_reads.count == 0) start();
}

// After a slice run as usual: the Z80 held where it stands in a loop proven before (looked
// for only at the places of such loops), or in one proven now (tried now and then). A line
// still raised after its check was taken (the Z80 had interrupts off) plays no part: the
// line is looked at only at the slice after it is raised.
void look_for_hold() {
    const z80_cpu_context& c = z80_context;
    if ((c.irq_check | c.status) != 0) return;
    if ((z80_wait_loop_place(c.pc) && z80_wait_loop_take_known()) ||
        z80_wait_loop_prove_fresh(kMostSkipped))
        take_if_still();
}

}  // namespace

void z80_hold_slice_slow() {
    Z80Hold& h = z80_hold;
    if (!h.held) {
        z80_run_paths_on();
        look_for_hold();
        return;
    }
    // The chain does not go on: the record brought up to date, and a kept slice replayed or
    // the slice run and kept, with the catch-up points quiet meanwhile.
    h.held         = false;
    z80_idle.armed = false;
    if (z80_wait_slice_slow() && z80_wait_no_irq_due()) start();
}

void z80_hold_end() {
    if (!z80_hold.held) return;
    z80_hold.held  = false;
    z80_idle.armed = false;
    z80_wait_catch_up();
}

void z80_hold_reset() { z80_hold = Z80Hold{}; }

}  // namespace varn
