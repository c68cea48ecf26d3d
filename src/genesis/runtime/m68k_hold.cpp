#include "genesis/runtime/m68k_hold.h"

#include <algorithm>

#include "genesis/z80/genesis_z80.h"
#include "m68k/m68k_bus.h"
#include "m68k/m68k_speed_paths.h"

namespace varn {

M68kHold m68k_hold{};

namespace {

// A try that finds no loop spaces the next ones out up to this many slices: a loop found late
// costs that many slices run plainly.
constexpr u32 kMaxBackOff = 32;

// The Z80 reaches the 68000's bus while the 68000 is held: the record is written before the
// access, and the hold ends after the slice.
void z80_reaches_68000_bus() {
    m68k_wait_catch_up();
    m68k_hold.z80_touched = true;
    z80_window_watch      = nullptr;
}

// The loop reads the video chip's status port (a steady read there is nothing else).
bool loop_reads_status() {
    return (m68k::m68k_wait_stop.address & kM68kAddressMask) - 0xC00004u < 4;
}

// The 68000 stands in a wait loop (where the last one left it, or a called poll loop found
// where it stands) whose kept slices are made ready: a loop on work RAM, or on the status port
// with its word worked out and a read that would leave the port as it is.
bool hold_begins() {
    M68kHold& h = m68k_hold;
    if (lightgun_latch.armed != 0) return false;
    const m68k::M68kWaitStop kept = m68k::m68k_wait_stop;
    if (m68k_context.fetch_pos != kept.at && !m68k_wait_stop_at_called_loop()) return false;
    h.reads_status = false;
    bool begins    = false;
    if (m68k_wait_reads_work_ram()) {
        begins = m68k_wait_replay_start();
    } else if (loop_reads_status() && m68k_hold_status_steady()) {
        const u32 word = wait_stretch_status_word();
        begins = h.reads_status = m68k_wait_replay_start(&word);
    }
    if (!begins) m68k::m68k_wait_stop = kept;
    return begins;
}

}  // namespace

void m68k_hold_frame_start() { m68k::m68k_wait_call_loops = true; }

void m68k_hold_frame_end() {
    if (m68k_hold.held) m68k_hold_end();
    m68k::m68k_wait_call_loops = false;
}

void m68k_hold_end() {
    M68kHold& h = m68k_hold;
    m68k_wait_catch_up();
    h.held = false;
    if (z80_window_watch == z80_reaches_68000_bus) z80_window_watch = nullptr;
}

void m68k_hold_slice_slow() {
    if (!m68k_wait_slice_slow()) m68k_hold_end();  // the slice ran, and did more than the loop
}

void m68k_hold_try() {
    M68kHold& h = m68k_hold;
    if (hold_begins()) {
        h.held           = true;
        h.z80_touched    = false;
        h.back_off       = 0;
        z80_window_watch = z80_reaches_68000_bus;
        return;
    }
    h.back_off = std::min(2 * h.back_off + 1, kMaxBackOff);
    h.skip     = h.back_off;
}

void m68k_hold_reset() {
    if (z80_window_watch == z80_reaches_68000_bus) z80_window_watch = nullptr;
    m68k_hold = M68kHold{};
}

}  // namespace varn
