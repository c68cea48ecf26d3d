#pragma once
// The SH-2 core's speed path (base/speed_paths.h): loops that only wait.
//
// Much of what the two SH-2s run is waiting: a loop that reads a communication word or an
// SDRAM flag that only the other side changes, often bumping a heartbeat byte on the way
// round. Within one slice of a core nothing but that core touches the machine (the other
// core, the 68000, the DMA controllers and the interrupt choice all run between slices), so
// once one whole round of such a loop has left the core exactly as it found it, every further
// round of the slice does the same. The rest of the slice is then counted off at once: the
// counter moves on to where plain execution would stop the slice (a delay slot that crosses
// its end included), the core takes the registers the round had at that instruction, the
// round's stores are made and a heartbeat moves on by as many steps as rounds went by. The
// next slice does the same from where the last one stopped, when what the loop reads still
// holds what it read.
//
// A round is recorded instruction by instruction (the position, the counter and the
// registers before each) between two backward jumps to the same place. A round longer than
// what is left of the slice is recorded on in the next slice when the core is taken up where
// it stopped (no interrupt taken, its registers as they were); since other units ran in
// between, such a round is counted off only when what it read still holds. It is counted off
// only when:
//   - the core's registers at its end are those at its start (SR, GBR, VBR, MACH, MACL, PR,
//     the division bits and R0-R15), but for a register only a DT of the round touches, one
//     less (a time-out: counted off with the rounds, never to zero);
//   - every read is of a location whose read changes nothing (not the DREQ FIFO, not the
//     on-chip modules) and that holds what the round read in the bits the round tests (see
//     Sh2LoopDerived), every store is to plain memory (SDRAM, frame buffers, palette,
//     communication words, cache array), no store reaches the loop's code, and no location
//     is stored twice with different values;
//   - a location read before the round stores it holds what the round stores there, except
//     a heartbeat: MOV.x @Ra,Rx / ADD #imm,Rx / MOV.x Rx,@Ra, whose Rx is overwritten before
//     anything reads it, and whose location nothing else in the round reaches.
// Anything else (a TAS, a MAC, an exception, a jump out of the fetch region, a round longer
// than the record holds) leaves the loop to plain execution.
//
// With the switch off none of this runs: the dispatch loop takes the plain instantiation.
//
// This header is the wing's face to the plain code: the entries the dispatch loop calls, the
// settle entry of resets and boot, and the touch of the communication words. Its stages are
// files stacked in order, each including only the one below it (cmake/check-includes.sh knows
// the order): sh2_loop_records.h (the records), this header, sh2_loop_facts (what each
// instruction is and reaches, from the core's opcode table), sh2_loop_reading (access,
// recording), sh2_loop_read_bits (the bits of a read that matter), sh2_loop_proof (whether a
// round qualifies), sh2_loop_count_off (counting off, the checks that what a loop reads
// holds), sh2_loop_kept (status waits kept aside), sh2_loop_pairing (paired waits and their
// hand-overs) and sh2_loop_slices.cpp (the entries: sleeping, held and paired slices).

#include "sh2/sh2_loop_records.h"

