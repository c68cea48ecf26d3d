// The SH-2 recompiler: blocks of SH-2 code written as x86-64 code (sh2_recompiler.h).
//
// Register use inside a block (all kept across calls, as the host's calling convention
// keeps them):
//   rbx  the core's context          r12d  the cycle counter
//   r13  the Sh2BlockRun handed back  r14   the block's record
//   r15  the core's bus page tables   rbp   the 32X SDRAM's bytes (sh2_memory)
// [rsp] holds the cycles of the last instruction its handler ran. The program's own data
// (store marks, the waiting-loop watch, the block table) is reached from r15 with a
// displacement where it lies close enough (Translator::global).
// rax, rcx, rdx, rsi and rdi are scratch; edi and esi carry a bus access's address and
// value into the handler.

#include "sh2/sh2_recompiler.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/code_cache.h"
#include "base/endian.h"
#include "base/speed_paths.h"
#include "sh2/sh2_bus.h"
#include "sh2/sh2_core.h"
#include "sh2/sh2_ops_handlers.h"
#include "sh2/sh2_speed_paths.h"
#include "sh2/x86_emitter.h"

namespace varn {

std::array<Sh2Recompiler, 2> sh2_recompiler;

namespace detail {
bool sh2_code_cache_refused = false;
u32 sh2_code_half_bytes     = kCodeCacheHalf;
u32 sh2_code_window_bytes   = 4 * kCodeCachePage;
}  // namespace detail

void sh2_recompiler_reset() {
    const u32 used =
        std::min(std::max(detail::sh2_code_half_bytes, kCodeCachePage), kCodeCacheHalf);
    for (u32 core = 0; core < 2; ++core) {
        Sh2Recompiler& r = sh2_recompiler[core];
        for (Sh2Block& b : r.blocks) b.start = 0xFFFFFFFFu;
        r.victim.fill(0);
        r.quiet    = 0;
        r.refusing = false;
        r.guard.fill(Sh2AreaGuard{});
        u8* half       = core == 0 ? work_block : work_block_second;
        r.code_begin   = half;
        r.code_end     = half != nullptr ? half + used : nullptr;
        r.code_next    = half;
        r.blocks_begin = nullptr;
    }
}

namespace sh2 {
namespace {

using namespace x86;

// ---------------------------------------------------------------------------------------
// Where things are
// ---------------------------------------------------------------------------------------

constexpr s32 field(std::size_t off) { return static_cast<s32>(off); }
Mem reg(u32 n) { return {kRbx, field(offsetof(Sh2CpuContext, r)) + static_cast<s32>(4 * n)}; }
const Mem kSr{kRbx, field(offsetof(Sh2CpuContext, sr))};
const Mem kGbr{kRbx, field(offsetof(Sh2CpuContext, gbr))};
const Mem kMach{kRbx, field(offsetof(Sh2CpuContext, mach))};
const Mem kMacl{kRbx, field(offsetof(Sh2CpuContext, macl))};
const Mem kCur{kRbx, field(offsetof(Sh2CpuContext, cur))};
const Mem kNext{kRbx, field(offsetof(Sh2CpuContext, next))};
const Mem kCarry{kRbx, field(offsetof(Sh2CpuContext, branch_carry))};
const Mem kRunCounter{kR13, field(offsetof(Sh2BlockRun, counter))};
const Mem kRunCur{kR13, field(offsetof(Sh2BlockRun, cur))};
const Mem kRunCycles{kR13, field(offsetof(Sh2BlockRun, cycles))};
const Mem kCyclesSlot{kRsp, 0};
const Mem kSeen0{kR14, field(offsetof(Sh2Block, seen0))};
const Mem kSeen1{kR14, field(offsetof(Sh2Block, seen1))};

// The page-table entry of the access kind at `table` for the page in rax.
Mem page_entry(std::size_t table) { return {kR15, field(table), kRax, 3}; }

template <class I>
Mem ctl_reg(Ctl r) {
    switch (r) {
        case Ctl::kSr:
            return kSr;
        case Ctl::kGbr:
            return kGbr;
        case Ctl::kVbr:
            return {kRbx, field(offsetof(Sh2CpuContext, vbr))};
        case Ctl::kMach:
            return kMach;
        case Ctl::kMacl:
            return kMacl;
        case Ctl::kPr:
            return {kRbx, field(offsetof(Sh2CpuContext, pr))};
    }
    return kSr;
}

// The handlers of the moves of control register `r`: to and from a general register, and
// through the stack (STC.L/STS.L to @-Rn, LDC.L/LDS.L from @Rm+). None loads SR: a new SR
// goes to its handler, as it asks for the interrupt choice.
struct CtlHandlers {
    Ctl r;
    Sh2Handler st, ld, st_predec, ld_postinc;
};
template <class I, Ctl R>
constexpr CtlHandlers ctl_handlers_of() {
    if constexpr (R == Ctl::kSr)
        return {R, &op_st<I, R>, nullptr, &op_st_predec<I, R>, nullptr};
    else
        return {R, &op_st<I, R>, &op_ld<I, R>, &op_st_predec<I, R>, &op_ld_postinc<I, R>};
}
template <class I>
constexpr std::array<CtlHandlers, 6> kCtlHandlers = {
    ctl_handlers_of<I, Ctl::kGbr>(),  ctl_handlers_of<I, Ctl::kVbr>(),
    ctl_handlers_of<I, Ctl::kMach>(), ctl_handlers_of<I, Ctl::kMacl>(),
    ctl_handlers_of<I, Ctl::kPr>(),   ctl_handlers_of<I, Ctl::kSr>()};

// ---------------------------------------------------------------------------------------
// What an instruction is to a block
// ---------------------------------------------------------------------------------------

enum class Role { kPlain, kBranch, kDelayed, kStop };

template <class I>
Role role_of(Sh2Handler h) {
    if (h == &op_illegal<I>) return Role::kStop;
    if (h == &op_bt<I, true> || h == &op_bt<I, false> || h == &op_trapa<I>) return Role::kBranch;
    for (Sh2Handler d : {&op_bt_s<I, true>, &op_bt_s<I, false>, &op_bra<I>, &op_bsr<I>, &op_braf<I>,
                         &op_bsrf<I>, &op_jmp<I>, &op_jsr<I>, &op_rts<I>, &op_rte<I>}) {
        if (h == d) return Role::kDelayed;
    }
    return Role::kPlain;
}

// ---------------------------------------------------------------------------------------
// The table's ways and the guard
// ---------------------------------------------------------------------------------------

constexpr u32 kNoStart = 0xFFFFFFFFu;

// The way of its set a new block of a place not in the table takes: an empty one, else the
// set's next in turn.
Sh2Block& way_to_take(Sh2Recompiler& rc, u32 start, u32 cur) {
    const u32 slot = sh2_block_slot(start, cur);
    Sh2Block* set  = &rc.blocks[slot];
    for (u32 w = 0; w < kSh2BlockWays; ++w) {
        if (set[w].start == kNoStart) return set[w];
    }
    return set[rc.victim[slot / kSh2BlockWays]];
}

// Where the guard keeps the area of `cur`.
Sh2AreaGuard& guard_slot(Sh2Recompiler& rc, u32 start, u32 cur) {
    static_assert(kSh2GuardAreas == 1u << 10);
    const u32 area = cur >> kSh2GuardAreaShift;
    return rc.guard[((area ^ (start >> 16)) * 0x9E3779B1u) >> 22];
}

// The guard's record of the area of `cur`, or null when it keeps none.
Sh2AreaGuard* guard_of(Sh2Recompiler& rc, u32 start, u32 cur) {
    Sh2AreaGuard& g = guard_slot(rc, start, cur);
    return g.start == start && g.area == cur >> kSh2GuardAreaShift ? &g : nullptr;
}

// A block of the area of `cur` was written in vain (its code changed, or its record went to
// another block) by core `core`: at the few such close after each other that the guard
// allows, the area is left to the dispatch loop for a while twice as long as the last; after
// it, one more close after brings the next.
void strike(Sh2Recompiler& rc, u32 core, u32 start, u32 cur) {
    const u32 now   = sh2_loop_slices_begun(core);
    Sh2AreaGuard* g = guard_of(rc, start, cur);
    if (g == nullptr) {
        g  = &guard_slot(rc, start, cur);
        *g = Sh2AreaGuard{start, cur >> kSh2GuardAreaShift, 0, now, 0, 0};
    }
    if (now - g->last > kSh2GuardCloseSlices) g->strikes = 0;
    g->last = now;
    if (++g->strikes < kSh2GuardStrikes) return;
    g->left    = kSh2GuardFirstLooks << g->level;
    g->level   = static_cast<u8>(std::min<u32>(g->level + 1u, kSh2GuardLevels));
    g->strikes = kSh2GuardStrikes - 1;
    ++rc.left_alone;
}

// Whether the area of `cur` is left to the dispatch loop now.
bool left_alone(Sh2Recompiler& rc, u32 start, u32 cur) {
    const Sh2AreaGuard* g = guard_of(rc, start, cur);
    return g != nullptr && g->left != 0;
}

// Whether the dispatch loop's look at `cur` is refused, the area being left to it; the look
// is counted off the while.
bool refuse(Sh2Recompiler& rc, u32 start, u32 cur) {
    Sh2AreaGuard* g = guard_of(rc, start, cur);
    if (g == nullptr || g->left == 0) return false;
    --g->left;
    ++rc.refused;
    return true;
}

// Whether a block about to be run on into still holds its code, which then holds for the
// core's epoch.
template <class I>
bool block_recheck(Sh2Block* b, const u8* image) {
    if (!sh2_recompiler[I::kCore].code_holds(*b, image)) return false;
    b->checked = sh2_recompiler[I::kCore].epoch;
    return true;
}
// The same for a block whose store marks moved: when its bytes hold, the counts as they
// stand now are the ones seen.
template <class I>
bool block_remark(Sh2Block* b, const u8* image) {
    if (!sh2_recompiler[I::kCore].code_holds(*b, image)) return false;
    b->take_marks();
    return true;
}

// The block at `b` once its owner's bytes are compared (its marks moved, or it was not
// checked since the last entry from the dispatch loop): null when they changed. Apart, so
// that the usual way through chain_target saves no registers.
template <class I>
[[gnu::noinline]] const Sh2Block* chain_target_compared(const Sh2Block& b, const u8* image) {
    Sh2Block* o     = b.owner;
    const bool held = o->marked ? block_remark<I>(o, image) : block_recheck<I>(o, image);
    return held ? &b : nullptr;
}

// Where a block whose branch went through its handler goes on (`to`, what the handler set as
// `next`, the branch's slot ending before `from`): the record of the block there when the
// dispatch loop would do no more than run that block, as run_on asks of a fixed place (`to`
// inside the region, a jump back one the waiting-loop watch passes by, no round being
// recorded, the block written and its code holding); null otherwise, the block handing back.
template <class I>
const Sh2Block* chain_found(u32 to);

template <class I>
const Sh2Block* chain_target(u32 to, u32 from) {
    const Sh2CpuContext& c = I::cpu();
    const Sh2LoopWatch& w  = sh2_loop_watch[I::kCore];
    if (to >= c.fetch_size || sh2_loop_recording(w)) return nullptr;
    if (to < from && !sh2_loop_passes(w, c.fetch_start, to, from)) return nullptr;
    return chain_found<I>(to);
}

// The same once `to` is known to be a place the dispatch loop would do no more than run the
// block at: the record there, looked for in every way of its set, where its code holds.
template <class I>
const Sh2Block* chain_found(u32 to) {
    const Sh2CpuContext& c = I::cpu();
    const Sh2Block* found  = sh2_block_find(sh2_recompiler[I::kCore], c.fetch_start, to);
    if (found == nullptr) return nullptr;
    const Sh2Block& b = *found;
    if (b.fn == nullptr || b.body == nullptr) return nullptr;
    Sh2Block* o = b.owner;
    if (o->fn != b.owner_fn) return nullptr;
    if (o->marked ? s32x_store_marks[o->mark0] == o->seen0 && s32x_store_marks[o->mark1] == o->seen1
                  : o->checked == sh2_recompiler[I::kCore].epoch) {
        return &b;
    }
    return chain_target_compared<I>(b, c.fetch_image);
}

template <class I>
Sh2PageTables& page_tables() {
    return I::kCore == 0 ? sh2_page_tables : sh2s_page_tables;
}

// What every block's code does first: the registers kept across calls saved and set up, the
// run in r13 and the block in r14 (from the two arguments), the counter in r12.
template <class I>
void prologue(Emitter& e) {
    for (Reg r : {kRbx, kRbp, kR12, kR13, kR14, kR15}) e.push(r);
    e.add_rsp(-8);
    e.mov64(kR13, kRdi);
    e.mov64(kR14, kRsi);
    e.mov64(kRbx, &I::cpu());
    e.mov64(kR15, &page_tables<I>());
    e.mov64(kRbp, sh2_memory + kS32xSdramOffset);
    e.mov(kR12, kRunCounter);
}

template <class I>
class Translator {
  public:
    Translator(Emitter& e, Sh2Block& b, const Sh2CpuContext& c)
        : e_(e), b_(b), c_(c), code_(e.here()) {
        const u8* sdram = sh2_memory + kS32xSdramOffset;
        const u8* cache = sh2_memory + I::kCacheOffset;
        area_           = c.fetch_image == sdram   ? Area::kSdram
                          : c.fetch_image == cache ? Area::kCache
                                                   : Area::kFixed;
    }

