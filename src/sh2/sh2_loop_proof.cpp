// SH-2 waiting loops, the proof (see sh2_loop_proof.h).

#include "sh2/sh2_loop_proof.h"

namespace varn {

using namespace sh2_loops;

namespace sh2_loops {
namespace {

// The heartbeat at steps i to i + 2, if it is one: MOV.x @Ra,Rx / ADD #imm,Rx / MOV.x Rx,@Ra,
// with Rx overwritten later in the round before anything reads it.
bool heartbeat_at(const Sh2LoopWatch& w, u32 i, Sh2LoopCounter& out) {
    if (i + 2 >= w.steps) return false;
    const u32 load = w.trace[i].ir, add = w.trace[i + 1].ir, store = w.trace[i + 2].ir;
    const u32 x = (load >> 8) & 15, a = (load >> 4) & 15;
    if ((load & 0xF00C) != 0x6000 || (load & 3) == 3 || x == a) return false;
    if ((add & 0xFF00) != (0x7000u | x << 8)) return false;
    if (store != (0x2000u | a << 8 | x << 4 | (load & 3))) return false;
    if (w.trace[i].addr != w.trace[i + 2].addr) return false;
    for (u32 j = i + 3; j < w.steps; ++j) {
        if (overwrites(w.trace[j].ir, x)) {
            out = {w.trace[i].addr, w.trace[i].size, sign_extend8(add & 0xFF), i, i + 2, j};
            return true;
        }
        if (may_touch(w.trace[j].ir, x)) return false;
    }
    return false;
}

// Whether a store of the round reaches the code it ran.
bool stores_into_code(const Sh2LoopWatch& w, const Sh2LoopAccess& s) {
    const u32 at = location(s.addr);
    for (u32 i = 0; i < w.steps; ++i) {
        if (overlap(location(w.region + w.trace[i].cur), 2, at, s.size)) return true;
    }
    return false;
}

bool add_mark(Sh2LoopWatch& w, u32 m) {
    for (u32 k = 0; k < w.marks; ++k) {
        if (w.mark[k] == m) return true;
    }
    if (w.marks == kSh2LoopMarks) return false;
    w.mark[w.marks++] = static_cast<u16>(m);
    return true;
}

bool add_sdram_marks(Sh2LoopWatch& w, u32 index, u32 bytes) {
    return add_mark(w, sdram_mark_of(index)) && add_mark(w, sdram_mark_of(index + bytes - 1));
}

// The cartridge changes only where a bank is streamed into one of its 512 KB slots.
bool add_cart_marks(Sh2LoopWatch& w, u32 offset, u32 bytes) {
    return add_mark(w, cart_mark_of(offset)) && add_mark(w, cart_mark_of(offset + bytes - 1));
}

// The store marks of the loop's code and noted reads (see Sh2LoopWatch::marked), and the
// reads left to read again at each resume.
void note_marks(u32 core, Sh2LoopWatch& w) {
    w.marks        = 0;
    w.other_reads  = 0;
    w.marked       = true;
    const u32 area = w.region >> 24;
    if (area == 0x06 || area == 0x26) {
        for (u32 i = 0; i < w.steps && w.marked; ++i) {
            w.marked = add_sdram_marks(w, w.trace[i].cur, 2);
        }
    } else if (area == 0x02 || area == 0x22) {
        for (u32 i = 0; i < w.steps && w.marked; ++i) {
            w.marked = add_cart_marks(w, w.trace[i].cur, 2);
        }
    } else if (area != 0x00) {
        w.marked = false;  // the cache array: its stores carry no marks
    }
    for (u32 i = 0; i < w.reads && w.marked; ++i) {
        const Sh2LoopAccess& r = w.read[i];
        if (sdram_at(r.addr) != nullptr) {
            w.marked = add_sdram_marks(w, r.addr & (kS32xSdramSize - 1), r.size);
        } else if (r.image != nullptr && sh2_comm_bytes_at(core, r.addr, r.size) == r.image) {
            const u32 o = static_cast<u32>(r.image - sh2_comm_bytes);
            w.marked =
                add_mark(w, kCommMark + o / 2) && add_mark(w, kCommMark + (o + r.size - 1) / 2);
        } else if (r.image == nullptr && sh2_adapter_word_at(core, r.addr, r.size)) {
            w.marked = add_mark(w, kAdapterMark);
        } else if (r.image != nullptr && r.image == cart_image_at(r.addr, r.size)) {
            w.marked = add_cart_marks(w, r.addr & (kCartRomSize - 1), r.size);
        } else {
            // (the cache array carries no marks)
            w.other_read[w.other_reads++] = static_cast<u8>(i);
        }
    }
}

// Whether a store of [a, a + size) by core `core` moves one of the loop's store marks.
bool moves_own_mark(u32 core, const Sh2LoopWatch& w, u32 a, u32 size) {
    std::array<u32, 2> moved{};
    if (sdram_at(a) != nullptr) {
        const u32 index = a & (kS32xSdramSize - 1);
        moved           = {sdram_mark_of(index), sdram_mark_of(index + size - 1)};
    } else if (const u8* p = sh2_comm_bytes_at(core, a, size)) {
        const u32 o = static_cast<u32>(p - sh2_comm_bytes);
        moved       = {kCommMark + ((o >> 1) & 7), kCommMark + (((o + size - 1) >> 1) & 7)};
    } else {
        return false;
    }
    for (u32 k = 0; k < w.marks; ++k) {
        if (w.mark[k] == moved[0] || w.mark[k] == moved[1]) return true;
    }
    return false;
}

// Whether store `s` of the round changes nothing where the loop is counted off: a read of the
// round checks its place, of its size, to hold what it stores, and the place is plain bytes (a
// store there leaves what holds the value as it was: SDRAM, the communication words, the core's
// cache array).
bool store_stands(u32 core, const Sh2LoopWatch& w, const Sh2LoopAccess& s) {
    const bool plain = s.image != nullptr || read_image_at(core, s.addr, s.size) != nullptr;
    if (!plain || cart_image_at(s.addr, s.size) != nullptr) return false;
    for (u32 i = 0; i < w.reads; ++i) {
        if (w.read[i].addr == s.addr && w.read[i].size == s.size) return true;
    }
    return false;
}

// Which stores a count off makes, and after which stores and heartbeats it takes the marks
// again (Sh2LoopWatch::stores_made).
void note_store_facts(u32 core, Sh2LoopWatch& w) {
    w.stores_made = w.marked_stores = w.marked_counters = 0;
    for (u32 k = 0; k < w.stores; ++k) {
        const Sh2LoopAccess& a = w.store[k];
        if (!store_stands(core, w, a)) w.stores_made |= 1u << k;
        if (moves_own_mark(core, w, a.addr, a.size)) w.marked_stores |= 1u << k;
    }
    for (u32 k = 0; k < w.counters; ++k) {
        const Sh2LoopCounter& h = w.counter[k];
        if (moves_own_mark(core, w, h.addr, h.size)) w.marked_counters |= 1u << k;
    }
    // The communication bytes the loop reaches, and whether its slices may be held.
    const auto comm_bits = [&](const auto& f) -> u16 {
        const u8* p = sh2_comm_bytes_at(core, f.addr, f.size);
        if (p == nullptr || f.image != p) return 0;
        return static_cast<u16>(((1u << f.size) - 1) << (p - sh2_comm_bytes));
    };
    // (A heartbeat in SDRAM may move the loop's own marks: a held stretch stores nothing
    // until it is counted off, which takes them again.)
    w.comm_written = w.comm_touched = 0;
    w.holdable                      = w.marked && w.stores_made == 0;
    w.sdram_beat                    = false;
    for (u32 k = 0; k < w.counters; ++k) {
        const Sh2LoopCounter& h = w.counter[k];
        const u16 bits          = comm_bits(h);
        const bool in_sdram     = bits == 0 && sdram_at(h.addr) == h.image;
        w.holdable   = w.holdable && (in_sdram || (bits != 0 && (w.marked_counters >> k & 1) == 0));
        w.sdram_beat = w.sdram_beat || in_sdram;
        w.comm_written |= bits;
    }
    w.comm_touched = w.comm_written | kSh2LoopSdramBeats;
    for (u32 k = 0; k < w.reads; ++k) w.comm_touched |= comm_bits(w.read[k]);
    for (u32 k = 0; k < w.stores; ++k) w.comm_touched |= comm_bits(w.store[k]);
}

// A step as the facts noted from a round's steps depend on it (Sh2LoopWatch::shape_key).
u64 shape_key(const Sh2LoopStep& st) {
    return static_cast<u64>(st.addr) << 32 | static_cast<u64>(st.ir) << 16 |
           static_cast<u64>(st.kind) << 8 | st.size;
}

// Whether the recorded round's steps are those the watch's code, marks and store facts were
// noted from.
bool shaped_as_filed(const Sh2LoopWatch& w) {
    if (w.shape_steps != w.steps || w.shape_region != w.region) return false;
    for (u32 i = 0; i < w.steps; ++i) {
        if (w.shape_key[i] != shape_key(w.trace[i]) || w.shape_cur[i] != w.trace[i].cur)
            return false;
    }
    return true;
}

}  // namespace
}  // namespace sh2_loops

namespace sh2_loops {

// The recorded round, whole: whether it qualifies, with what the loop reads, stores and
// counts noted in the watch.
[[gnu::noinline]] bool qualifies(u32 core, Sh2LoopWatch& w) {
    // (A wait woken by a changed value and recorded again is most often the same round.)
    const bool as_filed = shaped_as_filed(w);
    w.shape_steps       = 0;
    w.reads = w.stores = w.counters = 0;
    std::array<bool, kSh2LoopSteps> in_counter{};
    std::array<u8, kSh2LoopSteps> resumable{};
    for (u32 i = 0; i < w.steps; ++i) {
        resumable[i] = 1;
        // A delay slot that holds a delayed branch is left to plain execution.
        if (i > 0 && is_delayed_branch(w.trace[i - 1].ir) && is_delayed_branch(w.trace[i].ir))
            return false;
    }
    for (u32 i = 0; i < w.steps; ++i) {
        Sh2LoopCounter hb;
        // A heartbeat counts on only where what it stores stays stored, in SDRAM or the
        // communication words: a ROM or an unmapped place gives it back unchanged each round.
        if (!in_counter[i] && w.trace[i].kind == kLoad && heartbeat_at(w, i, hb) &&
            (hb.image = store_image_at(core, hb.addr, hb.size)) != nullptr) {
            if (w.counters == w.counter.size()) return false;
            for (u32 k = 0; k < w.counters; ++k) {
                if (shares({w.counter[k].addr, w.counter[k].size, 0, 0}, {hb.addr, hb.size, 0, 0}))
                    return false;
            }
            w.counter[w.counters++] = hb;
            in_counter[i] = in_counter[i + 2] = true;
            // Between the load and the overwrite the counting register holds the heartbeat
            // as it was when recorded: no slice stops or resumes there.
            for (u32 j = i + 1; j <= hb.overwrite; ++j) resumable[j] = 0;
        }
    }
    // The stores first: none into the code, none that another store contradicts, none that
    // reaches a heartbeat.
    for (u32 i = 0; i < w.steps; ++i) {
        const Sh2LoopStep& s = w.trace[i];
        if (s.kind == kNone || in_counter[i]) continue;
        Sh2LoopAccess a{s.addr, s.size, s.value, i};
        for (u32 k = 0; k < w.counters; ++k) {
            if (shares(a, {w.counter[k].addr, w.counter[k].size, 0, 0})) return false;
        }
        if (s.kind != kStore) continue;
        if (stores_into_code(w, a)) return false;
        for (u32 j = 0; j < w.stores; ++j) {
            if (shares(w.store[j], a) && !agree(w.store[j], a)) return false;
        }
        if (w.stores == kSh2LoopAccesses) return false;
        a.image             = store_image_at(core, a.addr, a.size);
        w.store[w.stores++] = a;
    }
    // A read that a store of the round overlaps reads exactly what is stored: before the
    // store, because the location already holds it; after, because it was just stored.
    for (u32 i = 0; i < w.steps; ++i) {
        const Sh2LoopStep& s = w.trace[i];
        if (s.kind != kLoad || in_counter[i]) continue;
        Sh2LoopAccess a{s.addr, s.size, s.value, i};
        for (u32 j = 0; j < w.stores; ++j) {
            if (shares(w.store[j], a) && !agree(w.store[j], a)) return false;
        }
        // A place read again is checked once. Read again with another value (what another
        // unit changed between the slices the round was recorded in), it never holds.
        bool again = false;
        for (u32 j = 0; j < w.reads && !again; ++j) {
            const Sh2LoopAccess& r = w.read[j];
            if (r.addr != a.addr || r.size != a.size) continue;
            if (r.value != a.value) return false;
            again = true;
        }
        if (again) continue;
        if (w.reads == kSh2LoopAccesses) return false;
        a.image = read_image_at(core, a.addr, a.size);
        // (The status straight from the VDP, where the 32X unit gives the way.)
        w.read[w.reads++] = a;
    }
    note_derived(core, w, in_counter);
    w.worked_out = w.masked_reads || w.dt_reg < 16;
    // The rest follows from the steps alone.
    w.shape_steps = w.steps;
    if (as_filed) return true;
    w.shape_region = w.region;
    for (u32 i = 0; i < w.steps; ++i) {
        w.shape_key[i] = shape_key(w.trace[i]);
        w.shape_cur[i] = w.trace[i].cur;
    }
    note_marks(core, w);
    note_store_facts(core, w);
    w.sr_loads  = 0;
    w.code_runs = 0;
    for (u32 i = 0; i < w.steps; ++i) {
        const Sh2LoopStep& s = w.trace[i];
        w.code[i]            = s.ir;
        w.resumable[i]       = resumable[i];
        w.delayed[i]         = is_delayed_branch(s.ir) ? 1 : 0;
        if (is_sr_load(s.ir)) w.sr_load[w.sr_loads++] = static_cast<u8>(i);
        store_be16(&w.code_bytes[2 * i], s.ir);
        Sh2LoopCodeRun* run = w.code_runs != 0 ? &w.code_run[w.code_runs - 1] : nullptr;
        if (run != nullptr && run->cur + run->bytes == s.cur) {
            run->bytes += 2;
        } else {
            w.code_run[w.code_runs++] = {s.cur, 2, 2 * i};
        }
    }
    return true;
}

// Whether the recorded round ends as it started but for one register that one DT in the
// round counted down and nothing else touches: a register counter (Sh2LoopWatch::dt_reg).
bool counts_down(const Sh2CpuContext& c, Sh2LoopWatch& w) {
    for (u32 x = 0; x < 16; ++x) {
        if (c.r[x] != w.start.r[x] - 1) continue;
        Sh2LoopState s = w.start;
        s.r[x]         = c.r[x];
        if (!in_state(c, s)) return false;
        u32 dts = 0, at = 0;
        for (u32 i = 0; i < w.steps; ++i) {
            const u32 ir = w.trace[i].ir;
            if (ir == (0x4010u | x << 8)) {
                ++dts;
                at = i;
            } else if ((regs_used(ir) >> x & 1) != 0) {
                return false;
            }
        }
        if (dts != 1) return false;
        w.dt_reg  = x;
        w.dt_step = at;
        return true;
    }
    return false;
}

}  // namespace sh2_loops

}  // namespace varn