namespace varn {

extern std::array<Sh2LoopWatch, 2> sh2_loop_watch;  // master, slave

// Nothing watched (power-on, tests).
void sh2_loop_watch_reset();

// The entry points of the dispatch loop (sh2.cpp), for core 0 or 1.
//   begin     each slice's dispatch (or its rest after sh2_run_to) counted, before anything
//   enter     the watching dispatch starts, the core at `cur`, `pending` the cycles of an
//             interrupt just taken: resumes a loop asleep since the last slice
//   record    before each instruction while a round is recorded, with the counter then
//   back      after a jump backwards within the region to `head`, the instruction before
//             `end` the last one run; `counter` includes its cycles
//   left      the region changed
//   leave     the slice ended with the core at `cur`
// Each slice comes through enter and leave, most with nothing watched: that case is decided
// inline, the rest out of line (sh2_loop_resume, sh2_loop_leave).
inline void sh2_loop_begin(u32 core) { ++sh2_loop_watch[core].serial; }
// The core's slices counted so (a clock in the machine's own events, never in time).
inline u32 sh2_loop_slices_begun(u32 core) { return sh2_loop_watch[core].serial; }
Sh2LoopJump sh2_loop_resume(u32 core, Sh2CpuContext& c, s32 counter, u32 cur, u32 pending);
inline Sh2LoopJump sh2_loop_enter(u32 core, Sh2CpuContext& c, s32 counter, u32 cur, u32 pending) {
    const Sh2LoopWatch& w = sh2_loop_watch[core];
    if (sh2_loop_idle(w)) return {0, cur};
    return sh2_loop_resume(core, c, counter, cur, pending);
}
// Whether a jump back to `head` in the region at `fetch_start`, the instruction before `end` the
// last one run, would find nothing to do in sh2_loop_back: nothing is watched and the place is
// left alone, in the first entry it is looked for at. The dispatch loop then passes it by
// (which can only leave a loop to plain execution, never change what the core does).
inline bool sh2_loop_passes(const Sh2LoopWatch& w, u32 fetch_start, u32 head, u32 end) {
    if (!sh2_loop_idle(w)) return false;
    const u64 key          = sh2_loop_key(fetch_start, head, end);
    const Sh2LoopReject& r = w.rejected[sh2_loop_key_home(key)];
    return r.key == key && static_cast<s32>(r.until - w.serial) > 0;
}
// The same check as facts for generated code that passes such a jump by itself (the
// recompiler's blocks running on into each other): what it may read, as offsets from the
// watch's record at `base`, and the values they must hold. The jump passes where the byte at
// `mode_at` is `idle`, the u64 at `key_at` is `key`, and the u32 at `until_at` less the u32 at
// `serial_at` is above zero as a signed number.
struct Sh2LoopPassFacts {
    const void* base = nullptr;
    s32 mode_at = 0, key_at = 0, until_at = 0, serial_at = 0;
    u8 idle = 0;
    u64 key = 0;
};
inline Sh2LoopPassFacts sh2_loop_pass_facts(u32 core, u32 fetch_start, u32 head, u32 end) {
    const Sh2LoopWatch& w  = sh2_loop_watch[core];
    const u64 key          = sh2_loop_key(fetch_start, head, end);
    const Sh2LoopReject& r = w.rejected[sh2_loop_key_home(key)];
    const auto at          = [&w](const void* field) {
        return static_cast<s32>(static_cast<const u8*>(field) - reinterpret_cast<const u8*>(&w));
    };
    return {&w,           at(&w.mode),   at(&r.key),
            at(&r.until), at(&w.serial), static_cast<u8>(Sh2LoopMode::kIdle),
            key};
}
void sh2_loop_record(u32 core, const Sh2CpuContext& c, u32 cur, s32 counter);

// Held slices. A sleeping slice of a loop whose count off stores nothing but heartbeats in the
// communication words (or in SDRAM: see sdram_held below) is held: the counter takes the slice's
// budget, and nothing else moves until something may look at what the held slices would have left,
// when they are counted off at once (sh2_loop_catch_up), exactly as one by one. Until then the
// core's registers, position and counter and its heartbeats' bytes are not what plain execution
// leaves. They are counted off before: the core's next slice that does not sleep, any access to
// those bytes (comm_touch in memory/store_marks.h: the communication words' readers and
// writers, and the other core's loop, which also counts them off before it trusts its store
// marks where it reads them), a reset, the end of a frame, and a check that compares the
// machine. Bit c of `sh2_loop_held`: core c holds slices; bit b of `comm_held`: a held
// heartbeat stores byte b of the words.
extern u32 sh2_loop_held;
// A held loop may also count a heartbeat in SDRAM. SDRAM has no hook on the SH-2s' own reads
// (their generated code reads it straight), so such a loop is held only while the other core
// runs no code: from a slice where the other core's loop is asleep (its next slice that runs
// code then fails its sleeping slice first). Bit c of `sdram_held` (memory/store_marks.h):
// core c holds such slices. They are counted off before the other core's next slice that runs
// code (where its sleeping slice fails), before any other unit reaches SDRAM (sdram_touch)
// and before the other core's loop looks at bytes they store.
void sh2_loop_catch_up(u32 core);  // the core's held slices counted off, registers written
// The same for a check comparing the machine, which leaves how long a loop is held as a run
// without the check would.
void sh2_loop_catch_up_for_check(u32 core);
inline void sh2_loop_catch_up_all_for_check() {
    if (sh2_loop_held != 0) {
        sh2_loop_catch_up_for_check(0);
        sh2_loop_catch_up_for_check(1);
    }
}

// A sleeping slice: a core whose last slice counted its loop off to the slice's end, found at
// the next one where that left it, with no interrupt choice due and nothing the loop reads
// changed (its store marks standing, or what it reads read again where they moved), has the
// slice counted off at once, before the slice's dispatch: the counter, the position and the loop's
// stores and heartbeats as a count off in sh2_loop_enter leaves them, but the registers left
// unwritten (Sh2LoopMode::kSleptStale) where no heartbeat's count is held in one. True when the
// slice was counted off so; otherwise (and always where `may_sleep` is false: a slice run alone)
// the registers are written and the slice runs as usual.
// (`kWorkedOut`: the loop's Sh2LoopWatch::worked_out; a loop without a register counter or
// masked reads is looked at without their checks.)
// (sh2_loop_hold_slice: the same for a core that holds slices, one held on at the cost of a
// few checks.)
template <u32 kCore, bool kWorkedOut>
bool sh2_loop_sleep_slice(Sh2CpuContext& c, bool may_sleep);
template <u32 kCore, bool kWorkedOut>
bool sh2_loop_hold_slice(Sh2CpuContext& c, bool may_sleep);
// (sh2_loop_pair_slice: the same for a core whose status waits hand over to each other, the
// slice counted off, or handed over and counted off, or left to the dispatch from where the
// hand-over stopped.)
template <u32 kCore>
Sh2Sleep sh2_loop_pair_slice(Sh2CpuContext& c, bool may_sleep);
template <u32 kCore>
inline Sh2Sleep sh2_loop_sleeps(Sh2CpuContext& c, bool may_sleep) {
    const Sh2LoopWatch& w = sh2_loop_watch[kCore];
    if (!sh2_loop_asleep(w)) return Sh2Sleep::kRun;
    if (w.mode == Sh2LoopMode::kHeld) {
        if (w.worked_out ? sh2_loop_hold_slice<kCore, true>(c, may_sleep)
                         : sh2_loop_hold_slice<kCore, false>(c, may_sleep))
            return Sh2Sleep::kSlept;
    } else if (sh2_loop_paired(w)) {
        return sh2_loop_pair_slice<kCore>(c, may_sleep);
    } else if (w.worked_out ? sh2_loop_sleep_slice<kCore, true>(c, may_sleep)
                            : sh2_loop_sleep_slice<kCore, false>(c, may_sleep)) {
        return Sh2Sleep::kSlept;
    }
    // (A status wait whose partner's bit came, now paired: the slice is handed over.)
    return sh2_loop_paired(w) ? sh2_loop_pair_slice<kCore>(c, may_sleep) : Sh2Sleep::kRun;
}
// The core's registers written where sleeping slices left them unwritten: before anything
// but the core's own slices looks at them or sets them (a reset, the end of a frame).
void sh2_loop_settle(u32 core);
// Both cores so: the one entry of whatever looks at both cores or their memories between
// their slices (the boot, the end of a frame).
inline void sh2_loop_settle_all() {
    sh2_loop_settle(0);
    sh2_loop_settle(1);
}

// A copy of the core's context given the registers it has (for a check comparing records),
// the core's own left as it is.
void sh2_loop_view(u32 core, Sh2CpuContext& copy);
Sh2LoopJump sh2_loop_back(u32 core, Sh2CpuContext& c, u32 head, u32 end, s32 counter);
void sh2_loop_region_left(u32 core);
inline void sh2_loop_left(u32 core) {
    if (!sh2_loop_idle(sh2_loop_watch[core])) sh2_loop_region_left(core);
}
void sh2_loop_leave(u32 core, const Sh2CpuContext& c, u32 cur);
// Whether sh2_loop_leave has nothing to do: nothing is watched, or the slice ended where this
// slice's count off of an asleep loop left the core.
inline bool sh2_loop_left_as_counted(const Sh2LoopWatch& w, u32 cur) {
    return sh2_loop_idle(w) ||
           (sh2_loop_asleep(w) && w.exit_serial == w.serial && w.trace[w.exit_step].cur == cur);
}

}  // namespace varn
