#pragma once
// SH-2 waiting loops, reading the loop: how a loop's memory is reached (straight in SDRAM,
// the communication words and the cartridge, else through the bus), the table of loops left
// alone, and the recording of a round instruction by instruction (sh2_loop_record), with
// what each instruction is from the facts below (sh2_loop_facts.h).
// May touch: the watch's record and its table of loops left alone; the memory a loop reads or
// stores, through the bus or the touch of the communication words.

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
#include "sh2/sh2_loop_facts.h"
#include "sh2/sh2_speed_paths.h"

namespace varn::sh2_loops {

// The bytes a store to [a, a + size) by core `core` reaches, where they are plain memory with
// store marks: SDRAM and the communication words. Null for every other area (reached through
// the bus).
u8* store_image_at(u32 core, u32 a, u32 size);
// The cartridge's bytes of a read of [a, a + size) within the loaded image, or null.
u8* cart_image_at(u32 a, u32 size);
// The bytes a read of [a, a + size) gives as they stand: those a store reaches, the cartridge
// within the loaded image, or the core's own cache array (its page's first 2 KB).
u8* read_image_at(u32 core, u32 a, u32 size);
u32 bus_read(u32 core, u32 a, u32 size);
// A store into SDRAM or the communication words (a place store_image_at gives), its store
// marks moved when it changes what is there.
void store_image(u8* p, u32 size, u32 v);
void bus_write(u32 core, u32 a, u32 size, u32 v);
// Which read of the 32X VDP status [a, a + size) is, through either address of page 0.
u8 status_form(u32 a, u32 size);
// The location an address reaches, the same for every address that reaches it (the
// cache-through mirror, SDRAM through its pages, the palette and registers through page 0,
// the frame buffer's overwrite image), so that two accesses to one location are seen as such.
u32 location(u32 a);
// Whether two accesses that may share bytes give those bytes the same values.
bool agree(const Sh2LoopAccess& x, const Sh2LoopAccess& y);
bool shares(const Sh2LoopAccess& x, const Sh2LoopAccess& y);
// The loop watched did not qualify: left alone for `slices` slices of its core, doubled for
// each time it was left alone before since it last qualified (see kSh2LoopRejectSlices).
void reject(Sh2LoopWatch& w, u32 slices = kSh2LoopRejectSlices);
// The record of the loop watched was cut short: it is left alone after kSh2LoopCuts in a row.
void cut(Sh2LoopWatch& w);
// The loop watched qualified: its next rejection is again a short one.
void qualified(Sh2LoopWatch& w);
// Whether place `p` is left alone. One found beyond its first entry while that entry's place
// is not moves there (changing places with it where that is its own first entry too).
bool rejected(Sh2LoopWatch& w, const Sh2LoopPlace& p);
// Whether the jump back `p` was seen lately; it is remembered if not.
bool seen_before(Sh2LoopWatch& w, const Sh2LoopPlace& p);
// The stored value of the last step, once it has run (a plain store reads back as stored).
void complete_last_store(u32 core, Sh2LoopWatch& w);

inline Sh2LoopState state_of(const Sh2CpuContext& c) {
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
inline u8* sdram_at(u32 a) {
    const u32 page = a >> 20;
    if (page >= 0x400 || ((page & 0x1FF) != 0x060 && (page & 0x1FF) != 0x0C0)) return nullptr;
    return s32x_sdram.data() + (a & (kS32xSdramSize - 1));
}

inline u32 size_mask(u32 size) { return size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

inline u32 load_sized(const u8* p, u32 size) {
    return size == 1 ? *p : size == 2 ? load_be16(p) : load_be32(p);
}

// What reading a noted location (an access or a heartbeat) gives now, and a store to it:
// straight in its bytes where it has them, else through the bus.
// (Bytes of the communication words a held heartbeat stores are counted off first: see
// comm_touch.)
template <class Noted>
void touch_now(const Noted& f) {
    if (comm_held == 0) return;
    const auto o = f.image - sh2_comm_bytes;
    if (f.image != nullptr && o >= 0 && o < 16) comm_touch(static_cast<u32>(o), f.size);
}

// What a read of the status of form `form` gives (as the bus's byte and word reads give it).
[[gnu::always_inline]] inline u32 status_now(u8 form) {
    const u32 v = sh2_vdp_status_way.status();
    return form == kSh2StatusWord ? v : form == kSh2StatusHigh ? v >> 8 : v & 0xFF;
}

template <class Noted>
u32 read_noted(u32 core, const Noted& f) {
    return f.image != nullptr ? load_sized(f.image, f.size) : bus_read(core, f.addr, f.size);
}

template <class Noted>
u32 read_now(u32 core, const Noted& f) {
    touch_now(f);
    return read_noted(core, f);
}

// The same for a read of a loop with masked reads, which may be of the status (read straight
// from the VDP).
inline u32 read_masked_now(u32 core, const Sh2LoopWatch& w, u32 j) {
    const u8 form = w.status_read[j];
    return form != kSh2StatusNone ? status_now(form) : read_now(core, w.read[j]);
}

template <class Noted>
void write_now(u32 core, const Noted& f, u32 v) {
    touch_now(f);
    if (f.image != nullptr) {
        store_image(f.image, f.size, v);
    } else {
        bus_write(core, f.addr, f.size, v);
    }
}

inline bool overlap(u32 a, u32 as, u32 b, u32 bs) { return a - b < bs || b - a < as; }

}  // namespace varn::sh2_loops