    // Writes the block from offset `cur`; the end of its code, or `cur` when no
    // instruction there may be run by a block.
    u32 translate(u32 cur) {
        start_ = cur;
        prologue<I>(e_);
        u8* to_fast = e_.jmp();
        // The body that counts after every instruction, then, where every instruction but
        // the last has a fixed cost (at most), the body that counts them at the end: it runs
        // when the whole of that cost fits in what is left of the slice, and hands over to
        // the first otherwise.
        u8* checked   = e_.here();
        const u32 end = body(cur);
        if (end == cur) return cur;
        emit_stubs();
        if (fast_ok_ && tail_ != cur) {
            u8* fast = e_.here();
            fits_or(need_, checked);
            fast_body(cur);
            emit_stubs();
            b_.body = fast;
            fast_entries(cur);
        } else {
            b_.body = checked;
        }
        e_.bind(to_fast, b_.body);
        for (u32 i = 0; i < loop_count_; ++i) e_.bind(loop_jumps_[i], b_.body);
        epilogue();
        for (u32 i = 0; i < kSh2BlockInstructions; ++i) {
            u8* in                  = entry_at_[i] != nullptr ? entry_at_[i] : starts_[i];
            const std::ptrdiff_t at = in != nullptr ? in - code_ : 0;
            sh2_recompiler[I::kCore].code_of(b_).entries[i] =
                at > 0 && at <= 0xFFFF ? static_cast<u16>(at) : 0;
        }
        return end;
    }

    // The body that counts after every instruction, from offset `cur`: the end of its code
    // (`cur`: none). `tail_` is left at the instruction the block's last step starts at (the
    // branch, or the last instruction of a block that runs on in sequence).
    u32 body(u32 cur) {
        const Sh2JumpTable& t = I::table();
        u32 pos               = cur;
        u32 count             = 0;
        bool open             = false;  // the last instruction written was plain
        while (count < kSh2BlockInstructions && pos < c_.fetch_size) {
            const u32 ir       = load_be16(c_.fetch_image + pos);
            const Sh2Handler h = t[ir];
            const Role role    = role_of<I>(h);
            if (role == Role::kStop) break;
            if (role == Role::kDelayed) {
                const u32 slot = pos + 2;
                if (count + 2 > kSh2BlockInstructions || slot >= c_.fetch_size) break;
                const u32 slot_ir = load_be16(c_.fetch_image + slot);
                if (role_of<I>(t[slot_ir]) != Role::kPlain) break;
                starts_[count]      = e_.here();
                need_before_[count] = need_;
                tail_               = pos;
                delayed(pos, ir, h, slot, slot_ir, t[slot_ir]);
                pos = slot + 2;
                count += 2;
                open = false;
                break;
            }
            starts_[count]      = e_.here();
            need_before_[count] = need_;
            if (role == Role::kBranch && skips_ahead(pos, ir, h, count)) {
                skip(pos, ir, h);
                pos += 2;
                ++count;
                continue;
            }
            if (role == Role::kBranch) {
                tail_ = pos;
                branch(pos, ir, h);
                pos += 2;
                ++count;
                open = false;
                break;
            }
            plain(pos, ir, h, false);
            last_ = pos;
            pos += 2;
            ++count;
            open = true;
        }
        if (count == 0) return cur;
        if (open) {
            need_ -= last_cycles_;  // the last instruction's cost is not ahead of it
            tail_ = last_;
            run_on(last_ + 2, last_, last_cycles_, last_dynamic_, true);
        }
        // A skip whose target was not written (the block ended on the instruction there)
        // hands back at the skip, its cycles counted.
        for (u32 i = 0; i < skip_count_; ++i) {
            const Skip& k   = skips_[i];
            const u32 index = (k.to - cur) / 2;
            u8* target      = index < count ? starts_[index] : nullptr;
            if (target == nullptr) {
                target = e_.here();
                hand_back(k.pos, kSkipTakenCycles, false, k.to, true);
            }
            skip_targets_[i] = target;
            e_.bind(k.taken, target);
        }
        return pos;
    }

    // The body that counts at the end: the instructions before the last step with their
    // cycles noted, then the counter brought up to date and the last step run by the other
    // body, where it stands.
    void fast_body(u32 cur) {
        const Sh2JumpTable& t = I::table();
        fast_                 = true;
        pending_              = 0;
        std::array<u8*, kSh2BlockInstructions> fast_taken{};  // skips' jumps, by skip
        for (u32 pos = cur; pos != tail_; pos += 2) {
            const u32 ir = load_be16(c_.fetch_image + pos);
            // A skip's target starts with the counter up to date, as either way reaches it.
            bool target = false;
            for (u32 i = 0; i < skip_count_; ++i) target |= skips_[i].to == pos;
            if (target) {
                flush();
                for (u32 i = 0; i < skip_count_; ++i) {
                    if (skips_[i].to == pos) e_.bind(fast_taken[i]);
                }
            }
            fast_starts_[(pos - cur) / 2]  = e_.here();
            fast_pending_[(pos - cur) / 2] = pending_;
            const u32 k                    = skip_at(pos);
            if (k < skip_count_) {
                flush();
                e_.bt(kSr, 0);
                u8* not_taken = e_.jcc(skips_[k].on_true ? kCcAe : kCcB);
                e_.alu(kAdd, kR12, kSkipTakenCycles);
                if (skips_[k].to < tail_) {
                    fast_taken[k] = e_.jmp();
                } else {
                    e_.bind(e_.jmp(), skip_targets_[k]);
                }
                e_.bind(not_taken);
                pending_ += 1;
                continue;
            }
            plain(pos, ir, t[ir], false);
        }
        flush();
        e_.bind(e_.jmp(), starts_[(tail_ - cur) / 2]);
    }

