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

#include <array>

#include "base/types.h"
#include "sh2/sh2.h"

namespace varn {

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

enum class Sh2LoopMode : u8 {
    kIdle,       // nothing watched
    kRecording,  // a round from `head` is being recorded
    kAsleep,     // the loop was counted off; the slice ended (or ends) inside it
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
    u8 kind   = 0;  // kNone, kLoad, kStore (sh2_speed_paths.cpp)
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

// Where a count off from step `s` with the counter `x` before it ends (sh2_speed_paths.cpp):
// the whole rounds, the step the slice stops at, the cycles to add and to carry, which
// stores and heartbeat stores run, and whether an SR load ran.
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

struct Sh2LoopWatch {
    Sh2LoopMode mode = Sh2LoopMode::kIdle;
    u32 serial       = 0;  // slices of this core run with the speed path
    u32 region       = 0;  // fetch_start of the loop's region
    u32 head = 0, end = 0;
    s32 started_at = 0;          // the counter, pending cycles included, when the record began
                                 // (moved on by the budgets of later slices the record goes on in)
    bool last_complete = false;  // the last step's stored value is filed
    // Where a record cut by the slice's end left the core, to go on with it in the next one.
    s32 leave_counter = 0;  // the counter then, the cycles a delayed branch carried included
    u32 leave_cur     = 0;
    Sh2LoopState leave_state;
    u32 attempts = 0;  // records of this loop that ended unequal, this slice
    Sh2LoopState start;
    u32 steps = 0;
    std::array<Sh2LoopStep, kSh2LoopSteps> trace{};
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
    u32 round         = 0;      // cycles of one round
    bool spared       = false;  // come round unlike its record, one round was let run plainly

