// SH-2 waiting loops, reading the loop (see sh2_loop_reading.h).

#include "sh2/sh2_loop_reading.h"

#include <algorithm>

namespace varn {

using namespace sh2_loops;

namespace sh2_loops {
namespace {

void store_sized(u8* p, u32 size, u32 v) {
    if (size == 1) *p = static_cast<u8>(v);
    if (size == 2) store_be16(p, static_cast<u16>(v));
    if (size == 4) store_be32(p, v);
}

}  // namespace
}  // namespace sh2_loops

namespace sh2_loops {

// The bytes a store to [a, a + size) by core `core` reaches, where they are plain memory with
// store marks: SDRAM and the communication words. Null for every other area (reached through
// the bus).
u8* store_image_at(u32 core, u32 a, u32 size) {
    if (u8* p = sdram_at(a)) return p;
    return sh2_comm_bytes_at(core, a, size);
}

// The cartridge's bytes of a read of [a, a + size) within the loaded image, or null.
u8* cart_image_at(u32 a, u32 size) {
    const u32 page = a >> 20;
    if (page < 0x400 && (page & 0x1FF) >= 0x020 && (page & 0x1FF) < 0x024) {
        const u32 off = a & 0x3FFFFF;
        if (off + size <= sh2_cart_size) return memory_arena + kCartRomOffset + off;
    }
    return nullptr;
}

// The bytes a read of [a, a + size) gives as they stand: those a store reaches, the cartridge
// within the loaded image, or the core's own cache array (its page's first 2 KB).
u8* read_image_at(u32 core, u32 a, u32 size) {
    if (u8* p = store_image_at(core, a, size)) return p;
    if (u8* p = cart_image_at(a, size)) return p;
    const u32 off = a & 0xFFFFF;
    if ((a >> 20) == 0xC00 && off + size <= kSh2CacheArraySize) {
        return sh2_memory + (core == 0 ? kSh2CacheOffset : kSh2sCacheOffset) + off;
    }
    return nullptr;
}

u32 bus_read(u32 core, u32 a, u32 size) {
    if (const u8* p = sdram_at(a)) return load_sized(p, size);
    if (core == 0) {
        return size == 1 ? sh2_read_byte(a) : size == 2 ? sh2_read_word(a) : sh2_read_long(a);
    }
    return size == 1 ? sh2s_read_byte(a) : size == 2 ? sh2s_read_word(a) : sh2s_read_long(a);
}

// A store into SDRAM or the communication words (a place store_image_at gives), its store
// marks moved when it changes what is there.
void store_image(u8* p, u32 size, u32 v) {
    if (load_sized(p, size) == (v & size_mask(size))) return;
    store_sized(p, size, v);
    // (By address: the two places are different arrays.)
    const auto at   = reinterpret_cast<std::uintptr_t>(p);
    const auto base = reinterpret_cast<std::uintptr_t>(s32x_sdram.data());
    if (at - base < kS32xSdramSize) {
        mark_sdram_store(static_cast<u32>(at - base), size);
    } else {
        const u32 o = static_cast<u32>(p - sh2_comm_bytes);
        mark_comm_store(o);
        mark_comm_store(o + size - 1);
    }
}

void bus_write(u32 core, u32 a, u32 size, u32 v) {
    if (u8* p = sdram_at(a)) {
        store_image(p, size, v);
        return;
    }
    if (core == 0) {
        if (size == 1) sh2_write_byte(a, v);
        if (size == 2) sh2_write_word(a, v);
        if (size == 4) sh2_write_long(a, v);
        return;
    }
    if (size == 1) sh2s_write_byte(a, v);
    if (size == 2) sh2s_write_word(a, v);
    if (size == 4) sh2s_write_long(a, v);
}

// Which read of the 32X VDP status [a, a + size) is, through either address of page 0.
u8 status_form(u32 a, u32 size) {
    const u32 at = a & ~0x20000000u;
    if (at != 0x410A && at != 0x410B) return kSh2StatusNone;
    if (size == 1) return at == 0x410A ? kSh2StatusHigh : kSh2StatusLow;
    return size == 2 && at == 0x410A ? kSh2StatusWord : kSh2StatusNone;
}

}  // namespace sh2_loops

namespace sh2_loops {
namespace {

// Whether reading [a, a + size) changes nothing. Only the DREQ FIFO (system register 0x12,
// popped by a word read; its neighbours are kept clear too) and the on-chip modules act on
// a read; every other area of the map is memory or a register read as it stands.
bool read_is_pure(u32 a, u32 size) {
    const u32 page = a >> 20;
    if (page >= 0x400) return page != 0xFFF;
    if ((page & 0x1FF) != 0) return true;
    const u32 low = a & 0xFFFFF;
    if ((low & 0x4000) == 0 || ((low >> 8) & 3) != 0) return true;  // boot ROM, VDP, palette
    const u32 o = a & 0x3F;
    return o + size <= 0x10 || o >= 0x14;
}

// The cache control register: no cache is modelled, and its stores are ignored.
bool store_is_ignored(u32 a, u32 size) { return a == 0xFFFFFE92u && size == 1; }

// Whether storing to [a, a + size) does nothing but store (or is ignored): SDRAM, frame
// buffers, cartridge, cache array, palette, the communication words. The other registers act
// on a store.
bool store_is_plain(u32 a, u32 size) {
    const u32 page = a >> 20;
    if (page >= 0x400) return page != 0xFFF;
    if ((page & 0x1FF) != 0) return true;
    const u32 low = a & 0xFFFFF;
    if ((low & 0x4000) == 0) return true;  // the boot ROM ignores stores
    switch ((low >> 8) & 3) {
        case 0: {
            const u32 o = a & 0x3F;
            return o >= 0x20 && o + size <= 0x30;
        }
        case 1:
            return false;  // 32X VDP registers
        default:
            return true;  // palette
    }
}

}  // namespace
}  // namespace sh2_loops

namespace sh2_loops {

// The location an address reaches, the same for every address that reaches it (the
// cache-through mirror, SDRAM through its pages, the palette and registers through page 0,
// the frame buffer's overwrite image), so that two accesses to one location are seen as such.
u32 location(u32 a) {
    const u32 page = a >> 20;
    if (page >= 0x400) return page == 0xC00 ? 0xC0000000u | (a & 0xFFFFF) : a;
    const u32 p = page & 0x1FF;
    if (p == 0x060 || p == 0x0C0) return 0x06000000u | (a & (kS32xSdramSize - 1));
    if (p >= 0x020 && p < 0x024) return 0x02000000u | (a & 0x3FFFFF);
    if (p >= 0x040 && p < 0x060) {
        const u32 off = (a & 0x1FFFFFFF) - 0x04000000;
        return off < 2 * kS32xFrameBufferSize ? 0x04000000u | (off & (kS32xFrameBufferSize - 1))
                                              : a & 0x1FFFFFFF;
    }
    if (p != 0) return a & 0x1FFFFFFF;
    const u32 low = a & 0xFFFFF;
    if ((low & 0x4000) == 0) return low & 0x7FF;
    switch ((low >> 8) & 3) {
        case 0:
            return 0x4000 | (a & 0x3F);
        case 1:
            return 0x4100 | (a & 0xF);
        default:
            return 0x4200 | (a & (kS32xPaletteSize - 1));
    }
}

// Whether two accesses that may share bytes give those bytes the same values.
bool agree(const Sh2LoopAccess& x, const Sh2LoopAccess& y) {
    const u32 lx = location(x.addr), ly = location(y.addr);
    for (u32 i = 0; i < x.size; ++i) {
        const u32 at = lx + i;
        if (at - ly >= y.size) continue;
        const u32 bx = (x.value >> (8 * (x.size - 1 - i))) & 0xFF;
        const u32 by = (y.value >> (8 * (y.size - 1 - (at - ly)))) & 0xFF;
        if (bx != by) return false;
    }
    return true;
}

bool shares(const Sh2LoopAccess& x, const Sh2LoopAccess& y) {
    return overlap(location(x.addr), x.size, location(y.addr), y.size);
}

}  // namespace sh2_loops

namespace sh2_loops {
namespace {

// The entry of place `key` in the table of loops left alone, or null.
Sh2LoopReject* reject_entry(Sh2LoopWatch& w, u64 key) {
    const u32 home = sh2_loop_key_home(key);
    for (u32 k = 0; k < kSh2LoopRejectProbe; ++k) {
        Sh2LoopReject& r = w.rejected[(home + k) & (kSh2LoopRejects - 1)];
        if (r.key == key) return &r;
    }
    return nullptr;
}

bool left_alone(const Sh2LoopWatch& w, const Sh2LoopReject& r) {
    return static_cast<s32>(r.until - w.serial) > 0;
}

// The entry of the loop watched, made where it has none. A place is best in its first entry,
// where a jump back finds it without a look through the table (sh2_loop_passes): a new one
// takes it, and what stood there, where that is its own first entry too, moves to a free
// entry of the stretch, or in place of the one whose while ends first (one ended already
// above all). (An entry is only ever in the stretch of its own first one.)
Sh2LoopReject& reject_entry_made(Sh2LoopWatch& w) {
    const u64 key = sh2_loop_key(w.region, w.head, w.end);
    if (Sh2LoopReject* r = reject_entry(w, key)) return *r;
    const u32 home    = sh2_loop_key_home(key);
    Sh2LoopReject* to = nullptr;
    s32 soonest       = 0;
    for (u32 k = 1; k < kSh2LoopRejectProbe; ++k) {
        Sh2LoopReject& r = w.rejected[(home + k) & (kSh2LoopRejects - 1)];
        const s32 left =
            r.key == 0 ? std::numeric_limits<s32>::min() : static_cast<s32>(r.until - w.serial);
        if (to == nullptr || left < soonest) {
            to      = &r;
            soonest = left;
        }
    }
    Sh2LoopReject& first = w.rejected[home];
    if (first.key != 0 && sh2_loop_key_home(first.key) == home) *to = first;
    first = {key, w.serial, 0, 0};
    return first;
}

}  // namespace
}  // namespace sh2_loops

namespace sh2_loops {

// The loop watched did not qualify: left alone for `slices` slices of its core, doubled for
// each time it was left alone before since it last qualified (see kSh2LoopRejectSlices).
void reject(Sh2LoopWatch& w, u32 slices) {
    Sh2LoopReject& r = reject_entry_made(w);
    r.until = w.serial + std::min(slices << std::min<u32>(r.level, 16), kSh2LoopRejectMost);
    r.level = static_cast<u8>(std::min<u32>(r.level + 1u, 16));
    r.cuts  = 0;
    sh2_loop_move(w, Sh2LoopMove::kDrop);
    ++w.rejections;
}

// The record of the loop watched was cut short: it is left alone after kSh2LoopCuts in a row.
void cut(Sh2LoopWatch& w) {
    Sh2LoopReject& r = reject_entry_made(w);
    sh2_loop_move(w, Sh2LoopMove::kDrop);
    if (++r.cuts >= kSh2LoopCuts) reject(w);
}

// The loop watched qualified: its next rejection is again a short one.
void qualified(Sh2LoopWatch& w) {
    if (Sh2LoopReject* r = reject_entry(w, sh2_loop_key(w.region, w.head, w.end))) {
        r->level = 0;
        r->cuts  = 0;
    }
}

// Whether place `p` is left alone. One found beyond its first entry while that entry's place
// is not moves there (changing places with it where that is its own first entry too).
bool rejected(Sh2LoopWatch& w, const Sh2LoopPlace& p) {
    const u64 key    = sh2_loop_key(p.region, p.head, p.end);
    Sh2LoopReject* r = reject_entry(w, key);
    if (r == nullptr || !left_alone(w, *r)) return false;
    const u32 home       = sh2_loop_key_home(key);
    Sh2LoopReject& first = w.rejected[home];
    if (r != &first && !left_alone(w, first)) {
        const Sh2LoopReject was = first;
        first                   = *r;
        *r = was.key != 0 && sh2_loop_key_home(was.key) == home ? was : Sh2LoopReject{};
    }
    return true;
}

// Whether the jump back `p` was seen lately; it is remembered if not.
bool seen_before(Sh2LoopWatch& w, const Sh2LoopPlace& p) {
    if (std::find(w.seen.begin(), w.seen.end(), p) != w.seen.end()) return true;
    w.seen[w.seen_next++ % w.seen.size()] = p;
    return false;
}

// The stored value of the last step, once it has run (a plain store reads back as stored).
void complete_last_store(u32 core, Sh2LoopWatch& w) {
    if (w.steps == 0 || w.last_complete) return;
    w.last_complete = true;
    Sh2LoopStep& s  = w.trace[w.steps - 1];
    if (s.kind == kStore) s.value = bus_read(core, s.addr, s.size);
}

}  // namespace sh2_loops

void sh2_loop_record(u32 core, const Sh2CpuContext& c, u32 cur, s32 counter) {
    Sh2LoopWatch& w = sh2_loop_watch[core];
    complete_last_store(core, w);
    if (cur == w.end && w.steps != 0 && w.trace[w.steps - 1].cur + 2 == cur) {
        // Run on past the branch that closes it: the loop ended while recorded. It is left
        // alone only briefly (a wait that ended), and not recorded on to no purpose. (A round
        // that jumps to its end offset from elsewhere, a call to code placed just after the
        // loop, goes on being recorded.)
        reject(w, kSh2LoopRanOutSlices);
        return;
    }
    if (w.steps == kSh2LoopSteps) {  // longer than a record holds
        reject(w);
        return;
    }
    const u32 ir     = load_be16(c.fetch_image + cur);
    const bool slot  = w.steps != 0 && is_delayed_branch(w.trace[w.steps - 1].ir);
    Sh2LoopOperand a = operand(ir, c.fetch_start + cur, c.r, c.gbr, slot);
    if (a.kind == kStore && store_is_ignored(a.addr, a.size)) a.kind = kNone;
    const bool fine =
        a.kind == kNone || (a.kind == kLoad && read_is_pure(a.addr, a.size)) ||
        (a.kind == kStore && store_is_plain(a.addr, a.size) && read_is_pure(a.addr, a.size));
    if (!fine) {
        reject(w);
        return;
    }
    w.last_complete = false;
    Sh2LoopStep& s  = w.trace[w.steps++];
    s.cur           = cur;
    s.ir            = static_cast<u16>(ir);
    s.kind          = a.kind;
    s.size          = static_cast<u8>(a.size);
    s.addr          = a.addr;
    s.value         = a.kind == kLoad ? bus_read(core, a.addr, a.size) : 0;
    s.at            = counter - w.started_at;
    s.state         = state_of(c);
}

}  // namespace varn