    // On to `otherwise` unless `cycles` fit in what is left of the slice (the counter would
    // stay below zero; it is held within +-2^30, so the sum cannot overflow).
    void fits_or(u32 cycles, u8* otherwise) {
        e_.alu(kCmp, kR12, static_cast<u32>(-static_cast<s32>(cycles)));
        e_.bind(e_.jcc(kCcGe), otherwise);
    }

    // The ways in for an entry at each instruction before the last step: into the body that
    // counts at the end where the rest of the block's cost (at most) fits in what is left of
    // the slice, the counter first set back by the cycles that body has noted before the
    // instruction and adds at its next count; into the body that counts after every
    // instruction otherwise.
    void fast_entries(u32 cur) {
        for (u32 k = 1; k < (tail_ - cur) / 2; ++k) {
            if (starts_[k] == nullptr || fast_starts_[k] == nullptr) continue;
            entry_at_[k] = e_.here();
            fits_or(need_ - need_before_[k], starts_[k]);
            if (fast_pending_[k] != 0) e_.alu(kSub, kR12, fast_pending_[k]);
            e_.bind(e_.jmp(), fast_starts_[k]);
        }
    }

  private:
    enum class Area { kSdram, kCache, kFixed };

    // A way out after an instruction whose cycles are in the counter already: they are taken
    // out again and handed back with it, `next` set to where execution goes on.
    struct Exit {
        u8* site;
        u32 pos;
        u32 cycles;
        bool dynamic;  // the cycles are in ebp
        u32 next;
        bool undo;   // the counter holds the instruction's cycles: they are taken out
        s32 adjust;  // added to the counter on the way out: the cycles it still lacks
    };

    void epilogue() {
        u8* here = e_.here();
        for (u32 i = 0; i < epilogue_count_; ++i) e_.bind(epilogue_jumps_[i], here);
        e_.mov(kRunCounter, kR12);
        e_.add_rsp(8);
        for (Reg r : {kR15, kR14, kR13, kR12, kRbp, kRbx}) e_.pop(r);
        e_.ret();
    }

    void to_epilogue() { epilogue_jumps_[epilogue_count_++] = e_.jmp(); }

    static constexpr u32 kNextAsSet = 0xFFFFFFFFu;  // `next` as a handler set it

    // Hands back the instruction at `pos` and its cycles, execution going on at `next`;
    // `undo`: the counter holds the cycles and gives them back; `adjust` is added to it.
    void hand_back(u32 pos, u32 cycles, bool dynamic, u32 next, bool undo, s32 adjust = 0) {
        if (adjust != 0) e_.alu(kAdd, kR12, static_cast<u32>(adjust));
        if (dynamic) {
            e_.mov(kRax, kCyclesSlot);
            if (undo) e_.alu(kSub, kR12, kRax);
            e_.mov(kRunCycles, kRax);
        } else {
            if (undo) e_.alu(kSub, kR12, cycles);
            e_.mov(kRunCycles, cycles);
        }
        e_.mov(kRunCur, pos);
        if (next != kNextAsSet) e_.mov(kNext, next);
        to_epilogue();
    }

    // The ways out, one for every different hand-back, each with its figures written in.
    void emit_stubs() {
        for (u32 i = 0; i < exit_count_; ++i) {
            const Exit& x = exits_[i];
            if (x.site == nullptr) continue;
            u8* stub = e_.here();
            hand_back(x.pos, x.cycles, x.dynamic, x.next, x.undo, x.adjust);
            for (u32 j = i; j < exit_count_; ++j) {
                Exit& y = exits_[j];
                if (y.site != nullptr && y.pos == x.pos && y.cycles == x.cycles &&
                    y.dynamic == x.dynamic && y.next == x.next && y.undo == x.undo &&
                    y.adjust == x.adjust) {
                    e_.bind(y.site, stub);
                    if (j != i) y.site = nullptr;
                }
            }
        }
        exit_count_ = 0;
    }
    // A way out on `cond`: the counter holds the instruction's cycles, or in the
    // counting-at-the-end body lacks those of the instructions before it (`adjust`).
    void exit_if(Cond cond, u32 pos, u32 cycles, bool dynamic, u32 next, bool undo = true,
                 s32 adjust = 0) {
        exits_[exit_count_++] = {e_.jcc(cond), pos, cycles, dynamic, next, undo, adjust};
    }
    // The cycles counted so far in the counting-at-the-end body, into the counter.
    void flush() {
        if (pending_ != 0) e_.alu(kAdd, kR12, pending_);
        pending_ = 0;
    }

    // The counter check after a plain instruction that is not a slot (in the
    // counting-at-the-end body, its cycles noted only).
    void count(u32 pos, u32 cycles) {
        last_cycles_  = cycles;
        last_dynamic_ = false;
        if (fast_) {
            here_ = {nullptr, pos, cycles, false, pos + 2, false, static_cast<s32>(pending_)};
            pending_ += cycles;
            return;
        }
        need_ += cycles;
        e_.alu(kAdd, kR12, cycles);
        exit_if(kCcNs, pos, cycles, false, pos + 2);
        here_ = exits_[exit_count_ - 1];
    }
    void count_dynamic(u32 pos) {
        fast_ok_ = false;
        e_.mov(kCyclesSlot, kRax);
        e_.alu(kAdd, kR12, kRax);
        exit_if(kCcNs, pos, 0, true, pos + 2);
        here_         = exits_[exit_count_ - 1];
        last_dynamic_ = true;
    }

    // Execution goes on at offset `to` after the instruction at `pos` (whose cycles the
    // counter holds when `counted`): straight into the block there, where the dispatch loop
    // would do no more than run it. It would not when the slice ends, when `to` lies outside
    // the region, when a jump back there must be shown to the waiting-loop watch (it passes
    // only a loop found left alone lately), or when that block is missing or its code
    // changed; the block then hands back.
    void run_on(u32 to, u32 pos, u32 cycles, bool dynamic, bool counted) {
        if (to >= c_.fetch_size) {
            hand_back(pos, cycles, dynamic, to, counted);
            return;
        }
        if (!counted) {
            if (dynamic) {
                e_.alu(kAdd, kR12, kCyclesSlot);
            } else {
                e_.alu(kAdd, kR12, cycles);
            }
            exit_if(kCcNs, pos, cycles, dynamic, to);
        }
        if (to < pos + 2) {
            // (sh2_loop_passes, as the waiting-loop watch gives its facts)
            const Sh2LoopPassFacts f = sh2_loop_pass_facts(I::kCore, c_.fetch_start, to, pos + 2);
            const Mem watch          = global(f.base, kRax);
            const auto in = [&watch](s32 off) { return Mem{watch.base, watch.disp + off}; };
            e_.cmp8(in(f.mode_at), f.idle);
            exit_if(kCcNe, pos, cycles, dynamic, to);
            e_.mov64(kRcx, f.key);
            e_.cmp64(kRcx, in(f.key_at));
            exit_if(kCcNe, pos, cycles, dynamic, to);
            e_.mov(kRcx, in(f.until_at));
            e_.alu(kSub, kRcx, in(f.serial_at));
            exit_if(kCcLe, pos, cycles, dynamic, to);
        }
        if (successor_count_ < successors_.size() && to != start_) {
            bool known = false;
            for (u32 i = 0; i < successor_count_; ++i) known |= successors_[i] == to;
            if (!known) successors_[successor_count_++] = to;
        }
        if (to == start_) {
            // Round again: this block's code holds (a store that might have reached it has
            // left the block), and it is the one its slot in the table holds.
            loop_jumps_[loop_count_++] = e_.jmp();
            return;
        }
        // The record in the table where `to` leads, in the way of its set that holds it now
        // or that it would take: it must be that place's (else the other ways are looked in
        // out of line), and its owner (itself, or the block an entry goes into) the code it
        // names and unchanged; then its `body` is where to go.
        Sh2Block& next   = record_for(to);
        const Mem record = global(&next, kR14);
        const auto in    = [&record](std::size_t off) {
            return Mem{record.base, record.disp + field(off)};
        };
        e_.alu(kCmp, in(offsetof(Sh2Block, cur)), to);
        u8* elsewhere = e_.jcc(kCcNe);
        e_.alu(kCmp, in(offsetof(Sh2Block, start)), c_.fetch_start);
        u8* elsewhere_too = e_.jcc(kCcNe);
        u8* found         = e_.jmp();
        e_.bind(elsewhere);
        e_.bind(elsewhere_too);
        e_.mov(kRdi, to);
        e_.mov64(kRax, reinterpret_cast<const void*>(&chain_found<I>));
        e_.call(kRax);
        e_.test64(kRax, kRax);
        exit_if(kCcE, pos, cycles, dynamic, to);
        e_.mov64(kR14, Mem{kRax, field(offsetof(Sh2Block, owner))});
        e_.mov64(kRax, Mem{kRax, field(offsetof(Sh2Block, body))});
        e_.jmp(kRax);
        e_.bind(found);
        e_.mov64(kRax, in(offsetof(Sh2Block, owner_fn)));
        e_.mov64(kR14, in(offsetof(Sh2Block, owner)));
        e_.cmp64(kRax, Mem{kR14, field(offsetof(Sh2Block, fn))});
        exit_if(kCcNe, pos, cycles, dynamic, to);
        if (area_ != Area::kFixed) {
            // The owner's marks, wherever its bytes lie.
            const Mem marks = global(&s32x_store_marks[0], kRcx);
            e_.movzx16(kRax, Mem{kR14, field(offsetof(Sh2Block, mark0))});
            e_.mov(kRax, Mem{marks.base, marks.disp, kRax, 2});
            e_.alu(kCmp, kRax, kSeen0);
            u8* moved = e_.jcc(kCcNe);
            e_.movzx16(kRax, Mem{kR14, field(offsetof(Sh2Block, mark1))});
            e_.mov(kRax, Mem{marks.base, marks.disp, kRax, 2});
            e_.alu(kCmp, kRax, kSeen1);
            u8* held = e_.jcc(kCcE);
            e_.bind(moved);
            remark();
            exit_if(kCcE, pos, cycles, dynamic, to);
            e_.bind(held);
        } else {
            // Bytes checked since the last entry from the dispatch loop hold; else they are
            // compared now.
            e_.mov(kRax, global(&sh2_recompiler[I::kCore].epoch, kRax));
            e_.alu(kCmp, kRax, Mem{kR14, field(offsetof(Sh2Block, checked))});
            u8* held = e_.jcc(kCcE);
            e_.mov64(kRdi, kR14);
            e_.mov64(kRsi, c_.fetch_image);
            e_.mov64(kRax, reinterpret_cast<const void*>(&block_recheck<I>));
            e_.call(kRax);
            e_.movzx8(kRax, kRax);
            e_.test(kRax, kRax);
            exit_if(kCcE, pos, cycles, dynamic, to);
            e_.bind(held);
        }
        e_.mov64(kRax, global(&next.body, kRax));
        e_.test64(kRax, kRax);
        exit_if(kCcE, pos, cycles, dynamic, to);
        e_.jmp(kRax);
    }

