#pragma once
// The 68000 core's speed paths: shortcuts that reach exactly the state plain execution
// reaches, only faster. All obey the switch in base/speed_paths.h; off, the dispatch loop runs
// each instruction as a step of its own (src/m68k/m68k.cpp) and none of these runs.
//
// - Chained dispatch: the opcode table holds each handler followed by the step to the next
//   instruction (chained), with the Bcc after a test or compare run in the test's step. Where
//   the frame loop lends it the work between two slices, the main CPU's chain goes on into
//   the next slice itself (slice_goes_on).
// - The wait loops of the main CPU: a TST or BTST #k loop on a flag and a MOVE/BTST loop on a
//   status bit whose read is steady run all their rounds up to the slice end at once, and the
//   next slice resumes them (M68kWaitStop); so does the MOVE/BTST loop with a call at its
//   head, once the machine has found the CPU in it between slices.
// - Delay loops: the rounds of a DBcc that branches to itself run at once up to the slice end.
// - Running off an image: the guard bytes behind every fetch region read as opcode 0x0000,
//   whose table entry looks at the position before it runs the instruction, so that the
//   dispatch step never has to.
//
// The instruction families name these entries where they build their patterns
// (tst_entry, btst_entry, move_entry, run_off_entry, dbcc_entry, add_bcc_pattern); the
// instructions themselves hold none of it.

#include <algorithm>
#include <array>
#include <cstring>

#include "base/speed_paths.h"
#include "m68k/m68k_ea.h"
#include "m68k/m68k_flags.h"
#include "m68k/ops_branch.h"

namespace varn::m68k {

// ---------------------------------------------------------------------------------------
// Chained dispatch
// ---------------------------------------------------------------------------------------

// The longest chain of instructions one dispatch step runs (see chained).
inline constexpr u32 kM68kChainLength = 64;

// Whether a handler's table entry runs a conditional branch that follows it in its step.
enum class Then { kNext, kBranch };

// The step from a slice that an instruction's cycles ended into the next one, inside the
// chain, where the frame loop allows it (defined with the wait loops below).
template <class I>
[[gnu::noinline]] bool slice_goes_on(u32 cycles, u32 counter);

// What the opcode table holds for instruction handler H: H itself, followed by the dispatch
// step for the next instruction, so that each handler ends in its own indirect jump and the
// host's branch predictor learns which instruction follows which. The counter is carried in
// the record (the instruction just run is accounted before the next is fetched). The chain
// returns H's cycles, unaccounted, to the dispatch loop when they end a slice that does not
// go on (slice_goes_on) and after kM68kChainLength instructions (one with the speed paths off),
// which bounds the stack where the compiler makes no tail call.
//
// The entries of the tests and compares (Then::kBranch) run a Bcc that follows them in the
// same step rather than through the table, on the commonest pair of all; the Bcc runs as
// the instruction it is (its own accounting and slice end). They do so only when the table's
// entry for the next opcode is the Bcc entry, so that a table whose entries stand in for
// others (a counting run) sees every instruction.
template <class I, M68kHandler H, Then T = Then::kNext>
u32 chained(u32 ir) {
    auto& c           = I::cpu();
    const u32 cycles  = H(ir);
    const u32 counter = static_cast<u32>(c.cycle_counter) + cycles;
    if (counter < cycles || --I::chain_left() == 0) [[unlikely]] {
        if (!I::kIsMain || counter >= cycles || !slice_goes_on<I>(cycles, counter)) return cycles;
    } else {
        c.cycle_counter = static_cast<s32>(counter);
    }
    u32 next          = load_be32(memory_arena + c.fetch_pos);
    M68kHandler entry = I::table()[next >> 16];
    if constexpr (T == Then::kBranch) {
        if (entry == &chained<I, &op_bcc<I>>) {
            // The Bcc's own step, inline: its accounting and slice end as its entry has them.
            // The counter is read back, as a Bcc that halts has parked it (leave_slice).
            const u32 branch = op_bcc<I>(next);
            const u32 after  = static_cast<u32>(c.cycle_counter) + branch;
            if (after < branch || --I::chain_left() == 0) [[unlikely]] {
                if (!I::kIsMain || after >= branch || !slice_goes_on<I>(branch, after))
                    return branch;
            } else {
                c.cycle_counter = static_cast<s32>(after);
            }
            next  = load_be32(memory_arena + c.fetch_pos);
            entry = I::table()[next >> 16];
        }
    }
    return entry(next);
}

// ---------------------------------------------------------------------------------------
// Running off an image
// ---------------------------------------------------------------------------------------

// The entry of ORI.B #imm,Dn (H), which serves opcode 0x0000, the guard bytes' opcode: when
// the position lies past its fetch region the PC reached is resolved afresh (run_off_image)
// instead of running H.
template <class I, M68kHandler H>
u32 run_off_checked(u32 ir) {
    if (ran_off_image<I>()) [[unlikely]]
        return run_off_image<I>();
    return H(ir);
}

template <class I, M68kHandler H>
consteval M68kHandler run_off_entry() {
    return &run_off_checked<I, H>;
}

// ---------------------------------------------------------------------------------------
// Delay loops
// ---------------------------------------------------------------------------------------

// DBcc branching to itself with a condition that does not hold (DBF, the usual delay): a
// round reads nothing, writes nothing and leaves the flags as they are, so each one only counts
// the register's low word down and takes the branch's cycles, until the word runs out. The
// rounds that leave the slice running are taken at once; the round after them runs as the
// instruction, so that it meets the slice end, or the word's expiry, as it always would.
template <class I, M68kHandler Dbcc>
[[gnu::noinline]] u32 delay_loop(u32 ir) {
    auto& c       = I::cpu();
    const u32 op  = ir >> 16;
    const s32 now = c.cycle_counter;
    if (!speed_paths_enabled() || now >= 0 || !in_jump_window(c, c.fetch_pos) ||
        ((op & 0x0F00) != 0x0100 && m68k_test_condition((op >> 8) & 15, c.sr)))
        return Dbcc(ir);
    u32& d        = dreg<I>(op);
    const u32 low = d & 0xFFFF;
    // Rounds whose cycles keep the counter below zero, at most the ones that branch.
    const u32 rounds = std::min(low, (0u - static_cast<u32>(now) - 1) / kDbccBranchCycles);
    if (rounds == 0) return Dbcc(ir);
    set_sized<Size::kWord>(d, low - rounds);
    return rounds * kDbccBranchCycles + Dbcc(ir);
}

// The entry of DBcc (handler Dbcc): a displacement of -2 branches to the instruction itself.
template <class I, M68kHandler Dbcc>
[[gnu::flatten]] u32 dbcc_then_delay(u32 ir) {
    if ((ir & 0xFFFF) == 0xFFFE) [[unlikely]]
        return delay_loop<I, Dbcc>(ir);
    return Dbcc(ir);
}
template <class I, M68kHandler Dbcc>
consteval M68kHandler dbcc_entry() {
    return &dbcc_then_delay<I, Dbcc>;
}

// ---------------------------------------------------------------------------------------
// Wait loops
// ---------------------------------------------------------------------------------------

// The subroutine at the head of a called poll loop (below), as found in its code: the call's
// length (BSR.S 2, BSR.W 4), its target and the hops on from there (BRA.S or BRA.W, at most
// kCallHopsMax), `at[hops]` being the flag's test, the test's length (0: no such subroutine), the
// flag's address and size, the condition of the branch after the test and the RTS it goes to:
// all the subroutine's code says, so that code found equal is the same subroutine. Positions
// are arena positions.
inline constexpr u32 kCallHopsMax = 2;
struct CallSub {
    u32 call_length = 0;
    u32 hops        = 0;
    std::array<u32, kCallHopsMax + 1> at{};
    u32 test_length = 0;
    u32 flag        = 0;
    u32 flag_size   = 0;
    u32 cc          = 0;
    u32 rts         = 0;

