// Waiting loops of the SH-2 counted off a round at a time (see sh2_speed_paths.h).

#include "sh2/sh2_speed_paths.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "base/bits.h"
#include "base/endian.h"
#include "base/speed_paths.h"
#include "memory/memory.h"
#include "memory/store_marks.h"
#include "sh2/sh2_bus.h"

namespace varn {

std::array<Sh2LoopWatch, 2> sh2_loop_watch;
Sh2VdpStatusWay sh2_vdp_status_way;
u32 sh2_loop_held      = 0;
u16 sh2_loop_held_comm = 0;

namespace {
void forget_kept_loops();
}

void sh2_loop_watch_reset() {
    for (auto& w : sh2_loop_watch) w = Sh2LoopWatch{};
    forget_kept_loops();
    sh2_loop_held      = 0;
    sh2_loop_held_comm = 0;
    sdram_held         = 0;
}

namespace {

enum StepKind : u8 { kNone, kLoad, kStore, kRefused };

Sh2LoopState state_of(const Sh2CpuContext& c) {
    return {c.r, c.sr, c.gbr, c.vbr, c.mach, c.macl, c.pr, c.div_q, c.div_m, c.status};
}

// Whether the core's registers are `s` (state_of(c) == s, without building the copy or
// branching on each register).
[[gnu::always_inline]] inline bool in_state(const Sh2CpuContext& c, const Sh2LoopState& s) {
    u64 d = 0;
    for (u32 k = 0; k < 16; k += 2) {
        u64 x, y;
        std::memcpy(&x, &c.r[k], 8);
        std::memcpy(&y, &s.r[k], 8);
        d |= x ^ y;
    }
    d |= (c.sr ^ s.sr) | (c.gbr ^ s.gbr) | (c.vbr ^ s.vbr) | (c.mach ^ s.mach) | (c.macl ^ s.macl) |
         (c.pr ^ s.pr) | (c.div_q ^ s.div_q) | (c.div_m ^ s.div_m) | (c.status ^ s.status);
    return d == 0;
}

// SDRAM (pages 0x060 and 0x0C0 of either half of the map) is plain memory, the place most
// waiting loops read and store: reached straight in its image, the rest through the bus.
u8* sdram_at(u32 a) {
    const u32 page = a >> 20;
    if (page >= 0x400 || ((page & 0x1FF) != 0x060 && (page & 0x1FF) != 0x0C0)) return nullptr;
    return s32x_sdram.data() + (a & (kS32xSdramSize - 1));
}

u32 size_mask(u32 size) { return size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

u32 load_sized(const u8* p, u32 size) {
    return size == 1 ? *p : size == 2 ? load_be16(p) : load_be32(p);
}

void store_sized(u8* p, u32 size, u32 v) {
    if (size == 1) *p = static_cast<u8>(v);
    if (size == 2) store_be16(p, static_cast<u16>(v));
    if (size == 4) store_be32(p, v);
}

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

// What reading a filed location (an access or a heartbeat) gives now, and a store to it:
// straight in its bytes where it has them, else through the bus.
// (Bytes of the communication words a held heartbeat stores are counted off first: see
// sh2_loop_comm_touch.)
template <class Filed>
void touch_now(const Filed& f) {
    if (sh2_loop_held_comm == 0) return;
    const auto o = f.image - sh2_comm_bytes;
    if (f.image != nullptr && o >= 0 && o < 16) sh2_loop_comm_touch(static_cast<u32>(o), f.size);
}
// Which read of the 32X VDP status [a, a + size) is, through either address of page 0.
u8 status_form(u32 a, u32 size) {
    const u32 at = a & ~0x20000000u;
    if (at != 0x410A && at != 0x410B) return kSh2StatusNone;
    if (size == 1) return at == 0x410A ? kSh2StatusHigh : kSh2StatusLow;
    return size == 2 && at == 0x410A ? kSh2StatusWord : kSh2StatusNone;
}

// What a read of the status of form `form` gives (as the bus's byte and word reads give it).
[[gnu::always_inline]] inline u32 status_now(u8 form) {
    const u32 v = sh2_vdp_status_way.status();
    return form == kSh2StatusWord ? v : form == kSh2StatusHigh ? v >> 8 : v & 0xFF;
}

template <class Filed>
u32 read_filed(u32 core, const Filed& f) {
    return f.image != nullptr ? load_sized(f.image, f.size) : bus_read(core, f.addr, f.size);
}
template <class Filed>
u32 read_now(u32 core, const Filed& f) {
    touch_now(f);
    return read_filed(core, f);
}
// The same for a read of a loop with masked reads, which may be of the status (read straight
// from the VDP).
u32 read_masked_now(u32 core, const Sh2LoopWatch& w, u32 j) {
    const u8 form = w.status_read[j];
    return form != kSh2StatusNone ? status_now(form) : read_now(core, w.read[j]);
}
template <class Filed>
void write_now(u32 core, const Filed& f, u32 v) {
    touch_now(f);
    if (f.image != nullptr) {
        store_image(f.image, f.size, v);
    } else {
        bus_write(core, f.addr, f.size, v);
    }
}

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

// Instructions with a delay slot.
bool is_delayed_branch(u32 ir) {
    switch (ir >> 12) {
        case 0x0:
            return (ir & 0xF0FF) == 0x0003 || (ir & 0xF0FF) == 0x0023 || ir == 0x000B ||
                   ir == 0x002B;
        case 0x4:
            return (ir & 0xF0DF) == 0x400B;  // JSR, JMP
        case 0x8:
            return (ir & 0xFD00) == 0x8D00;  // BT/S, BF/S
        case 0xA:
        case 0xB:
            return true;
        default:
            return false;
    }
}

struct Access {
    u8 kind  = kNone;
    u32 addr = 0;
    u32 size = 0;
};

// The memory operand of instruction `ir` at SH-2 address `pc`, with the registers `r` and
// GBR as they stand before it: which the round may hold (kRefused for instructions that read
// and store one location, the MAC instructions, exceptions and SLEEP, and a PC-relative
// operand in a delay slot, whose base is the branch target).
Access operand(u32 ir, u32 pc, const std::array<u32, 16>& r, u32 gbr, bool slot) {
    const u32 n = (ir >> 8) & 15, m = (ir >> 4) & 15, lo = ir & 15, d8 = ir & 0xFF;
    constexpr u32 kSize[4] = {1, 2, 4, 0};
    switch (ir >> 12) {
        case 0x0:
            if (lo >= 4 && lo <= 6) return {kStore, r[0] + r[n], kSize[lo - 4]};
            if (lo >= 0xC && lo <= 0xE) return {kLoad, r[0] + r[m], kSize[lo - 0xC]};
            if (lo == 0xF || ir == 0x001B || ir == 0x002B) return {kRefused};
            return {};
        case 0x1:
            return {kStore, r[n] + lo * 4, 4};
        case 0x2:
            if (lo <= 2) return {kStore, r[n], kSize[lo]};
            if (lo >= 4 && lo <= 6) return {kStore, r[n] - kSize[lo - 4], kSize[lo - 4]};
            return lo == 3 ? Access{kRefused} : Access{};
        case 0x4:
            if (lo == 2 || lo == 3) return {kStore, r[n] - 4, 4};         // STS.L, STC.L
            if (lo == 6 || lo == 7) return {kLoad, r[n], 4};              // LDS.L, LDC.L
            if (lo == 0xF || (ir & 0xF0FF) == 0x401B) return {kRefused};  // MAC.W, TAS.B
            return {};
        case 0x5:
            return {kLoad, r[m] + lo * 4, 4};
        case 0x6:
            if (lo <= 2) return {kLoad, r[m], kSize[lo]};
            if (lo >= 4 && lo <= 6) return {kLoad, r[m], kSize[lo - 4]};
            return {};
        case 0x8:
            switch (n) {
                case 0x0:
                    return {kStore, r[m] + lo, 1};
                case 0x1:
                    return {kStore, r[m] + lo * 2, 2};
                case 0x4:
                    return {kLoad, r[m] + lo, 1};
                case 0x5:
                    return {kLoad, r[m] + lo * 2, 2};
                case 0x8:
                case 0x9:
                case 0xB:
                case 0xD:
                case 0xF:
                    return {};
                default:
                    return {kRefused};
            }
        case 0x9:
            if (slot) return {kRefused};
            return {kLoad, pc + 4 + d8 * 2, 2};
        case 0xC:
            if (n <= 2) return {kStore, gbr + d8 * kSize[n], kSize[n]};
            if (n >= 4 && n <= 6) return {kLoad, gbr + d8 * kSize[n - 4], kSize[n - 4]};
            if (n == 0xC) return {kLoad, gbr + r[0], 1};  // TST.B #imm,@(R0,GBR)
            if (n == 3 || n >= 0xD) return {kRefused};
            return {};
        case 0xD:
            if (slot) return {kRefused};
            return {kLoad, ((pc + 4) & ~3u) + d8 * 4, 4};
        default:
            return {};
    }
}

bool overlap(u32 a, u32 as, u32 b, u32 bs) { return a - b < bs || b - a < as; }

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

// The general registers instruction `ir` reads or writes (bit x: Rx), as its encoding names
// them (R0 where it is implied); the fields that are part of an opcode or an immediate left out.
[[gnu::always_inline]] inline u32 regs_used(u32 ir) {
    const u32 n = 1u << ((ir >> 8) & 15), m = 1u << ((ir >> 4) & 15), lo = ir & 15;
    switch (ir >> 12) {
        case 0x0:
            if (lo == 2 || lo == 3 || lo == 0xA || (ir & 0xFF) == 0x29) return n;
            if ((lo >= 4 && lo <= 6) || lo >= 0xC) return n | m | 1u;
            if (lo == 8 || lo == 9 || lo == 0xB) return (ir & 0xF00) == 0 ? 0 : n | m;
            return n | m;
        case 0x4:
            return lo == 0xF ? n | m : n;
        case 0x7:
        case 0x9:
        case 0xD:
        case 0xE:
            return n;
        case 0x8:
            switch ((ir >> 8) & 15) {
                case 0x0:
                case 0x1:
                case 0x4:
                case 0x5:
                    return m | 1u;
                case 0x8:
                    return 1u;
                case 0x9:
                case 0xB:
                case 0xD:
                case 0xF:
                    return 0;
                default:
                    return n | m | 1u;
            }
        case 0xA:
        case 0xB:
            return 0;
        case 0xC:
            return ((ir >> 8) & 15) == 3 ? 0 : 1u;
        default:
            return n | m;
    }
}

// Whether instruction `ir` might read or write register `x`.
bool may_touch(u32 ir, u32 x) { return (regs_used(ir) >> x & 1) != 0; }

// Whether `ir` gives register `x` a value without reading it first.
bool overwrites(u32 ir, u32 x) {
    const u32 hi = ir >> 12, n = (ir >> 8) & 15, m = (ir >> 4) & 15, lo = ir & 15;
    if (hi == 0xE || hi == 0x9 || hi == 0xD) return n == x;          // MOV #imm, MOV.W/L @(disp,PC)
    if (hi == 0x6 && (lo <= 3 || lo >= 7)) return n == x && m != x;  // loads @Rm, MOV, unary ops
    if (hi == 0x5) return n == x && m != x;                          // MOV.L @(disp,Rm)
    if (hi == 0xC)
        return x == 0 && (((ir >> 8) & 15) >= 4 && ((ir >> 8) & 15) <= 7);  // GBR loads, MOVA
    if (hi == 0x8 && (n == 4 || n == 5)) return x == 0 && m != 0;           // MOV.B/W @(disp,Rm),R0
    return false;
}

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

// The loop watched did not qualify: left alone for `slices` slices of its core, doubled for
// each time it was left alone before since it last qualified (see kSh2LoopRejectSlices).
void reject(Sh2LoopWatch& w, u32 slices = kSh2LoopRejectSlices) {
    Sh2LoopReject& r = reject_entry_made(w);
    r.until = w.serial + std::min(slices << std::min<u32>(r.level, 16), kSh2LoopRejectMost);
    r.level = static_cast<u8>(std::min<u32>(r.level + 1u, 16));
    r.cuts  = 0;
    w.mode  = Sh2LoopMode::kIdle;
    ++w.rejections;
}

// The record of the loop watched was cut short: it is left alone after kSh2LoopCuts in a row.
void cut(Sh2LoopWatch& w) {
    Sh2LoopReject& r = reject_entry_made(w);
    w.mode           = Sh2LoopMode::kIdle;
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

bool is_sr_load(u32 ir) { return (ir & 0xF0FF) == 0x400E || (ir & 0xF0FF) == 0x4007; }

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

// The store marks of the loop's code and filed reads (see Sh2LoopWatch::marked), and the
// reads left to read again at each resume.
void file_marks(u32 core, Sh2LoopWatch& w) {
    w.marks        = 0;
    w.other_reads  = 0;
    w.marked       = true;
    const u32 area = w.region >> 24;
    if (area == 0x06 || area == 0x26) {
        for (u32 i = 0; i < w.steps && w.marked; ++i) {
            w.marked = add_sdram_marks(w, w.trace[i].cur, 2);
        }
    } else if (area != 0x00 && area != 0x02 && area != 0x22) {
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
        } else if (r.image == nullptr || r.image != cart_image_at(r.addr, r.size)) {
            // (the cartridge never changes; the cache array carries no marks)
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
void file_store_facts(u32 core, Sh2LoopWatch& w) {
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

// Rounds whose reads were filed (file_derived), by core: a loop kept aside (take_kept) is kept
// again only where the watch qualified a round since it was taken back.
std::array<u32, 2> qualifications;

// A register's value as it follows from a read that gave `v` (Sh2LoopDerived).
u32 derived_value(const Sh2LoopDerived& d, u32 v, u32 size) {
    const u32 loaded = size == 1 ? sign_extend8(v) : size == 2 ? sign_extend16(v) : v;
    const u32 moved  = d.shift >= 0 ? loaded >> d.shift : loaded << -d.shift;
    return moved & d.mask;
}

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
[[gnu::noinline]] void analyse_reads(const Sh2LoopWatch& w,
                                     const std::array<bool, kSh2LoopSteps>& in_counter,
                                     Sh2LoopAnalysis& out) {
    struct Taint {
        u8 read  = 0;
        s32 sh   = 0;
        u32 mask = 0;
    };
    std::array<Taint, 16> t;
    u32 on         = 0;  // bit x: Rx follows from a read (t[x])
    const auto set = [&](u32 x, const Taint& v) {
        t[x] = v;
        on |= 1u << x;
    };
    const auto clear = [&](u32 x) { on &= ~(1u << x); };
    const auto is_on = [&](u32 x) { return (on >> x & 1) != 0; };
    std::array<u32, kSh2LoopAccesses> care{};
    std::array<bool, kSh2LoopAccesses> whole{};
    const auto read_of = [&](const Sh2LoopStep& st) -> u32 {
        for (u32 j = 0; j < w.reads; ++j) {
            if (w.read[j].addr == st.addr && w.read[j].size == st.size) return j;
        }
        return kSh2LoopAccesses;
    };
    // Bits `b` of a register following from a read, as bits of the read.
    const auto unmap = [&](const Taint& x, u32 b) {
        b &= x.mask;
        const u32 l    = x.sh >= 0 ? b << x.sh : b >> -x.sh;
        const u32 size = w.read[x.read].size;
        const u32 own  = size_mask(size);
        return (l & own) | ((l & ~own) != 0 ? 1u << (8 * size - 1) : 0);
    };
    // A register's value that gives a mask: the analysis holds for rounds where it is the same.
    bool keep             = true;
    out.uses              = 0;
    const auto uses_value = [&](u32 i, u32 x, u32 v) {
        const u16 at = static_cast<u16>(i << 4 | x);
        for (u32 k = 0; k < out.uses; ++k) {
            if (out.use[k] == at) return;
        }
        if (out.uses == out.use.size()) {
            keep = false;
            return;
        }
        out.use[out.uses]    = at;
        out.used[out.uses++] = v;
    };
    const auto test = [&](u32 r, u32 b) {
        if (is_on(r)) care[t[r].read] |= unmap(t[r], b);
    };
    const auto give_up = [&](u32 r) {
        if (is_on(r)) whole[t[r].read] = true;
        clear(r);
    };
    const auto shift = [&](u32 r, s32 by) {
        Taint& x = t[r];
        if (!is_on(r)) return;
        x.mask = by >= 0 ? x.mask >> by : x.mask << -by;
        x.sh += by;
        if (x.sh > 31 || x.sh < -31) x = {x.read, 0, 0};
    };
    bool ok = true;
    for (u32 pass = 0; pass < 2 && ok; ++pass) {
        for (u32 i = 0; i < w.steps; ++i) {
            const Sh2LoopStep& st = w.trace[i];
            const u32 ir = st.ir, n = (ir >> 8) & 15, m = (ir >> 4) & 15;
            const auto& r = st.state.r;
            if (pass == 1) {
                u32 k = 0;
                for (u32 left = on; left != 0; left &= left - 1) {
                    const u32 x = static_cast<u32>(std::countr_zero(left));
                    if (k == kSh2LoopDerivedRegs) {
                        ok = false;
                        break;
                    }
                    out.derived[i][k++] = {static_cast<u8>(x), t[x].read, static_cast<s8>(t[x].sh),
                                           t[x].mask};
                }
                out.deriveds[i] = static_cast<u8>(k);
            }
            // The registers the instruction uses that follow from a read.
            const u32 used = on & regs_used(ir);
            if (st.kind == kLoad) {
                // A load: the registers forming its address must be exact.
                const u32 hi = ir >> 12;
                u32 address  = 0;
                if (hi == 0x0) address = 1u | 1u << m;
                if (hi == 0x5 || hi == 0x6 || hi == 0x8) address = 1u << m;
                if (hi == 0x4) address = 1u << n;
                if (hi == 0xC) address = n == 0xC ? 1u : 0u;
                for (u32 left = used & address; left != 0; left &= left - 1) {
                    give_up(static_cast<u32>(std::countr_zero(left)));
                }
                const u32 j = in_counter[i] ? kSh2LoopAccesses : read_of(st);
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
                        if (n == 0xC && j < kSh2LoopAccesses) care[j] |= ir & 0xFF;
                        break;
                    default:  // LDS.L, LDC.L: into a system register
                        if (j < kSh2LoopAccesses) whole[j] = true;
                        break;
                }
                if ((ir >> 12) == 0x6 && (ir & 4) != 0 && n == m) dest = 16;  // @Rn+,Rn
                if (dest < 16 && j < kSh2LoopAccesses) {
                    set(dest, {static_cast<u8>(j), 0, ~0u});
                } else if (dest < 16) {
                    clear(dest);
                } else if (j < kSh2LoopAccesses && (ir >> 12) == 0x6) {
                    whole[j] = true;
                }
                continue;
            }
            if (used == 0) continue;
            const bool tn = is_on(n), tm = is_on(m);
            const u32 lo = ir & 15;
            switch (ir >> 12) {
                case 0x6:
                    if (lo == 3 || lo == 0xC || lo == 0xD) {  // MOV, EXTU.B, EXTU.W Rm,Rn
                        if (tm) {
                            set(n, t[m]);
                            if (lo != 3) t[n].mask &= lo == 0xC ? 0xFFu : 0xFFFFu;
                        } else {
                            clear(n);
                        }
                        continue;
                    }
                    if (tm) give_up(m);
                    clear(n);  // anything else of group 6 puts a new value in Rn
                    continue;
                case 0x2:
                    if (lo == 8 || lo == 9) {  // TST, AND Rm,Rn
                        if (n == m) {
                            if (lo == 8) test(n, ~0u);
                            continue;
                        }
                        if (tn && tm) break;
                        uses_value(i, tn ? m : n, tn ? r[m] : r[n]);
                        if (lo == 8) {
                            test(tn ? n : m, tn ? r[m] : r[n]);
                        } else if (tn) {
                            t[n].mask &= r[m];
                        } else {
                            set(n, t[m]);
                            t[n].mask &= r[n];
                        }
                        continue;
                    }
                    if (lo == 0xC && !(tn && tm)) {  // CMP/STR
                        test(tn ? n : m, ~0u);
                        continue;
                    }
                    break;
                case 0x3:
                    if ((lo == 0 || lo == 2 || lo == 3 || lo == 6 || lo == 7) && !(tn && tm)) {
                        test(tn ? n : m, ~0u);  // CMP/EQ, HS, GE, HI, GT
                        continue;
                    }
                    break;
                case 0x4:
                    switch (ir & 0xFF) {
                        case 0x11:  // CMP/PZ: the sign bit
                            test(n, 0x80000000u);
                            continue;
                        case 0x15:  // CMP/PL
                            test(n, ~0u);
                            continue;
                        case 0x01:  // SHLR: T takes bit 0
                            test(n, 1);
                            shift(n, 1);
                            continue;
                        case 0x00:  // SHLL: T takes bit 31
                            test(n, 0x80000000u);
                            shift(n, -1);
                            continue;
                        case 0x09:
                        case 0x19:
                        case 0x29:  // SHLR2, SHLR8, SHLR16
                            shift(n, (ir & 0xF0) == 0 ? 2 : (ir & 0xF0) == 0x10 ? 8 : 16);
                            continue;
                        case 0x08:
                        case 0x18:
                        case 0x28:  // SHLL2, SHLL8, SHLL16
                            shift(n, (ir & 0xF0) == 0 ? -2 : (ir & 0xF0) == 0x10 ? -8 : -16);
                            continue;
                        default:
                            break;
                    }
                    break;
                case 0x8:
                    if (n == 8) {  // CMP/EQ #imm,R0
                        test(0, ~0u);
                        continue;
                    }
                    break;
                case 0xC:
                    if (n == 8) {  // TST #imm,R0
                        test(0, ir & 0xFF);
                        continue;
                    }
                    if (n == 9) {  // AND #imm,R0
                        if (is_on(0)) t[0].mask &= ir & 0xFF;
                        continue;
                    }
                    if (n == 7) {  // MOVA: a new value in R0
                        clear(0);
                        continue;
                    }
                    break;
                case 0xE:  // MOV #imm,Rn
                    clear(n);
                    continue;
                case 0x0:
                    if (lo == 0xA || lo == 2 || (ir & 0xFF) == 0x29) {  // STS, STC, MOVT
                        clear(n);
                        continue;
                    }
                    break;
                default:
                    break;
            }
            for (u32 left = used; left != 0; left &= left - 1) {
                give_up(static_cast<u32>(std::countr_zero(left)));
            }
        }
    }
    out.ok    = ok;
    out.whole = 0;
    for (u32 j = 0; j < w.reads; ++j) {
        out.care[j] = care[j];
        if (whole[j]) out.whole |= 1u << j;
    }
    if (!ok) {
        for (u32 i = 0; i < w.steps; ++i) out.deriveds[i] = 0;
    }
    out.steps = keep ? w.steps : 0;
    for (u32 i = 0; i < out.steps; ++i) out.key[i] = analysis_key(w.trace[i], in_counter[i]);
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

[[gnu::noinline]] void file_derived(u32 core, Sh2LoopWatch& w,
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
        // (a read reaching the status other than as filed above: its bits are not worked out)
        if (form == kSh2StatusNone && overlap(location(r.addr), r.size, 0x410A, 2)) timed = false;
    }
    if (timed && w.masked_reads && (tested & ~0xC000u) == 0) w.status_blank = tested;
}

// A step as the facts filed from a round's steps depend on it (Sh2LoopWatch::shape_key).
u64 shape_key(const Sh2LoopStep& st) {
    return static_cast<u64>(st.addr) << 32 | static_cast<u64>(st.ir) << 16 |
           static_cast<u64>(st.kind) << 8 | st.size;
}

// Whether the recorded round's steps are those the watch's code, marks and store facts were
// filed from.
bool shaped_as_filed(const Sh2LoopWatch& w) {
    if (w.shape_steps != w.steps || w.shape_region != w.region) return false;
    for (u32 i = 0; i < w.steps; ++i) {
        if (w.shape_key[i] != shape_key(w.trace[i]) || w.shape_cur[i] != w.trace[i].cur)
            return false;
    }
    return true;
}

// The recorded round, whole: whether it qualifies, with what the loop reads, stores and
// counts filed in the watch.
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
    file_derived(core, w, in_counter);
    w.worked_out = w.masked_reads || w.dt_reg < 16;
    // The rest follows from the steps alone.
    w.shape_steps = w.steps;
    if (as_filed) return true;
    w.shape_region = w.region;
    for (u32 i = 0; i < w.steps; ++i) {
        w.shape_key[i] = shape_key(w.trace[i]);
        w.shape_cur[i] = w.trace[i].cur;
    }
    file_marks(core, w);
    file_store_facts(core, w);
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

// A value loaded into a register as the load of `size` bytes gives it (sign-extended).
u32 as_loaded(u32 v, u32 size) {
    return size == 1 ? sign_extend8(v) : size == 2 ? sign_extend16(v) : v;
}

// Cycles from the round's start (step 0 at 0) to step `k` of two rounds run one after the
// other (k <= 2n).
template <class Round>
s32 two_round_at(const Round& w, u32 k) {
    const u32 n = w.steps;
    if (k < n) return w.at[k];
    if (k < 2 * n) return static_cast<s32>(w.round) + w.at[k - n];
    return 2 * static_cast<s32>(w.round);
}

// Where a count off from step `s`, the counter `x` (below zero) before it, ends: whole rounds
// first, then the last one instruction by instruction up to the first step whose cycles bring
// the counter to zero or above (the cycles from `s` grow step by step, so a bisection finds
// it), a delayed branch there running its slot all the same (the cycles past the end carried
// to the next slice).
// (`Round`: the watch, or a status wait kept aside, which stores nothing, counts nothing and
// has no register counter.)
template <class Round>
[[gnu::noinline]] Sh2LoopEnd find_end(const Round& w, u32 s, s32 x) {
    const u32 n = w.steps;
    Sh2LoopEnd e;
    e.x            = x;
    e.s            = s;
    e.full         = static_cast<u32>(-(x + 1)) / w.round;
    s32 counter    = x + static_cast<s32>(e.full * w.round);
    const s32 need = -counter;
    const s32 from = two_round_at(w, s);
    u32 lo = s + 1, hi = s + n;
    while (lo < hi) {
        const u32 mid = lo + (hi - lo) / 2;
        if (two_round_at(w, mid) - from >= need) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    u32 ran_count = lo - s;  // steps run in the last round
    counter += two_round_at(w, lo) - from;
    e.i = lo % n;
    if (w.delayed[(lo - 1) % n] != 0) {
        e.carry = counter + 1;
        counter = -1 + (two_round_at(w, lo + 1) - two_round_at(w, lo));
        ++ran_count;
        e.i = (lo + 1) % n;
    }
    e.cycles       = counter - x;
    e.rounds       = e.full + (s + ran_count) / n;  // the rounds ended, the last one's too
    const auto ran = [&](u32 step) {
        return e.full != 0 || (step >= s ? step - s : step + n - s) < ran_count;
    };
    for (u32 k = 0; k < w.sr_loads; ++k) e.sr_loaded = e.sr_loaded || ran(w.sr_load[k]);
    if constexpr (std::is_same_v<Round, Sh2LoopWatch>) {
        for (u32 k = 0; k < w.stores; ++k) {
            if (ran(w.store[k].step)) e.stores_run |= 1u << k;
        }
        for (u32 k = 0; k < w.counters; ++k) {
            const u32 step = w.counter[k].store;
            if ((step >= s ? step - s : step + n - s) < ran_count) e.counted |= 1u << k;
        }
        if (w.dt_reg < 16) {
            const u32 d = w.dt_step;
            e.dt_run    = e.full + ((d >= s ? d - s : d + n - s) < ran_count ? 1 : 0);
        }
    }
    return e;
}

// What find_end reads of the qualified round.
Sh2LoopTiming timing_of(const Sh2LoopWatch& w) {
    Sh2LoopTiming t;
    t.steps    = w.steps;
    t.round    = w.round;
    t.stores   = w.stores;
    t.counters = w.counters;
    t.sr_loads = w.sr_loads;
    std::copy_n(w.at.begin(), w.steps, t.at.begin());
    std::copy_n(w.delayed.begin(), w.steps, t.delayed.begin());
    std::copy_n(w.sr_load.begin(), w.sr_loads, t.sr_load.begin());
    for (u32 k = 0; k < w.stores; ++k) t.store_step[k] = w.store[k].step;
    for (u32 k = 0; k < w.counters; ++k) t.counter_store[k] = w.counter[k].store;
    if (w.dt_reg < 16) t.dt_step = w.dt_step;
    return t;
}

// Whether timing_of(w) is the timing the kept ends were worked out from (compared without
// building it: past their counts both hold zeros).
bool timing_as_worked_out(const Sh2LoopWatch& w) {
    const Sh2LoopTiming& t = w.ends_timing;
    if (t.steps != w.steps || t.round != w.round || t.stores != w.stores ||
        t.counters != w.counters || t.sr_loads != w.sr_loads ||
        t.dt_step != (w.dt_reg < 16 ? w.dt_step : kSh2LoopSteps))
        return false;
    for (u32 k = 0; k < w.steps; ++k) {
        if (t.at[k] != w.at[k] || t.delayed[k] != w.delayed[k]) return false;
    }
    for (u32 k = 0; k < w.sr_loads; ++k) {
        if (t.sr_load[k] != w.sr_load[k]) return false;
    }
    for (u32 k = 0; k < w.stores; ++k) {
        if (t.store_step[k] != w.store[k].step) return false;
    }
    for (u32 k = 0; k < w.counters; ++k) {
        if (t.counter_store[k] != w.counter[k].store) return false;
    }
    return true;
}

// The registers the last count off left the core with: the round's registers at its exit
// step, with those a heartbeat's count is held in (`exit_patch`).
// The round's registers before step `k`, those that follow from a read worked out from what it
// gave at the last check (Sh2LoopWatch::now).
void step_registers_worked_out(const Sh2LoopWatch& w, u32 k, Sh2LoopState& out) {
    if (w.dt_reg < 16) out.r[w.dt_reg] -= w.dt_off;
    if (!w.masked_reads) return;
    for (u32 j = 0; j < w.deriveds[k]; ++j) {
        const Sh2LoopDerived& d = w.derived[k][j];
        out.r[d.reg]            = derived_value(d, w.now[d.read], w.read[d.read].size);
    }
}
[[gnu::always_inline]] inline void step_registers(const Sh2LoopWatch& w, u32 k, Sh2LoopState& out) {
    out = w.trace[k].state;
    if (w.worked_out) step_registers_worked_out(w, k, out);
}

[[gnu::always_inline]] inline void exit_registers(const Sh2LoopWatch& w, Sh2LoopState& out) {
    step_registers(w, w.exit_step, out);
    for (u32 k = 0; k < w.exit_patches; ++k) out.r[w.exit_patch[k].reg] = w.exit_patch[k].value;
}

void write_registers(Sh2CpuContext& c, const Sh2LoopState& s) {
    c.r     = s.r;
    c.sr    = s.sr;
    c.gbr   = s.gbr;
    c.vbr   = s.vbr;
    c.mach  = s.mach;
    c.macl  = s.macl;
    c.pr    = s.pr;
    c.div_q = s.div_q;
    c.div_m = s.div_m;
}

// The core's registers as the last count off left them, in `exit_state` and the context
// (Sh2LoopWatch::stale).
void settle(Sh2CpuContext& c, Sh2LoopWatch& w) {
    exit_registers(w, w.exit_state);
    write_registers(c, w.exit_state);
    w.stale = false;
}

// A count off from step `s`, the counter `x` before it, to where plain execution stops the
// slice, all but the core's registers: the stores of the instructions run (those that change
// something), each heartbeat moved on once for each of its stores, and the step it ends at
// (`exit_step`), with the registers a heartbeat's count is held in where that step lies between
// its load and the overwrite of the register (`exit_patch`). `marks_held`: the loop's store
// marks stand as last taken (a resume checked them), and are taken again only where a store of
// the count off may have moved them.
[[gnu::always_inline]] inline const Sh2LoopEnd& end_of(Sh2LoopWatch& w, u32 s, s32 x) {
    Sh2LoopEnd& e = w.ends[(s * 0x9E3779B1u ^ static_cast<u32>(x)) % w.ends.size()];
    if (e.x != x || e.s != s) e = find_end(w, s, x);
    return e;
}

// Whether a count off of `dt_run` DTs from step `s` leaves the register counter above zero
// all the way (it holds, before the next DT, what it holds at `s`).
[[gnu::noinline]] bool counter_lasts_for(const Sh2LoopWatch& w, u32 s, u64 dt_run) {
    if (w.dt_reg >= 16) return true;
    const u32 v = w.trace[s].state.r[w.dt_reg] - w.dt_off;
    return dt_run <= static_cast<u32>(v - 1);
}
[[gnu::noinline]] bool counter_lasts_to(const Sh2LoopWatch& w, u32 s, s32 x) {
    return counter_lasts_for(w, s, find_end(w, s, x).dt_run);
}
[[gnu::always_inline]] inline bool counter_lasts(const Sh2LoopWatch& w, u32 s, s32 x) {
    return w.dt_reg >= 16 || counter_lasts_to(w, s, x);
}

const Sh2LoopEnd& count_off(u32 core, Sh2LoopWatch& w, u32 s, s32 x, bool marks_held) {
    const Sh2LoopEnd& e = end_of(w, s, x);
    // (The round's registers after its DT hold one less already.)
    if (w.dt_reg < 16) w.dt_off += e.dt_run + (s > w.dt_step ? 1 : 0) - (e.i > w.dt_step ? 1 : 0);
    // (Held in locals: the stores below may reach any byte, as far as the compiler knows.)
    const u32 i = e.i, full = e.full, counted = e.counted, counters = w.counters;
    w.rounds_counted += e.rounds;
    const u32 stores_run = e.stores_run & w.stores_made;
    bool take_marks      = !marks_held || (stores_run & w.marked_stores) != 0 ||
                      (counters != 0 && w.marked_counters != 0);
    for (u32 m = stores_run; m != 0; m &= m - 1) {
        const Sh2LoopAccess& a = w.store[std::countr_zero(m)];
        write_now(core, a, a.value);
    }
    u32 holds = 0, patches = 0;
    for (u32 k = 0; k < counters; ++k) {
        const Sh2LoopCounter h = w.counter[k];
        const u32 mask         = size_mask(h.size);
        const u32 times        = full + ((counted >> k) & 1);
        const u32 v            = (read_now(core, h) + times * h.step) & mask;
        if (times != 0) write_now(core, h, v);
        if (i <= h.load || i > h.overwrite) continue;
        // The slice ends inside the heartbeat: its register holds the count as plain
        // execution leaves it. Before the store, the last load read the count as it stands
        // (and the place must still hold it when the loop is resumed); after it, the count
        // less one step.
        u32 reg;
        if (i == h.load + 1) {
            reg = as_loaded(v, h.size);
        } else if (i == h.store) {
            reg = as_loaded(v, h.size) + h.step;
        } else {
            reg = as_loaded((v - h.step) & mask, h.size) + h.step;
        }
        w.exit_patch[patches++] = {(w.trace[h.load].ir >> 8) & 15u, reg};
        if (i <= h.store) w.exit_hold[holds++] = {h.addr, h.size, v, 0, h.image};
    }
    w.exit_holds   = holds;
    w.exit_patches = patches;
    w.exit_step    = i;
    w.exit_serial  = w.serial;
    if (take_marks) {
        for (u32 k = 0; k < w.marks; ++k) w.mark_seen[k] = s32x_store_marks[w.mark[k]];
    }
    return e;
}

// A count off (count_off) with the core left as plain execution leaves it where the slice
// ends: the round's registers at that instruction.
Sh2LoopJump advance(u32 core, Sh2CpuContext& c, Sh2LoopWatch& w, u32 s, s32 x,
                    bool marks_held = false) {
    const Sh2LoopEnd& e = count_off(core, w, s, x, marks_held);
    settle(c, w);
    if (e.sr_loaded) c.irq_check = 1;
    c.branch_carry += e.carry;
    return {e.cycles, w.trace[e.i].cur};
}

template <class T>
bool same_at(const u8* a, const u8* b, u32 at) {
    T x, y;
    std::memcpy(&x, a + at, sizeof x);
    std::memcpy(&y, b + at, sizeof y);
    return x == y;
}

// Whether `n` bytes (an even count, a few hundred at most) at `a` and `b` are the same: eight
// at a time, the last eight (or four, or two) overlapping what came before.
bool same_bytes(const u8* a, const u8* b, u32 n) {
    if (n >= 8) {
        for (u32 i = 0; i + 8 < n; i += 8) {
            if (!same_at<u64>(a, b, i)) return false;
        }
        return same_at<u64>(a, b, n - 8);
    }
    if (n >= 4) return same_at<u32>(a, b, 0) && same_at<u32>(a, b, n - 4);
    return same_at<u16>(a, b, 0);
}

// Whether reads `pick[0]`..`pick[count - 1]` (or the first `count` where `pick` is null) of a
// loop with masked reads give what was recorded, in the bits that matter where `masked` (else
// in every bit); what they give is kept where they do (Sh2LoopWatch::now). Bits a loop never
// tests may differ only where every step of a round runs within each slice (two rounds fit in
// its budget: see may_mask), so that the registers following from a read hold what it gave in
// the slice being counted off.
[[gnu::noinline]] bool masked_reads_hold_all(u32 core, Sh2LoopWatch& w, u32 count, const u8* pick,
                                             bool masked) {
    std::array<u32, kSh2LoopAccesses> got;
    for (u32 k = 0; k < count; ++k) {
        const u32 j            = pick != nullptr ? pick[k] : k;
        const Sh2LoopAccess& r = w.read[j];
        got[k]                 = read_masked_now(core, w, j);
        if (((got[k] ^ r.value) & (masked ? w.care[j] : ~0u)) != 0) return false;
    }
    for (u32 k = 0; k < count; ++k) w.now[pick != nullptr ? pick[k] : k] = got[k];
    return true;
}
// (A wait most often reads one place: that one checked without the others' bookkeeping.)
[[gnu::always_inline]] inline bool masked_reads_hold(u32 core, Sh2LoopWatch& w, u32 count,
                                                     const u8* pick, bool masked) {
    if (count != 1) return masked_reads_hold_all(core, w, count, pick, masked);
    const u32 j            = pick != nullptr ? pick[0] : 0;
    const Sh2LoopAccess& r = w.read[j];
    const u32 got          = read_masked_now(core, w, j);
    if (((got ^ r.value) & (masked ? w.care[j] : ~0u)) != 0) return false;
    w.now[j] = got;
    return true;
}

[[gnu::always_inline]] inline bool may_mask(const Sh2LoopWatch& w, const Sh2CpuContext& c,
                                            u32 round) {
    return w.masked_reads && static_cast<s32>(2 * round) <= -c.slice_cycles;
}

// Whether the loop's code and every location it reads (the heartbeats aside) are as recorded.
bool still_holds(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w, bool masked) {
    for (u32 k = 0; k < w.code_runs; ++k) {
        const Sh2LoopCodeRun& run = w.code_run[k];
        if (!same_bytes(c.fetch_image + run.cur, &w.code_bytes[run.at], run.bytes)) return false;
    }
    if (w.masked_reads) return masked_reads_hold(core, w, w.reads, nullptr, masked);
    for (u32 i = 0; i < w.reads; ++i) {
        const Sh2LoopAccess& r = w.read[i];
        if (read_now(core, r) != r.value) return false;
    }
    return true;
}
bool still_holds(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w) {
    return still_holds(core, c, w, may_mask(w, c, w.round));
}

// Whether no store has reached the blocks of the loop's code and reads since its last count
// off ended.
[[gnu::always_inline]] inline bool marks_stand(const Sh2LoopWatch& w) {
    if (!w.marked) return false;
    for (u32 k = 0; k < w.marks; ++k) {
        if (w.mark_seen[k] != s32x_store_marks[w.mark[k]]) return false;
    }
    return true;
}

// Whether the reads the store marks do not cover hold.
// (`kWorkedOut`: the loop may have masked reads, Sh2LoopWatch::worked_out.)
template <bool kWorkedOut = true>
[[gnu::always_inline]] inline bool others_hold(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w) {
    if (kWorkedOut && w.masked_reads)
        return masked_reads_hold(core, w, w.other_reads, w.other_read.data(),
                                 may_mask(w, c, w.round));
    for (u32 k = 0; k < w.other_reads; ++k) {
        const Sh2LoopAccess& r = w.read[w.other_read[k]];
        if (read_now(core, r) != r.value) return false;
    }
    return true;
}

// Whether the heartbeats the last slice ended between the load and the store of still hold
// the count their register holds. (Read as they stand: the core's own bytes, which its held
// slices, if any, have not stored yet, and no other core's held heartbeat reaches:
// catch_up_reached.)
[[gnu::always_inline]] inline bool counts_hold(u32 core, const Sh2LoopWatch& w) {
    for (u32 k = 0; k < w.exit_holds; ++k) {
        const Sh2LoopAccess& h = w.exit_hold[k];
        if (read_filed(core, h) != h.value) return false;
    }
    return true;
}

// The round's step the core stands at: the instruction at `cur` with the registers `now`
// (a subroutine the round calls twice is told apart by its return address), where a slice
// may stop and resume; kSh2LoopSteps if none or more than one.
u32 step_at(const Sh2LoopWatch& w, u32 cur, const Sh2LoopState& now) {
    u32 found = kSh2LoopSteps;
    for (u32 i = 0; i < w.steps; ++i) {
        if (w.trace[i].cur != cur) continue;
        if (!w.worked_out) {
            if (w.trace[i].state != now) continue;
        } else {
            Sh2LoopState s;
            step_registers(w, i, s);
            if (s != now) continue;
        }
        if (found != kSh2LoopSteps || w.resumable[i] == 0) return kSh2LoopSteps;
        found = i;
    }
    return found;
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

// Whether a loop that tests only the VDP status's blank bits sees them keep their value for
// at least kSh2LoopStatusHold slices from this one: held from this slice on, as its stretch is
// known to last (the check of what it reads at each held slice ends it where they change).
inline constexpr u32 kSh2LoopStatusHold = 4;
[[gnu::always_inline]] inline bool status_lasts(Sh2LoopWatch& w) {
    w.status_held =
        w.status_blank != 0 && sh2_vdp_status_way.blank_lasts(w.status_blank) >= kSh2LoopStatusHold;
    return w.status_held;
}

// At most how many DTs `slices` held slices run: their budgets (and what a delayed branch
// carries across their ends) in rounds, and the round each may start and end inside.
u64 held_dt_bound(const Sh2LoopWatch& w, const Sh2CpuContext& c, u32 slices) {
    return (static_cast<u64>(slices) * static_cast<u64>(16 - c.slice_cycles) + 16) / w.round + 2;
}

// Whether the register counter, if any, lasts through `slices` held slices from the exit step
// `s`.
[[gnu::noinline]] bool counter_lasts_held(const Sh2LoopWatch& w, const Sh2CpuContext& c, u32 s,
                                          u32 slices) {
    return counter_lasts_for(w, s, held_dt_bound(w, c, slices));
}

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
struct Sh2LoopKept {
    bool valid = false;
    u32 region = 0, head = 0, end = 0, round = 0, steps = 0;
    u32 named = 0;  // bit x: an instruction of the round names Rx
    // Of those, the ones whose value changes through the round or follows from a read: where the
    // core has the others as the record has them at its head, they hold all through it.
    u32 varies = 0;
    // Of each register, all ones where the round names it (else the core's value is taken),
    // and where its value at the head must be the core's for the loop to be taken back (named,
    // and not following from a read).
    std::array<u32, 16> own{}, at_head{};
    std::array<Sh2LoopStep, kKeptSteps> trace{};
    std::array<u32, kKeptSteps> cur{};  // each step's `cur`, read at every paired slice
    std::array<s32, kKeptSteps> at{};
    std::array<u8, kKeptSteps> resumable{}, delayed{}, sr_load{}, deriveds{};
    std::array<std::array<Sh2LoopDerived, kSh2LoopDerivedRegs>, kKeptSteps> derived{};
    u32 sr_loads = 0, code_runs = 0;
    std::array<Sh2LoopCodeRun, kKeptSteps> code_run{};
    std::array<u8, 2 * kKeptSteps> code_bytes{};
    u32 reads = 0, other_reads = 0;
    std::array<Sh2LoopAccess, kKeptReads> read{};
    std::array<u32, kKeptReads> care{}, now{};
    std::array<u8, kKeptReads> status_read{};
    std::array<u8, kKeptReads> other_read{};
    bool marked = false;
    u32 marks   = 0;
    std::array<u16, kSh2LoopMarks> mark{};
    bool holdable = false, sdram_beat = false, masked_reads = false;
    u32 comm_written = 0, comm_touched = 0;
    u32 status_blank = 0;
    std::array<Sh2LoopEnd, 64> ends{};  // count offs worked out lately (paired waits), by `s`, `x`
    // How the round is left where its read gives what the wait does not wait on (file_exit): a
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
    // Paired waits (Sh2LoopWatch::paired): the slot the core is in, and the step of its round
    // the last slice ended at; of each slot, its code's store marks as last seen standing.
    u32 in = 0, at = 0;
    // The core came into the wait it is in at its head by a hand-over (with `rounds` counted off
    // then, Sh2LoopWatch::rounds_counted): until it ends a round or passes the step that sets T
    // (Sh2LoopKept::t_set), T up to there is its own.
    bool fresh  = false;
    u64 arrived = 0;
    std::array<std::array<u32, kSh2LoopMarks>, 2> seen{};
};
std::array<Sh2LoopKeptPair, 2> kept_loops;

void forget_kept_loops() { kept_loops = {}; }

// Whether the loop watched may be kept aside: a qualified status wait (above), not counted off
// into held or unwritten slices.
bool keepable(const Sh2LoopWatch& w) {
    return w.known && w.status_blank != 0 && w.steps <= kKeptSteps && w.reads <= kKeptReads &&
           w.stores == 0 && w.counters == 0 && w.dt_reg >= 16 && w.held == 0 && !w.stale;
}

// The first `N` entries of `from` into `to`: a length known when compiled is copied inline,
// where a count known only when run costs a call to copy each array.
template <u32 N, class A, class B>
void copy_first(const A& from, B& to) {
    std::copy_n(from.begin(), N, to.begin());
}

// The round of a qualified loop, from the watch to a kept loop or back: the fields both have.
// (The arrays but the steps' records are copied whole to the kept loop's lengths: past their
// counts nothing reads them.)
template <class From, class To>
void copy_round(const From& f, To& t) {
    const u32 n = f.steps;
    t.region    = f.region;
    t.head      = f.head;
    t.end       = f.end;
    t.round     = f.round;
    t.steps     = n;
    std::copy_n(f.trace.begin(), n, t.trace.begin());
    copy_first<kKeptSteps>(f.at, t.at);
    copy_first<kKeptSteps>(f.resumable, t.resumable);
    copy_first<kKeptSteps>(f.delayed, t.delayed);
    copy_first<kKeptSteps>(f.deriveds, t.deriveds);
    copy_first<kKeptSteps>(f.derived, t.derived);
    t.sr_loads = f.sr_loads;
    copy_first<kKeptSteps>(f.sr_load, t.sr_load);
    t.code_runs = f.code_runs;
    copy_first<kKeptSteps>(f.code_run, t.code_run);
    copy_first<2 * kKeptSteps>(f.code_bytes, t.code_bytes);
    t.reads       = f.reads;
    t.other_reads = f.other_reads;
    copy_first<kKeptReads>(f.read, t.read);
    copy_first<kKeptReads>(f.care, t.care);
    copy_first<kKeptReads>(f.status_read, t.status_read);
    copy_first<kKeptReads>(f.now, t.now);
    copy_first<kKeptReads>(f.other_read, t.other_read);
    t.marked = f.marked;
    t.marks  = f.marks;
    copy_first<kSh2LoopMarks>(f.mark, t.mark);
    t.holdable     = f.holdable;
    t.sdram_beat   = f.sdram_beat;
    t.masked_reads = f.masked_reads;
    t.comm_written = f.comm_written;
    t.comm_touched = f.comm_touched;
    t.status_blank = f.status_blank;
}

// Whether instruction `ir` reads and changes nothing but registers (T not read; `sets_t`
// where it sets T, by a test whose T exit_t works out): what a round whose exit is worked out
// may be made of besides its read and its branch.
bool register_only(u32 ir, bool& sets_t) {
    const u32 lo = ir & 0xF00F, hi = ir & 0xFF00, shift = ir & 0xF0FF;
    sets_t = lo == 0x2008 || hi == 0xC800 || hi == 0x8800 || lo == 0x3000;  // TST, CMP/EQ
    return sets_t || ir == 0x0009 || (ir & 0xF000) == 0xE000 ||
           (ir & 0xF000) == 0x7000 ||                         // NOP, MOV #imm, ADD #imm
           lo == 0x6003 || (lo >= 0x600C && lo <= 0x600F) ||  // MOV Rm,Rn, EXTU, EXTS
           lo == 0x2009 || hi == 0xC900 ||                    // AND
           shift == 0x4008 || shift == 0x4009 || shift == 0x4018 || shift == 0x4019 ||
           shift == 0x4028 || shift == 0x4029;  // SHLL2/8/16, SHLR2/8/16
}

// The exit of kept wait `k`, where its round allows one to be worked out (Sh2LoopKept::exits).
void file_exit(Sh2LoopKept& k) {
    k.exits     = false;
    const u32 n = k.steps;
    if (n < 3) return;
    const bool slot = k.delayed[n - 2] != 0;
    const u32 b = slot ? n - 2 : n - 1, br = k.trace[b].ir, op = br >> 8;
    if ((op != 0x89 && op != 0x8B && op != 0x8D && op != 0x8F) || (op >= 0x8D) != slot ||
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
    k.taken_when = op == 0x89 || op == 0x8D;
    k.exit_cycles =
        k.at[b] - k.at[k.read_step] + 1 + (slot ? static_cast<s32>(k.round) - k.at[n - 1] : 0);
    k.exits = true;
}

// What pairing kept wait `k` reads of it (its round and `named` filed): each step's position,
// the registers that vary, its exit, the step that sets T.
void file_pair_facts(Sh2LoopKept& k) {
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
    file_exit(k);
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

void keep(const Sh2LoopWatch& w, Sh2LoopKept& k) {
    copy_round(w, k);
    for (Sh2LoopEnd& e : k.ends) e.x = 1;
    k.valid = true;
    k.named = 0;
    for (u32 i = 0; i < w.steps; ++i) k.named |= regs_used(w.trace[i].ir);
    file_pair_facts(k);
    u32 free = ~k.named;
    for (u32 j = 0; j < w.deriveds[0]; ++j) free |= 1u << w.derived[0][j].reg;
    for (u32 x = 0; x < 16; ++x) {
        k.own[x]     = (k.named >> x & 1) != 0 ? ~0u : 0u;
        k.at_head[x] = (free >> x & 1) != 0 ? 0u : ~0u;
    }
}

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
    const u32 n = k.steps;
    copy_round(k, w);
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
    // The code, marks and store facts now are the kept loop's, no longer those filed from the
    // round last qualified: the next round recorded has them filed afresh.
    w.shape_steps = 0;
    // (Ends worked out for another timing are dropped, and the timing marked as none, so
    // that those worked out from here on are dropped at the next qualification too.)
    if (!same_timing(w, w.ends_timing)) {
        for (Sh2LoopEnd& e : w.ends) e.x = 1;
        w.ends_timing.steps = kSh2LoopSteps + 1;
    }
}

}  // namespace

// The slot of `kept` holding the loop at `head`..`end` in `region`; `none` if neither does.
static u32 kept_slot(const Sh2LoopKeptPair& kept, u32 region, u32 head, u32 end, u32 none) {
    u32 found = none;
    for (u32 k = 0; k < 2; ++k) {
        const Sh2LoopKept& s = kept.slot[k];
        if (s.valid && s.head == head && s.end == end && s.region == region) found = k;
    }
    return found;
}

// A jump back to `head` in the region at `fetch_start`, the instruction before `end` the last
// one run, while the watch holds another loop or none: the status wait it holds is kept aside,
// and one kept for this place is taken back (then true).
[[gnu::noinline]] static bool take_kept(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w, u32 head,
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

// Paired waits. Once both status waits of a core are kept and the core hands over from the one
// the watch holds to the other, the two are counted off in turn from their kept records, slice
// by slice, with the core's registers left unwritten: a slice whose status keeps the bits the
// wait the core is in tests is counted off from that wait's record; one whose status has the
// bits the other waits for takes the core to the other's head (the rest of the round that reads
// the change, worked out where the round allows, and the code between, run plainly; hand_over),
// and the other is counted off
// from there when the core stands at its head with the registers of its record (those the
// round never names as they are, those following from its read worked out from what it gives
// now). Anything else ends the pairing.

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

// A paired core's registers written where the last slice left it (in `c`, the core's own
// context or a copy). A paired core has, while its registers are left unwritten, those of a
// step of the round of the wait it is in: as checked at that wait's head (has_kept_registers,
// fits_head), or as a count off of the wait left them before it was paired.
static void write_pair_registers(u32 core, Sh2CpuContext& c) {
    const Sh2LoopKeptPair& kp = kept_loops[core];
    const Sh2LoopKept& k      = kp.slot[kp.in];
    write_kept_registers(k, kp.at, t_own(kp, k, kp.at, sh2_loop_watch[core].rounds_counted), c);
}

// A status wait whose sleeping slice found the bits its partner waits for: paired where the
// watch holds it as it was taken back (its partner kept beside it), the core placed as its
// count off left it, registers written.
static void start_pair(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w) {
    Sh2LoopKeptPair& kp = kept_loops[core];
    if (kp.taken >= 2 || kp.qualified != qualifications[core]) return;
    Sh2LoopKept& k = kp.slot[kp.taken];
    if (!pairable(k, c) || !pairable(kp.slot[kp.taken ^ 1], c) || w.exit_step >= k.steps) return;
    kp.in    = kp.taken;
    kp.at    = w.exit_step;
    kp.fresh = false;
    k.now[0] = w.now[0];
    w.paired = true;
    w.mode   = Sh2LoopMode::kAsleep;
}

// Whether loop `w`'s code, reads, stores or heartbeats reach a byte a heartbeat of loop `o`
// counts in SDRAM.
[[gnu::noinline]] static bool reaches_sdram_beats(const Sh2LoopWatch& w, const Sh2LoopWatch& o) {
    for (u32 h = 0; h < o.counters; ++h) {
        const u32 at = location(o.counter[h].addr), size = o.counter[h].size;
        if (sdram_at(o.counter[h].addr) == nullptr) continue;
        const auto reaches = [&](u32 a, u32 n) { return overlap(location(a), n, at, size); };
        for (u32 k = 0; k < w.reads; ++k) {
            if (reaches(w.read[k].addr, w.read[k].size)) return true;
        }
        for (u32 k = 0; k < w.stores; ++k) {
            if (reaches(w.store[k].addr, w.store[k].size)) return true;
        }
        for (u32 k = 0; k < w.counters; ++k) {
            if (reaches(w.counter[k].addr, w.counter[k].size)) return true;
        }
        for (u32 k = 0; k < w.code_runs; ++k) {
            if (reaches(w.region + w.code_run[k].cur, w.code_run[k].bytes)) return true;
        }
    }
    return false;
}

// The other core's held slices counted off where their heartbeats store bytes this loop
// reaches: its store marks do not show those stores while they are held.
// (`Round`: the watch, or a wait kept aside.)
template <class Round>
static void catch_up_reached(u32 core, const Round& w) {
    if ((sh2_loop_held & (2u >> core)) != 0 &&
        (w.comm_touched & sh2_loop_watch[core ^ 1].comm_written) != 0)
        sh2_loop_catch_up(core ^ 1);
}

// The held SDRAM heartbeats of both cores counted off (sdram_touch).
static void catch_up_sdram_beats() {
    for (u32 core = 0; core < 2; ++core) {
        if ((sdram_held >> core & 1) != 0) sh2_loop_catch_up(core);
    }
}

// Whether the sleeping slice of a loop with a heartbeat in SDRAM may start a held stretch:
// only where the other core's loop is asleep, so that its next slice that runs code fails its
// sleeping slice first (which counts these off). If so, the stretch is filed as one whose
// stores wait: its marks taken where they had moved (what the loop reads was just read again),
// and whether the other core's loop reaches its heartbeats looked at once (until that core
// runs code, its loop stays the one looked at).
[[gnu::noinline]] static bool sdram_beats_held(u32 core, Sh2LoopWatch& w, bool marks_held) {
    const Sh2LoopWatch& other = sh2_loop_watch[core ^ 1];
    if (other.mode != Sh2LoopMode::kAsleep) return false;
    if (!marks_held) {
        for (u32 k = 0; k < w.marks; ++k) w.mark_seen[k] = s32x_store_marks[w.mark[k]];
    }
    w.comm_written &= ~kSh2LoopSdramBeats;
    if (reaches_sdram_beats(other, w)) w.comm_written |= kSh2LoopSdramBeats;
    sdram_held |= 1u << core;
    sdram_held_catch_up = catch_up_sdram_beats;
    return true;
}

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
    const u32 ir    = load_be16(c.fetch_image + cur);
    const bool slot = w.steps != 0 && is_delayed_branch(w.trace[w.steps - 1].ir);
    Access a        = operand(ir, c.fetch_start + cur, c.r, c.gbr, slot);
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

Sh2LoopJump sh2_loop_back(u32 core, Sh2CpuContext& c, u32 head, u32 end, s32 counter) {
    Sh2LoopWatch& w = sh2_loop_watch[core];
    const bool same = w.head == head && w.end == end && w.region == c.fetch_start;
    if (w.mode == Sh2LoopMode::kAsleep) {
        if (same && w.asleep_serial == w.serial) return {0, head};  // the rounds after the count
        w.mode = Sh2LoopMode::kIdle;
    }
    // The loop counted off last, come round again (after an interrupt, or a slice that
    // stopped where none resumes): at its start with the registers the round started with,
    // and reading what it read, it is the round recorded.
    if (w.mode == Sh2LoopMode::kIdle && w.known && same && counter < 0) {
        // (Registers that follow from a read are those the reads give now.)
        // A register counter holds what it holds.
        if (w.dt_reg < 16) w.dt_off = w.trace[0].state.r[w.dt_reg] - c.r[w.dt_reg];
        const auto at_head = [&] {
            Sh2LoopState head_state;
            step_registers(w, 0, head_state);
            return in_state(c, head_state);
        };
        const bool as_recorded = !w.worked_out;
        if ((as_recorded ? in_state(c, w.trace[0].state) && still_holds(core, c, w)
                         : still_holds(core, c, w) && at_head()) &&
            counter_lasts(w, 0, counter)) {
            w.mode          = Sh2LoopMode::kAsleep;
            w.asleep_serial = w.serial;
            w.spared        = false;
            return advance(core, c, w, 0, counter);
        }
        // Come round with other registers (what the code before the loop left, which one
        // round may set again): one round runs plainly and the loop is looked at again
        // before it is recorded afresh.
        if (!w.spared) {
            w.spared = true;
            return {0, head};
        }
    }
    // Come round just as the slice ends: it is looked at as above when it comes round in the
    // next slice, rather than recorded afresh.
    if (w.mode == Sh2LoopMode::kIdle && w.known && same && counter >= 0) return {0, head};
    if (w.mode == Sh2LoopMode::kRecording) {
        if (!same) return {0, head};  // a jump within the round (a call's return, an inner loop)
        complete_last_store(core, w);
        if (counter >= 0) {  // the slice ends here: nothing to count off
            cut(w);
            return {0, head};
        }
        if (!in_state(c, w.start) && !counts_down(c, w)) {
            // Not yet settled (the first round after an SR load, say): record once more.
            if (++w.attempts > 1) {
                reject(w);
                return {0, head};
            }
        } else if (!qualifies(core, w)) {
            reject(w);
            return {0, head};
        } else if (still_holds(core, c, w, false)) {
            // (What the round read holds unless other units changed it between the slices
            // the round was recorded in: then it is recorded again from here.)
            w.known = true;
            qualified(w);
            w.round = static_cast<u32>(counter - w.started_at);
            for (u32 k = 0; k < w.steps; ++k) w.at[k] = w.trace[k].at - w.trace[0].at;
            if (!timing_as_worked_out(w)) {
                for (Sh2LoopEnd& e : w.ends) e.x = 1;
                w.ends_timing = timing_of(w);
            }
            // (The round recorded ran one DT of a register counter.)
            w.dt_off = w.dt_reg < 16 ? 1 : 0;
            if (!counter_lasts(w, 0, counter)) {
                w.mode = Sh2LoopMode::kIdle;
                return {0, head};
            }
            w.mode          = Sh2LoopMode::kAsleep;
            w.asleep_serial = w.serial;
            return advance(core, c, w, 0, counter);
        }
    } else {
        // A status wait kept aside come round (take_kept): looked at as the loop come round.
        if (!same && (w.status_blank != 0 || kept_loops[core].any) &&
            take_kept(core, c, w, head, end))
            return sh2_loop_back(core, c, head, end, counter);
        const Sh2LoopPlace place{c.fetch_start, head, end};
        if (rejected(w, place) || !seen_before(w, place)) return {0, head};
        w.attempts = 0;
    }
    w.mode       = Sh2LoopMode::kRecording;
    w.known      = false;
    w.spared     = false;
    w.region     = c.fetch_start;
    w.head       = head;
    w.end        = end;
    w.started_at = counter;
    w.start      = state_of(c);
    w.steps      = 0;
    w.dt_reg     = 16;
    w.worked_out = false;
    return {0, head};
}

void sh2_loop_region_left(u32 core) {
    Sh2LoopWatch& w = sh2_loop_watch[core];
    // A round that leaves its region is never counted off.
    if (w.mode == Sh2LoopMode::kRecording) reject(w);
    w.mode = Sh2LoopMode::kIdle;
}

void sh2_loop_leave(u32 core, const Sh2CpuContext& c, u32 cur) {
    Sh2LoopWatch& w = sh2_loop_watch[core];
    if (w.mode == Sh2LoopMode::kRecording) {
        // The record goes on in the next slice. The value the last step stored is filed now,
        // before other units run. A delayed branch that crossed the slice's end pushed the
        // counter back to -1 for its slot, the last step: the slot's place in the round and
        // the counter here take those cycles back.
        complete_last_store(core, w);
        const s32 carry = c.branch_carry;
        if (carry != 0) {
            if (w.steps < 2 || !is_delayed_branch(w.trace[w.steps - 2].ir)) {
                cut(w);
                return;
            }
            w.trace[w.steps - 1].at += carry;
        }
        w.leave_counter = c.cycle_counter + carry;
        w.leave_cur     = cur;
        w.leave_state   = state_of(c);
        return;
    }
    if (w.mode != Sh2LoopMode::kAsleep || w.asleep_serial != w.serial) return;
    // Counted off to its end, the slice stopped at a step the count off knows.
    if (w.exit_serial == w.serial && w.trace[w.exit_step].cur == cur) return;
    w.exit_step = step_at(w, cur, state_of(c));
    if (w.exit_step == kSh2LoopSteps) {
        w.mode = Sh2LoopMode::kIdle;
        return;
    }
    w.exit_holds   = 0;
    w.exit_patches = 0;
    exit_registers(w, w.exit_state);
}

Sh2LoopJump sh2_loop_resume(u32 core, Sh2CpuContext& c, s32 counter, u32 cur, u32 pending) {
    Sh2LoopWatch& w = sh2_loop_watch[core];
    if (w.mode == Sh2LoopMode::kRecording) {
        // A record the last slice's end cut: going on where it stopped, the counter's new
        // budget kept out of the round's cycles.
        if (pending != 0 || c.fetch_start != w.region || cur != w.leave_cur ||
            !in_state(c, w.leave_state)) {
            cut(w);
        } else {
            w.started_at += counter - w.leave_counter;
        }
        return {0, cur};
    }
    if (w.mode != Sh2LoopMode::kAsleep) return {0, cur};
    w.mode = Sh2LoopMode::kIdle;
    // Since the last slice, nothing but other units ran: no interrupt taken, the core where
    // it stopped with the registers it had, the code as it was, every location read (the
    // heartbeats aside) holding what the round read.
    const u32 at = w.exit_step;
    if (pending != 0 || w.asleep_serial + 1 != w.serial || c.fetch_start != w.region ||
        w.trace[at].cur != cur || !in_state(c, w.exit_state))
        return {0, cur};
    catch_up_reached(core, w);
    const bool marks_held = marks_stand(w);
    if (!(marks_held ? others_hold(core, c, w) : still_holds(core, c, w))) return {0, cur};
    if (!counts_hold(core, w) || !counter_lasts(w, at, counter)) return {0, cur};
    w.mode          = Sh2LoopMode::kAsleep;
    w.asleep_serial = w.serial;
    return advance(core, c, w, at, counter, marks_held);
}

// Whether the loop's heartbeats count in the communication words alone. Such a loop is held
// from its first sleeping slice (only a reader of those bytes cuts its held stretch short), as
// is a status wait whose stretch the position shows lasting (status_lasts). The others are held
// once slept `hold_after` slices in a row, a while that grows as their held stretches end soon:
// a loop that stores nothing, woken by any interrupt, and one counting in SDRAM, whose held
// stretch the other core's code or any other unit reaching SDRAM (a DMA transfer running
// meanwhile) ends.
[[gnu::always_inline]] inline bool counts_in_comm(const Sh2LoopWatch& w) {
    return w.counters != 0 && !w.sdram_beat;
}

// The held slices counted off: all but the last as one stretch (the slices' ends in between
// change nothing: each stops at the first instruction that reaches its budget, the budgets
// adding up), then the last, whose end leaves the carry and the interrupt check.
static void catch_up(u32 core, bool for_check) {
    Sh2LoopWatch& w = sh2_loop_watch[core];
    if (w.held == 0) return;
    Sh2CpuContext& c = core == 0 ? sh2_context : sh2s_context;
    const u32 held   = w.held;
    w.held           = 0;
    w.held_run += held;
    if (!for_check) {
        if (!counts_in_comm(w) && !w.status_held) {
            w.hold_after = w.held_run < kSh2LoopHeldLong
                               ? std::min(2 * w.hold_after, kSh2LoopHoldAfterMost)
                               : kSh2LoopHoldAfter;
        }
        w.held_run = 0;
    }
    sh2_loop_held &= ~(1u << core);
    sdram_held &= ~(1u << core);
    sh2_loop_held_comm = static_cast<u16>((sh2_loop_held & 1 ? sh2_loop_watch[0].comm_written : 0) |
                                          (sh2_loop_held & 2 ? sh2_loop_watch[1].comm_written : 0));
    u32 s              = w.exit_step;
    s32 x              = w.held_last;
    if (held > 1) {
        // The slices before the last, and the counter the last started with: what they left
        // (their carry included) and the budget between the two starts.
        const Sh2LoopEnd before = count_off(core, w, s, w.held_prev, true);
        x = w.held_prev + before.cycles + before.carry + (w.held_last - w.held_prev);
        s = before.i;
    }
    if (x >= 0) {
        // (Not reached while a slice's budget is far above an instruction's cycles: the last
        // slice was skipped, its start a whole slice ahead.)
        settle(c, w);
        c.cycle_counter += x - w.held_last;
        c.cur  = w.trace[s].cur;
        c.next = c.cur + 2;
        c.pc   = c.fetch_start + c.cur;
        return;
    }
    const Sh2LoopEnd last = count_off(core, w, s, x, true);
    settle(c, w);
    if (last.sr_loaded) c.irq_check = 1;
    c.branch_carry += last.carry;
    c.cycle_counter += x - w.held_last + last.cycles;
    c.cur  = w.trace[last.i].cur;
    c.next = c.cur + 2;
    c.pc   = c.fetch_start + c.cur;
}

void sh2_loop_catch_up(u32 core) { catch_up(core, false); }
void sh2_loop_catch_up_for_check(u32 core) { catch_up(core, true); }

// The core's held slices counted off at the start of its next slice, once the slice's budget
// is in the counter: the carry of the last one held belongs in that budget. Whether the slice
// is then skipped, a whole slice ahead.
bool caught_up_skips(u32 core, Sh2CpuContext& c) {
    sh2_loop_catch_up(core);
    c.cycle_counter += c.branch_carry;
    c.branch_carry = 0;
    return c.cycle_counter >= 0;
}

// A held stretch that does not go on: the held slices are counted off first. The counter is
// then what plain execution has at this slice's start: at zero or above, the slice is skipped,
// as plain execution skips it; else the slice may sleep.
template <u32 kCore, bool kWorkedOut>
[[gnu::noinline]] bool held_slices_end(Sh2CpuContext& c, bool may_sleep) {
    if (caught_up_skips(kCore, c)) return true;
    return sh2_loop_sleep_slice<kCore, kWorkedOut>(c, may_sleep);
}

// Whether the reads the store marks do not cover and the heartbeats a slice ended inside hold
// (out of line: most held loops have none).
template <bool kWorkedOut>
[[gnu::noinline]] bool reads_hold(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w) {
    return others_hold<kWorkedOut>(core, c, w) && counts_hold(core, w);
}

// Whether the one read the store marks do not cover, a read of the VDP status, holds in the bits
// that matter (a blank wait held: checked inline at each held slice).
[[gnu::always_inline]] inline bool status_alone_holds(const Sh2CpuContext& c, Sh2LoopWatch& w) {
    const u32 j   = w.other_read[0];
    const u32 got = status_now(w.status_read[j]);
    if (((got ^ w.read[j].value) & (may_mask(w, c, w.round) ? w.care[j] : ~0u)) != 0) return false;
    w.now[j] = got;
    return true;
}

template <u32 kCore, bool kWorkedOut>
bool sh2_loop_hold_slice(Sh2CpuContext& c, bool may_sleep) {
    Sh2LoopWatch& w = sh2_loop_watch[kCore];
    // Held on: nothing but other units ran since the last held slice, which left the core as
    // it was; the counter took one slice's budget since (not more: the core's DMA transfer
    // took none), far from its floor (a frame end always comes long before, but a caller
    // running slices alone may never end one); no interrupt to choose from, and what the loop
    // reads holds. (Apart from the sleeping slice below, and for one core, so that the check
    // of every held slice costs few host instructions.)
    if (may_sleep && speed_paths_enabled() && c.cycle_counter - w.held_last == c.slice_cycles &&
        c.cycle_counter >= -0x10000000 && (c.irq_check == 0 || c.irq_pending == 0)) {
        catch_up_reached(kCore, w);
        if (marks_stand(w) &&
            ((w.other_reads == 0 && w.exit_holds == 0 && !(kWorkedOut && w.masked_reads)) ||
             ((kWorkedOut && w.masked_reads && w.other_reads == 1 && w.exit_holds == 0 &&
               w.status_read[w.other_read[0]] != kSh2StatusNone)
                  ? status_alone_holds(c, w)
                  : reads_hold<kWorkedOut>(kCore, c, w))) &&
            (!kWorkedOut || w.dt_reg >= 16 || counter_lasts_held(w, c, w.exit_step, w.held + 1))) {
            c.irq_check = 0;
            ++w.serial;
            w.asleep_serial = w.exit_serial = w.serial;
            w.held_prev                     = w.held_last;
            w.held_last                     = c.cycle_counter;
            ++w.held;
            ++w.slices_held;
            return true;
        }
    }
    return held_slices_end<kCore, kWorkedOut>(c, may_sleep);
}
template bool sh2_loop_hold_slice<0, false>(Sh2CpuContext& c, bool may_sleep);
template bool sh2_loop_hold_slice<0, true>(Sh2CpuContext& c, bool may_sleep);
template bool sh2_loop_hold_slice<1, false>(Sh2CpuContext& c, bool may_sleep);
template bool sh2_loop_hold_slice<1, true>(Sh2CpuContext& c, bool may_sleep);

// (For each core apart, as the paired slice is.)
template <u32 kCore, bool kWorkedOut>
bool sh2_loop_sleep_slice(Sh2CpuContext&, bool may_sleep) {
    constexpr u32 core = kCore;
    Sh2CpuContext& c   = kCore == 0 ? sh2_context : sh2s_context;
    Sh2LoopWatch& w    = sh2_loop_watch[core];
    const u32 at       = w.exit_step;
    catch_up_reached(core, w);
    // The core's last slice counted the loop off to its end, and since then nothing but other
    // units ran: no interrupt to choose from (a choice with nothing pending takes nothing: an
    // SR load of the round asks for one), the core where the count off left it with the
    // registers it left (not written since, or as written), and what the loop reads holding:
    // seen from its store marks where they stand, else read again (a store near what the
    // loop reads, a heartbeat of the other core's in the same block of SDRAM, moves them).
    const bool placed = may_sleep && speed_paths_enabled() && w.exit_serial == w.serial &&
                        w.asleep_serial == w.serial && (c.irq_check == 0 || c.irq_pending == 0) &&
                        c.fetch_start == w.region && c.fetch_image != nullptr &&
                        c.pc - c.fetch_start == w.trace[at].cur &&
                        (w.stale || in_state(c, w.exit_state));
    const bool marks_held = placed && marks_stand(w);
    const bool sleeps =
        placed && (marks_held ? others_hold<kWorkedOut>(core, c, w) : still_holds(core, c, w)) &&
        counts_hold(core, w) && (!kWorkedOut || counter_lasts(w, at, c.cycle_counter));
    if (!sleeps) {
        if (w.stale) settle(c, w);
        w.slept = 0;
        // (Placed as counted off but with what it reads changed, the loop is not resumed at
        // the slice's dispatch either, which makes the same checks: it is left at once.)
        if (placed) w.mode = Sh2LoopMode::kIdle;
        // (About to run code: the other core's held SDRAM heartbeats are counted off.)
        if ((sdram_held & (2u >> core)) != 0) sh2_loop_catch_up(core ^ 1);
        if (kWorkedOut && placed && w.status_blank != 0) start_pair(core, c, w);
        return false;
    }
    c.irq_check = 0;
    ++w.serial;
    w.asleep_serial = w.serial;
    // (Held only while the marks stand: each held slice checks them. A loop with a heartbeat
    // in SDRAM moves them itself each time it is counted off, and so may the other core's:
    // what it reads was just read again, and its held stretch starts from the marks as they
    // stand now.)
    if (!marks_held && !w.sdram_beat) {
        w.slept = 0;
    } else if (w.holdable && c.slice_cycles <= -64 &&
               (counts_in_comm(w) || (kWorkedOut && status_lasts(w)) || ++w.slept > w.hold_after) &&
               (!kWorkedOut || w.dt_reg >= 16 || counter_lasts_held(w, c, at, 1)) &&
               (!w.sdram_beat || sdram_beats_held(core, w, marks_held))) {
        w.exit_serial = w.serial;
        w.held_prev   = w.held_last;
        w.held_last   = c.cycle_counter;
        w.stale       = true;
        ++w.held;
        ++w.slices_held;
        sh2_loop_held |= 1u << core;
        sh2_loop_held_comm = static_cast<u16>(sh2_loop_held_comm | w.comm_written);
        return true;
    }
    ++w.slices_slept;
    const Sh2LoopEnd& e = count_off(core, w, at, c.cycle_counter, marks_held);
    // Where a heartbeat's count is held in a register, the registers are written at once.
    if (w.exit_patches != 0) {
        settle(c, w);
    } else {
        w.stale = true;
    }
    if (e.sr_loaded) c.irq_check = 1;
    c.branch_carry += e.carry;
    c.cur  = w.trace[e.i].cur;
    c.next = c.cur + 2;
    c.cycle_counter += e.cycles;
    c.pc = c.fetch_start + c.cur;
    return true;
}
template bool sh2_loop_sleep_slice<0, false>(Sh2CpuContext& c, bool may_sleep);
template bool sh2_loop_sleep_slice<0, true>(Sh2CpuContext& c, bool may_sleep);
template bool sh2_loop_sleep_slice<1, false>(Sh2CpuContext& c, bool may_sleep);
template bool sh2_loop_sleep_slice<1, true>(Sh2CpuContext& c, bool may_sleep);

// The end of a pairing: the core's registers written where they were left unwritten, and the
// watch's loop no longer counted off. `how`: what the slice's check did.
// (The core runs code next: the other core's held SDRAM heartbeats are counted off, as where
// a sleeping slice fails.)
static Sh2Sleep end_pair(u32 core, Sh2CpuContext& c, Sh2LoopWatch& w, Sh2Sleep how) {
    if (w.stale) {
        write_pair_registers(core, c);
        w.stale = false;
    }
    w.paired = false;
    w.mode   = Sh2LoopMode::kIdle;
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
    w.stale     = true;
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
        c.sr    = (c.sr & ~kSh2SrT) | (a.taken_when ? 0 : kSh2SrT);
        w.stale = false;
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
    w.paired   = true;
    w.mode     = Sh2LoopMode::kAsleep;
    count_off_kept(c, w, kp, p, v);
    return Sh2Sleep::kSlept;
}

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
        (!w.stale && !has_kept_registers(k, kp.at, t_own(kp, k, kp.at, w.rounds_counted), c)))
        return end_pair(core, c, w, Sh2Sleep::kRun);
    const u32 v = status_now(k.status_read[0]);
    if (!status_as_kept(k, v)) return hand_over<kCore>(v);
    count_off_kept(c, w, kp, k, v);
    return Sh2Sleep::kSlept;
}
template Sh2Sleep sh2_loop_pair_slice<0>(Sh2CpuContext& c, bool may_sleep);
template Sh2Sleep sh2_loop_pair_slice<1>(Sh2CpuContext& c, bool may_sleep);

void sh2_loop_settle(u32 core) {
    sh2_loop_catch_up(core);
    Sh2LoopWatch& w  = sh2_loop_watch[core];
    Sh2CpuContext& c = core == 0 ? sh2_context : sh2s_context;
    if (!w.stale) return;
    if (w.paired) {
        write_pair_registers(core, c);
        w.stale = false;
        return;
    }
    settle(c, w);
}

void sh2_loop_view(u32 core, Sh2CpuContext& copy) {
    const Sh2LoopWatch& w = sh2_loop_watch[core];
    if (!w.stale) return;
    if (w.paired) {
        write_pair_registers(core, copy);
        return;
    }
    Sh2LoopState s;
    exit_registers(w, s);
    write_registers(copy, s);
}

}  // namespace varn