    // The record a branch to `to` looks at first: the one that holds the place now, else the
    // one a block there would take now (the batch being written fills empty ones).
    Sh2Block& record_for(u32 to) {
        Sh2Recompiler& rc = sh2_recompiler[I::kCore];
        if (Sh2Block* b = sh2_block_find(rc, c_.fetch_start, to)) return *b;
        return way_to_take(rc, c_.fetch_start, to);
    }

    // A variable of the program's own data: reached from r15 (the core's page tables, in the
    // same image) where it lies within a 32-bit displacement of them, else through `scratch`
    // loaded with its address.
    Mem global(const void* p, Reg scratch) {
        const s64 d = static_cast<s64>(reinterpret_cast<std::uintptr_t>(p) -
                                       reinterpret_cast<std::uintptr_t>(&page_tables<I>()));
        if (d >= -0x40000000 && d <= 0x40000000) return Mem{kR15, static_cast<s32>(d)};
        e_.mov64(scratch, p);
        return Mem{scratch, 0};
    }

    // After a store (or a handler that may store): leave when it may have reached the
    // block's own code, in SDRAM or the cache array (a store mark of its bytes moved and
    // they changed). Code elsewhere is not stored into.
    void code_check(u32 pos) {
        if (area_ == Area::kFixed) return;
        const Exit x    = here_;  // the way out after the instruction
        u8* moved       = nullptr;
        u8* held        = nullptr;
        const u16 m[]   = {b_.mark0, b_.mark1};
        const u32 marks = m[1] != m[0] ? 2u : 1u;
        for (u32 k = 0; k < marks; ++k) {
            e_.mov(kRax, global(&s32x_store_marks[m[k]], kRax));
            e_.alu(kCmp, kRax, k == 0 ? kSeen0 : kSeen1);
            if (k + 1 < marks) {
                moved = e_.jcc(kCcNe);
            } else {
                held = e_.jcc(kCcE);
            }
        }
        if (moved != nullptr) e_.bind(moved);
        remark();
        exit_if(kCcE, pos, x.cycles, x.dynamic, pos + 2, x.undo, x.adjust);
        e_.bind(held);
    }

    // The bytes of the block in r14 compared, their marks' counts taken anew when they hold:
    // ZF set when they changed.
    void remark() {
        e_.mov64(kRdi, kR14);
        e_.mov64(kRsi, c_.fetch_image);
        e_.mov64(kRax, reinterpret_cast<const void*>(&block_remark<I>));
        e_.call(kRax);
        e_.movzx8(kRax, kRax);
        e_.test(kRax, kRax);
    }

    void set_t_from(Cond cond) {
        e_.setcc(cond, kRcx);
        t_from_cl();
    }
    // T from cl, which SETcc left 0 or 1. SR is written as a whole double word: a byte
    // written into it would stall the double-word reads of T that follow (BT, BF, MOVT), as
    // the host cannot forward a narrow store to a wider load.
    void t_from_cl() {
        static_assert(kSh2SrT == 1);
        e_.movzx8(kRcx, kRcx);
        e_.alu(kAnd, kSr, ~kSh2SrT);
        e_.alu(kOr, kSr, kRcx);
    }

    // The instruction's own handler, `cur` and `next` set as the dispatch loop sets them (a
    // slot keeps the `next` its branch set). The cycles come back in eax.
    void call_handler(u32 pos, u32 ir, Sh2Handler h, bool slot) {
        e_.mov(kCur, pos);
        if (!slot) e_.mov(kNext, pos + 2);
        e_.mov(kRdi, ir);
        e_.mov64(kRax, reinterpret_cast<const void*>(h));
        e_.call(kRax);
    }

    // The counter after a delayed branch's cycles (added just before): any past the slice's
    // end move to the next slice, as its slot runs in this one whatever the counter.
    void carry_past_the_end() {
        u8* inside = e_.jcc(kCcL);
        e_.lea(kRax, Mem{kR12, 1});
        e_.alu(kAdd, kCarry, kRax);
        e_.mov(kR12, 0xFFFFFFFFu);
        e_.bind(inside);
    }

    // A delayed branch and its slot. Branches to a fixed place (BRA, BSR, BT/S, BF/S) are
    // written here and run on into the block at the target; the others run their handler
    // and hand back after the slot.
    void delayed(u32 pos, u32 ir, Sh2Handler h, u32 slot, u32 slot_ir, Sh2Handler slot_h) {
        const bool bra = h == &op_bra<I>, bsr = h == &op_bsr<I>;
        const bool bts = h == &op_bt_s<I, true>, bfs = h == &op_bt_s<I, false>;
        flush();
        // At most 2 cycles for these, 4 for RTE (the others written by their handlers 2).
        need_ += bra || bsr || bts || bfs ? 2 : 4;
        if (bra || bsr) {
            const u32 to = pos + 4 + static_cast<u32>(sign_extend(ir & 0xFFF, 12)) * 2;
            if (bsr)
                e_.mov(Mem{kRbx, field(offsetof(Sh2CpuContext, pr))}, c_.fetch_start + pos + 4);
            e_.mov(kNext, to);
            e_.alu(kAdd, kR12, 2u);
            carry_past_the_end();
            plain(slot, slot_ir, slot_h, true);
            run_on(to, slot, slot_cycles_, slot_dynamic_, false);
            return;
        }
        if (bts || bfs) {
            const u32 to = pos + 4 + sign_extend8(ir) * 2;
            // Each way has its own copy of the slot.
            e_.bt(kSr, 0);
            u8* not_taken = e_.jcc(bts ? kCcAe : kCcB);
            for (const bool taken : {true, false}) {
                if (!taken) e_.bind(not_taken);
                const u32 next = taken ? to : pos + 4;
                e_.mov(kNext, next);
                e_.alu(kAdd, kR12, taken ? 2u : 1u);
                carry_past_the_end();
                plain(slot, slot_ir, slot_h, true);
                run_on(next, slot, slot_cycles_, slot_dynamic_, false);
            }
            return;
        }
        if (!register_branch(pos, ir, h)) {
            call_handler(pos, ir, h, false);
            e_.alu(kSub, kRax, kSh2Delayed);
            e_.alu(kAdd, kR12, kRax);
        }
        carry_past_the_end();
        plain(slot, slot_ir, slot_h, true);
        run_on_to_next(slot);
    }

    // JMP, JSR, RTS, BRAF and BSRF as their handlers run them: PR set (JSR, BSRF), `next`
    // set to the target's offset in the region and their 2 cycles added. False for the
    // others (RTE).
    bool register_branch(u32 pos, u32 ir, Sh2Handler h) {
        const u32 n    = (ir >> 8) & 15;
        const Mem kPr  = {kRbx, field(offsetof(Sh2CpuContext, pr))};
        const u32 back = c_.fetch_start + pos + 4;  // where a call returns to
        if (h == &op_jmp<I> || h == &op_jsr<I>) {
            e_.mov(kRax, reg(n));
            if (h == &op_jsr<I>) e_.mov(kPr, back);
            e_.alu(kSub, kRax, c_.fetch_start);
        } else if (h == &op_rts<I>) {
            e_.mov(kRax, kPr);
            e_.alu(kSub, kRax, c_.fetch_start);
        } else if (h == &op_braf<I> || h == &op_bsrf<I>) {
            e_.mov(kRax, reg(n));
            if (h == &op_bsrf<I>) e_.mov(kPr, back);
            e_.alu(kAdd, kRax, pos + 4);
        } else {
            return false;
        }
        e_.mov(kNext, kRax);
        e_.alu(kAdd, kR12, 2u);
        return true;
    }

