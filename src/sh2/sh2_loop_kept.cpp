// SH-2 waiting loops, kept waits (see sh2_loop_kept.h).

#include "sh2/sh2_loop_kept.h"

namespace varn {

using namespace sh2_loops;

namespace sh2_loops {

std::array<Sh2LoopKeptPair, 2> kept_loops;

void forget_kept_loops() { kept_loops = {}; }

}  // namespace sh2_loops

namespace sh2_loops {
namespace {

// Whether the loop watched may be kept aside: a qualified status wait (above), not counted off
// into held or unwritten slices.
bool keepable(const Sh2LoopWatch& w) {
    return w.known && w.status_blank != 0 && w.steps <= kKeptSteps && w.reads <= kKeptReads &&
           w.stores == 0 && w.counters == 0 && w.dt_reg >= 16 && !sh2_loop_unwritten(w);
}

// The exit of kept wait `k`, where its round allows one to be worked out (Sh2LoopKept::exits).
void note_exit(Sh2LoopKept& k) {
    k.exits     = false;
    const u32 n = k.steps;
    if (n < 3) return;
    const bool slot = k.delayed[n - 2] != 0;
    const u32 b = slot ? n - 2 : n - 1, br = k.trace[b].ir;
    bool on_true = false, slotted = false;
    if (!is_branch_on_t(br, on_true, slotted) || slotted != slot ||
        k.trace[b].cur + 4 + sign_extend8(br & 0xFF) * 2 != k.head || k.trace[0].cur != k.head ||
        k.trace[n - 1].cur + 2 != k.end)
        return;
    u32 loads = 0, test = n;
    for (u32 i = 0; i < n; ++i) {
        if (i > 0 && k.trace[i].cur != k.trace[i - 1].cur + 2) return;
        if (i == b) continue;
        if (k.trace[i].kind == kLoad) {
            ++loads;
            k.read_step = i;
            continue;
        }
        bool sets_t = false;
        if (!register_only(k.trace[i].ir, sets_t) || (sets_t && i > b)) return;
        if (sets_t) test = i;
    }
    if (loads != 1 || test == n || test < k.read_step) return;
    k.test_step  = test;
    k.taken_when = on_true;
    k.exit_cycles =
        k.at[b] - k.at[k.read_step] + 1 + (slot ? static_cast<s32>(k.round) - k.at[n - 1] : 0);
    k.exits = true;
}

// What pairing kept wait `k` reads of it (its round and `named` noted): each step's position,
// the registers that vary, its exit, the step that sets T.
void note_pair_facts(Sh2LoopKept& k) {
    const u32 n = k.steps;
    for (u32 i = 0; i < n; ++i) k.cur[i] = k.trace[i].cur;
    k.varies = 0;
    for (u32 i = 0; i < n; ++i) {
        for (u32 x = 0; x < 16; ++x) {
            if (k.trace[i].state.r[x] != k.trace[0].state.r[x]) k.varies |= 1u << x;
        }
        for (u32 j = 0; j < k.deriveds[i]; ++j) k.varies |= 1u << k.derived[i][j].reg;
    }
    k.varies &= k.named;
    note_exit(k);
    k.t_set = n;
    for (u32 i = 0; i < n; ++i) {
        bool sets_t = false;
        if (k.trace[i].kind != kLoad && !register_only(k.trace[i].ir, sets_t)) break;
        if (sets_t) {
            k.t_set = i;
            break;
        }
    }
}

}  // namespace
}  // namespace sh2_loops

namespace sh2_loops {

void keep(const Sh2LoopWatch& w, Sh2LoopKept& k) {
    static_cast<Sh2LoopKeptRound&>(k) = w;
    for (Sh2LoopEnd& e : k.ends) e.x = 1;
    k.valid = true;
    k.named = 0;
    for (u32 i = 0; i < w.steps; ++i) k.named |= regs_used(w.trace[i].ir);
    note_pair_facts(k);
    u32 free = ~k.named;
    for (u32 j = 0; j < w.deriveds[0]; ++j) free |= 1u << w.derived[0][j].reg;
    for (u32 x = 0; x < 16; ++x) {
        k.own[x]     = (k.named >> x & 1) != 0 ? ~0u : 0u;
        k.at_head[x] = (free >> x & 1) != 0 ? 0u : ~0u;
    }
}

}  // namespace sh2_loops

namespace sh2_loops {
namespace {

// Whether the count offs worked out from `t` hold for the loop watched (timing_of(w) == t), for
// a loop that stores nothing and counts nothing: the fields timing_of fills, compared over the
// round's steps (a timing is made from zeros, so the entries past its steps are zeros).
static_assert(sizeof(Sh2LoopTiming) == 5 * 4 + kSh2LoopSteps * 6 + kSh2LoopAccesses * 4 + 2 * 4 + 4,
              "same_timing compares every field of Sh2LoopTiming");

bool same_timing(const Sh2LoopWatch& w, const Sh2LoopTiming& t) {
    const u32 n = w.steps;
    if (t.steps != n || t.round != w.round || t.stores != 0 || t.counters != 0 ||
        t.sr_loads != w.sr_loads || t.dt_step != kSh2LoopSteps)
        return false;
    return std::equal(w.at.begin(), w.at.begin() + n, t.at.begin()) &&
           std::equal(w.delayed.begin(), w.delayed.begin() + n, t.delayed.begin()) &&
           std::equal(w.sr_load.begin(), w.sr_load.begin() + w.sr_loads, t.sr_load.begin());
}

// Whether the core has the registers kept loop `k` had at its head, but for those its round
// never names and those that follow from a read (else the loop is recorded afresh).
bool fits_head(const Sh2LoopKept& k, const Sh2CpuContext& c) {
    const Sh2LoopState& s = k.trace[0].state;
    u32 d                 = 0;
    for (u32 x = 0; x < 16; ++x) d |= (s.r[x] ^ c.r[x]) & k.at_head[x];
    d |= (c.sr ^ s.sr) | (c.gbr ^ s.gbr) | (c.vbr ^ s.vbr) | (c.mach ^ s.mach) | (c.macl ^ s.macl) |
         (c.pr ^ s.pr) | (c.div_q ^ s.div_q) | (c.div_m ^ s.div_m) | (c.status ^ s.status);
    return d == 0;
}

// The kept loop `k` in the watch, as a qualified round recorded with the core's registers
// where the round never names them.
void take_back(Sh2LoopWatch& w, const Sh2LoopKept& k, const Sh2CpuContext& c) {
    const u32 n                        = k.steps;
    static_cast<Sh2LoopWatchRound&>(w) = k;
    // (A register the round never names holds one value all through it.)
    // (From copies held in locals, which nothing stored through `w` may reach.)
    std::array<u32, 16> taken, own = k.own;
    for (u32 x = 0; x < 16; ++x) taken[x] = c.r[x] & ~own[x];
    for (u32 i = 0; i < n; ++i) {
        std::array<u32, 16>& r = w.trace[i].state.r;
        for (u32 x = 0; x < 16; ++x) r[x] = (r[x] & own[x]) | taken[x];
    }
    for (u32 i = 0; i < n; ++i) w.code[i] = k.trace[i].ir;
    w.stores = w.counters = 0;
    w.stores_made = w.marked_stores = w.marked_counters = 0;
    w.worked_out                                        = k.masked_reads;
    w.status_held                                       = false;
    w.dt_reg                                            = 16;
    w.dt_off                                            = 0;
    w.exit_holds                                        = 0;
    w.exit_patches                                      = 0;
    w.known                                             = true;
    w.spared                                            = false;
    // The code, marks and store facts now are the kept loop's, no longer those noted from the
    // round last qualified: the next round recorded has them noted afresh.
    w.shape_steps = 0;
    // (Ends worked out for another timing are dropped, and the timing marked as none, so
    // that those worked out from here on are dropped at the next qualification too.)
    if (!same_timing(w, w.ends_timing)) {
        for (Sh2LoopEnd& e : w.ends) e.x = 1;
        w.ends_timing.steps = kSh2LoopSteps + 1;
    }
}

// The slot of `kept` holding the loop at `head`..`end` in `region`; `none` if neither does.
static u32 kept_slot(const Sh2LoopKeptPair& kept, u32 region, u32 head, u32 end, u32 none) {
    u32 found = none;
    for (u32 k = 0; k < 2; ++k) {
        const Sh2LoopKept& s = kept.slot[k];
        if (s.valid && s.head == head && s.end == end && s.region == region) found = k;
    }
    return found;
}

}  // namespace
}  // namespace sh2_loops

namespace sh2_loops {

// A jump back to `head` in the region at `fetch_start`, the instruction before `end` the last
// one run, while the watch holds another loop or none: the status wait it holds is kept aside,
// and one kept for this place is taken back (then true).
[[gnu::noinline]] bool take_kept(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w, u32 head,
                                 u32 end) {
    Sh2LoopKeptPair& kept = kept_loops[core];
    const u32 found       = kept_slot(kept, c.fetch_start, head, end, 2);
    if (keepable(w)) {
        // (In the slot its place has, else the one not used last; not copied again where it
        // is as it was taken back from there.)
        u32 to = kept_slot(kept, w.region, w.head, w.end, kept.next);
        if (to == found) to ^= 1;
        if (kept.taken != to || kept.qualified != qualifications[core]) keep(w, kept.slot[to]);
        kept.any  = true;
        kept.next = to ^ 1;
    }
    kept.taken = 2;
    if (found == 2 || !fits_head(kept.slot[found], c)) return false;
    take_back(w, kept.slot[found], c);
    kept.taken     = found;
    kept.qualified = qualifications[core];
    return true;
}

}  // namespace sh2_loops

}  // namespace varn