    bool operator==(const CallSub&) const = default;
};

// Where the last slice left a wait loop of the main CPU (a loop on a steady read that ran its
// rounds to the slice end: the TST, BTST or poll loop below), with what the loop is: the
// position the slice stopped at, the loop's first instruction (the one that reads), the
// function that resumes the loop, the address it reads, for the poll loop the register it
// loads, the bit it tests (the BTST loop's too) and whether it goes round while the bit is set,
// and the loop's code bytes as they were. A slice that starts at that position calls `resume`:
// having checked the code and the state afresh, it runs the rest of the round and the rounds up
// to the slice end at once and returns the cycles to add to the record (whose counter it may
// have moved on), or 0 where the slice is to run as usual. `size` is the bytes the loop reads
// and `goes_round` tells whether a value read there keeps the loop going (its own test, the
// record left as it was), for the replay of whole wait slices (m68k_wait_replay.h).
struct M68kWaitStop {
    u32 at                    = 0xFFFFFFFFu;
    u32 start                 = 0;
    u32 (*resume)()           = nullptr;
    bool (*goes_round)(u32 v) = nullptr;
    u32 address               = 0;
    u32 size                  = 0;
    u32 reg                   = 0;
    u32 bit                   = 0;
    bool while_set            = false;
    std::array<u32, 3> code{};
    // A called poll loop's subroutine (else test_length 0) and the value its flag had (the
    // test's flags are worked out from it), and whether the parts of the loop outside `code`
    // and `address` are still as its rounds were run with (null: the loop has none).
    CallSub call{};
    u32 call_flag   = 0;
    bool (*holds)() = nullptr;
};
extern M68kWaitStop m68k_wait_stop;

// Where the frame loop takes the work between two slices into the chain (m68k_slice_go_on), an
// instruction whose cycles end a slice is followed by the next slice's first one as the chain
// goes on, instead of the slice body's entry. The slice ends as the dispatch loop and the
// slice body would end it (the counter accounted, `pc` stored); the next one goes on only
// where its entry would do nothing but add the slice length (run_slice_body): the slice is not
// skipped, no halt is found, no interrupt is to be looked for, no wait loop resumes and the
// position is still the one to run from. The step counts against the chain's length as well.
// True when the next slice has begun.
template <class I>
[[gnu::noinline]] bool slice_goes_on(u32 cycles, u32 counter) {
    auto& c = I::cpu();
    if (m68k_slice_go_on == nullptr || m68k_slices_to_go_on == 0 || cycles == kLeaveSlice ||
        static_cast<s32>(counter + static_cast<u32>(c.slice_cycles)) >= 0 ||
        (c.status & kM68kStatusHalted) != 0 || c.halt_pending != 0 || c.irq_check == 1 ||
        c.fetch_base != c.jump_base || c.fetch_pos == m68k_wait_stop.at || --I::chain_left() == 0)
        return false;
    c.cycle_counter = static_cast<s32>(counter);
    c.pc            = m68k_current_pc(c);
    c.exit_pc       = c.pc;
    if (!m68k_slice_go_on()) {
        c.cycle_counter = static_cast<s32>(counter - cycles);  // accounted by the dispatch loop
        return false;
    }
    --m68k_slices_to_go_on;
    c.cycle_counter = static_cast<s32>(counter + static_cast<u32>(c.slice_cycles));
    return true;
}

// The twelve code bytes at arena position `pos` as raw words (compared, never interpreted):
// enough for every wait loop. They lie in a fetch region or in the guard bytes behind it.
M68K_INLINE std::array<u32, 3> wait_loop_code(u32 pos) {
    std::array<u32, 3> code;
    std::memcpy(code.data(), memory_arena + pos, sizeof code);
    return code;
}

// The resume's checks, common to every loop: the code is unchanged and the loop lies in the
// jump window; then, when the rest of the round (`partial` cycles, to the loop's first
// instruction) leaves the slice running and the loop's read is still steady, the counter
// moves on by them and the position to the loop's start. False, with nothing changed,
// otherwise. Only a slice run with the speed paths on resumes a loop (see run_slice_body).
template <class I>
M68K_INLINE bool resume_checks(u32 size) {
    const auto& w = m68k_wait_stop;
    return wait_loop_code(w.start) == w.code && in_jump_window(I::cpu(), w.start) &&
           m68k_read_is_steady(w.address, size);
}
template <class I>
M68K_INLINE bool resume_at_loop_start(u32 partial) {
    auto& c           = I::cpu();
    const s32 counter = c.cycle_counter;
    if (counter >= 0 || partial >= 0u - static_cast<u32>(counter)) return false;
    c.cycle_counter = static_cast<s32>(static_cast<u32>(counter) + partial);
    c.fetch_pos     = m68k_wait_stop.start;
    return true;
}

// Where a loop whose rounds repeat unchanged ends within the slice. `cycles` are the loop's
// instructions in order, starting with the running one; `counter` is the counter before it.
// Gives the cycles from the running instruction up to and including the one whose cycles end
// the slice, and that instruction's index in `cycles`; cycles 0 when the running instruction
// ends the slice itself.
struct LoopEnd {
    u32 cycles;
    u32 last;
};
M68K_INLINE LoopEnd loop_end(s32 counter, const u32* cycles, u32 n) {
    u32 round = 0;
    for (u32 i = 0; i < n; ++i) round += cycles[i];
    const u32 left = 0u - static_cast<u32>(counter);  // cycles until the counter reaches 0
    if (counter >= 0 || cycles[0] >= left) return {0, 0};
    // Whole rounds that leave the counter below zero, then instruction by instruction: at most
    // one more round is needed, as the whole rounds leave at most a round's cycles.
    u32 total = (left - 1) / round * round;
    for (u32 i = 0; i + 1 < n; ++i) {
        total += cycles[i];
        if (total >= left) return {total, i};
    }
    return {total + cycles[n - 1], n - 1};
}
template <std::size_t N>
M68K_INLINE LoopEnd loop_end(s32 counter, const std::array<u32, N>& cycles) {
    return loop_end(counter, cycles.data(), N);
}

// The address of the absolute operand (abs.W or abs.L, its first word in `ir`) of the
// instruction at arena position `pos`: the wait loops look at it once the instruction has run
// and the position has moved past it.
template <Mode M>
M68K_INLINE u32 absolute_address(u32 ir, u32 pos) {
    if constexpr (M == Mode::kAw) {
        return sign_extend16(ir & 0xFFFF);
    } else {
        static_assert(M == Mode::kAl, "not an absolute mode");
        return (ir << 16) | load_be16(memory_arena + pos + 4);
    }
}

// ---- The TST and BTST loops ----
//
// A loop that waits on a flag in memory, as code waits for its interrupt handler to set one,
// or on one bit of a byte, as code waits for the V blank on the video chip's status:
//
//     loop:  TST.B (xxx).L       (or TST.W, or an (xxx).W address)
//            Bcc.S loop
//
//     loop:  BTST  #k,(xxx).L    (or an (xxx).W address; bit k modulo 8)
//            Bcc.S loop
//
// When the read is steady (m68k_steady_read: read again in this slice it gives the same value
// and changes nothing more) and the flags the test just set take the branch, every round
// until the slice ends reads the same value, sets the same flags and branches again: they
// change nothing but the counter and the position. The test's entry then runs them all at
// once, up to and including the instruction whose cycles end the slice (the test or the
// branch of the last round), and returns the test's cycles and theirs. Both loops are one
// piece of code over the test (TstTest, BtstTest): its length, cycles, the bytes it reads,
// where their address stands and the flags it sets from them.
template <class I, Size S, Mode M>
inline constexpr bool kCanWait = I::kIsMain && (S == Size::kByte || S == Size::kWord) &&
                                 (M == Mode::kAw || M == Mode::kAl);

// TST.B or TST.W (xxx): N and Z from the value, V and C cleared.
template <Size S, Mode M>
struct TstTest {
    static constexpr Size kSize  = S;
    static constexpr u32 kLength = 2 + kExtBytes<M, S>;
    static constexpr u32 kCycles = kTstCycles;
    static u32 address(u32 ir, u32 pos) { return absolute_address<M>(ir, pos); }
    static u32 bit(u32) { return 0; }
    template <class I>
    static void set_flags(u32 value, u32) {
        set_logic_flags<I, S>(value);
    }
};

// BTST #k,(xxx): the bit number in the word after the opcode (the low word of `ir`), the
// address after it; Z from the bit (`bit`, as a mask), nothing else.
template <Mode M>
struct BtstTest {
    static constexpr Size kSize  = Size::kByte;
    static constexpr u32 kLength = 4 + kExtBytes<M, Size::kByte>;
    static constexpr u32 kCycles = kBtstImmMemoryCycles;
    static u32 address(u32, u32 pos) {
        // The operand as it stands for an instruction two bytes on, whose first words hold it.
        return absolute_address<M>(load_be32(memory_arena + pos + 2), pos + 2);
    }
    static u32 bit(u32 ir) { return 1u << (ir & 7); }
    template <class I>
    static void set_flags(u32 value, u32 bit) {
        set_bit_z<I>(value, bit);
    }
};

template <class I, class T>
u32 resume_wait_loop();

// Whether the loop goes round on `value`: the flags its test would set from it take the
// branch (worked out on a copy of the status register).
template <class I, class T>
bool wait_loop_goes_round(u32 value) {
    auto& c         = I::cpu();
    const auto kept = c.sr;
    T::template set_flags<I>(value, m68k_wait_stop.bit);
    const u32 cc     = load_be16(memory_arena + m68k_wait_stop.start + T::kLength) >> 8;
    const bool round = m68k_test_condition(cc, c.sr);
    c.sr             = kept;
    return round;
}

// The rounds after a test at `pos_test` whose flags take the branch: runs them up to the slice
// end and returns their cycles with the test's, or 0 when the test ends the slice itself. The
// record's counter is the one before the test.
template <class I, class T>
M68K_INLINE u32 run_wait_rounds(u32 pos_test) {
    auto& c           = I::cpu();
    const LoopEnd end = loop_end(c.cycle_counter, std::array{T::kCycles, kBranchTakenCycles});
    if (end.cycles == 0) return 0;
    c.fetch_pos       = end.last == 0 ? pos_test + T::kLength : pos_test;
    m68k_wait_stop.at = c.fetch_pos;
    return end.cycles;
}

// True when `bcc`, the word after the test, is Bcc.S (not BRA or BSR) back to the test.
template <class T>
M68K_INLINE bool branches_back_to_test(u32 bcc) {
    return (bcc & 0xF0FF) == (0x6000u | ((0u - (T::kLength + 2)) & 0xFF)) && (bcc & 0x0E00) != 0;
}

// Called with the position past the test (`ir` its first words), whose read and flags are
// done, the branch after it going back to it, and the test's read found steady before it was
// made.
template <class I, class T>
M68K_INLINE u32 run_wait_loop(u32 ir, u32 bcc) {
    auto& c            = I::cpu();
    const u32 pos_test = c.fetch_pos - T::kLength;
    // The branch is taken with the flags just set.
    if (!m68k_test_condition(bcc >> 8, c.sr) || !in_jump_window(c, pos_test)) return 0;
    const u32 cycles = run_wait_rounds<I, T>(pos_test);
    if (cycles != 0) {
        auto& w      = m68k_wait_stop;
        w.start      = pos_test;
        w.resume     = &resume_wait_loop<I, T>;
        w.goes_round = &wait_loop_goes_round<I, T>;
        w.address    = T::address(ir, pos_test);
        w.size       = kSizeBytes<T::kSize>;
        w.reg        = 0;
        w.bit        = T::bit(ir);
        w.while_set  = false;
        w.code       = wait_loop_code(pos_test);
        w.call       = {};
        w.call_flag  = 0;
        w.holds      = nullptr;
    }
    return cycles;
}

// A test (handler Test) with the branch back to it after it. Whether its read is steady is
// asked before the test reads: a read that reports a bit once (and clears it) is not, and
// after it the bus could no longer tell.
template <class I, class T, M68kHandler Test>
[[gnu::noinline, gnu::flatten]] u32 test_wait_loop(u32 ir, u32 bcc) {
    if (!speed_paths_enabled()) return Test(ir);
    const u32 pos_test = I::cpu().fetch_pos;
    const bool steady  = m68k_read_is_steady(T::address(ir, pos_test), kSizeBytes<T::kSize>);
    const u32 cycles   = Test(ir);
    if (steady) {
        if (const u32 rounds = run_wait_loop<I, T>(ir, bcc)) return rounds;
    }
    return cycles;
}

// The entry of a test (handler Test) that can be such a loop.
template <class I, class T, M68kHandler Test>
u32 test_then_wait(u32 ir) {
    const u32 bcc = load_be16(memory_arena + I::cpu().fetch_pos + T::kLength);
    if (branches_back_to_test<T>(bcc)) [[unlikely]]
        return test_wait_loop<I, T, Test>(ir, bcc);
    return Test(ir);
}

// The entry of TST.B or TST.W on memory (handler Tst).
template <class I, Size S, Mode M, M68kHandler Tst>
consteval M68kHandler tst_entry() {
    if constexpr (kCanWait<I, S, M>) {
        return &test_then_wait<I, TstTest<S, M>, Tst>;
    } else {
        return Tst;
    }
}

// The entry of BTST #k,<ea> on memory (handler Btst).
template <class I, Mode M, M68kHandler Btst>
consteval M68kHandler btst_entry() {
    if constexpr (kCanWait<I, Size::kByte, M>) {
        return &test_then_wait<I, BtstTest<M>, Btst>;
    } else {
        return Btst;
    }
}

// A slice that starts where the last one left the loop: when the branch stands first and its
// condition goes round, it is taken as it would run; then the test reads the value and the
// loop's rounds run at once as above (see M68kWaitStop).
template <class I, class T>
u32 resume_wait_loop() {
    auto& c       = I::cpu();
    const auto& w = m68k_wait_stop;
    if (!resume_checks<I>(kSizeBytes<T::kSize>)) return 0;
    const u32 cc = load_be16(memory_arena + w.start + T::kLength) >> 8;
    u32 partial  = 0;  // the cycles from here to the test
    if (c.fetch_pos != w.start) {
        if (!m68k_test_condition(cc, c.sr)) return 0;
        partial = kBranchTakenCycles;
    }
    if (!resume_at_loop_start<I>(partial)) return 0;
    T::template set_flags<I>(bus_read<I, T::kSize>(w.address), w.bit);
    if (m68k_test_condition(cc, c.sr)) {
        if (const u32 cycles = run_wait_rounds<I, T>(w.start)) return cycles;
    }
    c.fetch_pos = w.start + T::kLength;
    return T::kCycles;
}

// ---- The poll loop ----
//
// A loop that polls one bit of a status word:
//
//     loop:  MOVE.W (xxx).L,Dn
//            BTST   #k,Dn
//            BEQ.S  loop            (or BNE.S)
//
// When the word's read is steady and the bit keeps the loop going, every round until the
// slice ends does the same: the MOVE's entry runs them all at once, up to and including the
// instruction whose cycles end the slice, and returns the MOVE's cycles and theirs.
template <class I, Size S, Mode Src, Mode Dst>
inline constexpr bool kCanPoll =
    I::kIsMain&& S == Size::kWord&& Src == Mode::kAl&& Dst == Mode::kDn;

inline constexpr u32 kPollMoveLength = 6;       // MOVE.W (xxx).L,Dn
inline constexpr u32 kPollBtstOffset = 6;       // the BTST's offset from the MOVE
inline constexpr u32 kPollBccOffset  = 10;      // the branch's
inline constexpr u32 kPollBranch     = 0x66F4;  // BNE.S back to the MOVE (BEQ: bit 8 clear)

// The BTST and the branch of a poll loop whose MOVE at arena position `pos_move` loads Dn:
// the bit tested, and whether the loop goes round while it is set (BNE) or clear (BEQ).
// The words read past the MOVE lie in its fetch region or in the guard bytes behind it.
struct PollTail {
    bool valid;
    u32 bit;
    bool while_set;
};
M68K_INLINE PollTail poll_tail(u32 pos_move, u32 n, u32 branch = kPollBranch) {
    const u8* code = memory_arena + pos_move + kPollBtstOffset;
    const u32 bcc  = load_be16(code + 4);
    if (load_be16(code) != (0x0800u | n) || (bcc & 0xFEFF) != branch) return {};
    return {true, 1u << (load_be16(code + 2) & 31), (bcc & 0x0100) == 0};
}

template <class I>
u32 resume_poll_loop();

// Whether the poll loop goes round on `value`, the word the MOVE loads into the low half of
// its register.
template <class I>
bool poll_loop_goes_round(u32 value) {
    const auto& w = m68k_wait_stop;
    const u32 d   = (dreg<I>(w.reg) & 0xFFFF0000u) | (value & 0xFFFF);
    return ((d & w.bit) != 0) == w.while_set;
}

// The rounds after a MOVE that has just loaded `d`, when `d` keeps the loop going: runs them
// up to the slice end (see above) and returns their cycles with the MOVE's, or 0 when the
// MOVE ends the slice itself. The record's counter is the one before the MOVE.
template <class I>
M68K_INLINE u32 run_poll_rounds(u32 pos_move, u32 d, u32 bit) {
    auto& c = I::cpu();
    const LoopEnd end =
        loop_end(c.cycle_counter,
                 std::array{kMoveToRegisterCycles, kBtstImmRegisterCycles, kBranchTakenCycles});
    if (end.cycles == 0) return 0;
    if (end.last != 0) set_bit_z<I>(d, bit);  // the last round's BTST ran
    c.fetch_pos = pos_move + (end.last == 0 ? kPollBtstOffset : end.last == 1 ? kPollBccOffset : 0);
    m68k_wait_stop.at = c.fetch_pos;
    return end.cycles;
}

// The wait stop for the poll loop whose MOVE at arena position `pos_move` (its first word in
// `ir`) loads Dn (`n`), with its tail `t` and its resume, and for a called one its
// subroutine, the flag's value and the check of both.
template <class I>
M68K_INLINE void stop_at_poll_loop(u32 ir, u32 pos_move, u32 n, const PollTail& t, u32 (*resume)(),
                                   const CallSub& call = {}, u32 flag = 0,
                                   bool (*holds)() = nullptr) {
    auto& w      = m68k_wait_stop;
    w.start      = pos_move;
    w.resume     = resume;
    w.goes_round = &poll_loop_goes_round<I>;
    w.address    = absolute_address<Mode::kAl>(ir, pos_move);
    w.size       = 2;
    w.reg        = n;
    w.bit        = t.bit;
    w.while_set  = t.while_set;
    w.code       = wait_loop_code(pos_move);
    w.call       = call;
    w.call_flag  = flag;
    w.holds      = holds;
}

// Called with the position past the MOVE (`ir`), whose read, flags and register store are
// done, the branch two instructions on already looked at, and the MOVE's read found steady
// before it was made.
template <class I>
M68K_INLINE u32 run_poll_loop(u32 ir) {
    auto& c            = I::cpu();
    const u32 op       = ir >> 16;
    const u32 n        = (op >> 9) & 7;
    const u32 pos_move = c.fetch_pos - kPollMoveLength;
    const PollTail t   = poll_tail(pos_move, n);
    const u32 d        = dreg<I>(n);
    if (!t.valid || ((d & t.bit) != 0) != t.while_set || !in_jump_window(c, pos_move)) return 0;
    const u32 cycles = run_poll_rounds<I>(pos_move, d, t.bit);
    if (cycles != 0) stop_at_poll_loop<I>(ir, pos_move, n, t, &resume_poll_loop<I>);
    return cycles;
}

// A MOVE (handler Move) with BEQ.S or BNE.S back to it two instructions on. Whether its read
// is steady is asked before the MOVE reads (see test_wait_loop).
template <class I, M68kHandler Move>
[[gnu::noinline, gnu::flatten]] u32 move_poll_loop(u32 ir) {
    if (!speed_paths_enabled()) return Move(ir);
    const u32 pos_move = I::cpu().fetch_pos;
    const bool steady  = m68k_read_is_steady(absolute_address<Mode::kAl>(ir, pos_move), 2);
    const u32 cycles   = Move(ir);
    if (steady) {
        if (const u32 rounds = run_poll_loop<I>(ir)) return rounds;
    }
    return cycles;
}

// The entry of a MOVE (handler Move) that can be such a loop.
template <class I, M68kHandler Move>
u32 move_then_poll(u32 ir) {
    const u32 bcc = load_be16(memory_arena + I::cpu().fetch_pos + kPollBccOffset);
    if ((bcc & 0xFEFF) == kPollBranch) [[unlikely]]
        return move_poll_loop<I, Move>(ir);
    return Move(ir);
}

template <class I, Size S, Mode Src, Mode Dst, M68kHandler Move>
consteval M68kHandler move_entry() {
    if constexpr (kCanPoll<I, S, Src, Dst>) {
        return &move_then_poll<I, Move>;
    } else {
        return Move;
    }
}

// A slice that starts where the last one left a poll loop: when the rest of the round (the
// BTST and the branch, or the branch) goes on to the MOVE, they are taken as they would run
// (the BTST's Z is overwritten by the MOVE's flags), the MOVE reads the word, and the loop's
// rounds run at once as above (see M68kWaitStop).
template <class I>
u32 resume_poll_loop() {
    auto& c       = I::cpu();
    const auto& w = m68k_wait_stop;
    if (!resume_checks<I>(2)) return 0;
    u32 partial = 0;  // the cycles from here to the MOVE
    if (c.fetch_pos == w.start + kPollBtstOffset) {
        if (((dreg<I>(w.reg) & w.bit) != 0) != w.while_set) return 0;
        partial = kBtstImmRegisterCycles + kBranchTakenCycles;
    } else if (c.fetch_pos == w.start + kPollBccOffset) {
        if ((c.sr.z != 0) != w.while_set) return 0;  // BNE goes round on Z clear, BEQ on Z set
        partial = kBranchTakenCycles;
    }
    if (!resume_at_loop_start<I>(partial)) return 0;
    const u32 value = I::read16(w.address);
    u32& d          = dreg<I>(w.reg);
    d               = (d & 0xFFFF0000u) | value;
    set_logic_flags<I, Size::kWord>(value);
    if (((d & w.bit) != 0) == w.while_set) {
        if (const u32 cycles = run_poll_rounds<I>(w.start, d, w.bit)) return cycles;
    }
    c.fetch_pos = w.start + kPollBtstOffset;
    return kMoveToRegisterCycles;
}

// ---- The called poll loop ----
//
// The poll loop with a call at its head to a subroutine that returns at once while a flag in
// work RAM says so (the call is where a game would do its work once the flag is set):
//
//     loop:  BSR.S  sub            (or BSR.W)
//            MOVE.W (xxx).L,Dn
//            BTST   #k,Dn
//            BEQ.S  loop           (or BNE.S)
//     sub:   BRA    test           (none, one or two hops: BRA.S or BRA.W)
//     test:  TST.B  (xxx).W        (or TST.W, or an (xxx).L address)
//            Bcc.S  back
//     back:  RTS
//
// Every round pushes the MOVE's address to the same stack slot and takes it back off. Once
// the slot holds it, with both reads steady and both branches going round, the rounds write
// nothing new: they change the counter, the position, the flags, Dn and, inside the
// subroutine, the stack pointer. A round is longer than a Genesis slice and such a loop pays
// only in a stretch in which the whole machine waits (genesis/runtime/wait_stretch.h) or,
// with the 32X, where the 68000 is held across the SH-2s' slices (genesis/runtime/m68k_hold.h),
// so no instruction looks for it: the machine does, between slices, while such a stretch or
// hold can follow (stop_at_called_poll_loop), and while m68k_wait_call_loops is set a slice
// that starts where the last one left it runs its rounds at once from there.
extern bool m68k_wait_call_loops;

// The BNE.S back to a call of `call_length` bytes before the MOVE (BEQ: bit 8 clear).
M68K_INLINE constexpr u32 call_poll_branch(u32 call_length) {
    return 0x6600u | ((0u - (call_length + kPollBccOffset + 2)) & 0xFF);
}

template <class I>
M68K_INLINE u32 read_flag(const CallSub& s) {
    return s.flag_size == 1 ? bus_read<I, Size::kByte>(s.flag) : bus_read<I, Size::kWord>(s.flag);
}

// The subroutine the call of `call_length` bytes at arena position `pos_call` calls (BSR.S
// for 2, BSR.W for 4), when it is one that tests a flag in work RAM and branches to an RTS
// (test_length 0 otherwise). Every position looked at lies in the jump window, so that the
// words read lie in a fetch region or the guard bytes behind it.
template <class I>
M68K_INLINE CallSub call_sub(u32 pos_call, u32 call_length) {
    const auto& c = I::cpu();
    const u8* m   = memory_arena;
    const u32 bsr = load_be16(m + pos_call);
    if ((bsr & 0xFF00) != 0x6100 || (bsr & 0xFF) == 0xFF) return {};
    if (((bsr & 0xFF) == 0) != (call_length == 4) || !in_jump_window(c, pos_call + 2)) return {};
    CallSub s;
    s.call_length = call_length;
    u32 pos =
        pos_call + 2 +
        (call_length == 4 ? sign_extend16(load_be16(m + pos_call + 2)) : sign_extend8(bsr & 0xFF));
    for (;;) {
        if (!in_jump_window(c, pos)) return {};
        s.at[s.hops] = pos;
        const u32 op = load_be16(m + pos);
        if ((op & 0xFF00) != 0x6000) break;
        if (s.hops == kCallHopsMax || (op & 0xFF) == 0xFF) return {};
        pos += 2 +
               ((op & 0xFF) == 0 ? sign_extend16(load_be16(m + pos + 2)) : sign_extend8(op & 0xFF));
        ++s.hops;
    }
    const u32 op = load_be16(m + pos);
    if ((op & 0xFFBE) != 0x4A38) return {};  // TST.B or TST.W, (xxx).W or (xxx).L
    const bool long_address = (op & 1) != 0;
    const u32 flag = long_address ? load_be32(m + pos + 2) : sign_extend16(load_be16(m + pos + 2));
    const u32 size = (op & 0x40) != 0 ? 2 : 1;
    if ((flag & 0xFFFFFF) < 0xE00000 || (flag & (size - 1)) != 0) return {};
    const u32 length = long_address ? 6 : 4;
    const u32 bcc    = load_be16(m + pos + length);
    if ((bcc & 0xF000) != 0x6000 || (bcc & 0x0E00) == 0 || (bcc & 0xFF) == 0 ||
        (bcc & 0xFF) == 0xFF)
        return {};
    const u32 rts = pos + length + 2 + sign_extend8(bcc & 0xFF);
    if (!in_jump_window(c, rts) || load_be16(m + rts) != 0x4E75) return {};
    s.test_length = length;
    s.flag        = flag;
    s.flag_size   = size;
    s.cc          = (bcc >> 8) & 15;
    s.rts         = rts;
    return s;
}

// Whether the subroutine's branch goes to its RTS on `flag` (the test's flags worked out on a
// copy of the status register).
template <class I>
M68K_INLINE bool call_returns_on(const CallSub& s, u32 flag) {
    auto& c         = I::cpu();
    const auto kept = c.sr;
    if (s.flag_size == 1) {
        set_logic_flags<I, Size::kByte>(flag);
    } else {
        set_logic_flags<I, Size::kWord>(flag);
    }
    const bool taken = m68k_test_condition(s.cc, c.sr);
    c.sr             = kept;
    return taken;
}

// The stack slot the call pushes to, with `sp` the stack pointer outside the subroutine, holds
// the return address to the MOVE at `pos_move` already: a long in work RAM, which reads leave
// as it is.
template <class I>
M68K_INLINE bool call_slot_holds(u32 sp, u32 pos_move) {
    const u32 slot = (sp - 4) & 0xFFFFFF;
    return (slot & 1) == 0 && slot >= 0xE00000 && slot <= 0xFFFFFC &&
           I::read32(sp - 4) == pos_move - I::cpu().fetch_base;
}

// Within the replay of whole wait slices (m68k_wait_replay.h), with the CPU where the last
// slice left the loop: the subroutine is the one found, its flag's read is steady and gives
// the value the rounds were run with, and the stack slot still holds the return address.
template <class I>
bool call_poll_loop_holds() {
    const auto& w      = m68k_wait_stop;
    const u32 pos      = I::cpu().fetch_pos;
    const u32 pos_call = w.start - w.call.call_length;
    const bool outside = pos == pos_call || pos == w.start || pos == w.start + kPollBtstOffset ||
                         pos == w.start + kPollBccOffset;
    if (!in_jump_window(I::cpu(), pos_call) ||
        !(call_sub<I>(pos_call, w.call.call_length) == w.call) ||
        !m68k_read_is_steady(w.call.flag, w.call.flag_size))
        return false;
    return read_flag<I>(w.call) == w.call_flag &&
           call_slot_holds<I>(sp<I>() + (outside ? 0 : 4), w.start);
}

// A called poll loop's round, its instructions counted from the MOVE: 0 the MOVE, 1 the BTST,
// 2 the branch back, 3 the call, from 4 the hops, then the TST (`test`), its branch and the
// RTS (`count` - 1).
struct CallRound {
    std::array<u32, 7 + kCallHopsMax> cycles;
    u32 count;
    u32 test;
};
M68K_INLINE CallRound call_round(const CallSub& s) {
    CallRound r{
        {kMoveToRegisterCycles, kBtstImmRegisterCycles, kBranchTakenCycles, kBsrCycles}, 4, 0};
    for (u32 i = 0; i < s.hops; ++i) r.cycles[r.count++] = kBranchTakenCycles;
    r.test              = r.count;
    r.cycles[r.count++] = kTstCycles;
    r.cycles[r.count++] = kBranchTakenCycles;
    r.cycles[r.count++] = kRtsCycles;
    return r;
}

// The position of instruction `i` of the round of the called poll loop whose MOVE stands at
// `pos_move`.
M68K_INLINE u32 call_round_position(const CallSub& s, const CallRound& r, u32 pos_move, u32 i) {
    if (i == 0) return pos_move;
    if (i == 1) return pos_move + kPollBtstOffset;
    if (i == 2) return pos_move + kPollBccOffset;
    if (i == 3) return pos_move - s.call_length;
    if (i <= r.test) return s.at[i - 4];
    return i == r.test + 1 ? s.at[s.hops] + s.test_length : s.rts;
}

// The rounds of the called poll loop at the wait stop from its instruction `j` on, up to and
// including the instruction whose cycles end the slice; the record's counter is the one
// before instruction `j` and its stack pointer `sp0` outside the subroutine, where the stack
// slot holds the return address. The instructions up to the next MOVE go on as a round does
// (the caller has looked), and so does the rest while the MOVE's word, `*value` when the
// MOVE has just read it or else read here when the rounds reach it, keeps the loop going.
// Returns their cycles, or 0 where the running instruction ends the slice itself or the word
// would leave the loop (nothing changed then).
template <class I>
M68K_INLINE u32 run_call_rounds(u32 j, u32 sp0, const u32* value) {
    auto& c           = I::cpu();
    auto& w           = m68k_wait_stop;
    const CallSub& s  = w.call;
    const CallRound r = call_round(s);
    std::array<u32, 7 + kCallHopsMax> from_j{};
    for (u32 k = 0; k < r.count; ++k) from_j[k] = r.cycles[(j + k) % r.count];
    const LoopEnd end = loop_end(c.cycle_counter, from_j.data(), r.count);
    if (end.cycles == 0) return 0;
    u32 part = 0;  // the cycles from instruction j to the last one without the whole rounds
    for (u32 k = 0; k <= end.last; ++k) part += from_j[k];
    const bool whole    = end.cycles != part;
    const bool the_move = whole || j == 0 || j + end.last >= r.count;
    u32 word            = 0;
    if (the_move) {
        word = value != nullptr ? *value : I::read16(w.address);
        if (!w.goes_round(word)) return 0;
    }
    // Each instruction sets the same from the same values in every round: the last round's
    // instructions (all of them after a whole round) leave the register and the flags.
    const u32 e     = (j + end.last) % r.count;
    const u32 first = whole ? (e + 1) % r.count : j;
    const u32 n     = whole ? r.count : end.last + 1;
    u32& d          = dreg<I>(w.reg);
    for (u32 k = 0; k < n; ++k) {
        const u32 i = (first + k) % r.count;
        if (i == 0) {
            d = (d & 0xFFFF0000u) | word;
            set_logic_flags<I, Size::kWord>(word);
        } else if (i == 1) {
            set_bit_z<I>(d, w.bit);
        } else if (i == r.test) {
            if (s.flag_size == 1) {
                set_logic_flags<I, Size::kByte>(w.call_flag);
            } else {
                set_logic_flags<I, Size::kWord>(w.call_flag);
            }
        }
    }
    sp<I>()     = e >= 3 && e + 1 < r.count ? sp0 - 4 : sp0;  // inside the subroutine
    c.fetch_pos = call_round_position(s, r, w.start, (e + 1) % r.count);
    w.at        = c.fetch_pos;
    return end.cycles;
}

template <class I>
u32 resume_call_poll_loop();

// The instruction of the called poll loop at the wait stop that stands at `pos`, when the
// rest of the round from it goes on to the MOVE as a round does (the branches taken, the call
// made, the subroutine returning; the flag's read is the one the rounds were run with), with
// the stack pointer outside the subroutine in `sp0`; the round's count otherwise.
template <class I>
M68K_INLINE u32 call_round_index(u32 pos, u32& sp0) {
    const auto& c     = I::cpu();
    const auto& w     = m68k_wait_stop;
    const CallSub& s  = w.call;
    const CallRound r = call_round(s);
    u32 i             = 0;
    while (i < r.count && call_round_position(s, r, w.start, i) != pos) ++i;
    sp0          = i >= 4 && i < r.count ? c.regs[kM68kA7] + 4 : c.regs[kM68kA7];
    bool goes_on = true;
    if (i == 1) goes_on = ((dreg<I>(w.reg) & w.bit) != 0) == w.while_set;
    if (i == 2) goes_on = (c.sr.z != 0) == w.while_set;  // BNE goes round on Z clear, BEQ on Z set
    if (i == r.test + 1) goes_on = m68k_test_condition(load_be16(memory_arena + pos) >> 8, c.sr);
    return goes_on ? i : r.count;
}

// A slice that starts where the last one left a called poll loop: when the code, both reads
// and the stack slot are as the rounds were run with and the rest of the round goes on to the
// MOVE, the rounds run at once from where it stands, as above.
template <class I>
u32 resume_call_poll_loop() {
    if (!m68k_wait_call_loops || !resume_checks<I>(2) || !call_poll_loop_holds<I>()) return 0;
    u32 sp0     = 0;
    const u32 j = call_round_index<I>(I::cpu().fetch_pos, sp0);
    if (j == call_round(m68k_wait_stop.call).count) return 0;
    return run_call_rounds<I>(j, sp0, nullptr);
}

// Whether the CPU stands in a called poll loop whose MOVE is at arena position `pos_move`, with
// the flag's read steady and returning at once and the stack slot holding the return address:
// if so, the wait stop is set to it, standing where the CPU stands. The branch back names the
// call's length: the head it goes to must be a call of that length.
template <class I>
M68K_INLINE bool stop_at_called_poll_loop_at(u32 pos_move) {
    const auto& c = I::cpu();
    if (!in_jump_window(c, pos_move)) return false;
    const u32 ir = load_be32(memory_arena + pos_move);
    const u32 n  = (ir >> 25) & 7;
    if (((ir >> 16) & 0xF1FF) != 0x3039) return false;  // MOVE.W (xxx).L,Dn
    const u32 bcc         = load_be16(memory_arena + pos_move + kPollBccOffset);
    const u32 call_length = (bcc & 0xFEFF) == call_poll_branch(4) ? 4 : 2;
    const u32 pos_call    = pos_move - call_length;
    if (!in_jump_window(c, pos_call)) return false;
    const PollTail t = poll_tail(pos_move, n, call_poll_branch(call_length));
    const CallSub s  = call_sub<I>(pos_call, call_length);
    if (!t.valid || s.test_length == 0 || !m68k_read_is_steady(s.flag, s.flag_size)) return false;
    const u32 flag = read_flag<I>(s);
    if (!call_returns_on<I>(s, flag)) return false;
    const M68kWaitStop kept = m68k_wait_stop;
    stop_at_poll_loop<I>(ir, pos_move, n, t, &resume_call_poll_loop<I>, s, flag,
                         &call_poll_loop_holds<I>);
    m68k_wait_stop.at = c.fetch_pos;
    u32 sp0           = 0;
    if (call_poll_loop_holds<I>() &&
        call_round_index<I>(c.fetch_pos, sp0) != call_round(m68k_wait_stop.call).count)
        return true;
    m68k_wait_stop = kept;
    return false;
}

// Whether the CPU stands in a called poll loop, as above: at its call (the MOVE after it, as
// long as the call is), its MOVE, BTST or branch, or inside its subroutine (the MOVE is then
// where the stack slot returns to).
template <class I>
bool stop_at_called_poll_loop() {
    const auto& c = I::cpu();
    const u32 pos = c.fetch_pos;
    const u32 op  = in_jump_window(c, pos) ? load_be16(memory_arena + pos) : 0;
    if ((op & 0xFF00) == 0x6100 && stop_at_called_poll_loop_at<I>(pos + ((op & 0xFF) == 0 ? 4 : 2)))
        return true;
    for (const u32 pos_move : {pos, pos - kPollBtstOffset, pos - kPollBccOffset}) {
        if (stop_at_called_poll_loop_at<I>(pos_move)) return true;
    }
    const u32 slot = c.regs[kM68kA7] & 0xFFFFFF;
    if ((slot & 1) != 0 || slot < 0xE00000 || slot > 0xFFFFFC) return false;
    return stop_at_called_poll_loop_at<I>(c.fetch_base + (I::read32(slot) & 0xFFFFFF));
}

}  // namespace varn::m68k