    u32 reads = 0, stores = 0, counters = 0;
    // The stores a count off makes (bit k: store k): a store to the place of one of the
    // round's reads, of its size, in SDRAM, the communication words or the core's own cache
    // array, stores what the place is checked to hold before every count off, and changes
    // nothing. And the stores and heartbeats (bit k) that reach a block of `mark`: after one
    // of them the marks are taken again.
    u32 stores_made = 0, marked_stores = 0, marked_counters = 0;
    std::array<Sh2LoopAccess, kSh2LoopAccesses> read{};
    std::array<Sh2LoopAccess, kSh2LoopAccesses> store{};
    std::array<Sh2LoopCounter, 2> counter{};
    std::array<u16, kSh2LoopSteps> code{};  // the round's instruction words as run
    // The same words as stretches of consecutive code, to check in few compares.
    u32 code_runs = 0;
    std::array<Sh2LoopCodeRun, kSh2LoopSteps> code_run{};
    std::array<u8, 2 * kSh2LoopSteps> code_bytes{};  // the stretches' bytes, one after another
    std::array<u8, kSh2LoopSteps> resumable{};       // 1 where a slice may stop and resume
    std::array<u8, kSh2LoopSteps> delayed{};         // 1 where the step is a delayed branch
    u32 sr_loads = 0;                                // steps that load SR (an interrupt may be due)
    std::array<u8, kSh2LoopSteps> sr_load{};         // their places in the round
    u32 exit_step   = 0;                             // the round's step the slice ended at
    u32 exit_serial = 0;      // the slice whose count off ended it at `exit_step` (0: none)
    Sh2LoopState exit_state;  // the registers the slice ended with there
    // The registers a heartbeat's count was held in at `exit_step` (at most one a heartbeat).
    struct Patch {
        u32 reg = 0, value = 0;
    };
    u32 exit_patches = 0;
    std::array<Patch, 2> exit_patch{};
    // A sleeping slice (sh2_loop_sleeps) counted the loop off without writing the core's
    // registers: they are the round's at `exit_step` (no heartbeat holds a count there), not
    // what the context holds. Written when anything looks (sh2_loop_settle, sh2_loop_view).
    bool stale = false;
    // Two status waits that hand over to each other (kept aside: sh2_speed_paths.cpp) are
    // counted off in turn, slice by slice, from the records they are kept in, the watch keeping
    // the loop it holds (`paired`); a hand-over's exit from the round is worked out where the
    // round allows, the rest run plainly (sh2_run_to). The core's registers are left unwritten
    // as with `stale`.
    bool paired = false;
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
    bool holdable = false;
    // Bit 16 (kSh2LoopSdramBeats) of `comm_touched` is set in every loop, and of
    // `comm_written`, while held, where the other core's loop reaches this loop's heartbeats
    // in SDRAM (`sdram_beat`): those are counted off before that loop trusts its marks too.
    bool sdram_beat  = false;
    u32 comm_written = 0, comm_touched = 0;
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
    // filed (`shape_key`: address, instruction word, kind and size; `shape_cur`: its offset;
    // `shape_steps` 0: nothing filed since). A round recorded again in the same region whose
    // steps are these keeps what was filed from them, and has only what depends on the values
    // it read and the registers it ran with looked at again.
    u32 shape_steps  = 0;
    u32 shape_region = 0;
    std::array<u64, kSh2LoopSteps> shape_key{};
    std::array<u32, kSh2LoopSteps> shape_cur{};
    std::array<s32, kSh2LoopSteps> at{};  // cycles from the round's start to each step
    std::array<Sh2LoopEnd, 256> ends{};   // count offs worked out lately, by `s` and `x`
    Sh2LoopTiming ends_timing;            // what they were worked out from
    u64 rounds_counted = 0;               // rounds counted off since power-on (tests)
    // The store marks (memory/store_marks.h) of every block the loop's code and reads lie in,
    // when all of them have one (code in SDRAM or a memory nothing stores into, reads of
    // SDRAM, the cartridge, the communication words or the system registers' first word);
    // the reads of any other area (the cache array among them) are read again at each
    // resume (`other_read`, indices into `read`). The counts are taken as
    // a count off ends: while they stand at the next slice, the code and those reads hold.
    bool marked = false;
    u32 marks   = 0;
    std::array<u16, kSh2LoopMarks> mark{};
    std::array<u32, kSh2LoopMarks> mark_seen{};
    u32 other_reads = 0;
    std::array<u8, kSh2LoopAccesses> other_read{};
    // Reads whose untested bits may change (a care of fewer bits than the read's, as a
    // status register's bits that follow the position): what each read gave at the last check
    // that passed, and the registers that follow from it before each step.
    // `care`: of each read, the bits of the value the round's course depends on (the others
    // may change while the loop is counted off).
    bool masked_reads = false;
    std::array<u32, kSh2LoopAccesses> care{};
    // The bits of the VDP status (as a word) the round tests, where they are blank bits alone
    // (0 otherwise): they follow the position, so how long they hold is worked out from it,
    // and a loop whose stretch is seen to last is held from its first slice (`status_held`).
    u32 status_blank = 0;
    bool status_held = false;
    std::array<u8, kSh2LoopAccesses> status_read{};  // of each read: kSh2StatusNone, Word, ...
    // A register counter: register `dt_reg` (16: none), which only a DT at step `dt_step`
    // touches, one less each round (a time-out around a poll). Before step k it holds the
    // round's recorded value less `dt_off`. A count off never runs the DT that brings it to
    // zero (the round that leaves the loop runs plainly).
    u32 dt_reg = 16, dt_step = 0, dt_off = 0;
    bool worked_out = false;  // a register counter or masked reads: registers worked out
    std::array<u32, kSh2LoopAccesses> now{};
    std::array<u8, kSh2LoopSteps> deriveds{};
    std::array<std::array<Sh2LoopDerived, kSh2LoopDerivedRegs>, kSh2LoopSteps> derived{};
};
extern std::array<Sh2LoopWatch, 2> sh2_loop_watch;  // master, slave

// Nothing watched (power-on, tests).
void sh2_loop_watch_reset();

// The entry points of the dispatch loop (sh2.cpp), for core 0 or 1.
//   enter     at the start of a slice's dispatch, the core at `cur`, `pending` the cycles of
//             an interrupt just taken: resumes a loop asleep since the last slice
//   record    before each instruction while a round is recorded, with the counter then
//   back      after a jump backwards within the region to `head`, the instruction before
//             `end` the last one run; `counter` includes its cycles
//   left      the region changed
//   leave     the slice ended with the core at `cur`
// Each slice comes through enter and leave, most with nothing watched: that case is decided
// inline, the rest out of line (sh2_loop_resume, sh2_loop_leave).
Sh2LoopJump sh2_loop_resume(u32 core, Sh2CpuContext& c, s32 counter, u32 cur, u32 pending);
inline Sh2LoopJump sh2_loop_enter(u32 core, Sh2CpuContext& c, s32 counter, u32 cur, u32 pending) {
    Sh2LoopWatch& w = sh2_loop_watch[core];
    ++w.serial;
    if (w.mode == Sh2LoopMode::kIdle) return {0, cur};
    return sh2_loop_resume(core, c, counter, cur, pending);
}
// Whether a jump back to `head` in the region at `fetch_start`, the instruction before `end` the
// last one run, would find nothing to do in sh2_loop_back: nothing is watched and the place is
// left alone, in the first entry it is looked for at. The dispatch loop then passes it by
// (which can only leave a loop to plain execution, never change what the core does).
inline bool sh2_loop_passes(const Sh2LoopWatch& w, u32 fetch_start, u32 head, u32 end) {
    if (w.mode != Sh2LoopMode::kIdle) return false;
    const u64 key          = sh2_loop_key(fetch_start, head, end);
    const Sh2LoopReject& r = w.rejected[sh2_loop_key_home(key)];
    return r.key == key && static_cast<s32>(r.until - w.serial) > 0;
}
void sh2_loop_record(u32 core, const Sh2CpuContext& c, u32 cur, s32 counter);

// Held slices. A sleeping slice of a loop whose count off stores nothing but heartbeats in the
// communication words (or in SDRAM: see sdram_held below) is held: the counter takes the slice's
// budget, and nothing else moves until something may look at what the held slices would have left,
// when they are counted off at once (sh2_loop_catch_up), exactly as one by one. Until then the
// core's registers, position and counter and its heartbeats' bytes are not what plain execution
// leaves. They are counted off before: the core's next slice that does not sleep, any access to
// those bytes (sh2_loop_comm_touch: the communication words' readers and writers, and the other
// core's loop, which also counts them off before it trusts its store marks where it reads
// them), a reset, the end of a frame, and a check that compares the machine. Bit c of
// `sh2_loop_held`: core c holds slices; bit b of `sh2_loop_held_comm`: a held heartbeat
// stores byte b of the words.
extern u32 sh2_loop_held;
extern u16 sh2_loop_held_comm;
// A held loop may also count a heartbeat in SDRAM. SDRAM has no hook on the SH-2s' own reads
// (their generated code reads it straight), so such a loop is held only while the other core
// runs no code: from a slice where the other core's loop is asleep (its next slice that runs
// code then fails its sleeping slice first). Bit c of `sdram_held` (memory/store_marks.h):
// core c holds such slices. They are counted off before the other core's next slice that runs
// code (where its sleeping slice fails), before any other unit reaches SDRAM (sdram_touch)
// and before the other core's loop looks at bytes they store.
void sh2_loop_catch_up(u32 core);  // the core's held slices counted off, registers written
inline void sh2_loop_catch_up_all() {
    if (sh2_loop_held != 0) {
        sh2_loop_catch_up(0);
        sh2_loop_catch_up(1);
    }
}
// The same for a check comparing the machine, which leaves how long a loop is held as a run
// without the check would.
void sh2_loop_catch_up_for_check(u32 core);
inline void sh2_loop_catch_up_all_for_check() {
    if (sh2_loop_held != 0) {
        sh2_loop_catch_up_for_check(0);
        sh2_loop_catch_up_for_check(1);
    }
}
// Bytes [o, o + n) of the communication words are about to be read or written.
inline void sh2_loop_comm_touch(u32 o, u32 n) {
    if ((sh2_loop_held_comm & (((1u << n) - 1) << (o & 15))) != 0) sh2_loop_catch_up_all();
}

// A sleeping slice: a core whose last slice counted its loop off to the slice's end, found at
// the next one where that left it, with no interrupt choice due and nothing the loop reads
// changed (its store marks standing, or what it reads read again where they moved), has the
// slice counted off at once, before the slice's dispatch: the counter, the position and the loop's
// stores and heartbeats as a count off in sh2_loop_enter leaves them, but the registers left
// unwritten (Sh2LoopWatch::stale) where no heartbeat's count is held in one. True when the slice
// was counted off so; otherwise (and always where `may_sleep` is false: a slice run alone) the
// registers are written and the slice runs as usual.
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
    if (w.mode != Sh2LoopMode::kAsleep) return Sh2Sleep::kRun;
    if (w.held != 0) {
        if (w.worked_out ? sh2_loop_hold_slice<kCore, true>(c, may_sleep)
                         : sh2_loop_hold_slice<kCore, false>(c, may_sleep))
            return Sh2Sleep::kSlept;
    } else if (w.paired) {
        return sh2_loop_pair_slice<kCore>(c, may_sleep);
    } else if (w.worked_out ? sh2_loop_sleep_slice<kCore, true>(c, may_sleep)
                            : sh2_loop_sleep_slice<kCore, false>(c, may_sleep)) {
        return Sh2Sleep::kSlept;
    }
    // (A status wait whose partner's bit came, now paired: the slice is handed over.)
    return w.paired ? sh2_loop_pair_slice<kCore>(c, may_sleep) : Sh2Sleep::kRun;
}
// The core's registers written where sleeping slices left them unwritten: before anything
// but the core's own slices looks at them or sets them (a reset, the end of a frame).
void sh2_loop_settle(u32 core);

// A copy of the core's context given the registers it has (for a check comparing records),
// the core's own left as it is.
void sh2_loop_view(u32 core, Sh2CpuContext& copy);
Sh2LoopJump sh2_loop_back(u32 core, Sh2CpuContext& c, u32 head, u32 end, s32 counter);
void sh2_loop_region_left(u32 core);
inline void sh2_loop_left(u32 core) {
    if (sh2_loop_watch[core].mode != Sh2LoopMode::kIdle) sh2_loop_region_left(core);
}
void sh2_loop_leave(u32 core, const Sh2CpuContext& c, u32 cur);
// Whether sh2_loop_leave has nothing to do: nothing is watched, or the slice ended where this
// slice's count off of an asleep loop left the core.
inline bool sh2_loop_left_as_counted(const Sh2LoopWatch& w, u32 cur) {
    return w.mode == Sh2LoopMode::kIdle ||
           (w.mode == Sh2LoopMode::kAsleep && w.exit_serial == w.serial &&
            w.trace[w.exit_step].cur == cur);
}

}  // namespace varn
