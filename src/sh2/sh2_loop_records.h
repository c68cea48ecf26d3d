#pragma once
// SH-2 waiting loops, the records: what a watched loop is (Sh2LoopWatch), the steps of a
// recorded round, its reads, stores and heartbeats, and the ends of its count offs. Types and
// constants only; the first stage of the SH-2 speed wing (sh2_speed_paths.h lists them all).

#include <algorithm>
#include <array>

#include "base/types.h"
#include "sh2/sh2.h"

namespace varn {

// What a step of a round does with memory: nothing, a load, a store; kRefused for an access
// no round may hold (sh2_loop_record leaves the loop to plain execution).
enum Sh2LoopStepKind : u8 { kNone, kLoad, kStore, kRefused };

// The registers a round must leave as it found them.
struct Sh2LoopState {
    std::array<u32, 16> r{};
    u32 sr = 0, gbr = 0, vbr = 0, mach = 0, macl = 0, pr = 0, div_q = 0, div_m = 0, status = 0;
    bool operator==(const Sh2LoopState&) const = default;
};

// A read or store of the recorded round: address, bytes, the value read or stored, and the
// instruction's place in the round.
struct Sh2LoopAccess {
    u32 addr  = 0;
    u32 size  = 0;
    u32 value = 0;
    u32 step  = 0;
    u8* image = nullptr;  // the location's bytes where it is plain memory (SDRAM, cartridge)
};

// A read of the 32X VDP status (register 0x0A of the 32X VDP, through the uncached or the
// cache-through address): its word, or one of its bytes.
enum : u8 { kSh2StatusNone, kSh2StatusWord, kSh2StatusHigh, kSh2StatusLow };

// The 32X VDP status as the SH-2s read it, straight from the VDP rather than through the bus,
// and the slices, from the one running on, that its blank bits keep their value
// (s32x_vdp_blank_lasts): set by the 32X unit with its register tables.
struct Sh2VdpStatusWay {
    u16 (*status)()         = nullptr;
    u32 (*blank_lasts)(u32) = nullptr;
};
extern Sh2VdpStatusWay sh2_vdp_status_way;

// A register whose value before a step of the round follows from what one read gives: the
// read's value as loaded (sign-extended), shifted right by `shift` (left where negative) and
// masked. Where the read gives other bits than recorded, bits the round never tests, the
// register is worked out from what it gives.
struct Sh2LoopDerived {
    u8 reg = 0, read = 0;
    s8 shift = 0;
    u32 mask = 0;
};
inline constexpr u32 kSh2LoopDerivedRegs = 4;  // registers a step may hold so

// A heartbeat: the location, the step each round adds, and the places in the round of its
// load and store and of the instruction that overwrites the register it counted in.
struct Sh2LoopCounter {
    u32 addr = 0;
    u32 size = 0;
    u32 step = 0;
    u32 load = 0, store = 0, overwrite = 0;
    u8* image = nullptr;  // its bytes: a counted heartbeat lies in SDRAM or the communication words
};

// Where the dispatch goes on after an entry point: the cycles to add to the counter and the offset
// of the next instruction. When the cycles bring the counter to zero or above, the slice ends
// there, the core's registers set as plain execution would have left them.
struct Sh2LoopJump {
    s32 cycles = 0;
    u32 to     = 0;
};

// Plain execution of a core from its position (sh2_run_to, sh2.cpp), stopped before the
// instruction at offset `at` of the fetch region at `region` (`arrived`), after `most`
// instructions, at the slice's end (`ended`) or where the core halted (`left`): the core is
// then where plain execution has it, and its slice goes on from there (Sh2Sleep::kGoOn).
struct Sh2RunTo {
    u32 region = 0, at = 0, most = 0;
    bool arrived = false, ended = false, left = false;
};
Sh2RunTo sh2_run_to(u32 core, u32 region, u32 at, u32 most);

// What a slice's check before its dispatch did: nothing (the slice runs from its start), the
// whole slice, part of it (the dispatch goes on from where the core stands, no interrupt
// taken), or the core halted in it.
enum class Sh2Sleep : u8 { kRun, kSlept, kGoOn, kLeft };

inline constexpr u32 kSh2LoopSteps    = 128;  // instructions of a round the record holds
inline constexpr u32 kSh2LoopAccesses = 32;   // reads and stores of a round
inline constexpr u32 kSh2LoopMarks    = 16;   // store marks a loop may keep

// The states of a watched loop. From kAsleep on, the loop was counted off and the slice
// ended (or ends) inside it; they differ in where the core's registers are.
enum class Sh2LoopMode : u8 {
    kIdle,         // nothing watched (a qualified round may still be known: Sh2LoopWatch::known)
    kRecording,    // a round from `head` is being recorded
    kAsleep,       // counted off, the core's registers written as plain execution leaves them
    kSleptStale,   // counted off by sleeping slices, the registers left unwritten: they are the
                   // round's at `exit_step` (no heartbeat holds a count there), not the context's
    kHeld,         // slices held (Sh2LoopWatch::held), not yet counted off; registers unwritten
    kPaired,       // two status waits counted off in turn from their kept records, registers
                   // written
    kPairedStale,  // the same, the registers those of the kept wait's step, left unwritten
};

// What moves a watched loop from one state to another (sh2_loop_move).
enum class Sh2LoopMove : u8 {
    kRecord,     // a jump back seen again: a round is recorded from it
    kDrop,       // left to plain execution (not qualified, cut, woken, come round unlike)
    kCountOff,   // counted off with the core's registers written
    kUnwritten,  // counted off with the registers left unwritten
    kWritten,    // the registers written where they were left unwritten
    kHold,       // a sleeping slice held
    kPair,       // paired with the other status wait
};

// A jump back: the region, the target and the end of the instruction that jumped.
struct Sh2LoopPlace {
    u32 region = 0xFFFFFFFFu, head = 0, end = 0;
    bool operator==(const Sh2LoopPlace&) const = default;
};

inline constexpr u32 kSh2LoopSdramBeats    = 1u << 16;  // see Sh2LoopWatch::comm_written
inline constexpr u32 kSh2LoopHoldAfter     = 16;        // see Sh2LoopWatch::hold_after
inline constexpr u32 kSh2LoopHoldAfterMost = 4096;
inline constexpr u32 kSh2LoopHeldLong      = 256;

// Loops left alone. A loop found not to qualify is not recorded again for kSh2LoopRejectSlices
// slices of its core, one that ended while it was recorded (it ran past the branch that closes
// it) for kSh2LoopRanOutSlices. Each time the same place is left alone again the while doubles,
// up to kSh2LoopRejectMost (about twelve frames), so that the drawing and copying loops of a
// game cost a record now and then rather than every frame, while a place that later holds a
// real wait is still looked at again within that bound. A record cut short (an interrupt taken
// between its slices, the slice ending as the round closes) is no verdict on the loop, but
// kSh2LoopCuts of them in a row without a round that qualifies leave it alone too.
inline constexpr u32 kSh2LoopRejectSlices = 4096;
inline constexpr u32 kSh2LoopRanOutSlices = 512;
inline constexpr u32 kSh2LoopRejectMost   = 32768;
inline constexpr u32 kSh2LoopCuts         = 4;
inline constexpr u32 kSh2LoopRejects      = 256;  // places a core remembers (a power of two)
inline constexpr u32 kSh2LoopRejectProbe  = 8;    // entries from a place's first where it may be

// A place as one number: the offsets of the target and of the end, and the region's top byte
// (every fetch region starts at a multiple of 16 MB, and no offset reaches 2^28).
inline u64 sh2_loop_key(u32 fetch_start, u32 head, u32 end) {
    return u64{head} | u64{end} << 28 | u64{fetch_start >> 24} << 56;
}
// The entry of the table a place is looked for at first (then in the next ones, wrapping).
inline u32 sh2_loop_key_home(u64 key) {
    return static_cast<u32>((key * 0x9E3779B97F4A7C15ull) >> 56) & (kSh2LoopRejects - 1);
}

struct Sh2LoopReject {
    u64 key   = 0;  // sh2_loop_key of the place; 0: a free entry
    u32 until = 0;  // the core's slice serial from which it may be recorded again
    u8 level  = 0;  // times left alone since it last qualified (the while doubles with each)
    u8 cuts   = 0;  // records cut short in a row
};

struct Sh2LoopStep {
    u32 cur   = 0;  // offset in the fetch region
    u16 ir    = 0;
    u8 kind   = 0;  // Sh2LoopStepKind
    u8 size   = 0;
    u32 addr  = 0;
    u32 value = 0;
    s32 at    = 0;       // the counter before it, less the counter at the round's start
    Sh2LoopState state;  // the registers before it
};

// A stretch of the round's code: its offset in the fetch region, its length in bytes and
// where its bytes start in `code_bytes`.
struct Sh2LoopCodeRun {
    u32 cur = 0, bytes = 0, at = 0;
};

// Where a count off from step `s` with the counter `x` before it ends (find_end,
// sh2_loop_count_off.h): the whole rounds, the step the slice stops at, the cycles to add and to
// carry, which stores and heartbeat stores run, and whether an SR load ran.
struct Sh2LoopEnd {
    s32 x    = 1;  // 1: no entry (a count off starts below zero)
    u32 s    = 0;
    u32 full = 0, rounds = 0, i = 0;
    s32 cycles = 0, carry = 0;
    u32 stores_run = 0;  // bit k: store k ran
    u32 counted    = 0;  // bit k: heartbeat k's store ran in the last round
    u32 dt_run     = 0;  // times the register counter's DT ran
    bool sr_loaded = false;
};

// What a count off's end (Sh2LoopEnd) is worked out from: the round's steps, their cycles and
// delayed branches, and the places of its stores, heartbeat stores and SR loads. A loop
// recorded again alike keeps the ends worked out before.
struct Sh2LoopTiming {
    u32 steps = 0, round = 0, stores = 0, counters = 0, sr_loads = 0;
    std::array<s32, kSh2LoopSteps> at{};
    std::array<u8, kSh2LoopSteps> delayed{};
    std::array<u8, kSh2LoopSteps> sr_load{};
    std::array<u32, kSh2LoopAccesses> store_step{};
    std::array<u32, 2> counter_store{};
    u32 dt_step                                 = kSh2LoopSteps;
    bool operator==(const Sh2LoopTiming&) const = default;
};

// What a qualified round is, where the watch holds it and where a kept wait
// (sh2_loop_kept.h) keeps it: its place, steps, reads, code and marks. The part of the same
// size in every record (Sh2LoopRoundFacts) and the arrays of `Steps` steps and `Reads` reads.
// A round moves from one record to another by one assignment; between records of other sizes
// it takes the entries both have, the steps' records up to its `steps` (a round moved so fits
// the smaller record: past its counts nothing reads them).
struct Sh2LoopRoundFacts {
    u32 region = 0;  // fetch_start of the loop's region
    u32 head = 0, end = 0;
    u32 round     = 0;  // cycles of one round
    u32 steps     = 0;
    u32 reads     = 0;
    u32 code_runs = 0;  // stretches of consecutive code in `code_run`
    u32 sr_loads  = 0;  // steps that load SR (an interrupt may be due)
    // The store marks (memory/store_marks.h) of every block the loop's code and reads lie in,
    // when all of them have one (code in SDRAM, the cartridge, whose 512 KB slots a bank
    // switch moves, or the boot ROM, which nothing changes; reads of SDRAM, the cartridge,
    // the communication words or the system registers' first word);
    // the reads of any other area (the cache array among them) are read again at each
    // resume (`other_read`, indices into `read`). The counts are taken as
    // a count off ends: while they stand at the next slice, the code and those reads hold.
    bool marked = false;
    u32 marks   = 0;
    std::array<u16, kSh2LoopMarks> mark{};
    u32 other_reads = 0;
    // Reads whose untested bits may change (a care of fewer bits than the read's, as a
    // status register's bits that follow the position): what each read gave at the last check
    // that passed (`now`), and the registers that follow from it before each step.
    bool masked_reads = false;
    // A loop may be held where the count off stores nothing but heartbeats in the
    // communication words or SDRAM (`holdable`); `comm_written`, `comm_touched`: bit b for
    // byte b of the communication words its heartbeats store, and that it reads or stores
    // (see Sh2LoopWatch::held). Bit 16 (kSh2LoopSdramBeats) of `comm_touched` is set in every
    // loop, and of `comm_written`, while held, where the other core's loop reaches this loop's
    // heartbeats in SDRAM (`sdram_beat`): those are counted off before that loop trusts its
    // marks too.
    bool holdable    = false;
    bool sdram_beat  = false;
    u32 comm_written = 0, comm_touched = 0;
    // The bits of the VDP status (as a word) the round tests, where they are blank bits alone
    // (0 otherwise): they follow the position, so how long they hold is worked out from it.
    u32 status_blank = 0;
};

template <u32 Steps, u32 Reads>
struct Sh2LoopRound : Sh2LoopRoundFacts {
    std::array<Sh2LoopStep, Steps> trace{};
    std::array<s32, Steps> at{};        // cycles from the round's start to each step
    std::array<u8, Steps> resumable{};  // 1 where a slice may stop and resume
    std::array<u8, Steps> delayed{};    // 1 where the step is a delayed branch
    std::array<u8, Steps> sr_load{};    // the places in the round of the steps that load SR
    std::array<u8, Steps> deriveds{};
    std::array<std::array<Sh2LoopDerived, kSh2LoopDerivedRegs>, Steps> derived{};
    // The round's instruction words as stretches of consecutive code, to check in few
    // compares, and the stretches' bytes, one after another.
    std::array<Sh2LoopCodeRun, Steps> code_run{};
    std::array<u8, 2 * Steps> code_bytes{};
    std::array<Sh2LoopAccess, Reads> read{};
    // `care`: of each read, the bits of the value the round's course depends on (the others
    // may change while the loop is counted off).
    std::array<u32, Reads> care{};
    std::array<u32, Reads> now{};
    std::array<u8, Reads> status_read{};  // of each read: kSh2StatusNone, Word, ...
    std::array<u8, Reads> other_read{};

