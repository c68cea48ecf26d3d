#pragma once
// The Genesis Z80 waiting in a loop: a speed path (base/speed_paths.h) for the stretches in
// which the whole machine waits (genesis/runtime/wait_stretch.h).
//
// A sound driver waits for its next command or timer tick in a loop that reads a few bytes of
// its RAM or the YM2612 status, tests them and branches back, perhaps calling delay routines
// or a tick routine that saves and restores its registers on the stack and turns interrupts
// off and on again. While the bytes it reads keep their values, such a loop goes round the
// same way for ever: from the same registers and the same bytes where it stores (the stack
// words its calls and pushes write) it reaches the same again. z80_wait_loop_prove finds out
// whether the Z80 stands in such a loop by running its instructions one at a time on the
// record, over a bus that notes every read and store, and putting the record and the RAM back
// afterwards. It takes a loop whose reads are of the RAM or the YM2612 page, whose stores all
// land in one short run of the RAM apart from its code and the bytes it reads (its store
// window, part of its state), and that uses no port, and proves it when the Z80 comes back to
// the registers and window bytes it had at an earlier instruction. The slices of a stretch are
// then either replayed (the outcome of a slice run before from the same registers, window,
// counter and booked T-states) or run as usual and kept. Interrupts need no more: a stretch
// ends at the slice after which one is due, wherever the loop stands in its DI and EI.

#include <array>
#include <type_traits>

#include "base/types.h"
#include "genesis/z80/genesis_z80.h"

