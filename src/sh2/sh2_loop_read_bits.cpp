// SH-2 waiting loops, the bits that matter (see sh2_loop_read_bits.h).

#include "sh2/sh2_loop_read_bits.h"

namespace varn {

using namespace sh2_loops;

namespace sh2_loops {

// Rounds whose reads were noted (note_derived), by core: a loop kept aside (take_kept) is kept
// again only where the watch qualified a round since it was taken back.
std::array<u32, 2> qualifications;

}  // namespace sh2_loops

namespace sh2_loops {
namespace {

// What the analysis of a round's reads gave (which registers follow from which read, which
// bits of each read matter), kept to be used again for a round that is the same in all the
// analysis looks at: each step's instruction, access and whether it counts a heartbeat
// (`key`: address, then instruction, kind and size, bit 7 of the size for a heartbeat's
// step), and the registers whose values gave a mask (`use`: step and register, `used`: the
// value).
struct Sh2LoopAnalysis {
    u32 steps = 0;  // 0: nothing kept
    std::array<u64, kSh2LoopSteps> key{};
    u32 uses = 0;
    std::array<u16, 8> use{};
    std::array<u32, 8> used{};
    bool ok = false;
    std::array<u32, kSh2LoopAccesses> care{};
    u32 whole = 0;  // bit j: every bit of read j matters
    std::array<u8, kSh2LoopSteps> deriveds{};
    std::array<std::array<Sh2LoopDerived, kSh2LoopDerivedRegs>, kSh2LoopSteps> derived{};
};

// The last rounds analysed, for each core: a wait on a status bit that changes every line is
// woken and recorded again each time, often two loops in turn.
struct Sh2LoopAnalyses {
    std::array<Sh2LoopAnalysis, 2> kept{};
    u32 next = 0;
};

std::array<Sh2LoopAnalyses, 2> loop_analyses;

// A step as the analysis of a round's reads looks at it (Sh2LoopAnalysis::key).
u64 analysis_key(const Sh2LoopStep& st, bool counted) {
    return static_cast<u64>(st.addr) << 32 | static_cast<u64>(st.ir) << 16 |
           static_cast<u64>(st.kind) << 8 | st.size | (counted ? 0x80u : 0u);
}

// Which registers follow from which reads of the round, before each step, and which bits of
// each read the round's course depends on (Sh2LoopWatch::care). A register follows from a
// read from the load that gives it until something else is put in it, through copies, shifts,
// zero extensions and ANDs with a constant; TST, CMP and the shifts that set T tell the bits
// that matter. Any other use of such a register (arithmetic, a store, an address, a second
// read mixed in) makes every bit of its read matter. The round is followed twice, so that the
// registers a round leaves to the next are known at its start; and what is worked out is
// checked against the registers recorded. Worked out only for loops that read the 32X VDP
// status, whose blank bits follow the position: other reads change where a loop stores, or
// by a store that wakes it anyway, and are checked whole.
// A register that follows from a read: the read, and how its value was shifted (right by
// `sh`, left where negative) and masked on the way.
struct Taint {
    u8 read  = 0;
    s32 sh   = 0;
    u32 mask = 0;
};

// The analysis of one round (analyse_reads), instruction by instruction.
class ReadAnalysis {
  public:
    ReadAnalysis(const Sh2LoopWatch& w, const std::array<bool, kSh2LoopSteps>& in_counter,
                 Sh2LoopAnalysis& out)
        : w_(w), in_counter_(in_counter), out_(out) {
        out_.uses = 0;
    }

    // The round followed twice.
    void run() {
        for (u32 pass = 0; pass < 2 && ok_; ++pass) {
            for (u32 i = 0; i < w_.steps; ++i) {
                if (pass == 1) note_derived(i);
                step(i);
            }
        }
    }

    // What was found, into `out`.
    void finish() {
        out_.ok    = ok_;
        out_.whole = 0;
        for (u32 j = 0; j < w_.reads; ++j) {
            out_.care[j] = care_[j];
            if (whole_[j]) out_.whole |= 1u << j;
        }
        if (!ok_) {
            for (u32 i = 0; i < w_.steps; ++i) out_.deriveds[i] = 0;
        }
        out_.steps = keep_ ? w_.steps : 0;
        for (u32 i = 0; i < out_.steps; ++i)
            out_.key[i] = analysis_key(w_.trace[i], in_counter_[i]);
    }

  private:
    void set(u32 x, const Taint& v) {
        t_[x] = v;
        on_ |= 1u << x;
    }
    void clear(u32 x) { on_ &= ~(1u << x); }
    bool is_on(u32 x) const { return (on_ >> x & 1) != 0; }

