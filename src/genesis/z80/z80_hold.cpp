#include "genesis/z80/z80_hold.h"

#include <algorithm>

namespace varn {

Z80Hold z80_hold{};

namespace {

// The most slices between two tries for a fresh proof while the Z80 works: a proof runs up to a
// loop's length of instructions one by one, about as much as a few hundred slices.
constexpr u32 kMaxBackOff = 4095;

// The hold starts: the record lags from here on, and the idle count's catch-up points end it.
void start() {
    z80_hold.held  = true;
    z80_idle.armed = true;
}

// A hold of the loop just taken, where it reads nothing that moves by itself: true when the
// Z80 is held from its next slice.
bool take_if_still() {
    if (z80_wait_port_reads.count != 0) return false;
    start();
    return true;
}

// After a slice run as usual: the Z80 held where it stands in a loop proven before (looked
// for only at the places of such loops), or in one proven now (tried now and then). A line
// still raised after its check was taken (the Z80 had interrupts off) plays no part: the
// line is looked at only at the slice after it is raised.
void look_for_hold() {
    const z80_cpu_context& c = z80_context;
    if ((c.irq_check | c.status) != 0) return;
    Z80Hold& h = z80_hold;
    if (z80_wait_loop_place(c.pc) && z80_wait_loop_take_known()) {
        take_if_still();
        return;
    }
    if (h.skip != 0) {
        --h.skip;
        return;
    }
    if (z80_wait_loop_prove() && take_if_still()) {
        h.back_off = 0;
        return;
    }
    h.back_off = std::min(2 * h.back_off + 1, kMaxBackOff);
    h.skip     = h.back_off;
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