    // After a branch whose handler set `next` (JMP, JSR, RTS, RTE, BRAF, BSRF) and its slot:
    // the slot's cycles counted, execution goes on straight into the block at `next` where
    // chain_target finds the dispatch loop would do no more than run it; the block hands back
    // otherwise, `next` as the handler left it.
    void run_on_to_next(u32 slot) {
        if (slot_dynamic_) {
            e_.alu(kAdd, kR12, kCyclesSlot);
        } else {
            e_.alu(kAdd, kR12, slot_cycles_);
        }
        exit_if(kCcNs, slot, slot_cycles_, slot_dynamic_, kNextAsSet);
        e_.mov(kRdi, kNext);
        e_.mov(kRsi, slot + 2);
        e_.mov64(kRax, reinterpret_cast<const void*>(&chain_target<I>));
        e_.call(kRax);
        e_.test64(kRax, kRax);
        exit_if(kCcE, slot, slot_cycles_, slot_dynamic_, kNextAsSet);
        e_.mov64(kR14, Mem{kRax, field(offsetof(Sh2Block, owner))});
        e_.mov64(kRax, Mem{kRax, field(offsetof(Sh2Block, body))});
        e_.jmp(kRax);
    }

    // BT and BF run on into the block where they lead; TRAPA runs its handler and hands back.
    void branch(u32 pos, u32 ir, Sh2Handler h) {
        flush();
        if (h == &op_bt<I, true> || h == &op_bt<I, false>) {
            const u32 to = pos + 4 + sign_extend8(ir) * 2;
            e_.bt(kSr, 0);
            u8* not_taken = e_.jcc(h == &op_bt<I, true> ? kCcAe : kCcB);
            run_on(to, pos, 3, false, false);
            e_.bind(not_taken);
            run_on(pos + 2, pos, 1, false, false);
            return;
        }
        call_handler(pos, ir, h, false);
        e_.mov(kRunCur, pos);
        e_.mov(kRunCycles, kRax);
        to_epilogue();
    }

    // A BT or BF a short way forward inside the block (a skip): the block goes on past it
    // both ways, the taken way joining the code of its target further on. Only where every
    // instruction it passes over is plain, so that the block reaches its target.
    static constexpr u32 kSkipTakenCycles = 3;
    static constexpr u32 kSkipLongest     = 8;  // displacements below this

    bool skips_ahead(u32 pos, u32 ir, Sh2Handler h, u32 count) const {
        if (h != &op_bt<I, true> && h != &op_bt<I, false>) return false;
        if (skip_count_ == skips_.size()) return false;
        const s32 disp = static_cast<s32>(sign_extend8(ir));
        if (disp < 0 || static_cast<u32>(disp) >= kSkipLongest) return false;
        const u32 to = pos + 4 + static_cast<u32>(disp) * 2;
        if (to >= c_.fetch_size || count + (to - pos) / 2 >= kSh2BlockInstructions) return false;
        const Sh2JumpTable& t = I::table();
        for (u32 p = pos + 2; p < to; p += 2) {
            if (role_of<I>(t[load_be16(c_.fetch_image + p)]) != Role::kPlain) return false;
        }
        return true;
    }

    // The skip at `pos` in the body that counts after every instruction: taken, its cycles
    // counted and the target's code jumped to (bound when the body ends); not taken, on to
    // the next instruction.
    void skip(u32 pos, u32 ir, Sh2Handler h) {
        const bool on_true = h == &op_bt<I, true>;
        const u32 to       = pos + 4 + sign_extend8(ir) * 2;
        need_ += kSkipTakenCycles;
        e_.bt(kSr, 0);
        u8* not_taken = e_.jcc(on_true ? kCcAe : kCcB);
        e_.alu(kAdd, kR12, kSkipTakenCycles);
        exit_if(kCcNs, pos, kSkipTakenCycles, false, to);
        skips_[skip_count_++] = {pos, to, on_true, e_.jmp()};
        e_.bind(not_taken);
        count(pos, 1);
        need_ -= 1;  // counted in the taken way's cycles above
    }

    // The skip at `pos` (skip_count_: none).
    u32 skip_at(u32 pos) const {
        for (u32 i = 0; i < skip_count_; ++i) {
            if (skips_[i].pos == pos) return i;
        }
        return skip_count_;
    }

    // --- memory ----------------------------------------------------------------------------

    // A load of `size` bytes from the address in edi into eax, sign-extended as the
    // instruction's load is, through the core's load routine for that size (below).
    void load(u32 pos, u32 size) {
        e_.mov(kRsi, pos);
        e_.bind(e_.call_rel(), sh2_recompiler[I::kCore].load[size == 1 ? 0 : size == 2 ? 1 : 2]);
        if (size == 1) e_.movsx8(kRax, kRax);
        if (size == 2) e_.movsx16(kRax, kRax);
    }

    // A store of the low `size` bytes of esi at the address in edi, through the bus.
    void store(u32 pos, u32 size) {
        const std::size_t table = size == 1   ? offsetof(Sh2PageTables, write_byte)
                                  : size == 2 ? offsetof(Sh2PageTables, write_word)
                                              : offsetof(Sh2PageTables, write_long);
        if (size == 1) e_.alu(kAnd, kRsi, 0xFFu);
        if (size == 2) e_.alu(kAnd, kRsi, 0xFFFFu);
        e_.mov(kRax, kRdi);
        e_.shift(kShr, kRax, 20);
        e_.mov(kCur, pos);
        e_.call(page_entry(table));
    }

    // --- plain instructions ----------------------------------------------------------------