    // The read step `st` is, if it is a read noted in the watch.
    u32 read_of(const Sh2LoopStep& st) const {
        for (u32 j = 0; j < w_.reads; ++j) {
            if (w_.read[j].addr == st.addr && w_.read[j].size == st.size) return j;
        }
        return kSh2LoopAccesses;
    }
    // Bits `b` of a register following from a read, as bits of the read.
    u32 unmap(const Taint& x, u32 b) const {
        b &= x.mask;
        const u32 l    = x.sh >= 0 ? b << x.sh : b >> -x.sh;
        const u32 size = w_.read[x.read].size;
        const u32 own  = size_mask(size);
        return (l & own) | ((l & ~own) != 0 ? 1u << (8 * size - 1) : 0);
    }
    // A register's value that gives a mask: the analysis holds for rounds where it is the same.
    void uses_value(u32 i, u32 x, u32 v) {
        const u16 at = static_cast<u16>(i << 4 | x);
        for (u32 k = 0; k < out_.uses; ++k) {
            if (out_.use[k] == at) return;
        }
        if (out_.uses == out_.use.size()) {
            keep_ = false;
            return;
        }
        out_.use[out_.uses]    = at;
        out_.used[out_.uses++] = v;
    }
    void test(u32 r, u32 b) {
        if (is_on(r)) care_[t_[r].read] |= unmap(t_[r], b);
    }
    void give_up(u32 r) {
        if (is_on(r)) whole_[t_[r].read] = true;
        clear(r);
    }
    void give_up_all(u32 regs) {
        for (u32 left = regs; left != 0; left &= left - 1) {
            give_up(static_cast<u32>(std::countr_zero(left)));
        }
    }
    void shift(u32 r, s32 by) {
        Taint& x = t_[r];
        if (!is_on(r)) return;
        x.mask = by >= 0 ? x.mask >> by : x.mask << -by;
        x.sh += by;
        if (x.sh > 31 || x.sh < -31) x = {x.read, 0, 0};
    }

    // The registers following from a read before step `i` (second pass).
    void note_derived(u32 i) {
        u32 k = 0;
        for (u32 left = on_; left != 0; left &= left - 1) {
            const u32 x = static_cast<u32>(std::countr_zero(left));
            if (k == kSh2LoopDerivedRegs) {
                ok_ = false;
                break;
            }
            out_.derived[i][k++] = {static_cast<u8>(x), t_[x].read, static_cast<s8>(t_[x].sh),
                                    t_[x].mask};
        }
        out_.deriveds[i] = static_cast<u8>(k);
    }

    void step(u32 i) {
        const Sh2LoopStep& st = w_.trace[i];
        // The registers the instruction uses that follow from a read.
        const u32 used = on_ & regs_used(st.ir);
        if (st.kind == kLoad) {
            load(i, used);
        } else if (used != 0 && !register_step(i)) {
            give_up_all(used);
        }
    }

    // A load: the registers forming its address must be exact; its destination follows from it.
    void load(u32 i, u32 used) {
        const Sh2LoopStep& st = w_.trace[i];
        const u32 ir = st.ir, n = (ir >> 8) & 15, m = (ir >> 4) & 15;
        const u32 hi = ir >> 12;
        u32 address  = 0;
        if (hi == 0x0) address = 1u | 1u << m;
        if (hi == 0x5 || hi == 0x6 || hi == 0x8) address = 1u << m;
        if (hi == 0x4) address = 1u << n;
        if (hi == 0xC) address = n == 0xC ? 1u : 0u;
        give_up_all(used & address);
        const u32 j = in_counter_[i] ? kSh2LoopAccesses : read_of(st);
        u32 dest    = 16;
        switch (ir >> 12) {
            case 0x0:
            case 0x5:
            case 0x6:
            case 0x9:
            case 0xD:
                dest = n;
                break;
            case 0x8:
                dest = 0;
                break;
            case 0xC:
                if (n >= 4 && n <= 6) dest = 0;
                if (n == 0xC && j < kSh2LoopAccesses) care_[j] |= ir & 0xFF;
                break;
            default:  // LDS.L, LDC.L: into a system register
                if (j < kSh2LoopAccesses) whole_[j] = true;
                break;
        }
        if ((ir >> 12) == 0x6 && (ir & 4) != 0 && n == m) dest = 16;  // @Rn+,Rn
        if (dest < 16 && j < kSh2LoopAccesses) {
            set(dest, {static_cast<u8>(j), 0, ~0u});
        } else if (dest < 16) {
            clear(dest);
        } else if (j < kSh2LoopAccesses && (ir >> 12) == 0x6) {
            whole_[j] = true;
        }
    }

