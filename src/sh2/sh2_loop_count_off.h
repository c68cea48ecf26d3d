#pragma once
// SH-2 waiting loops, counting off: where a count off from a step of a qualified round ends,
// the stores and heartbeats it makes, the registers it leaves the core with, and the checks
// that what the loop reads still holds (its code, its reads, its store marks).
// May touch: the watch, the core's context, and the memory the round stores.

#include "sh2/sh2_loop_proof.h"

namespace varn::sh2_loops {

// Whether a loop that tests only the VDP status's blank bits sees them keep their value for
// at least kSh2LoopStatusHold slices from this one: held from this slice on, as its stretch is
// known to last (the check of what it reads at each held slice ends it where they change).
inline constexpr u32 kSh2LoopStatusHold = 4;

// What find_end reads of the qualified round.
Sh2LoopTiming timing_of(const Sh2LoopWatch& w);
// Whether timing_of(w) is the timing the kept ends were worked out from (compared without
// building it: past their counts both hold zeros).
bool timing_as_worked_out(const Sh2LoopWatch& w);
// The registers the last count off left the core with: the round's registers at its exit
// step, with those a heartbeat's count is held in (`exit_patch`).
// The round's registers before step `k`, those that follow from a read worked out from what it
// gave at the last check (Sh2LoopWatch::now).
void step_registers_worked_out(const Sh2LoopWatch& w, u32 k, Sh2LoopState& out);
[[gnu::noinline]] bool counter_lasts_to(const Sh2LoopWatch& w, u32 s, s32 x);
const Sh2LoopEnd& count_off(u32 core, Sh2LoopWatch& w, u32 s, s32 x, bool marks_held);
// A count off (count_off) with the core left as plain execution leaves it where the slice
// ends: the round's registers at that instruction.
Sh2LoopJump advance(u32 core, Sh2CpuContext& c, Sh2LoopWatch& w, u32 s, s32 x,
                    bool marks_held = false);
// Whether reads `pick[0]`..`pick[count - 1]` (or the first `count` where `pick` is null) of a
// loop with masked reads give what was recorded, in the bits that matter where `masked` (else
// in every bit); what they give is kept where they do (Sh2LoopWatch::now). Bits a loop never
// tests may differ only where every step of a round runs within each slice (two rounds fit in
// its budget: see may_mask), so that the registers following from a read hold what it gave in
// the slice being counted off.
[[gnu::noinline]] bool masked_reads_hold_all(u32 core, Sh2LoopWatch& w, u32 count, const u8* pick,
                                             bool masked);
// Whether the loop's code and every location it reads (the heartbeats aside) are as recorded.
bool still_holds(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w, bool masked);
bool still_holds(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w);
// The round's step the core stands at: the instruction at `cur` with the registers `now`
// (a subroutine the round calls twice is told apart by its return address), where a slice
// may stop and resume; kSh2LoopSteps if none or more than one.
u32 step_at(const Sh2LoopWatch& w, u32 cur, const Sh2LoopState& now);
// Whether the register counter, if any, lasts through `slices` held slices from the exit step
// `s`.
[[gnu::noinline]] bool counter_lasts_held(const Sh2LoopWatch& w, const Sh2CpuContext& c, u32 s,
                                          u32 slices);

// Cycles from the round's start (step 0 at 0) to step `k` of two rounds run one after the
// other (k <= 2n).
template <class Round>
s32 two_round_at(const Round& w, u32 k) {
    const u32 n = w.steps;
    if (k < n) return w.at[k];
    if (k < 2 * n) return static_cast<s32>(w.round) + w.at[k - n];
    return 2 * static_cast<s32>(w.round);
}

// Where a count off from step `s`, the counter `x` (below zero) before it, ends: whole rounds
// first, then the last one instruction by instruction up to the first step whose cycles bring
// the counter to zero or above (the cycles from `s` grow step by step, so a bisection finds
// it), a delayed branch there running its slot all the same (the cycles past the end carried
// to the next slice).
// (`Round`: the watch, or a status wait kept aside, which stores nothing, counts nothing and
// has no register counter.)
template <class Round>
[[gnu::noinline]] Sh2LoopEnd find_end(const Round& w, u32 s, s32 x) {
    const u32 n = w.steps;
    Sh2LoopEnd e;
    e.x            = x;
    e.s            = s;
    e.full         = static_cast<u32>(-(x + 1)) / w.round;
    s32 counter    = x + static_cast<s32>(e.full * w.round);
    const s32 need = -counter;
    const s32 from = two_round_at(w, s);
    u32 lo = s + 1, hi = s + n;
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        if (two_round_at(w, mid) - from >= need) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    u32 ran_count = lo - s;  // steps run in the last round
    counter += two_round_at(w, lo) - from;
    e.i = lo % n;
    if (w.delayed[(lo - 1) % n] != 0) {
        e.carry = counter + 1;
        counter = -1 + (two_round_at(w, lo + 1) - two_round_at(w, lo));
        ++ran_count;
        e.i = (lo + 1) % n;
    }
    e.cycles       = counter - x;
    e.rounds       = e.full + (s + ran_count) / n;  // the rounds ended, the last one's too
    const auto ran = [&](u32 step) {
        return e.full != 0 || (step >= s ? step - s : step + n - s) < ran_count;
    };
    for (u32 k = 0; k < w.sr_loads; ++k) e.sr_loaded = e.sr_loaded || ran(w.sr_load[k]);
    if constexpr (std::is_same_v<Round, Sh2LoopWatch>) {
        for (u32 k = 0; k < w.stores; ++k) {
            if (ran(w.store[k].step)) e.stores_run |= 1u << k;
        }
        for (u32 k = 0; k < w.counters; ++k) {
            const u32 step = w.counter[k].store;
            if ((step >= s ? step - s : step + n - s) < ran_count) e.counted |= 1u << k;
        }
        if (w.dt_reg < 16) {
            const u32 d = w.dt_step;
            e.dt_run    = e.full + ((d >= s ? d - s : d + n - s) < ran_count ? 1 : 0);
        }
    }
    return e;
}

[[gnu::always_inline]] inline void step_registers(const Sh2LoopWatch& w, u32 k, Sh2LoopState& out) {
    out = w.trace[k].state;
    if (w.worked_out) step_registers_worked_out(w, k, out);
}

[[gnu::always_inline]] inline void exit_registers(const Sh2LoopWatch& w, Sh2LoopState& out) {
    step_registers(w, w.exit_step, out);
    for (u32 k = 0; k < w.exit_patches; ++k) out.r[w.exit_patch[k].reg] = w.exit_patch[k].value;
}

inline void write_registers(Sh2CpuContext& c, const Sh2LoopState& s) {
    c.r     = s.r;
    c.sr    = s.sr;
    c.gbr   = s.gbr;
    c.vbr   = s.vbr;
    c.mach  = s.mach;
    c.macl  = s.macl;
    c.pr    = s.pr;
    c.div_q = s.div_q;
    c.div_m = s.div_m;
}

// The core's registers as the last count off left them, in `exit_state` and the context
// (Sh2LoopMode::kSleptStale).
inline void settle(Sh2CpuContext& c, Sh2LoopWatch& w) {
    exit_registers(w, w.exit_state);
    write_registers(c, w.exit_state);
    sh2_loop_move(w, Sh2LoopMove::kWritten);
}

[[gnu::always_inline]] inline bool counter_lasts(const Sh2LoopWatch& w, u32 s, s32 x) {
    return w.dt_reg >= 16 || counter_lasts_to(w, s, x);
}

template <class T>
inline bool same_at(const u8* a, const u8* b, u32 at) {
    T x, y;
    std::memcpy(&x, a + at, sizeof x);
    std::memcpy(&y, b + at, sizeof y);
    return x == y;
}

// Whether `n` bytes (an even count, a few hundred at most) at `a` and `b` are the same: eight
// at a time, the last eight (or four, or two) overlapping what came before.
inline bool same_bytes(const u8* a, const u8* b, u32 n) {
    if (n >= 8) {
        for (u32 i = 0; i + 8 < n; i += 8) {
            if (!same_at<u64>(a, b, i)) return false;
        }
        return same_at<u64>(a, b, n - 8);
    }
    if (n >= 4) return same_at<u32>(a, b, 0) && same_at<u32>(a, b, n - 4);
    return same_at<u16>(a, b, 0);
}

// (A wait most often reads one place: that one checked without the others' bookkeeping.)
[[gnu::always_inline]] inline bool masked_reads_hold(u32 core, Sh2LoopWatch& w, u32 count,
                                                     const u8* pick, bool masked) {
    if (count != 1) return masked_reads_hold_all(core, w, count, pick, masked);
    const u32 j            = pick != nullptr ? pick[0] : 0;
    const Sh2LoopAccess& r = w.read[j];
    const u32 got          = read_masked_now(core, w, j);
    if (((got ^ r.value) & (masked ? w.care[j] : ~0u)) != 0) return false;
    w.now[j] = got;
    return true;
}

[[gnu::always_inline]] inline bool may_mask(const Sh2LoopWatch& w, const Sh2CpuContext& c,
                                            u32 round) {
    return w.masked_reads && static_cast<s32>(2 * round) <= -c.slice_cycles;
}

// Whether no store has reached the blocks of the loop's code and reads since its last count
// off ended.
[[gnu::always_inline]] inline bool marks_stand(const Sh2LoopWatch& w) {
    if (!w.marked) return false;
    for (u32 k = 0; k < w.marks; ++k) {
        if (w.mark_seen[k] != s32x_store_marks[w.mark[k]]) return false;
    }
    return true;
}

// Whether the reads the store marks do not cover hold.
// (`kWorkedOut`: the loop may have masked reads, Sh2LoopWatch::worked_out.)
template <bool kWorkedOut = true>
[[gnu::always_inline]] inline bool others_hold(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w) {
    if (kWorkedOut && w.masked_reads)
        return masked_reads_hold(core, w, w.other_reads, w.other_read.data(),
                                 may_mask(w, c, w.round));
    for (u32 k = 0; k < w.other_reads; ++k) {
        const Sh2LoopAccess& r = w.read[w.other_read[k]];
        if (read_now(core, r) != r.value) return false;
    }
    return true;
}

// Whether the heartbeats the last slice ended between the load and the store of still hold
// the count their register holds. (Read as they stand: the core's own bytes, which its held
// slices, if any, have not stored yet, and no other core's held heartbeat reaches:
// catch_up_reached.)
[[gnu::always_inline]] inline bool counts_hold(u32 core, const Sh2LoopWatch& w) {
    for (u32 k = 0; k < w.exit_holds; ++k) {
        const Sh2LoopAccess& h = w.exit_hold[k];
        if (read_noted(core, h) != h.value) return false;
    }
    return true;
}

[[gnu::always_inline]] inline bool status_lasts(Sh2LoopWatch& w) {
    w.status_held =
        w.status_blank != 0 && sh2_vdp_status_way.blank_lasts(w.status_blank) >= kSh2LoopStatusHold;
    return w.status_held;
}

// The other core's held slices counted off where their heartbeats store bytes this loop
// reaches: its store marks do not show those stores while they are held.
// (`Round`: the watch, or a wait kept aside.)
template <class Round>
void catch_up_reached(u32 core, const Round& w) {
    if ((sh2_loop_held & (2u >> core)) != 0 &&
        (w.comm_touched & sh2_loop_watch[core ^ 1].comm_written) != 0)
        sh2_loop_catch_up(core ^ 1);
}

}  // namespace varn::sh2_loops