    // A plain instruction: inline where its form is one of the frequent simple ones, its
    // handler otherwise. A slot is the block's last instruction and hands its cycles back;
    // any other instruction counts them.
    void plain(u32 pos, u32 ir, Sh2Handler h, bool slot) {
        const u32 n   = (ir >> 8) & 15;
        const u32 m   = (ir >> 4) & 15;
        const u32 mem = 1 + ((pos >> 1) & 1);
        const s32 imm = static_cast<s32>(sign_extend8(ir));
        u32 cycles    = 1;
        bool stores   = false;
        auto is       = [h](Sh2Handler x) { return h == x; };

        if (is(&op_mov_rr<I>)) {
            e_.mov(kRax, reg(m));
            e_.mov(reg(n), kRax);
        } else if (is(&op_mov_imm<I>)) {
            e_.mov(reg(n), static_cast<u32>(imm));
        } else if (is(&op_add<I>)) {
            e_.mov(kRax, reg(m));
            e_.alu(kAdd, reg(n), kRax);
        } else if (is(&op_add_imm<I>)) {
            e_.alu(kAdd, reg(n), static_cast<u32>(imm));
        } else if (is(&op_sub<I>)) {
            e_.mov(kRax, reg(m));
            e_.alu(kSub, reg(n), kRax);
        } else if (is(&op_logic<I, Logic::kAnd>) || is(&op_logic<I, Logic::kOr>) ||
                   is(&op_logic<I, Logic::kXor>)) {
            const Alu a = is(&op_logic<I, Logic::kAnd>)  ? kAnd
                          : is(&op_logic<I, Logic::kOr>) ? kOr
                                                         : kXor;
            e_.mov(kRax, reg(m));
            e_.alu(a, reg(n), kRax);
        } else if (is(&op_logic_imm<I, Logic::kAnd>) || is(&op_logic_imm<I, Logic::kOr>) ||
                   is(&op_logic_imm<I, Logic::kXor>)) {
            const Alu a = is(&op_logic_imm<I, Logic::kAnd>)  ? kAnd
                          : is(&op_logic_imm<I, Logic::kOr>) ? kOr
                                                             : kXor;
            e_.alu(a, reg(0), ir & 0xFF);
        } else if (is(&op_tst<I>)) {
            e_.mov(kRax, reg(n));
            e_.test(reg(m), kRax);
            set_t_from(kCcE);
        } else if (is(&op_tst_imm<I>)) {
            e_.test(reg(0), ir & 0xFF);
            set_t_from(kCcE);
        } else if (is(&op_cmp<I, Cmp::kEq>) || is(&op_cmp<I, Cmp::kHs>) ||
                   is(&op_cmp<I, Cmp::kGe>) || is(&op_cmp<I, Cmp::kHi>) ||
                   is(&op_cmp<I, Cmp::kGt>)) {
            const Cond cond = is(&op_cmp<I, Cmp::kEq>)   ? kCcE
                              : is(&op_cmp<I, Cmp::kHs>) ? kCcAe
                              : is(&op_cmp<I, Cmp::kGe>) ? kCcGe
                              : is(&op_cmp<I, Cmp::kHi>) ? kCcA
                                                         : kCcG;
            e_.mov(kRax, reg(n));
            e_.alu(kCmp, kRax, reg(m));
            set_t_from(cond);
        } else if (is(&op_cmp_eq_imm<I>)) {
            e_.alu(kCmp, reg(0), static_cast<u32>(imm));
            set_t_from(kCcE);
        } else if (is(&op_cmp_pz<I>) || is(&op_cmp_pl<I>)) {
            e_.alu(kCmp, reg(n), 0u);
            set_t_from(is(&op_cmp_pz<I>) ? kCcGe : kCcG);
        } else if (is(&op_dt<I>)) {
            e_.alu(kSub, reg(n), 1u);
            set_t_from(kCcE);
        } else if (is(&op_shll<I>) || is(&op_shlr<I>) || is(&op_shar<I>) || is(&op_rotl<I>) ||
                   is(&op_rotr<I>)) {
            const Shift s = is(&op_shll<I>)   ? kShl
                            : is(&op_shlr<I>) ? kShr
                            : is(&op_shar<I>) ? kSar
                            : is(&op_rotl<I>) ? kRol
                                              : kRor;
            e_.mov(kRax, reg(n));
            e_.shift(s, kRax, 1);
            e_.setcc(kCcB, kRcx);
            e_.mov(reg(n), kRax);
            t_from_cl();
        } else if (is(&op_rotcl<I>) || is(&op_rotcr<I>)) {
            e_.mov(kRax, reg(n));
            e_.bt(kSr, 0);
            e_.shift(is(&op_rotcl<I>) ? kRcl : kRcr, kRax, 1);
            e_.setcc(kCcB, kRcx);
            e_.mov(reg(n), kRax);
            t_from_cl();
        } else if (shift_n(h, n)) {
        } else if (is(&op_ext<I, Ext::kUB>)) {
            e_.movzx8(kRax, reg(m));
            e_.mov(reg(n), kRax);
        } else if (is(&op_ext<I, Ext::kUW>)) {
            e_.movzx16(kRax, reg(m));
            e_.mov(reg(n), kRax);
        } else if (is(&op_ext<I, Ext::kSB>)) {
            e_.movsx8(kRax, reg(m));
            e_.mov(reg(n), kRax);
        } else if (is(&op_ext<I, Ext::kSW>)) {
            e_.movsx16(kRax, reg(m));
            e_.mov(reg(n), kRax);
        } else if (is(&op_not<I>)) {
            e_.mov(kRax, reg(m));
            e_.not_(kRax);
            e_.mov(reg(n), kRax);
        } else if (is(&op_neg<I>)) {
            e_.alu(kXor, kRax, kRax);
            e_.alu(kSub, kRax, reg(m));
            e_.mov(reg(n), kRax);
        } else if (is(&op_swap_w<I>)) {
            e_.mov(kRax, reg(m));
            e_.shift(kRol, kRax, 16);
            e_.mov(reg(n), kRax);
        } else if (is(&op_swap_b<I>)) {
            e_.mov(kRax, reg(m));
            e_.swap16(kRax);
            e_.mov(reg(n), kRax);
        } else if (is(&op_xtrct<I>)) {
            e_.mov(kRax, reg(m));
            e_.shift(kShl, kRax, 16);
            e_.mov(kRcx, reg(n));
            e_.shift(kShr, kRcx, 16);
            e_.alu(kOr, kRax, kRcx);
            e_.mov(reg(n), kRax);
        } else if (is(&op_addc<I>) || is(&op_subc<I>)) {
            e_.mov(kRax, reg(n));
            e_.bt(kSr, 0);
            e_.alu(is(&op_addc<I>) ? kAdc : kSbb, kRax, reg(m));
            e_.setcc(kCcB, kRcx);
            e_.mov(reg(n), kRax);
            t_from_cl();
        } else if (is(&op_movt<I>)) {
            e_.mov(kRax, kSr);
            e_.alu(kAnd, kRax, kSh2SrT);
            e_.mov(reg(n), kRax);
        } else if (is(&op_clrt<I>)) {
            e_.alu(kAnd, kSr, ~kSh2SrT);
        } else if (is(&op_sett<I>)) {
            e_.alu(kOr, kSr, kSh2SrT);
        } else if (is(&op_nop<I>)) {
        } else if (is(&op_mul_l<I>)) {
            e_.mov(kRax, reg(n));
            e_.mov(kRcx, reg(m));
            e_.imul(kRax, kRcx);
            e_.mov(kMacl, kRax);
            cycles = 3;
        } else if (is(&op_muls_w<I>) || is(&op_mulu_w<I>)) {
            if (is(&op_muls_w<I>)) {
                e_.movsx16(kRax, reg(n));
                e_.movsx16(kRcx, reg(m));
            } else {
                e_.movzx16(kRax, reg(n));
                e_.movzx16(kRcx, reg(m));
            }
            e_.imul(kRax, kRcx);
            e_.mov(kMacl, kRax);
        } else if (is(&op_dmuls<I>) || is(&op_dmulu<I>)) {
            if (is(&op_dmuls<I>)) {
                e_.movsxd64(kRax, reg(n));
                e_.movsxd64(kRcx, reg(m));
            } else {
                e_.mov(kRax, reg(n));
                e_.mov(kRcx, reg(m));
            }
            e_.imul64(kRax, kRcx);
            e_.mov(kMacl, kRax);
            e_.shift64(kShr, kRax, 32);
            e_.mov(kMach, kRax);
            cycles = 3;
        } else if (ctl_move(h, n, mem, cycles)) {
        } else if (ctl_memory(h, pos, n, mem, cycles, stores)) {
        } else if (is(&op_clrmac<I>)) {
            e_.mov(kMach, 0u);
            e_.mov(kMacl, 0u);
            cycles = mem;
        } else if (!slot && is(&op_mov_w_pc<I>) && pos + 4 + (ir & 0xFF) * 2 + 2 <= c_.fetch_size) {
            e_.mov64(kRdx, c_.fetch_image + pos + 4 + (ir & 0xFF) * 2);
            e_.movzx16(kRax, Mem{kRdx});
            e_.swap16(kRax);
            e_.movsx16(kRax, kRax);
            e_.mov(reg(n), kRax);
            cycles = mem;
        } else if (!slot && is(&op_mov_l_pc<I>) &&
                   ((pos + 4) & ~3u) + (ir & 0xFF) * 4 + 4 <= c_.fetch_size) {
            e_.mov64(kRdx, c_.fetch_image + ((pos + 4) & ~3u) + (ir & 0xFF) * 4);
            e_.mov(kRax, Mem{kRdx});
            e_.bswap(kRax);
            e_.mov(reg(n), kRax);
            cycles = mem;
        } else if (!slot && is(&op_mova<I>)) {
            e_.mov(reg(0), ((c_.fetch_start + pos + 4) & ~3u) + (ir & 0xFF) * 4);
        } else if (memory_move(h, ir, pos, n, m, stores)) {
            cycles = mem;
        } else {
            call_handler(pos, ir, h, slot);
            if (slot) {
                e_.mov(kCyclesSlot, kRax);
                slot_dynamic_ = true;
                return;
            }
            count_dynamic(pos);
            code_check(pos);
            return;
        }
        if (slot) {
            slot_dynamic_ = false;
            slot_cycles_  = cycles;
            return;
        }
        count(pos, cycles);
        if (stores) code_check(pos);
    }

    bool shift_n(Sh2Handler h, u32 n) {
        struct Form {
            Sh2Handler h;
            Shift s;
            u8 count;
        };
        const Form forms[] = {
            {&op_shift_n<I, true, 2>, kShl, 2},   {&op_shift_n<I, true, 8>, kShl, 8},
            {&op_shift_n<I, true, 16>, kShl, 16}, {&op_shift_n<I, false, 2>, kShr, 2},
            {&op_shift_n<I, false, 8>, kShr, 8},  {&op_shift_n<I, false, 16>, kShr, 16},
        };
        for (const Form& f : forms) {
            if (h == f.h) {
                e_.shift(f.s, reg(n), f.count);
                return true;
            }
        }
        return false;
    }

    // STC/STS and LDC/LDS between registers (a new SR goes to its handler: it asks for the
    // interrupt choice).
    bool ctl_move(Sh2Handler h, u32 n, u32 mem, u32& cycles) {
        for (const CtlHandlers& x : kCtlHandlers<I>) {
            const u32 c = x.r == Ctl::kMach || x.r == Ctl::kMacl ? mem : 1;
            if (h == x.st) {
                e_.mov(kRax, ctl_reg<I>(x.r));
                e_.mov(reg(n), kRax);
                cycles = c;
                return true;
            }
            if (x.ld != nullptr && h == x.ld) {
                e_.mov(kRax, reg(n));
                e_.mov(ctl_reg<I>(x.r), kRax);
                cycles = c;
                return true;
            }
        }
        return false;
    }

    // STC.L/STS.L to @-Rn and LDC.L/LDS.L from @Rm+ (a new SR goes to its handler, as above).
    bool ctl_memory(Sh2Handler h, u32 pos, u32 n, u32 mem, u32& cycles, bool& stores) {
        for (const CtlHandlers& x : kCtlHandlers<I>) {
            const Ctl r       = x.r;
            const bool system = r == Ctl::kSr || r == Ctl::kGbr || r == Ctl::kVbr;
            if (h == x.st_predec) {
                e_.mov(kRdi, reg(n));
                e_.alu(kSub, kRdi, 4u);
                e_.mov(kRsi, ctl_reg<I>(r));
                store(pos, 4);
                e_.alu(kSub, reg(n), 4u);
                cycles = system ? 4 - mem : mem;
                stores = true;
                return true;
            }
            if (x.ld_postinc != nullptr && h == x.ld_postinc) {
                e_.mov(kRdi, reg(n));
                load(pos, 4);
                e_.alu(kAdd, reg(n), 4u);
                e_.mov(ctl_reg<I>(r), kRax);
                cycles = system ? 3 : mem;
                return true;
            }
        }
        return false;
    }

    // The MOV forms to and from memory.
    bool memory_move(Sh2Handler h, u32 ir, u32 pos, u32 n, u32 m, bool& stores) {
        return memory_move_sized<kB>(h, ir, pos, n, m, stores) ||
               memory_move_sized<kW>(h, ir, pos, n, m, stores) ||
               memory_move_sized<kL>(h, ir, pos, n, m, stores);
    }

    // The displacement forms: @(disp,Rm) with Rn for longwords, with R0 for bytes and words.
    template <Size S>
    static constexpr Sh2Handler load_disp() {
        if constexpr (S == kL)
            return &op_load_l_disp<I>;
        else
            return &op_load_r0_disp<I, S>;
    }
    template <Size S>
    static constexpr Sh2Handler store_disp() {
        if constexpr (S == kL)
            return &op_store_l_disp<I>;
        else
            return &op_store_r0_disp<I, S>;
    }