    // Any other instruction that uses a register following from a read: whether it is one the
    // analysis follows (copies, extensions, ANDs, tests, compares, shifts, new values); else
    // every bit of the reads those registers follow from matters.
    bool register_step(u32 i) {
        const u32 ir = w_.trace[i].ir, n = (ir >> 8) & 15, m = (ir >> 4) & 15;
        const auto& r = w_.trace[i].state.r;
        const bool tn = is_on(n), tm = is_on(m);
        const u32 lo = ir & 15;
        switch (ir >> 12) {
            case 0x6:
                if (lo == 3 || lo == 0xC || lo == 0xD) {  // MOV, EXTU.B, EXTU.W Rm,Rn
                    if (tm) {
                        set(n, t_[m]);
                        if (lo != 3) t_[n].mask &= lo == 0xC ? 0xFFu : 0xFFFFu;
                    } else {
                        clear(n);
                    }
                    return true;
                }
                if (tm) give_up(m);
                clear(n);  // anything else of group 6 puts a new value in Rn
                return true;
            case 0x2:
                if (lo == 8 || lo == 9) {  // TST, AND Rm,Rn
                    if (n == m) {
                        if (lo == 8) test(n, ~0u);
                        return true;
                    }
                    if (tn && tm) return false;
                    uses_value(i, tn ? m : n, tn ? r[m] : r[n]);
                    if (lo == 8) {
                        test(tn ? n : m, tn ? r[m] : r[n]);
                    } else if (tn) {
                        t_[n].mask &= r[m];
                    } else {
                        set(n, t_[m]);
                        t_[n].mask &= r[n];
                    }
                    return true;
                }
                if (lo == 0xC && !(tn && tm)) {  // CMP/STR
                    test(tn ? n : m, ~0u);
                    return true;
                }
                return false;
            case 0x3:
                if ((lo == 0 || lo == 2 || lo == 3 || lo == 6 || lo == 7) && !(tn && tm)) {
                    test(tn ? n : m, ~0u);  // CMP/EQ, HS, GE, HI, GT
                    return true;
                }
                return false;
            case 0x4:
                return shift_step(ir, n);
            case 0x8:
                if (n == 8) {  // CMP/EQ #imm,R0
                    test(0, ~0u);
                    return true;
                }
                return false;
            case 0xC:
                if (n == 8) {  // TST #imm,R0
                    test(0, ir & 0xFF);
                    return true;
                }
                if (n == 9) {  // AND #imm,R0
                    if (is_on(0)) t_[0].mask &= ir & 0xFF;
                    return true;
                }
                if (n == 7) {  // MOVA: a new value in R0
                    clear(0);
                    return true;
                }
                return false;
            case 0xE:  // MOV #imm,Rn
                clear(n);
                return true;
            case 0x0:
                if (lo == 0xA || lo == 2 || (ir & 0xFF) == 0x29) {  // STS, STC, MOVT
                    clear(n);
                    return true;
                }
                return false;
            default:
                return false;
        }
    }

    // Group 4: the compares with zero and the shifts.
    bool shift_step(u32 ir, u32 n) {
        switch (ir & 0xFF) {
            case 0x11:  // CMP/PZ: the sign bit
                test(n, 0x80000000u);
                return true;
            case 0x15:  // CMP/PL
                test(n, ~0u);
                return true;
            case 0x01:  // SHLR: T takes bit 0
                test(n, 1);
                shift(n, 1);
                return true;
            case 0x00:  // SHLL: T takes bit 31
                test(n, 0x80000000u);
                shift(n, -1);
                return true;
            case 0x09:
            case 0x19:
            case 0x29:  // SHLR2, SHLR8, SHLR16
                shift(n, (ir & 0xF0) == 0 ? 2 : (ir & 0xF0) == 0x10 ? 8 : 16);
                return true;
            case 0x08:
            case 0x18:
            case 0x28:  // SHLL2, SHLL8, SHLL16
                shift(n, (ir & 0xF0) == 0 ? -2 : (ir & 0xF0) == 0x10 ? -8 : -16);
                return true;
            default:
                return false;
        }
    }