    // A round from a record of other sizes (the lengths known when compiled, so each array is
    // copied inline rather than through a call).
    template <u32 S, u32 R>
    requires(S != Steps || R != Reads) Sh2LoopRound& operator=(const Sh2LoopRound<S, R>& f) {
        constexpr u32 kSteps = S < Steps ? S : Steps, kReads = R < Reads ? R : Reads;
        static_cast<Sh2LoopRoundFacts&>(*this) = f;
        std::copy_n(f.trace.begin(), f.steps, trace.begin());
        std::copy_n(f.at.begin(), kSteps, at.begin());
        std::copy_n(f.resumable.begin(), kSteps, resumable.begin());
        std::copy_n(f.delayed.begin(), kSteps, delayed.begin());
        std::copy_n(f.sr_load.begin(), kSteps, sr_load.begin());
        std::copy_n(f.deriveds.begin(), kSteps, deriveds.begin());
        std::copy_n(f.derived.begin(), kSteps, derived.begin());
        std::copy_n(f.code_run.begin(), kSteps, code_run.begin());
        std::copy_n(f.code_bytes.begin(), 2 * kSteps, code_bytes.begin());
        std::copy_n(f.read.begin(), kReads, read.begin());
        std::copy_n(f.care.begin(), kReads, care.begin());
        std::copy_n(f.now.begin(), kReads, now.begin());
        std::copy_n(f.status_read.begin(), kReads, status_read.begin());
        std::copy_n(f.other_read.begin(), kReads, other_read.begin());
        return *this;
    }
};

using Sh2LoopWatchRound = Sh2LoopRound<kSh2LoopSteps, kSh2LoopAccesses>;

struct Sh2LoopWatch : Sh2LoopWatchRound {
    Sh2LoopMode mode = Sh2LoopMode::kIdle;
    u32 serial       = 0;        // slices of this core run with the speed path
    s32 started_at   = 0;        // the counter, pending cycles included, when the record began
                                 // (moved on by the budgets of later slices the record goes on in)
    bool last_complete = false;  // the last step's stored value is noted
    // Where a record cut by the slice's end left the core, to go on with it in the next one.
    s32 leave_counter = 0;  // the counter then, the cycles a delayed branch carried included
    u32 leave_cur     = 0;
    Sh2LoopState leave_state;
    u32 attempts = 0;  // records of this loop that ended unequal, this slice
    Sh2LoopState start;
    // Jumps back seen lately: a round is recorded only from one that came round again.
    std::array<Sh2LoopPlace, 8> seen{};
    u32 seen_next = 0;
    // Loops left alone (see kSh2LoopRejectSlices), by place: each in the entry of
    // sh2_loop_key_home or one of the kSh2LoopRejectProbe after it.
    std::array<Sh2LoopReject, kSh2LoopRejects> rejected{};
    u64 rejections = 0;  // since power-on (tests)

