// SH-2 waiting loops, counting off (see sh2_loop_count_off.h).

#include "sh2/sh2_loop_count_off.h"

namespace varn {

using namespace sh2_loops;

namespace sh2_loops {
namespace {

// A value loaded into a register as the load of `size` bytes gives it (sign-extended).
u32 as_loaded(u32 v, u32 size) {
    return size == 1 ? sign_extend8(v) : size == 2 ? sign_extend16(v) : v;
}

}  // namespace
}  // namespace sh2_loops

namespace sh2_loops {

// What find_end reads of the qualified round.
Sh2LoopTiming timing_of(const Sh2LoopWatch& w) {
    Sh2LoopTiming t;
    t.steps    = w.steps;
    t.round    = w.round;
    t.stores   = w.stores;
    t.counters = w.counters;
    t.sr_loads = w.sr_loads;
    std::copy_n(w.at.begin(), w.steps, t.at.begin());
    std::copy_n(w.delayed.begin(), w.steps, t.delayed.begin());
    std::copy_n(w.sr_load.begin(), w.sr_loads, t.sr_load.begin());
    for (u32 k = 0; k < w.stores; ++k) t.store_step[k] = w.store[k].step;
    for (u32 k = 0; k < w.counters; ++k) t.counter_store[k] = w.counter[k].store;
    if (w.dt_reg < 16) t.dt_step = w.dt_step;
    return t;
}

// Whether timing_of(w) is the timing the kept ends were worked out from (compared without
// building it: past their counts both hold zeros).
bool timing_as_worked_out(const Sh2LoopWatch& w) {
    const Sh2LoopTiming& t = w.ends_timing;
    if (t.steps != w.steps || t.round != w.round || t.stores != w.stores ||
        t.counters != w.counters || t.sr_loads != w.sr_loads ||
        t.dt_step != (w.dt_reg < 16 ? w.dt_step : kSh2LoopSteps))
        return false;
    for (u32 k = 0; k < w.steps; ++k) {
        if (t.at[k] != w.at[k] || t.delayed[k] != w.delayed[k]) return false;
    }
    for (u32 k = 0; k < w.sr_loads; ++k) {
        if (t.sr_load[k] != w.sr_load[k]) return false;
    }
    for (u32 k = 0; k < w.stores; ++k) {
        if (t.store_step[k] != w.store[k].step) return false;
    }
    for (u32 k = 0; k < w.counters; ++k) {
        if (t.counter_store[k] != w.counter[k].store) return false;
    }
    return true;
}

// The registers the last count off left the core with: the round's registers at its exit
// step, with those a heartbeat's count is held in (`exit_patch`).
// The round's registers before step `k`, those that follow from a read worked out from what it
// gave at the last check (Sh2LoopWatch::now).
void step_registers_worked_out(const Sh2LoopWatch& w, u32 k, Sh2LoopState& out) {
    if (w.dt_reg < 16) out.r[w.dt_reg] -= w.dt_off;
    if (!w.masked_reads) return;
    for (u32 j = 0; j < w.deriveds[k]; ++j) {
        const Sh2LoopDerived& d = w.derived[k][j];
        out.r[d.reg]            = derived_value(d, w.now[d.read], w.read[d.read].size);
    }
}

}  // namespace sh2_loops

namespace sh2_loops {
namespace {

// A count off from step `s`, the counter `x` before it, to where plain execution stops the
// slice, all but the core's registers: the stores of the instructions run (those that change
// something), each heartbeat moved on once for each of its stores, and the step it ends at
// (`exit_step`), with the registers a heartbeat's count is held in where that step lies between
// its load and the overwrite of the register (`exit_patch`). `marks_held`: the loop's store
// marks stand as last taken (a resume checked them), and are taken again only where a store of
// the count off may have moved them.
[[gnu::always_inline]] inline const Sh2LoopEnd& end_of(Sh2LoopWatch& w, u32 s, s32 x) {
    Sh2LoopEnd& e = w.ends[(s * 0x9E3779B1u ^ static_cast<u32>(x)) % w.ends.size()];
    if (e.x != x || e.s != s) e = find_end(w, s, x);
    return e;
}

// Whether a count off of `dt_run` DTs from step `s` leaves the register counter above zero
// all the way (it holds, before the next DT, what it holds at `s`).
[[gnu::noinline]] bool counter_lasts_for(const Sh2LoopWatch& w, u32 s, u64 dt_run) {
    if (w.dt_reg >= 16) return true;
    const u32 v = w.trace[s].state.r[w.dt_reg] - w.dt_off;
    return dt_run <= static_cast<u32>(v - 1);
}

}  // namespace
}  // namespace sh2_loops

namespace sh2_loops {

[[gnu::noinline]] bool counter_lasts_to(const Sh2LoopWatch& w, u32 s, s32 x) {
    return counter_lasts_for(w, s, find_end(w, s, x).dt_run);
}

const Sh2LoopEnd& count_off(u32 core, Sh2LoopWatch& w, u32 s, s32 x, bool marks_held) {
    const Sh2LoopEnd& e = end_of(w, s, x);
    // (The round's registers after its DT hold one less already.)
    if (w.dt_reg < 16) w.dt_off += e.dt_run + (s > w.dt_step ? 1 : 0) - (e.i > w.dt_step ? 1 : 0);
    // (Held in locals: the stores below may reach any byte, as far as the compiler knows.)
    const u32 i = e.i, full = e.full, counted = e.counted, counters = w.counters;
    w.rounds_counted += e.rounds;
    const u32 stores_run = e.stores_run & w.stores_made;
    bool take_marks      = !marks_held || (stores_run & w.marked_stores) != 0 ||
                      (counters != 0 && w.marked_counters != 0);
    for (u32 m = stores_run; m != 0; m &= m - 1) {
        const Sh2LoopAccess& a = w.store[std::countr_zero(m)];
        write_now(core, a, a.value);
    }
    u32 holds = 0, patches = 0;
    for (u32 k = 0; k < counters; ++k) {
        const Sh2LoopCounter h = w.counter[k];
        const u32 mask         = size_mask(h.size);
        const u32 times        = full + ((counted >> k) & 1);
        const u32 v            = (read_now(core, h) + times * h.step) & mask;
        if (times != 0) write_now(core, h, v);
        if (i <= h.load || i > h.overwrite) continue;
        // The slice ends inside the heartbeat: its register holds the count as plain
        // execution leaves it. Before the store, the last load read the count as it stands
        // (and the place must still hold it when the loop is resumed); after it, the count
        // less one step.
        u32 reg;
        if (i == h.load + 1) {
            reg = as_loaded(v, h.size);
        } else if (i == h.store) {
            reg = as_loaded(v, h.size) + h.step;
        } else {
            reg = as_loaded((v - h.step) & mask, h.size) + h.step;
        }
        w.exit_patch[patches++] = {(w.trace[h.load].ir >> 8) & 15u, reg};
        if (i <= h.store) w.exit_hold[holds++] = {h.addr, h.size, v, 0, h.image};
    }
    w.exit_holds   = holds;
    w.exit_patches = patches;
    w.exit_step    = i;
    w.exit_serial  = w.serial;
    if (take_marks) {
        for (u32 k = 0; k < w.marks; ++k) w.mark_seen[k] = s32x_store_marks[w.mark[k]];
    }
    return e;
}

// A count off (count_off) with the core left as plain execution leaves it where the slice
// ends: the round's registers at that instruction.
Sh2LoopJump advance(u32 core, Sh2CpuContext& c, Sh2LoopWatch& w, u32 s, s32 x, bool marks_held) {
    const Sh2LoopEnd& e = count_off(core, w, s, x, marks_held);
    settle(c, w);
    if (e.sr_loaded) c.irq_check = 1;
    c.branch_carry += e.carry;
    return {e.cycles, w.trace[e.i].cur};
}

// Whether reads `pick[0]`..`pick[count - 1]` (or the first `count` where `pick` is null) of a
// loop with masked reads give what was recorded, in the bits that matter where `masked` (else
// in every bit); what they give is kept where they do (Sh2LoopWatch::now). Bits a loop never
// tests may differ only where every step of a round runs within each slice (two rounds fit in
// its budget: see may_mask), so that the registers following from a read hold what it gave in
// the slice being counted off.
[[gnu::noinline]] bool masked_reads_hold_all(u32 core, Sh2LoopWatch& w, u32 count, const u8* pick,
                                             bool masked) {
    std::array<u32, kSh2LoopAccesses> got;
    for (u32 k = 0; k < count; ++k) {
        const u32 j            = pick != nullptr ? pick[k] : k;
        const Sh2LoopAccess& r = w.read[j];
        got[k]                 = read_masked_now(core, w, j);
        if (((got[k] ^ r.value) & (masked ? w.care[j] : ~0u)) != 0) return false;
    }
    for (u32 k = 0; k < count; ++k) w.now[pick != nullptr ? pick[k] : k] = got[k];
    return true;
}

// Whether the loop's code and every location it reads (the heartbeats aside) are as recorded.
bool still_holds(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w, bool masked) {
    for (u32 k = 0; k < w.code_runs; ++k) {
        const Sh2LoopCodeRun& run = w.code_run[k];
        if (!same_bytes(c.fetch_image + run.cur, &w.code_bytes[run.at], run.bytes)) return false;
    }
    if (w.masked_reads) return masked_reads_hold(core, w, w.reads, nullptr, masked);
    for (u32 i = 0; i < w.reads; ++i) {
        const Sh2LoopAccess& r = w.read[i];
        if (read_now(core, r) != r.value) return false;
    }
    return true;
}

bool still_holds(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w) {
    return still_holds(core, c, w, may_mask(w, c, w.round));
}

// The round's step the core stands at: the instruction at `cur` with the registers `now`
// (a subroutine the round calls twice is told apart by its return address), where a slice
// may stop and resume; kSh2LoopSteps if none or more than one.
u32 step_at(const Sh2LoopWatch& w, u32 cur, const Sh2LoopState& now) {
    u32 found = kSh2LoopSteps;
    for (u32 i = 0; i < w.steps; ++i) {
        if (w.trace[i].cur != cur) continue;
        if (!w.worked_out) {
            if (w.trace[i].state != now) continue;
        } else {
            Sh2LoopState s;
            step_registers(w, i, s);
            if (s != now) continue;
        }
        if (found != kSh2LoopSteps || w.resumable[i] == 0) return kSh2LoopSteps;
        found = i;
    }
    return found;
}

}  // namespace sh2_loops

namespace sh2_loops {
namespace {

// At most how many DTs `slices` held slices run: their budgets (and what a delayed branch
// carries across their ends) in rounds, and the round each may start and end inside.
u64 held_dt_bound(const Sh2LoopWatch& w, const Sh2CpuContext& c, u32 slices) {
    return (static_cast<u64>(slices) * static_cast<u64>(16 - c.slice_cycles) + 16) / w.round + 2;
}

}  // namespace
}  // namespace sh2_loops

namespace sh2_loops {

// Whether the register counter, if any, lasts through `slices` held slices from the exit step
// `s`.
[[gnu::noinline]] bool counter_lasts_held(const Sh2LoopWatch& w, const Sh2CpuContext& c, u32 s,
                                          u32 slices) {
    return counter_lasts_for(w, s, held_dt_bound(w, c, slices));
}

}  // namespace sh2_loops

}  // namespace varn