    const Sh2LoopWatch& w_;
    const std::array<bool, kSh2LoopSteps>& in_counter_;
    Sh2LoopAnalysis& out_;
    std::array<Taint, 16> t_;
    u32 on_ = 0;  // bit x: Rx follows from a read (t_[x])
    std::array<u32, kSh2LoopAccesses> care_{};
    std::array<bool, kSh2LoopAccesses> whole_{};
    bool keep_ = true;
    bool ok_   = true;
};

[[gnu::noinline]] void analyse_reads(const Sh2LoopWatch& w,
                                     const std::array<bool, kSh2LoopSteps>& in_counter,
                                     Sh2LoopAnalysis& out) {
    ReadAnalysis a(w, in_counter, out);
    a.run();
    a.finish();
}

// The analysis kept for a round the same in all it looks at, if any.
const Sh2LoopAnalysis* kept_analysis(const Sh2LoopAnalyses& kept, const Sh2LoopWatch& w,
                                     const std::array<bool, kSh2LoopSteps>& in_counter) {
    for (const Sh2LoopAnalysis& a : kept.kept) {
        if (a.steps != w.steps) continue;
        bool same = true;
        for (u32 i = 0; i < w.steps && same; ++i)
            same = a.key[i] == analysis_key(w.trace[i], in_counter[i]);
        for (u32 k = 0; k < a.uses && same; ++k)
            same = w.trace[a.use[k] >> 4].state.r[a.use[k] & 15] == a.used[k];
        if (same) return &a;
    }
    return nullptr;
}

}  // namespace
}  // namespace sh2_loops

namespace sh2_loops {

[[gnu::noinline]] void note_derived(u32 core, Sh2LoopWatch& w,
                                    const std::array<bool, kSh2LoopSteps>& in_counter) {
    ++qualifications[core];
    w.masked_reads = false;
    w.status_blank = 0;
    w.status_held  = false;
    bool status    = false;
    for (u32 j = 0; j < w.reads; ++j) {
        w.care[j] = size_mask(w.read[j].size);
        status    = status || overlap(location(w.read[j].addr), w.read[j].size, 0x410A, 2);
    }
    if (!status) return;
    // (The status straight from the VDP, where the 32X unit gives the way.)
    for (u32 j = 0; j < w.reads; ++j) {
        const Sh2LoopAccess& r = w.read[j];
        w.status_read[j]       = kSh2StatusNone;
        if (r.image == nullptr && sh2_vdp_status_way.status != nullptr)
            w.status_read[j] = status_form(r.addr, r.size);
    }
    // A loop woken and recorded again is most often one analysed a moment ago.
    Sh2LoopAnalyses& kept    = loop_analyses[core];
    const Sh2LoopAnalysis* a = kept_analysis(kept, w, in_counter);
    if (a == nullptr) {
        Sh2LoopAnalysis& fresh = kept.kept[kept.next];
        kept.next              = (kept.next + 1) % kept.kept.size();
        analyse_reads(w, in_counter, fresh);
        a = &fresh;
    }
    if (!a->ok) {
        for (u32 i = 0; i < w.steps; ++i) w.deriveds[i] = 0;
        return;
    }
    std::copy_n(a->deriveds.begin(), w.steps, w.deriveds.begin());
    std::copy_n(a->derived.begin(), w.steps, w.derived.begin());
    // What is worked out must give the registers recorded.
    u32 whole = a->whole;
    for (u32 i = 0; i < w.steps; ++i) {
        for (u32 k = 0; k < w.deriveds[i]; ++k) {
            const Sh2LoopDerived& d = w.derived[i][k];
            const Sh2LoopAccess& r  = w.read[d.read];
            if (derived_value(d, r.value, r.size) != w.trace[i].state.r[d.reg])
                whole |= 1u << d.read;
        }
    }
    for (u32 j = 0; j < w.reads; ++j) {
        Sh2LoopAccess& r = w.read[j];
        // A place the round also stores is checked whole (what a store there leaves).
        bool stored = false;
        for (u32 k = 0; k < w.stores; ++k) stored = stored || shares(w.store[k], r);
        w.care[j] =
            (whole >> j & 1) != 0 || stored ? size_mask(r.size) : a->care[j] & size_mask(r.size);
        w.now[j]       = r.value;
        w.masked_reads = w.masked_reads || w.care[j] != size_mask(r.size);
    }
    // The status bits tested, as bits of the word: where they are blank bits alone, how long
    // they hold follows from the position.
    u32 tested = 0;
    bool timed = sh2_vdp_status_way.blank_lasts != nullptr;
    for (u32 j = 0; j < w.reads; ++j) {
        const Sh2LoopAccess& r = w.read[j];
        const u32 care         = w.care[j];
        const u8 form          = w.status_read[j];
        if (form == kSh2StatusWord) tested |= care;
        if (form == kSh2StatusHigh) tested |= care << 8;
        if (form == kSh2StatusLow) tested |= care;
        // (a read reaching the status other than as noted above: its bits are not worked out)
        if (form == kSh2StatusNone && overlap(location(r.addr), r.size, 0x410A, 2)) timed = false;
    }
    if (timed && w.masked_reads && (tested & ~0xC000u) == 0) w.status_blank = tested;
}

}  // namespace sh2_loops

}  // namespace varn
