// SH-2 waiting loops, pairing and hand-over (see sh2_loop_pairing.h).

#include "sh2/sh2_loop_pairing.h"

namespace varn {

using namespace sh2_loops;

namespace sh2_loops {
namespace {

// Whether kept wait `k` may be counted off so: its one read the status, no SR load, and two
// rounds within a slice (what it reads in a slice is what its registers follow from at the
// slice's end).
static bool pairable(const Sh2LoopKept& k, const Sh2CpuContext& c) {
    return k.valid && k.reads == 1 && k.status_read[0] != kSh2StatusNone && k.sr_loads == 0 &&
           k.region == c.fetch_start && static_cast<s32>(2 * k.round) <= -c.slice_cycles;
}

// Whether the status read `v` gives what kept wait `k`'s round read, in the bits it tests.
static bool status_as_kept(const Sh2LoopKept& k, u32 v) {
    return ((v ^ k.read[0].value) & (k.masked_reads ? k.care[0] : ~0u)) == 0;
}

// Where a count off of kept wait `k` from step `s`, the counter `x` before it, ends.
[[gnu::always_inline]] inline const Sh2LoopEnd& kept_end(Sh2LoopKept& k, u32 s, s32 x) {
    Sh2LoopEnd& e = k.ends[(s * 0x9E3779B1u ^ static_cast<u32>(x)) % k.ends.size()];
    if (e.x != x || e.s != s) [[unlikely]]
        e = find_end(k, s, x);
    return e;
}

// Whether kept wait `k`'s code stands as recorded: compared, its store marks taken (`seen`)
// where it does.
[[gnu::noinline]] static bool code_compared(const Sh2LoopKept& k, const Sh2CpuContext& c,
                                            std::array<u32, kSh2LoopMarks>& seen) {
    for (u32 i = 0; i < k.code_runs; ++i) {
        const Sh2LoopCodeRun& run = k.code_run[i];
        if (!same_bytes(c.fetch_image + run.cur, &k.code_bytes[run.at], run.bytes)) return false;
    }
    for (u32 i = 0; i < k.marks; ++i) seen[i] = s32x_store_marks[k.mark[i]];
    return true;
}

// The same, seen from the marks where they stand as taken.
[[gnu::always_inline]] inline bool code_stands(const Sh2LoopKept& k, const Sh2CpuContext& c,
                                               std::array<u32, kSh2LoopMarks>& seen) {
    if (k.marked) {
        bool stand = true;
        for (u32 i = 0; i < k.marks; ++i) stand &= seen[i] == s32x_store_marks[k.mark[i]];
        if (stand) return true;
    }
    return code_compared(k, c, seen);
}

// The registers kept wait `k` gives the core before step `s`, each as `f(register, value)`:
// its record's where the round names them (of those in `regs`; the core's own are left where it
// does not), those following from its read worked out from what it gave last, and SR and the
// others (the run state too where `kStatus`).
template <bool kStatus, class Registers, class F>
[[gnu::always_inline]] inline void each_kept_register(const Sh2LoopKept& k, u32 s, u32 regs,
                                                      bool t_own, Registers& c, F f) {
    const Sh2LoopState& t = k.trace[s].state;
    u32 derived           = 0;
    if (k.masked_reads) {
        for (u32 j = 0; j < k.deriveds[s]; ++j) derived |= 1u << k.derived[s][j].reg;
    }
    for (u32 named = regs & ~derived; named != 0; named &= named - 1) {
        const u32 x = static_cast<u32>(std::countr_zero(named));
        f(c.r[x], t.r[x]);
    }
    for (u32 j = 0; derived != 0 && j < k.deriveds[s]; ++j) {
        const Sh2LoopDerived& d = k.derived[s][j];
        f(c.r[d.reg], derived_value(d, k.now[d.read], k.read[d.read].size));
    }
    f(c.sr, t_own ? (t.sr & ~kSh2SrT) | (c.sr & kSh2SrT) : t.sr);
    f(c.gbr, t.gbr);
    f(c.vbr, t.vbr);
    f(c.mach, t.mach);
    f(c.macl, t.macl);
    f(c.pr, t.pr);
    f(c.div_q, t.div_q);
    f(c.div_m, t.div_m);
    if constexpr (kStatus) f(c.status, t.status);
}

// The core's registers written as kept wait `k` has them before step `s`, where it has them as
// the wait has them at some step of its round: those that vary through it (T left where it is
// the core's own, `t_own`).
static void write_kept_registers(const Sh2LoopKept& k, u32 s, bool t_own, Sh2CpuContext& c) {
    each_kept_register<false>(k, s, k.varies, t_own, c, [](u32& to, u32 v) { to = v; });
}

// Whether the core has them all.
static bool has_kept_registers(const Sh2LoopKept& k, u32 s, bool t_own, const Sh2CpuContext& c) {
    u32 d = 0;
    each_kept_register<true>(k, s, k.named, t_own, c, [&](const u32& is, u32 v) { d |= is ^ v; });
    return d == 0;
}

// Whether T before step `s` of the wait the paired core is in is the core's own (`rounds`:
// those the watch has counted off).
[[gnu::always_inline]] inline bool t_own(const Sh2LoopKeptPair& kp, const Sh2LoopKept& k, u32 s,
                                         u64 rounds) {
    return kp.fresh && rounds == kp.arrived && s <= k.t_set;
}

}  // namespace
}  // namespace sh2_loops

namespace sh2_loops {

// A paired core's registers written where the last slice left it (in `c`, the core's own
// context or a copy). A paired core has, while its registers are left unwritten, those of a
// step of the round of the wait it is in: as checked at that wait's head (has_kept_registers,
// fits_head), or as a count off of the wait left them before it was paired.
void write_pair_registers(u32 core, Sh2CpuContext& c) {
    const Sh2LoopKeptPair& kp = kept_loops[core];
    const Sh2LoopKept& k      = kp.slot[kp.in];
    write_kept_registers(k, kp.at, t_own(kp, k, kp.at, sh2_loop_watch[core].rounds_counted), c);
}

// A status wait whose sleeping slice found the bits its partner waits for: paired where the
// watch holds it as it was taken back (its partner kept beside it), the core placed as its
// count off left it, registers written.
void start_pair(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w) {
    Sh2LoopKeptPair& kp = kept_loops[core];
    if (kp.taken >= 2 || kp.qualified != qualifications[core]) return;
    Sh2LoopKept& k = kp.slot[kp.taken];
    if (!pairable(k, c) || !pairable(kp.slot[kp.taken ^ 1], c) || w.exit_step >= k.steps) return;
    kp.in    = kp.taken;
    kp.at    = w.exit_step;
    kp.fresh = false;
    k.now[0] = w.now[0];
    sh2_loop_move(w, Sh2LoopMove::kPair);
}

}  // namespace sh2_loops

namespace sh2_loops {
namespace {

// The end of a pairing: the core's registers written where they were left unwritten, and the
// watch's loop no longer counted off. `how`: what the slice's check did.
// (The core runs code next: the other core's held SDRAM heartbeats are counted off, as where
// a sleeping slice fails.)
static Sh2Sleep end_pair(u32 core, Sh2CpuContext& c, Sh2LoopWatch& w, Sh2Sleep how) {
    if (sh2_loop_unwritten(w)) write_pair_registers(core, c);
    sh2_loop_move(w, Sh2LoopMove::kDrop);
    if ((sdram_held & (2u >> core)) != 0) sh2_loop_catch_up(core ^ 1);
    return how;
}

// The slice of the wait the core is in, counted off from its kept record: `v` what its read
// gives in this slice.
[[gnu::always_inline]] inline void count_off_kept(Sh2CpuContext& c, Sh2LoopWatch& w,
                                                  Sh2LoopKeptPair& kp, Sh2LoopKept& k, u32 v) {
    const s32 x         = c.cycle_counter;
    const Sh2LoopEnd& e = kept_end(k, kp.at, x);
    const u32 i         = e.i;
    k.now[0]            = v;
    kp.at               = i;
    w.rounds_counted += e.rounds;
    ++w.slices_slept;
    ++w.serial;
    sh2_loop_move(w, Sh2LoopMove::kUnwritten);
    c.irq_check = 0;
    c.branch_carry += e.carry;
    c.cycle_counter = x + e.cycles;
    c.cur           = k.cur[i];
    c.next          = c.cur + 2;
    c.pc            = c.fetch_start + c.cur;
}

// Register `x` as kept wait `k` has it before step `s` where its read gives `v`.
u32 kept_register(const Sh2LoopKept& k, u32 s, u32 x, u32 v) {
    for (u32 j = 0; j < k.deriveds[s]; ++j) {
        const Sh2LoopDerived& d = k.derived[s][j];
        if (d.reg == x) return derived_value(d, v, k.read[d.read].size);
    }
    return k.trace[s].state.r[x];
}

// T as kept wait `k`'s test sets it where its read gives `v`.
bool exit_t(const Sh2LoopKept& k, u32 v) {
    const u32 s = k.test_step, ir = k.trace[s].ir;
    const auto reg = [&](u32 x) { return kept_register(k, s, x, v); };
    switch (ir >> 12) {
        case 0x2:
            return (reg((ir >> 8) & 15) & reg((ir >> 4) & 15)) == 0;  // TST Rm,Rn
        case 0xC:
            return (reg(0) & (ir & 0xFF)) == 0;  // TST #imm,R0
        case 0x8:
            return reg(0) == sign_extend8(ir & 0xFF);  // CMP/EQ #imm,R0
        default:
            return reg((ir >> 8) & 15) == reg((ir >> 4) & 15);  // CMP/EQ Rm,Rn
    }
}

// The cycles plain execution takes from step `s` of kept wait `a` to its end where its read
// gives `v` and the round is left; -1 where it is not worked out (the round is not one whose
// exit may be, or `v` keeps it going).
s32 cycles_to_exit(const Sh2LoopKept& a, u32 s, u32 v) {
    if (!a.exits || exit_t(a, v) == a.taken_when) return -1;
    const u32 r       = a.read_step;
    const s32 to_read = s <= r ? a.at[r] - a.at[s] : static_cast<s32>(a.round) - a.at[s] + a.at[r];
    return to_read + a.exit_cycles;
}

// The slices at most a wait's status bits may keep for it to be paired on at a hand-over.
inline constexpr u32 kSh2PairLasts = 32;

// Instructions a hand-over may run plainly before the other wait's head: the rest of a round,
// the round that reads the change, and the code between.
inline constexpr u32 kSh2HandOverSteps = 3 * kKeptSteps;

// A paired slice whose status read gives `v`, not what the wait the core is in waits on: where
// it is what the other waits on, the hand-over takes the core to the other's head (the round
// left worked out where it allows, cycles_to_exit, then the code between run plainly; else all
// of it run plainly from where the core stands, its registers written; a choice with no
// interrupt pending takes nothing), and the other is counted off from there where its code
// stands and the core has the registers of its record.
template <u32 kCore>
[[gnu::noinline]] static Sh2Sleep hand_over(u32 v) {
    constexpr u32 core  = kCore;
    Sh2CpuContext& c    = kCore == 0 ? sh2_context : sh2s_context;
    Sh2LoopWatch& w     = sh2_loop_watch[core];
    Sh2LoopKeptPair& kp = kept_loops[core];
    const u32 to        = kp.in ^ 1;
    Sh2LoopKept& p      = kp.slot[to];
    Sh2LoopKept& a      = kp.slot[kp.in];
    const s32 exit      = cycles_to_exit(a, kp.at, v);
    if (exit >= 0 && c.cycle_counter + exit < 0 && pairable(p, c) && status_as_kept(p, v)) {
        // The round left within the slice, worked out: the core at its end with the registers
        // the round leaves, then run plainly through the code between to the other's head.
        a.now[0] = v;
        write_kept_registers(a, 0, false, c);
        c.sr = (c.sr & ~kSh2SrT) | (a.taken_when ? 0 : kSh2SrT);
        sh2_loop_move(w, Sh2LoopMove::kWritten);
        end_pair(core, c, w, Sh2Sleep::kRun);
        c.irq_check = 0;
        c.cycle_counter += exit;
        c.cur  = a.end;
        c.next = c.cur + 2;
        c.pc   = c.fetch_start + c.cur;
    } else {
        end_pair(core, c, w, Sh2Sleep::kRun);
        if (!pairable(p, c) || !status_as_kept(p, v)) return Sh2Sleep::kRun;
        c.irq_check = 0;
    }
    // (Both waits in the region the core runs in: pairable.)
    if (c.cur != p.head) {
        const Sh2RunTo run = sh2_run_to(core, p.region, p.head, kSh2HandOverSteps);
        if (run.left) return Sh2Sleep::kLeft;
        if (run.ended) return Sh2Sleep::kSlept;
        if (!run.arrived) return Sh2Sleep::kGoOn;
    }
    if (!code_stands(p, c, kp.seen[to])) return Sh2Sleep::kGoOn;
    p.now[0] = v;
    // (T where the wait sets it before reading it: whatever the core brought is its own.)
    const bool fresh = p.t_set < p.steps;
    if (!has_kept_registers(p, 0, fresh, c)) return Sh2Sleep::kGoOn;
    // (A wait whose bits keep long is left to the watch, which holds it: cheaper than pairing.)
    if (sh2_vdp_status_way.blank_lasts(p.status_blank) > kSh2PairLasts) return Sh2Sleep::kGoOn;
    kp.in      = to;
    kp.at      = 0;
    kp.fresh   = fresh;
    kp.arrived = w.rounds_counted;
    sh2_loop_move(w, Sh2LoopMove::kPair);
    count_off_kept(c, w, kp, p, v);
    return Sh2Sleep::kSlept;
}

}  // namespace
}  // namespace sh2_loops

// (For each core apart: its records, and its context, which `c` is, at addresses known when
// compiled.)
template <u32 kCore>
Sh2Sleep sh2_loop_pair_slice(Sh2CpuContext&, bool may_sleep) {
    constexpr u32 core  = kCore;
    Sh2CpuContext& c    = kCore == 0 ? sh2_context : sh2s_context;
    Sh2LoopWatch& w     = sh2_loop_watch[core];
    Sh2LoopKeptPair& kp = kept_loops[core];
    Sh2LoopKept& k      = kp.slot[kp.in];
    catch_up_reached(core, k);
    // Where the last slice left the core, and since then nothing but other units ran: no
    // interrupt to choose from, the registers as left (unwritten, or written as they were), the
    // wait's code as recorded. (What else pairable looks at stays as it was while paired.)
    if (!may_sleep || (c.irq_check != 0 && c.irq_pending != 0) || c.fetch_start != k.region ||
        c.fetch_image == nullptr || c.pc - c.fetch_start != k.cur[kp.at] ||
        static_cast<s32>(2 * k.round) > -c.slice_cycles || !speed_paths_enabled() ||
        !code_stands(k, c, kp.seen[kp.in]) ||
        (!sh2_loop_unwritten(w) &&
         !has_kept_registers(k, kp.at, t_own(kp, k, kp.at, w.rounds_counted), c)))
        return end_pair(core, c, w, Sh2Sleep::kRun);
    const u32 v = status_now(k.status_read[0]);
    if (!status_as_kept(k, v)) return hand_over<kCore>(v);
    count_off_kept(c, w, kp, k, v);
    return Sh2Sleep::kSlept;
}
template Sh2Sleep sh2_loop_pair_slice<0>(Sh2CpuContext& c, bool may_sleep);
template Sh2Sleep sh2_loop_pair_slice<1>(Sh2CpuContext& c, bool may_sleep);

}  // namespace varn