    // What the loop is, to resume it at the next slice or when it comes round again.
    bool known        = false;  // the record below is a qualified round
    u32 asleep_serial = 0;
    bool spared       = false;  // come round unlike its record, one round was let run plainly

    u32 stores = 0, counters = 0;
    // The stores a count off makes (bit k: store k): a store to the place of one of the
    // round's reads, of its size, in SDRAM, the communication words or the core's own cache
    // array, stores what the place is checked to hold before every count off, and changes
    // nothing. And the stores and heartbeats (bit k) that reach a block of `mark`: after one
    // of them the marks are taken again.
    u32 stores_made = 0, marked_stores = 0, marked_counters = 0;
    std::array<Sh2LoopAccess, kSh2LoopAccesses> store{};
    std::array<Sh2LoopCounter, 2> counter{};
    std::array<u16, kSh2LoopSteps> code{};  // the round's instruction words as run
    // (The same words as stretches of consecutive code: Sh2LoopRound::code_run.)
    u32 exit_step   = 0;      // the round's step the slice ended at
    u32 exit_serial = 0;      // the slice whose count off ended it at `exit_step` (0: none)
    Sh2LoopState exit_state;  // the registers the slice ended with there
    // The registers a heartbeat's count was held in at `exit_step` (at most one a heartbeat).
    struct Patch {
        u32 reg = 0, value = 0;
    };
    u32 exit_patches = 0;
    std::array<Patch, 2> exit_patch{};
    // Registers left unwritten (kSleptStale, kHeld, kPairedStale) are written when anything
    // looks (sh2_loop_settle, sh2_loop_view). Two status waits that hand over to each other
    // (kept aside: sh2_loop_kept.h) are counted off in turn, slice by slice, from the records
    // they are kept in, the watch keeping the loop it holds (kPaired); a hand-over's exit from
    // the round is worked out where the round allows, the rest run plainly (sh2_run_to).
    // Slices held (sh2_loop_sleep_slice): counted off only when something may look, all at
    // once. A loop may be held where the count off stores nothing but heartbeats in the
    // communication words or SDRAM (`holdable`); `comm_written`, `comm_touched`: bit b for byte b
    // of the communication words its heartbeats store, and that it reads or stores. `held`: the
    // slices held; `held_last`, `held_prev`: the counter at the start of the last two. A loop
    // that stores nothing at all (no heartbeat), or counts a heartbeat in SDRAM, is held once
    // it has slept `hold_after` slices in a row (`slept`): one woken again within a few slices
    // (an interrupt, a DMA transfer adding its cycles to the counter or reaching SDRAM) costs
    // less slept slice by slice than held and counted off at once. A held stretch shorter than
    // kSh2LoopHeldLong slices doubles `hold_after` (up to kSh2LoopHoldAfterMost), a longer one sets
    // it back to kSh2LoopHoldAfter; a check's catch-up does not end a stretch (`held_run`: the
    // slices held before it).
    // (`holdable`, `comm_written`, `comm_touched`, `sdram_beat`: Sh2LoopRound.)
    u32 slept      = 0;
    u32 hold_after = kSh2LoopHoldAfter;
    u32 held       = 0;
    u32 held_run   = 0;
    s32 held_last = 0, held_prev = 0;
    u64 slices_held  = 0;  // since power-on (tests)
    u64 slices_slept = 0;  // slices counted off before their dispatch, held ones aside (tests)
    // Heartbeats the slice ended between the load and the store of: the count their register
    // holds must still be in their place for the loop to be resumed.
    u32 exit_holds = 0;
    std::array<Sh2LoopAccess, 2> exit_hold{};
    // What each step of the round last qualified was when its code, marks and store facts were
    // noted (`shape_key`: address, instruction word, kind and size; `shape_cur`: its offset;
    // `shape_steps` 0: nothing noted since). A round recorded again in the same region whose
    // steps are these keeps what was noted from them, and has only what depends on the values
    // it read and the registers it ran with looked at again.
    u32 shape_steps  = 0;
    u32 shape_region = 0;
    std::array<u64, kSh2LoopSteps> shape_key{};
    std::array<u32, kSh2LoopSteps> shape_cur{};
    std::array<Sh2LoopEnd, 256> ends{};  // count offs worked out lately, by `s` and `x`
    Sh2LoopTiming ends_timing;           // what they were worked out from
    u64 rounds_counted = 0;              // rounds counted off since power-on (tests)
    // The store marks' counts as last seen standing (of Sh2LoopRound::mark).
    std::array<u32, kSh2LoopMarks> mark_seen{};
    // A loop whose status stretch (Sh2LoopRound::status_blank) is seen to last is held from
    // its first slice.
    bool status_held = false;
    // A register counter: register `dt_reg` (16: none), which only a DT at step `dt_step`
    // touches, one less each round (a time-out around a poll). Before step k it holds the
    // round's recorded value less `dt_off`. A count off never runs the DT that brings it to
    // zero (the round that leaves the loop runs plainly).
    u32 dt_reg = 16, dt_step = 0, dt_off = 0;
    bool worked_out = false;  // a register counter or masked reads: registers worked out
};

// Whether nothing is watched, and whether a round is being recorded.
[[gnu::always_inline]] inline bool sh2_loop_idle(const Sh2LoopWatch& w) {
    return w.mode == Sh2LoopMode::kIdle;
}
[[gnu::always_inline]] inline bool sh2_loop_recording(const Sh2LoopWatch& w) {
    return w.mode == Sh2LoopMode::kRecording;
}
// The states in which the loop is counted off (asleep), in which the core's registers are left
// unwritten, and in which two waits are paired.
[[gnu::always_inline]] inline bool sh2_loop_asleep(const Sh2LoopWatch& w) {
    return w.mode >= Sh2LoopMode::kAsleep;
}
[[gnu::always_inline]] inline bool sh2_loop_unwritten(const Sh2LoopWatch& w) {
    return w.mode == Sh2LoopMode::kSleptStale || w.mode == Sh2LoopMode::kHeld ||
           w.mode == Sh2LoopMode::kPairedStale;
}
[[gnu::always_inline]] inline bool sh2_loop_paired(const Sh2LoopWatch& w) {
    return w.mode >= Sh2LoopMode::kPaired;
}

// Every change of state, in one place:
//   kRecord     any            -> kRecording
//   kDrop       any            -> kIdle
//   kCountOff   any            -> kAsleep
//   kUnwritten  kPaired(Stale) -> kPairedStale;  any other -> kSleptStale
//   kWritten    kPaired(Stale) -> kPaired;       any other -> kAsleep
//   kHold       any            -> kHeld
//   kPair       any            -> kPaired
// (The callers move a loop only from the states named at them: a loop is held, paired or left
// unwritten only once asleep, and its registers are written before it is dropped.)
[[gnu::always_inline]] inline void sh2_loop_move(Sh2LoopWatch& w, Sh2LoopMove m) {
    switch (m) {
        case Sh2LoopMove::kRecord:
            w.mode = Sh2LoopMode::kRecording;
            return;
        case Sh2LoopMove::kDrop:
            w.mode = Sh2LoopMode::kIdle;
            return;
        case Sh2LoopMove::kCountOff:
            w.mode = Sh2LoopMode::kAsleep;
            return;
        case Sh2LoopMove::kUnwritten:
            w.mode = sh2_loop_paired(w) ? Sh2LoopMode::kPairedStale : Sh2LoopMode::kSleptStale;
            return;
        case Sh2LoopMove::kWritten:
            w.mode = sh2_loop_paired(w) ? Sh2LoopMode::kPaired : Sh2LoopMode::kAsleep;
            return;
        case Sh2LoopMove::kHold:
            w.mode = Sh2LoopMode::kHeld;
            return;
        case Sh2LoopMove::kPair:
            w.mode = Sh2LoopMode::kPaired;
            return;
    }
}

}  // namespace varn
