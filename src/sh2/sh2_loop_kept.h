#pragma once
// SH-2 waiting loops, kept waits: status waits kept aside when the core leaves them for
// another loop, and taken back into the watch when their place comes round, rather than
// recorded again.
// May touch: the kept records and the watch (at a take back).

#include "sh2/sh2_loop_count_off.h"

namespace varn::sh2_loops {

// Status waits kept aside. A program that waits for a status bit and then for its other value
// (out of H blank, then into it, line after line) has its two loops woken in turn, each where
// the other's bit changes, and each recorded and qualified afresh at every wake. So a
// qualified wait that tests only the status's blank bits, small and storing nothing, is kept
// aside when the core leaves it for another loop, and taken back, as if recorded again, when
// its place comes round: then it is looked at as any loop come round again (its code, what
// it reads and the registers at its head), and counted off where it holds. The registers the
// round never names are not part of its course: they are taken as the core holds them (a
// line count kept in one between the waits, say), as a record made now would hold them.
inline constexpr u32 kKeptSteps = 8, kKeptReads = 2;

using Sh2LoopKeptRound = Sh2LoopRound<kKeptSteps, kKeptReads>;

struct Sh2LoopKept : Sh2LoopKeptRound {
    bool valid = false;
    u32 named  = 0;  // bit x: an instruction of the round names Rx
    // Of those, the ones whose value changes through the round or follows from a read: where the
    // core has the others as the record has them at its head, they hold all through it.
    u32 varies = 0;
    // Of each register, all ones where the round names it (else the core's value is taken),
    // and where its value at the head must be the core's for the loop to be taken back (named,
    // and not following from a read).
    std::array<u32, 16> own{}, at_head{};
    std::array<u32, kKeptSteps> cur{};  // each step's `cur`, read at every paired slice
    std::array<Sh2LoopEnd, 64> ends{};  // count offs worked out lately (paired waits), by `s`, `x`
    // How the round is left where its read gives what the wait does not wait on (note_exit): a
    // straight round of its read and register instructions, T set last by a test after the
    // read, the branch back to the head at its end (with its slot). Plain execution then runs
    // to `end` with the branch not taken, `exit_cycles` from the read's step, leaving the
    // registers of the round's head (those following from the read worked out from what it
    // gave) with T as the test sets it: worked out rather than run (hand_over).
    bool exits = false, taken_when = false;  // (the branch is taken where T is `taken_when`)
    u32 read_step = 0, test_step = 0;
    s32 exit_cycles = 0;
    // The step whose test sets T before any step of the round reads it (`steps`: none, T
    // matters at the head): up to it, T is what the core brought into the wait where it came in
    // at the head (Sh2LoopKeptPair::fresh), not the round's.
    u32 t_set = 0;
};

struct Sh2LoopKeptPair {
    std::array<Sh2LoopKept, 2> slot{};
    u32 next = 0;  // the slot a loop is kept in when neither is its own
    // The slot the watch's loop was taken back from (2: none), while it is as taken back but
    // for what a new record would change in the slot too (`now`, the registers never named):
    // `qualified` is the count of qualifications then.
    u32 taken = 2, qualified = 0;
    bool any =
        false;  // a loop was kept (else a core whose loop is no status wait looks no further)
    // Paired waits (Sh2LoopMode::kPaired): the slot the core is in, and the step of its round
    // the last slice ended at; of each slot, its code's store marks as last seen standing.
    u32 in = 0, at = 0;
    // The core came into the wait it is in at its head by a hand-over (with `rounds` counted off
    // then, Sh2LoopWatch::rounds_counted): until it ends a round or passes the step that sets T
    // (Sh2LoopKept::t_set), T up to there is its own.
    bool fresh  = false;
    u64 arrived = 0;
    std::array<std::array<u32, kSh2LoopMarks>, 2> seen{};
};

extern std::array<Sh2LoopKeptPair, 2> kept_loops;
void forget_kept_loops();
void keep(const Sh2LoopWatch& w, Sh2LoopKept& k);
// A jump back to `head` in the region at `fetch_start`, the instruction before `end` the last
// one run, while the watch holds another loop or none: the status wait it holds is kept aside,
// and one kept for this place is taken back (then true).
[[gnu::noinline]] bool take_kept(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w, u32 head,
                                 u32 end);

}  // namespace varn::sh2_loops