namespace varn {

// True when the Z80 stands in a loop that only reads, as above, and takes no interrupt
// before its slice. The loop's reads are then checked by z80_wait_reads_hold.
bool z80_wait_loop_prove();

// True while the bytes the proven loop reads still hold the values they had and its code is
// unchanged.
bool z80_wait_reads_hold();

// The places of the instructions of the loops proven so far, a bit for each address of the RAM:
// where a working driver comes back to one, a try for a stretch is worth making at once.
extern std::array<u64, kZ80RamSize / 64> z80_wait_loop_places;
inline bool z80_wait_loop_place(u32 pc) {
    return pc < kZ80RamSize && ((z80_wait_loop_places[pc / 64] >> (pc % 64)) & 1) != 0;
}
// True when the Z80 stands in a loop proven before, with its reads and code as they were: the
// part of z80_wait_loop_prove that needs no fresh proof, without taking the loop.
bool z80_wait_loop_known();
// The same, taking that loop as z80_wait_loop_prove does; false (no fresh proof tried) when the
// Z80 stands in none.
bool z80_wait_loop_take_known();
// The other part of z80_wait_loop_prove: a fresh proof of the loop the Z80 stands in, taken
// when it holds. After one that failed, the next `most_skipped` tries at most skip it (the
// count doubling from one failure to the next), so that a driver at work pays little for them.
bool z80_wait_loop_prove_fresh(u32 most_skipped);

// The proven loop's reads of the YM2612 status, with the values it was proven with: what can
// change while the machine waits (a timer overflow). Its reads of the RAM change only by a
// write.
inline constexpr u32 kZ80WaitReads = 32;  // the bytes a proven loop may read
struct Z80WaitPortReads {
    u32 count;
    std::array<u16, kZ80WaitReads> at;
    std::array<u8, kZ80WaitReads> value;
};
extern Z80WaitPortReads z80_wait_port_reads;

// Within a stretch, after a slice: true while no interrupt is due and the core has not stopped.
// (The T-states an EI booked belong to the kept slices' state.)
inline bool z80_wait_no_irq_due() {
    const z80_cpu_context& c = z80_context;
    return (c.irq_check | c.status) == 0;
}

// Within a stretch, after a slice in which the YM2612's timers moved (the only thing that
// changes its status while nothing writes): true while the loop's reads of the status still
// give their values.
inline bool z80_wait_ym_holds() {
    const Z80WaitPortReads& p = z80_wait_port_reads;
    for (u32 k = 0; k < p.count; ++k) {
        if (z80_read_byte(p.at[k]) != p.value[k]) return false;
    }
    return true;
}

// The slice run as usual (z80_run_paths_on) and kept; false when it changed more than such a
// loop can.
bool z80_wait_slice_run();

// The bytes a proven loop may store into: one run of the RAM, at most this long.
inline constexpr u32 kZ80WindowBytes = 16;

// The registers a waiting loop may change and come back to (R aside: it only counts).
struct Z80LoopRegs {
    u16 af, bc, de, hl, ix, iy, sp, pc, af2, bc2, de2, hl2;
    u8 i, iff1, iff2, im;
    bool operator==(const Z80LoopRegs&) const = default;
};
// The Z80's state at a slice boundary as far as a proven loop goes: its registers, the T-states
// an EI booked for the next slice, the slice counter's carried overshoot and the bytes of the
// loop's store window (those past the window's length are 0). No padding: compared and hashed
// as bytes.
struct Z80LoopState {
    Z80LoopRegs regs;
    u32 extra;
    u32 counter;
    std::array<u8, kZ80WindowBytes> window;
};
static_assert(std::has_unique_object_representations_v<Z80LoopState>);

// The kept slices: from the state at a slice's start, where it ended. Each has a stamp, never
// 0, that a new slice in its place changes; `next` names the slice kept for the state this one
// ends in, when known (with that one's stamp when it was named), so that a stretch follows the
// chain without looking the states up. What a step along the chain reads (the stamp, the
// refresh count, the next slice and its stamp) comes first, and each slice starts a cache
// line, so that a step touches one line of the slice it moves to.
struct alignas(64) Z80KeptSlice {
    u32 stamp;
    u8 r_delta;
    const Z80KeptSlice* next;
    u32 next_stamp;
    u32 last_tstates;
    Z80LoopState from, to;
};
static_assert(sizeof(Z80KeptSlice) == 128, "two cache lines a kept slice");
// Where the Z80 stands at no kept slice's end: it names no next one.
inline constexpr Z80KeptSlice kZ80NoKeptSlice{};
inline constexpr u32 kZ80KeptBits = 12;
struct Z80WaitReplay {
    Z80KeptSlice* kept = nullptr;  // those of the loop the running stretch's proof found
    // The loop's store window: its first byte's address and its length (0: it stores nothing).
    u32 window_at   = 0;
    u32 window_size = 0;
    // The kept slice whose end the Z80 stands at (kZ80NoKeptSlice: none). A slice kept in its
    // place makes the Z80 stand at none.
    const Z80KeptSlice* cur = &kZ80NoKeptSlice;
    // The record has not yet been given the end of the kept slice at `cur`: within a
    // stretch the slices follow the chain and the record is brought up to date only where
    // something else may look at it (z80_wait_catch_up). `r_steps` is what the refresh
    // register has yet to move on by.
    bool behind = false;
    u8 r_steps  = 0;
};
extern Z80WaitReplay z80_wait_replay;

// Slices replayed and run within stretches (benchmarks and tests).
struct Z80WaitStats {
    u64 replayed;
    u64 run;
};
extern Z80WaitStats z80_wait_stats;

// The slice kept for the Z80's state, looked up (null when there is none). The record must
// be up to date.
const Z80KeptSlice* z80_wait_find();

// The record brought up to the end of the kept slice the Z80 stands at, when it lags.
void z80_wait_write_record(const Z80KeptSlice& k, u8 r_steps);
[[gnu::always_inline]] inline void z80_wait_catch_up() {
    Z80WaitReplay& r = z80_wait_replay;
    if (r.behind) [[likely]] {
        r.behind = false;
        z80_wait_write_record(*r.cur, r.r_steps);
        r.r_steps = 0;
    }
}

// The Z80's slice within a stretch (the Z80 released), in two parts. The first follows the
// chain: when the kept slice the Z80 stands at names the one kept for the state it ends in,
// the Z80 moves on to that one's end with the record left behind (true); otherwise nothing
// changes (false). The second, for the slice the chain does not cover, brings the record up
// to date and replays a kept slice from the same state, or runs the slice and keeps it: false
// when the slice was run and changed more than such a loop can, and the stretch must end.
[[gnu::always_inline]] inline bool z80_wait_chain_step() {
    Z80WaitReplay& r        = z80_wait_replay;
    const Z80KeptSlice* cur = r.cur;
    const Z80KeptSlice* k   = cur->next;
    if (k == nullptr || k->stamp != cur->next_stamp) [[unlikely]]
        return false;
    r.cur     = k;
    r.r_steps = static_cast<u8>(r.r_steps + k->r_delta);
    r.behind  = true;
    ++z80_wait_stats.replayed;
    // The other CPUs' slices run before the next step: the slice it moves to is fetched
    // meanwhile (a hint; no slice named is harmless).
    __builtin_prefetch(k->next);
    return true;
}
bool z80_wait_slice_slow();

// Forgets the proven loop and the kept slices (power-on, tests).
void z80_wait_loop_reset();

}  // namespace varn