    template <Size S>
    bool memory_move_sized(Sh2Handler h, u32 ir, u32 pos, u32 n, u32 m, bool& stores) {
        constexpr u32 size = S;
        const u32 disp     = ir & 15;
        if (h == &op_load_ind<I, S>) {
            e_.mov(kRdi, reg(m));
            load(pos, size);
            e_.mov(reg(n), kRax);
        } else if (h == &op_load_postinc<I, S>) {
            e_.mov(kRdi, reg(m));
            load(pos, size);
            e_.alu(kAdd, reg(m), size);
            e_.mov(reg(n), kRax);
        } else if (h == &op_load_r0<I, S>) {
            e_.mov(kRdi, reg(0));
            e_.alu(kAdd, kRdi, reg(m));
            load(pos, size);
            e_.mov(reg(n), kRax);
        } else if (h == &op_load_gbr<I, S>) {
            e_.mov(kRdi, kGbr);
            e_.alu(kAdd, kRdi, (ir & 0xFF) * size);
            load(pos, size);
            e_.mov(reg(0), kRax);
        } else if (h == load_disp<S>()) {
            // MOV.L @(disp,Rm),Rn; MOV.B/W @(disp,Rm),R0.
            e_.mov(kRdi, reg(m));
            e_.alu(kAdd, kRdi, disp * size);
            load(pos, size);
            e_.mov(reg(size == 4 ? n : 0), kRax);
        } else if (h == &op_store_ind<I, S>) {
            e_.mov(kRdi, reg(n));
            e_.mov(kRsi, reg(m));
            store(pos, size);
            stores = true;
        } else if (h == &op_store_predec<I, S>) {
            e_.mov(kRdi, reg(n));
            e_.alu(kSub, kRdi, size);
            e_.mov(kRsi, reg(m));
            store(pos, size);
            e_.alu(kSub, reg(n), size);  // the bus leaves the core's registers as they were
            stores = true;
        } else if (h == &op_store_r0<I, S>) {
            e_.mov(kRdi, reg(0));
            e_.alu(kAdd, kRdi, reg(n));
            e_.mov(kRsi, reg(m));
            store(pos, size);
            stores = true;
        } else if (h == &op_store_gbr<I, S>) {
            e_.mov(kRdi, kGbr);
            e_.alu(kAdd, kRdi, (ir & 0xFF) * size);
            e_.mov(kRsi, reg(0));
            store(pos, size);
            stores = true;
        } else if (h == store_disp<S>()) {
            // MOV.L Rm,@(disp,Rn); MOV.B/W R0,@(disp,Rm).
            e_.mov(kRdi, reg(size == 4 ? n : m));
            e_.alu(kAdd, kRdi, disp * size);
            e_.mov(kRsi, reg(size == 4 ? m : 0));
            store(pos, size);
            stores = true;
        } else {
            return false;
        }
        return true;
    }

    Emitter& e_;
    Sh2Block& b_;
    const Sh2CpuContext& c_;
    const u8* code_;  // where the block's code starts: its `fn`
    Area area_;
    std::array<Exit, 4 * kSh2BlockInstructions> exits_{};
    u32 exit_count_ = 0;
    std::array<u8*, 16 * kSh2BlockInstructions + 8> epilogue_jumps_{};
    std::array<u8*, 8> loop_jumps_{};  // to the block's own start, bound to its body
    u32 loop_count_ = 0;
    bool fast_      = false;  // writing the body that counts at the end
    bool fast_ok_   = true;   // every instruction before the last has a fixed cost
    u32 need_       = 0;      // the cycles of every instruction before the last, at most
    u32 pending_    = 0;      // cycles of the counting-at-the-end body not in the counter yet
    Exit here_{};             // the way out after the instruction being written
    u32 tail_ = 0;            // where the block's last step starts
    struct Skip {
        u32 pos = 0, to = 0;
        bool on_true = false;    // BT (else BF)
        u8* taken    = nullptr;  // the taken way's jump in the counting body
    };
    std::array<Skip, 8> skips_{};
    std::array<u8*, 8> skip_targets_{};  // where each skip's taken way goes in that body
    u32 skip_count_ = 0;

  public:
    // The places in the region the block runs on into.
    std::array<u32, 4> successors_{};
    u32 successor_count_ = 0;

  private:
    std::array<u8*, kSh2BlockInstructions> starts_{};       // each instruction's code
    std::array<u32, kSh2BlockInstructions> need_before_{};  // `need_` where it starts
    // Where each instruction starts in the body that counts at the end, and the cycles that
    // body has noted there and not yet added.
    std::array<u8*, kSh2BlockInstructions> fast_starts_{};
    std::array<u32, kSh2BlockInstructions> fast_pending_{};
    std::array<u8*, kSh2BlockInstructions> entry_at_{};  // the way in of an entry there
    u32 epilogue_count_ = 0;
    u32 start_          = 0;
    u32 last_           = 0;
    u32 last_cycles_    = 0;
    bool last_dynamic_  = false;
    bool slot_dynamic_  = false;
    u32 slot_cycles_    = 0;
};

// The core's load routines, one for each size, written at the start of its half of the
// cache after the handlers they tell apart: the address in edi, the position of the
// instruction in esi; the bytes come back in eax, zero-extended. SDRAM and the cache array
// are read straight from their bytes (from rbp, where both lie) where the page table sends
// the access to their handlers; anything else goes to the handler the table holds, `cur` set
// first (the handler returns to the block itself).
template <class I>
void write_loads(Emitter& e) {
    const Sh2PageTables& tables = page_tables<I>();
    const auto at               = [](const void* field) {
        return static_cast<s32>(static_cast<const u8*>(field) -
                                reinterpret_cast<const u8*>(&page_tables<I>()));
    };
    const s32 table_at[3] = {at(&tables.read_byte), at(&tables.read_word), at(&tables.read_long)};
    // The SDRAM and cache-array read handlers of each size, as the routines compare them.
    u8* readers = e.here();
    for (u32 k = 0; k < 3; ++k) {
        e.u64_data(reinterpret_cast<u64>(sh2_sdram_reader(1u << k)));
        e.u64_data(reinterpret_cast<u64>(sh2_cache_reader(I::kCore, 1u << k)));
    }
    constexpr s32 kCacheFromSdram =
        static_cast<s32>(I::kCacheOffset) - static_cast<s32>(kS32xSdramOffset);
    for (u32 k = 0; k < 3; ++k) {
        const u32 size                   = 1u << k;
        sh2_recompiler[I::kCore].load[k] = e.here();
        const auto read_bytes            = [&e, size](s32 from) {
            const Mem bytes{kRbp, from, kRdi, 0};
            if (size == 1) {
                e.movzx8(kRax, bytes);
            } else if (size == 2) {
                e.movzx16(kRax, bytes);
                e.swap16(kRax);
            } else {
                e.mov(kRax, bytes);
                e.bswap(kRax);
            }
            e.ret();
        };
        e.mov(kRax, kRdi);
        e.shift(kShr, kRax, 20);
        e.mov64(kRcx, Mem{kR15, table_at[k], kRax, 3});
        e.cmp64(kRcx, at_rip(readers + 16 * k));
        u8* not_sdram = e.jcc(kCcNe);
        // SDRAM: 256 KB through the page.
        e.alu(kAnd, kRdi, kS32xSdramSize - 1);
        read_bytes(0);
        e.bind(not_sdram);
        e.cmp64(kRcx, at_rip(readers + 16 * k + 8));
        u8* elsewhere = e.jcc(kCcNe);
        // The cache array: 2 KB at the start of the page, zeros past it.
        e.alu(kAnd, kRdi, 0xFFFFFu);
        e.alu(kCmp, kRdi, kSh2CacheArraySize);
        u8* outside = e.jcc(kCcAe);
        read_bytes(kCacheFromSdram);
        e.bind(outside);
        e.alu(kXor, kRax, kRax);
        e.ret();
        e.bind(elsewhere);
        e.mov(Mem{kRbx, field(offsetof(Sh2CpuContext, cur))}, kRsi);
        e.jmp(kRcx);
    }
}

// The way into an entry's owner's code: the `fn` of every entry, written after the load
// routines. It starts as a block does, then goes to the entry's `body` with the owner in r14,
// as the owner's code expects.
template <class I>
void write_enter(Emitter& e) {
    sh2_recompiler[I::kCore].enter = reinterpret_cast<Sh2BlockFn>(e.here());
    prologue<I>(e);
    e.mov64(kRax, Mem{kR14, field(offsetof(Sh2Block, body))});
    e.mov64(kR14, Mem{kR14, field(offsetof(Sh2Block, owner))});
    e.jmp(kRax);
}

// Writes the block at `cur` into `b` at the core's `code_next`, up to `limit` (the cache is
// writable there now). False when it does not fit.
template <class I>
bool write_block(Sh2Block& b, const Sh2CpuContext& c, u32 cur, u8* limit,
                 std::array<u32, 4>& successors, u32& successor_count) {
    Sh2Recompiler& rc = sh2_recompiler[I::kCore];
    b.start           = c.fetch_start;
    b.cur             = cur;
    b.fn              = nullptr;
    b.owner           = &b;
    b.owner_fn        = nullptr;
    // The marks are those of the block's bytes at their longest; fixed before the
    // translator writes the checks that read them.
    const bool sdram = c.fetch_image == sh2_memory + kS32xSdramOffset;
    const bool cache = c.fetch_image == sh2_memory + I::kCacheOffset;
    const u32 last   = std::min(cur + kSh2BlockBytes, c.fetch_size) - 1;
    b.marked         = sdram || cache;
    b.mark0          = static_cast<u16>(sdram ? sdram_mark_of(cur) : cache_mark_of(I::kCore, cur));
    b.mark1 = static_cast<u16>(sdram ? sdram_mark_of(last) : cache_mark_of(I::kCore, last));
    Emitter e(rc.code_next, limit, code_cache_writable(rc.code_next));
    Translator<I> t(e, b, c);
    const u32 end = t.translate(cur);
    if (e.overflowed()) {
        b.start = kNoStart;
        return false;
    }
    b.bytes = end > cur ? end - cur : 2;
    if (end == cur) b.body = nullptr;
    b.checked = rc.epoch;
    if (end > cur) {
        b.fn         = reinterpret_cast<Sh2BlockFn>(rc.code_next);
        b.owner_fn   = b.fn;
        rc.code_next = e.here();
        ++rc.translated;
    }
    std::memcpy(rc.code_of(b).code.data(), c.fetch_image + cur, b.bytes);
    b.take_marks();
    successors      = t.successors_;
    successor_count = t.successor_count_;
    return true;
}

// An entry at `cur` into a block written before that holds and whose code runs through it
// (not as a delay slot): the record `b` goes into that block's code. False (nothing changed)
// when there is none.
template <class I>
bool make_entry(Sh2Block& b, const Sh2CpuContext& c, u32 cur) {
    Sh2Recompiler& rc = sh2_recompiler[I::kCore];
    if (rc.enter == nullptr || rc.blocks_begin == nullptr) return false;
    for (u32 i = 1; i < kSh2BlockInstructions && 2 * i <= cur; ++i) {
        const u32 at    = cur - 2 * i;
        Sh2Block* found = sh2_block_find(rc, c.fetch_start, at);
        if (found == nullptr) continue;
        Sh2Block& o = *found;
        if (o.owner != &o || o.fn == nullptr) continue;
        if (cur >= at + o.bytes) return false;  // the nearest block before ends before `cur`
        const u16 entry = rc.code_of(o).entries[i];
        if (entry == 0 || !rc.code_holds(o, c.fetch_image)) return false;
        rc.found_holding(o);
        b.start    = c.fetch_start;
        b.cur      = cur;
        b.owner    = &o;
        b.owner_fn = o.fn;
        b.fn       = rc.enter;
        b.body     = reinterpret_cast<const u8*>(o.fn) + entry;
        b.bytes    = at + o.bytes - cur;
        b.marked   = o.marked;
        ++rc.entered;
        return true;
    }
    return false;
}

// Where a batch of blocks may be written. With the cache's two views that is the rest of the
// half, at no cost. With one mapping, the pages of a core's half made writable for the batch:
// from the page where writing starts, widened while a block does not fit.
template <class I>
class WriteWindow {
  public:
    ~WriteWindow() { close(); }
    bool open(u8* from) {
        Sh2Recompiler& rc = sh2_recompiler[I::kCore];
        begin_            = from;
        if (code_cache_two_views()) {
            end_       = rc.code_end;
            return ok_ = true;
        }
        end_ = std::min(rc.code_end, page_after(from) + detail::sh2_code_window_bytes);
        ++rc.spells;
        ok_ = code_cache_protect_write(begin_, end_);
        if (!ok_) begin_ = end_ = nullptr;
        return ok_;
    }
    // False when the window reaches the end of the half or the host refuses.
    bool widen() {
        Sh2Recompiler& rc = sh2_recompiler[I::kCore];
        if (end_ >= rc.code_end) return false;
        u8* to = std::min(rc.code_end, end_ + detail::sh2_code_window_bytes);
        ++rc.spells;
        if (!code_cache_protect_write(end_, to)) {
            ok_ = false;
            return false;
        }
        end_ = to;
        return true;
    }
    bool close() {
        if (begin_ != nullptr && !code_cache_two_views()) {
            ++sh2_recompiler[I::kCore].spells;
            if (!code_cache_protect_execute(begin_, end_)) ok_ = false;
        }
        begin_ = end_ = nullptr;
        return ok_;
    }
    u8* end() const { return end_; }
    bool ok() const { return ok_; }

