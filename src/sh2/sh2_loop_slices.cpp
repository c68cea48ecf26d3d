// SH-2 waiting loops, the slice entries: what the dispatch loop calls at a jump back, a slice's
// start and end (sh2_speed_paths.h), the sleeping, held and paired slices, the catch-up of held
// slices and the settling of registers left unwritten. The last stage of the wing.
// May touch: all the wing keeps, the cores' contexts, and the memory the loops store.

#include "sh2/sh2_loop_pairing.h"

namespace varn {

std::array<Sh2LoopWatch, 2> sh2_loop_watch;
Sh2VdpStatusWay sh2_vdp_status_way;
u32 sh2_loop_held = 0;

using namespace sh2_loops;

void sh2_loop_watch_reset() {
    for (auto& w : sh2_loop_watch) w = Sh2LoopWatch{};
    forget_kept_loops();
    sh2_loop_held = 0;
    comm_held     = 0;
    sdram_held    = 0;
}

namespace sh2_loops {
namespace {

// Whether loop `w`'s code, reads, stores or heartbeats reach a byte a heartbeat of loop `o`
// counts in SDRAM.
[[gnu::noinline]] static bool reaches_sdram_beats(const Sh2LoopWatch& w, const Sh2LoopWatch& o) {
    for (u32 h = 0; h < o.counters; ++h) {
        const u32 at = location(o.counter[h].addr), size = o.counter[h].size;
        if (sdram_at(o.counter[h].addr) == nullptr) continue;
        const auto reaches = [&](u32 a, u32 n) { return overlap(location(a), n, at, size); };
        for (u32 k = 0; k < w.reads; ++k) {
            if (reaches(w.read[k].addr, w.read[k].size)) return true;
        }
        for (u32 k = 0; k < w.stores; ++k) {
            if (reaches(w.store[k].addr, w.store[k].size)) return true;
        }
        for (u32 k = 0; k < w.counters; ++k) {
            if (reaches(w.counter[k].addr, w.counter[k].size)) return true;
        }
        for (u32 k = 0; k < w.code_runs; ++k) {
            if (reaches(w.region + w.code_run[k].cur, w.code_run[k].bytes)) return true;
        }
    }
    return false;
}

// The held SDRAM heartbeats of both cores counted off (sdram_touch).
static void catch_up_sdram_beats() {
    for (u32 core = 0; core < 2; ++core) {
        if ((sdram_held >> core & 1) != 0) sh2_loop_catch_up(core);
    }
}

// Whether the sleeping slice of a loop with a heartbeat in SDRAM may start a held stretch:
// only where the other core's loop is asleep, so that its next slice that runs code fails its
// sleeping slice first (which counts these off). If so, the stretch is noted as one whose
// stores wait: its marks taken where they had moved (what the loop reads was just read again),
// and whether the other core's loop reaches its heartbeats looked at once (until that core
// runs code, its loop stays the one looked at).
[[gnu::noinline]] static bool sdram_beats_held(u32 core, Sh2LoopWatch& w, bool marks_held) {
    const Sh2LoopWatch& other = sh2_loop_watch[core ^ 1];
    if (!sh2_loop_asleep(other)) return false;
    if (!marks_held) {
        for (u32 k = 0; k < w.marks; ++k) w.mark_seen[k] = s32x_store_marks[w.mark[k]];
    }
    w.comm_written &= ~kSh2LoopSdramBeats;
    if (reaches_sdram_beats(other, w)) w.comm_written |= kSh2LoopSdramBeats;
    sdram_held |= 1u << core;
    sdram_held_catch_up = catch_up_sdram_beats;
    return true;
}

}  // namespace
}  // namespace sh2_loops

Sh2LoopJump sh2_loop_back(u32 core, Sh2CpuContext& c, u32 head, u32 end, s32 counter) {
    Sh2LoopWatch& w = sh2_loop_watch[core];
    const bool same = w.head == head && w.end == end && w.region == c.fetch_start;
    if (sh2_loop_asleep(w)) {
        if (same && w.asleep_serial == w.serial) return {0, head};  // the rounds after the count
        sh2_loop_move(w, Sh2LoopMove::kDrop);
    }
    // The loop counted off last, come round again (after an interrupt, or a slice that
    // stopped where none resumes): at its start with the registers the round started with,
    // and reading what it read, it is the round recorded.
    if (w.mode == Sh2LoopMode::kIdle && w.known && same && counter < 0) {
        // (Registers that follow from a read are those the reads give now.)
        // A register counter holds what it holds.
        if (w.dt_reg < 16) w.dt_off = w.trace[0].state.r[w.dt_reg] - c.r[w.dt_reg];
        const auto at_head = [&] {
            Sh2LoopState head_state;
            step_registers(w, 0, head_state);
            return in_state(c, head_state);
        };
        const bool as_recorded = !w.worked_out;
        if ((as_recorded ? in_state(c, w.trace[0].state) && still_holds(core, c, w)
                         : still_holds(core, c, w) && at_head()) &&
            counter_lasts(w, 0, counter)) {
            sh2_loop_move(w, Sh2LoopMove::kCountOff);
            w.asleep_serial = w.serial;
            w.spared        = false;
            return advance(core, c, w, 0, counter);
        }
        // Come round with other registers (what the code before the loop left, which one
        // round may set again): one round runs plainly and the loop is looked at again
        // before it is recorded afresh.
        if (!w.spared) {
            w.spared = true;
            return {0, head};
        }
    }
    // Come round just as the slice ends: it is looked at as above when it comes round in the
    // next slice, rather than recorded afresh.
    if (w.mode == Sh2LoopMode::kIdle && w.known && same && counter >= 0) return {0, head};
    if (w.mode == Sh2LoopMode::kRecording) {
        if (!same) return {0, head};  // a jump within the round (a call's return, an inner loop)
        complete_last_store(core, w);
        if (counter >= 0) {  // the slice ends here: nothing to count off
            cut(w);
            return {0, head};
        }
        if (!in_state(c, w.start) && !counts_down(c, w)) {
            // Not yet settled (the first round after an SR load, say): record once more.
            if (++w.attempts > 1) {
                reject(w);
                return {0, head};
            }
        } else if (!qualifies(core, w)) {
            reject(w);
            return {0, head};
        } else if (still_holds(core, c, w, false)) {
            // (What the round read holds unless other units changed it between the slices
            // the round was recorded in: then it is recorded again from here.)
            w.known = true;
            qualified(w);
            w.round = static_cast<u32>(counter - w.started_at);
            for (u32 k = 0; k < w.steps; ++k) w.at[k] = w.trace[k].at - w.trace[0].at;
            if (!timing_as_worked_out(w)) {
                for (Sh2LoopEnd& e : w.ends) e.x = 1;
                w.ends_timing = timing_of(w);
            }
            // (The round recorded ran one DT of a register counter.)
            w.dt_off = w.dt_reg < 16 ? 1 : 0;
            if (!counter_lasts(w, 0, counter)) {
                sh2_loop_move(w, Sh2LoopMove::kDrop);
                return {0, head};
            }
            sh2_loop_move(w, Sh2LoopMove::kCountOff);
            w.asleep_serial = w.serial;
            return advance(core, c, w, 0, counter);
        }
    } else {
        // A status wait kept aside come round (take_kept): looked at as the loop come round.
        if (!same && (w.status_blank != 0 || kept_loops[core].any) &&
            take_kept(core, c, w, head, end))
            return sh2_loop_back(core, c, head, end, counter);
        const Sh2LoopPlace place{c.fetch_start, head, end};
        if (rejected(w, place) || !seen_before(w, place)) return {0, head};
        w.attempts = 0;
    }
    sh2_loop_move(w, Sh2LoopMove::kRecord);
    w.known      = false;
    w.spared     = false;
    w.region     = c.fetch_start;
    w.head       = head;
    w.end        = end;
    w.started_at = counter;
    w.start      = state_of(c);
    w.steps      = 0;
    w.dt_reg     = 16;
    w.worked_out = false;
    return {0, head};
}

void sh2_loop_region_left(u32 core) {
    Sh2LoopWatch& w = sh2_loop_watch[core];
    // A round that leaves its region is never counted off.
    if (w.mode == Sh2LoopMode::kRecording) reject(w);
    sh2_loop_move(w, Sh2LoopMove::kDrop);
}

void sh2_loop_leave(u32 core, const Sh2CpuContext& c, u32 cur) {
    Sh2LoopWatch& w = sh2_loop_watch[core];
    if (w.mode == Sh2LoopMode::kRecording) {
        // The record goes on in the next slice. The value the last step stored is noted now,
        // before other units run. A delayed branch that crossed the slice's end pushed the
        // counter back to -1 for its slot, the last step: the slot's place in the round and
        // the counter here take those cycles back.
        complete_last_store(core, w);
        const s32 carry = c.branch_carry;
        if (carry != 0) {
            if (w.steps < 2 || !is_delayed_branch(w.trace[w.steps - 2].ir)) {
                cut(w);
                return;
            }
            w.trace[w.steps - 1].at += carry;
        }
        w.leave_counter = c.cycle_counter + carry;
        w.leave_cur     = cur;
        w.leave_state   = state_of(c);
        return;
    }
    if (!sh2_loop_asleep(w) || w.asleep_serial != w.serial) return;
    // Counted off to its end, the slice stopped at a step the count off knows.
    if (w.exit_serial == w.serial && w.trace[w.exit_step].cur == cur) return;
    w.exit_step = step_at(w, cur, state_of(c));
    if (w.exit_step == kSh2LoopSteps) {
        sh2_loop_move(w, Sh2LoopMove::kDrop);
        return;
    }
    w.exit_holds   = 0;
    w.exit_patches = 0;
    exit_registers(w, w.exit_state);
}

Sh2LoopJump sh2_loop_resume(u32 core, Sh2CpuContext& c, s32 counter, u32 cur, u32 pending) {
    Sh2LoopWatch& w = sh2_loop_watch[core];
    if (w.mode == Sh2LoopMode::kRecording) {
        // A record the last slice's end cut: going on where it stopped, the counter's new
        // budget kept out of the round's cycles.
        if (pending != 0 || c.fetch_start != w.region || cur != w.leave_cur ||
            !in_state(c, w.leave_state)) {
            cut(w);
        } else {
            w.started_at += counter - w.leave_counter;
        }
        return {0, cur};
    }
    if (!sh2_loop_asleep(w)) return {0, cur};
    sh2_loop_move(w, Sh2LoopMove::kDrop);
    // Since the last slice, nothing but other units ran: no interrupt taken, the core where
    // it stopped with the registers it had, the code as it was, every location read (the
    // heartbeats aside) holding what the round read.
    const u32 at = w.exit_step;
    if (pending != 0 || w.asleep_serial + 1 != w.serial || c.fetch_start != w.region ||
        w.trace[at].cur != cur || !in_state(c, w.exit_state))
        return {0, cur};
    catch_up_reached(core, w);
    const bool marks_held = marks_stand(w);
    if (!(marks_held ? others_hold(core, c, w) : still_holds(core, c, w))) return {0, cur};
    if (!counts_hold(core, w) || !counter_lasts(w, at, counter)) return {0, cur};
    sh2_loop_move(w, Sh2LoopMove::kCountOff);
    w.asleep_serial = w.serial;
    return advance(core, c, w, at, counter, marks_held);
}

namespace sh2_loops {
namespace {

// Whether the loop's heartbeats count in the communication words alone. Such a loop is held
// from its first sleeping slice (only a reader of those bytes cuts its held stretch short), as
// is a status wait whose stretch the position shows lasting (status_lasts). The others are held
// once slept `hold_after` slices in a row, a while that grows as their held stretches end soon:
// a loop that stores nothing, woken by any interrupt, and one counting in SDRAM, whose held
// stretch the other core's code or any other unit reaching SDRAM (a DMA transfer running
// meanwhile) ends.
[[gnu::always_inline]] inline bool counts_in_comm(const Sh2LoopWatch& w) {
    return w.counters != 0 && !w.sdram_beat;
}

// The held slices counted off: all but the last as one stretch (the slices' ends in between
// change nothing: each stops at the first instruction that reaches its budget, the budgets
// adding up), then the last, whose end leaves the carry and the interrupt check.
static void catch_up(u32 core, bool for_check) {
    Sh2LoopWatch& w = sh2_loop_watch[core];
    if (w.held == 0) return;
    Sh2CpuContext& c = core == 0 ? sh2_context : sh2s_context;
    const u32 held   = w.held;
    w.held           = 0;
    w.held_run += held;
    if (!for_check) {
        if (!counts_in_comm(w) && !w.status_held) {
            w.hold_after = w.held_run < kSh2LoopHeldLong
                               ? std::min(2 * w.hold_after, kSh2LoopHoldAfterMost)
                               : kSh2LoopHoldAfter;
        }
        w.held_run = 0;
    }
    sh2_loop_held &= ~(1u << core);
    sdram_held &= ~(1u << core);
    comm_held = static_cast<u16>((sh2_loop_held & 1 ? sh2_loop_watch[0].comm_written : 0) |
                                 (sh2_loop_held & 2 ? sh2_loop_watch[1].comm_written : 0));
    u32 s     = w.exit_step;
    s32 x     = w.held_last;
    if (held > 1) {
        // The slices before the last, and the counter the last started with: what they left
        // (their carry included) and the budget between the two starts.
        const Sh2LoopEnd before = count_off(core, w, s, w.held_prev, true);
        x = w.held_prev + before.cycles + before.carry + (w.held_last - w.held_prev);
        s = before.i;
    }
    if (x >= 0) {
        // (Not reached while a slice's budget is far above an instruction's cycles: the last
        // slice was skipped, its start a whole slice ahead.)
        settle(c, w);
        c.cycle_counter += x - w.held_last;
        c.cur  = w.trace[s].cur;
        c.next = c.cur + 2;
        c.pc   = c.fetch_start + c.cur;
        return;
    }
    const Sh2LoopEnd last = count_off(core, w, s, x, true);
    settle(c, w);
    if (last.sr_loaded) c.irq_check = 1;
    c.branch_carry += last.carry;
    c.cycle_counter += x - w.held_last + last.cycles;
    c.cur  = w.trace[last.i].cur;
    c.next = c.cur + 2;
    c.pc   = c.fetch_start + c.cur;
}

}  // namespace
}  // namespace sh2_loops

void sh2_loop_catch_up(u32 core) { catch_up(core, false); }

void sh2_loop_catch_up_for_check(u32 core) { catch_up(core, true); }

namespace sh2_loops {
namespace {

// Both cores' held slices counted off (comm_touch: a reader or writer of the communication
// words; a bank switched into the cartridge).
void catch_up_both() {
    if (sh2_loop_held != 0) {
        sh2_loop_catch_up(0);
        sh2_loop_catch_up(1);
    }
}

// The core's held slices counted off at the start of its next slice, once the slice's budget
// is in the counter: the carry of the last one held belongs in that budget. Whether the slice
// is then skipped, a whole slice ahead.
bool caught_up_skips(u32 core, Sh2CpuContext& c) {
    sh2_loop_catch_up(core);
    c.cycle_counter += c.branch_carry;
    c.branch_carry = 0;
    return c.cycle_counter >= 0;
}

// A held stretch that does not go on: the held slices are counted off first. The counter is
// then what plain execution has at this slice's start: at zero or above, the slice is skipped,
// as plain execution skips it; else the slice may sleep.
template <u32 kCore, bool kWorkedOut>
[[gnu::noinline]] bool held_slices_end(Sh2CpuContext& c, bool may_sleep) {
    if (caught_up_skips(kCore, c)) return true;
    return sh2_loop_sleep_slice<kCore, kWorkedOut>(c, may_sleep);
}

// Whether the reads the store marks do not cover and the heartbeats a slice ended inside hold
// (out of line: most held loops have none).
template <bool kWorkedOut>
[[gnu::noinline]] bool reads_hold(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w) {
    return others_hold<kWorkedOut>(core, c, w) && counts_hold(core, w);
}

// Whether the one read the store marks do not cover, a read of the VDP status, holds in the bits
// that matter (a blank wait held: checked inline at each held slice).
[[gnu::always_inline]] inline bool status_alone_holds(const Sh2CpuContext& c, Sh2LoopWatch& w) {
    const u32 j   = w.other_read[0];
    const u32 got = status_now(w.status_read[j]);
    if (((got ^ w.read[j].value) & (may_mask(w, c, w.round) ? w.care[j] : ~0u)) != 0) return false;
    w.now[j] = got;
    return true;
}

}  // namespace
}  // namespace sh2_loops

template <u32 kCore, bool kWorkedOut>
bool sh2_loop_hold_slice(Sh2CpuContext& c, bool may_sleep) {
    Sh2LoopWatch& w = sh2_loop_watch[kCore];
    // Held on: nothing but other units ran since the last held slice, which left the core as
    // it was; the counter took one slice's budget since (not more: the core's DMA transfer
    // took none), far from its floor (a frame end always comes long before, but a caller
    // running slices alone may never end one); no interrupt to choose from, and what the loop
    // reads holds. (Apart from the sleeping slice below, and for one core, so that the check
    // of every held slice costs few host instructions.)
    if (may_sleep && speed_paths_enabled() && c.cycle_counter - w.held_last == c.slice_cycles &&
        c.cycle_counter >= -0x10000000 && (c.irq_check == 0 || c.irq_pending == 0)) {
        catch_up_reached(kCore, w);
        if (marks_stand(w) &&
            ((w.other_reads == 0 && w.exit_holds == 0 && !(kWorkedOut && w.masked_reads)) ||
             ((kWorkedOut && w.masked_reads && w.other_reads == 1 && w.exit_holds == 0 &&
               w.status_read[w.other_read[0]] != kSh2StatusNone)
                  ? status_alone_holds(c, w)
                  : reads_hold<kWorkedOut>(kCore, c, w))) &&
            (!kWorkedOut || w.dt_reg >= 16 || counter_lasts_held(w, c, w.exit_step, w.held + 1))) {
            c.irq_check = 0;
            ++w.serial;
            w.asleep_serial = w.exit_serial = w.serial;
            w.held_prev                     = w.held_last;
            w.held_last                     = c.cycle_counter;
            ++w.held;
            ++w.slices_held;
            return true;
        }
    }
    return held_slices_end<kCore, kWorkedOut>(c, may_sleep);
}
template bool sh2_loop_hold_slice<0, false>(Sh2CpuContext& c, bool may_sleep);
template bool sh2_loop_hold_slice<0, true>(Sh2CpuContext& c, bool may_sleep);
template bool sh2_loop_hold_slice<1, false>(Sh2CpuContext& c, bool may_sleep);
template bool sh2_loop_hold_slice<1, true>(Sh2CpuContext& c, bool may_sleep);

// (For each core apart, as the paired slice is.)
template <u32 kCore, bool kWorkedOut>
bool sh2_loop_sleep_slice(Sh2CpuContext&, bool may_sleep) {
    constexpr u32 core = kCore;
    Sh2CpuContext& c   = kCore == 0 ? sh2_context : sh2s_context;
    Sh2LoopWatch& w    = sh2_loop_watch[core];
    const u32 at       = w.exit_step;
    catch_up_reached(core, w);
    // The core's last slice counted the loop off to its end, and since then nothing but other
    // units ran: no interrupt to choose from (a choice with nothing pending takes nothing: an
    // SR load of the round asks for one), the core where the count off left it with the
    // registers it left (not written since, or as written), and what the loop reads holding:
    // seen from its store marks where they stand, else read again (a store near what the
    // loop reads, a heartbeat of the other core's in the same block of SDRAM, moves them).
    const bool placed = may_sleep && speed_paths_enabled() && w.exit_serial == w.serial &&
                        w.asleep_serial == w.serial && (c.irq_check == 0 || c.irq_pending == 0) &&
                        c.fetch_start == w.region && c.fetch_image != nullptr &&
                        c.pc - c.fetch_start == w.trace[at].cur &&
                        (sh2_loop_unwritten(w) || in_state(c, w.exit_state));
    const bool marks_held = placed && marks_stand(w);
    const bool sleeps =
        placed && (marks_held ? others_hold<kWorkedOut>(core, c, w) : still_holds(core, c, w)) &&
        counts_hold(core, w) && (!kWorkedOut || counter_lasts(w, at, c.cycle_counter));
    if (!sleeps) {
        if (sh2_loop_unwritten(w)) settle(c, w);
        w.slept = 0;
        // (Placed as counted off but with what it reads changed, the loop is not resumed at
        // the slice's dispatch either, which makes the same checks: it is left at once.)
        if (placed) sh2_loop_move(w, Sh2LoopMove::kDrop);
        // (About to run code: the other core's held SDRAM heartbeats are counted off.)
        if ((sdram_held & (2u >> core)) != 0) sh2_loop_catch_up(core ^ 1);
        if (kWorkedOut && placed && w.status_blank != 0) start_pair(core, c, w);
        return false;
    }
    c.irq_check = 0;
    ++w.serial;
    w.asleep_serial = w.serial;
    // (Held only while the marks stand: each held slice checks them. A loop with a heartbeat
    // in SDRAM moves them itself each time it is counted off, and so may the other core's:
    // what it reads was just read again, and its held stretch starts from the marks as they
    // stand now.)
    if (!marks_held && !w.sdram_beat) {
        w.slept = 0;
    } else if (w.holdable && c.slice_cycles <= -64 &&
               (counts_in_comm(w) || (kWorkedOut && status_lasts(w)) || ++w.slept > w.hold_after) &&
               (!kWorkedOut || w.dt_reg >= 16 || counter_lasts_held(w, c, at, 1)) &&
               (!w.sdram_beat || sdram_beats_held(core, w, marks_held))) {
        w.exit_serial = w.serial;
        w.held_prev   = w.held_last;
        w.held_last   = c.cycle_counter;
        sh2_loop_move(w, Sh2LoopMove::kHold);
        ++w.held;
        ++w.slices_held;
        sh2_loop_held |= 1u << core;
        comm_held          = static_cast<u16>(comm_held | w.comm_written);
        comm_held_catch_up = catch_up_both;
        cart_held_catch_up = catch_up_both;
        return true;
    }
    ++w.slices_slept;
    const Sh2LoopEnd& e = count_off(core, w, at, c.cycle_counter, marks_held);
    // Where a heartbeat's count is held in a register, the registers are written at once.
    if (w.exit_patches != 0) {
        settle(c, w);
    } else {
        sh2_loop_move(w, Sh2LoopMove::kUnwritten);
    }
    if (e.sr_loaded) c.irq_check = 1;
    c.branch_carry += e.carry;
    c.cur  = w.trace[e.i].cur;
    c.next = c.cur + 2;
    c.cycle_counter += e.cycles;
    c.pc = c.fetch_start + c.cur;
    return true;
}
template bool sh2_loop_sleep_slice<0, false>(Sh2CpuContext& c, bool may_sleep);
template bool sh2_loop_sleep_slice<0, true>(Sh2CpuContext& c, bool may_sleep);
template bool sh2_loop_sleep_slice<1, false>(Sh2CpuContext& c, bool may_sleep);
template bool sh2_loop_sleep_slice<1, true>(Sh2CpuContext& c, bool may_sleep);

void sh2_loop_settle(u32 core) {
    sh2_loop_catch_up(core);
    Sh2LoopWatch& w  = sh2_loop_watch[core];
    Sh2CpuContext& c = core == 0 ? sh2_context : sh2s_context;
    if (!sh2_loop_unwritten(w)) return;
    if (sh2_loop_paired(w)) {
        write_pair_registers(core, c);
        sh2_loop_move(w, Sh2LoopMove::kWritten);
        return;
    }
    settle(c, w);
}

void sh2_loop_view(u32 core, Sh2CpuContext& copy) {
    const Sh2LoopWatch& w = sh2_loop_watch[core];
    if (!sh2_loop_unwritten(w)) return;
    if (sh2_loop_paired(w)) {
        write_pair_registers(core, copy);
        return;
    }
    Sh2LoopState s;
    exit_registers(w, s);
    write_registers(copy, s);
}

}  // namespace varn