  private:
    // The page edge at or after `p`, the half's start as the origin (the cache is page
    // aligned).
    static u8* page_after(u8* p) {
        u8* const base = sh2_recompiler[I::kCore].code_begin;
        const u32 at   = static_cast<u32>(p - base);
        return base + (at + kCodeCachePage - 1) / kCodeCachePage * kCodeCachePage;
    }
    u8* begin_ = nullptr;
    u8* end_   = nullptr;
    bool ok_   = true;
};

// Blocks written with each other while the cache is writable: the one asked for and, in
// empty places of the table, those its branches lead to (and theirs), so that the switch of
// the cache's protection is rare.
inline constexpr u32 kBatchBlocks = 8;

// The record a block (or an entry) of the place at `cur` goes into: the place's own where
// the table holds it (its code changed, or the block it entered did), else a way of its set,
// the block there evicted.
template <class I>
Sh2Block& record_to_fill(const Sh2CpuContext& c, u32 cur) {
    Sh2Recompiler& rc = sh2_recompiler[I::kCore];
    if (Sh2Block* own = sh2_block_find(rc, c.fetch_start, cur)) {
        if (own->owner == own && own->fn != nullptr) strike(rc, I::kCore, c.fetch_start, cur);
        return *own;
    }
    Sh2Block& b = way_to_take(rc, c.fetch_start, cur);
    if (b.start != kNoStart) {
        u8& next = rc.victim[sh2_block_slot(c.fetch_start, cur) / kSh2BlockWays];
        next     = static_cast<u8>((&b - &rc.blocks[sh2_block_slot(c.fetch_start, cur)] + 1) %
                               kSh2BlockWays);
        if (b.owner == &b && b.fn != nullptr) {
            ++rc.evictions;
            strike(rc, I::kCore, b.start, b.cur);
        }
        b.start = kNoStart;
    }
    return b;
}

template <class I>
const Sh2Block* make_block(const Sh2CpuContext& c, u32 cur) {
    Sh2Recompiler& rc = sh2_recompiler[I::kCore];
    if (rc.code_begin != (I::kCore == 0 ? work_block : work_block_second)) sh2_recompiler_reset();
    if (refuse(rc, c.fetch_start, cur)) {
        rc.refusing = true;
        return nullptr;
    }
    Sh2Block& b = record_to_fill<I>(c, cur);
    if (make_entry<I>(b, c, cur)) return &b;
    const auto refused = [] {
        detail::sh2_code_cache_refused = true;
        return nullptr;
    };
    // Every block of this core goes, and the half starts afresh after the load routines.
    const auto empty_half = [] {
        Sh2Recompiler& r = sh2_recompiler[I::kCore];
        for (Sh2Block& x : r.blocks) x.start = kNoStart;
        r.code_next = r.blocks_begin;
        ++r.flushes;
    };
    // A batch that filled the half to its last byte leaves no room to open there: the half
    // is full.
    if (rc.code_next != rc.code_begin && rc.code_next >= rc.code_end) empty_half();
    WriteWindow<I> w;
    if (rc.code_next == rc.code_begin) {
        if (!w.open(rc.code_begin)) return refused();
        Emitter e(rc.code_begin, w.end(), code_cache_writable(rc.code_begin));
        write_loads<I>(e);
        write_enter<I>(e);
        if (e.overflowed()) return refused();  // the half or the window is smaller than a page
        rc.code_next = rc.blocks_begin = e.here();
    } else if (!w.open(rc.code_next)) {
        return refused();
    }
    std::array<u32, 4> next{};
    u32 next_count = 0;
    for (bool flushed = false;;) {
        if (write_block<I>(b, c, cur, w.end(), next, next_count)) break;
        if (w.widen()) continue;
        if (!w.ok()) return refused();
        if (flushed) {  // not even an empty half holds it
            next_count = 0;
            break;
        }
        // The half is full: the block starts it afresh.
        empty_half();
        flushed = true;
        if (!w.close() || !w.open(rc.code_next)) return refused();
    }
    std::array<u32, kBatchBlocks + 4> queue{};
    u32 queued = 0, taken = 0;
    const auto enqueue = [&] {
        for (u32 i = 0; i < next_count && queued < queue.size(); ++i) queue[queued++] = next[i];
    };
    enqueue();
    for (u32 written = 0; taken < queued && written < kBatchBlocks; ++taken) {
        // Only into an empty way, of a place not in the table and not left alone.
        const u32 to = queue[taken];
        if (sh2_block_find(rc, c.fetch_start, to) != nullptr || left_alone(rc, c.fetch_start, to))
            continue;
        Sh2Block& x = way_to_take(rc, c.fetch_start, to);
        if (x.start != kNoStart) continue;
        // The window (or the half) is full: the batch ends here.
        if (!write_block<I>(x, c, to, w.end(), next, next_count)) break;
        ++written;
        enqueue();
    }
    if (!w.close()) return refused();
    return b.fn != nullptr ? &b : nullptr;
}

}  // namespace
}  // namespace sh2

const Sh2Block* sh2_block_make(u32 core, const Sh2CpuContext& c, u32 cur) {
    return core == 0 ? sh2::make_block<sh2::Master>(c, cur) : sh2::make_block<sh2::Slave>(c, cur);
}

const Sh2Block* sh2_block_compared(u32 core, const Sh2CpuContext& c, u32 cur) {
    Sh2Recompiler& rc = sh2_recompiler[core];
    Sh2Block* found   = sh2_block_find(rc, c.fetch_start, cur);
    if (found != nullptr && found->owner->fn == found->owner_fn) {
        Sh2Block& b = *found;
        Sh2Block& o = *b.owner;
        if (rc.code_holds(o, c.fetch_image)) {
            rc.found_holding(o);
            return b.fn != nullptr ? &b : nullptr;
        }
    }
    return sh2_block_make(core, c, cur);
}

}  // namespace varn
