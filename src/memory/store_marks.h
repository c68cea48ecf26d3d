#pragma once
// Store marks: counts of the stores into the 32X's shared memories and into each SH-2's cache
// array, by block. A waiting SH-2 loop keeps the counts of the blocks it reads and runs from,
// a recompiled block those of the blocks its code lies in; while they stand, nothing has
// stored there and what it read there still holds, without reading it again.
//
// Every store into SDRAM (either SH-2 through its bus, a count-off of a waiting loop, an SH-2
// DMA, the 68000's window) moves the count of the block it reaches, every store into the
// communication words the count of the word it reaches (one that leaves the word as it was may
// leave it), every store into the adapter control byte or an interrupt mask byte (what the
// system registers' first word reads back to either core) the adapter count, and every store
// into a cache array (its SH-2 through its bus, its DMA, the reset that clears it) the count
// of the 128-byte block it reaches, and every bank streamed into a 512 KB slot of the
// cartridge (the bank registers at 0xA130F3-0xA130FF) the count of that slot; a bulk write (a
// clear, the boot copy) moves them all.
// The counts only ever move on: two equal readings of one count mean no store in between
// (wrapping aside, after 2^32 stores into one block between two readings).

#include <array>

#include "base/types.h"

namespace varn {

inline constexpr u32 kSdramMarkShift  = 10;                // 1 KB blocks
inline constexpr u32 kSdramMarkBlocks = 256;               // of 256 KB
inline constexpr u32 kCommMark        = kSdramMarkBlocks;  // the 8 communication words
inline constexpr u32 kAdapterMark     = kCommMark + 8;     // adapter control, interrupt masks
inline constexpr u32 kCacheMarkShift  = 7;                 // 128-byte blocks
inline constexpr u32 kCacheMarkBlocks = 16;                // of each 2 KB cache array
inline constexpr u32 kCacheMark       = kAdapterMark + 1;  // the master's, then the slave's
inline constexpr u32 kCartMarkShift   = 19;                // 512 KB slots
inline constexpr u32 kCartMarkSlots   = 8;                 // of the 4 MB cartridge
inline constexpr u32 kCartMark        = kCacheMark + 2 * kCacheMarkBlocks;
inline constexpr u32 kStoreMarks      = kCartMark + kCartMarkSlots;

extern std::array<u32, kStoreMarks> s32x_store_marks;

// The mark of the SDRAM block holding byte `index` of the image.
inline u32 sdram_mark_of(u32 index) { return (index >> kSdramMarkShift) & (kSdramMarkBlocks - 1); }

// A store of `bytes` bytes at byte `index` of an image whose block counts start at `marks`,
// `block_of` naming the block of a byte: the blocks of its first and last byte move by one
// each. A store of 1, 2 or 4 bytes at a multiple of its size (the usual one) lies in one
// block, which moves by two at once: one read-modify-write of its count, not two in a row
// that a run of stores into one block would make each store wait for.
template <class BlockOf>
[[gnu::noinline]] void mark_store_ends(u32* marks, u32 index, u32 bytes, BlockOf block_of) {
    ++marks[block_of(index)];
    ++marks[block_of(index + bytes - 1)];
}
template <class BlockOf>
inline void mark_store(u32* marks, u32 index, u32 bytes, BlockOf block_of) {
    if (bytes <= 4 && (index & (bytes - 1)) == 0) [[likely]] {
        marks[block_of(index)] += 2;
    } else {
        mark_store_ends(marks, index, bytes, block_of);  // apart, as the usual one is kept short
    }
}

// A store of `bytes` bytes at byte `index` of SDRAM (an unaligned one may reach two blocks).
inline void mark_sdram_store(u32 index, u32 bytes) {
    mark_store(s32x_store_marks.data(), index, bytes, sdram_mark_of);
}

// The block of a cache array holding its byte `index`, and its mark in core `core`'s array.
inline u32 cache_mark_block(u32 index) {
    return (index >> kCacheMarkShift) & (kCacheMarkBlocks - 1);
}
inline u32 cache_mark_of(u32 core, u32 index) {
    return kCacheMark + core * kCacheMarkBlocks + cache_mark_block(index);
}

// A store of `bytes` bytes at byte `index` of core `core`'s cache array.
inline void mark_cache_store(u32 core, u32 index, u32 bytes) {
    mark_store(&s32x_store_marks[kCacheMark + core * kCacheMarkBlocks], index, bytes,
               cache_mark_block);
}

// The whole of core `core`'s cache array (a reset clears it).
inline void mark_cache_array_stores(u32 core) {
    for (u32 i = 0; i < kCacheMarkBlocks; ++i)
        ++s32x_store_marks[kCacheMark + core * kCacheMarkBlocks + i];
}

// The mark of the cartridge slot holding byte `offset` of the cartridge.
inline u32 cart_mark_of(u32 offset) {
    return kCartMark + ((offset >> kCartMarkShift) & (kCartMarkSlots - 1));
}

// A store into the communication word holding byte `offset` (0-15) of them.
inline void mark_comm_store(u32 offset) { ++s32x_store_marks[kCommMark + ((offset >> 1) & 7)]; }

// A store into the adapter control byte or an interrupt mask byte.
inline void mark_adapter_store() { ++s32x_store_marks[kAdapterMark]; }

// Every block at once: a clear or a bulk copy.
void mark_all_stores();

// SDRAM bytes a unit above has not stored yet: an SH-2 waiting loop whose heartbeat counts in
// SDRAM and whose slices are held keeps its stores back until something may read them. Any
// other reader or writer of SDRAM than the SH-2s' own slices (the 68000's window, a DMA
// transfer) calls sdram_touch first, which has them stored. `sdram_held` is nonzero while
// any are kept back (bit c: SH-2 core c keeps some); `sdram_held_catch_up` stores them (set by
// whoever holds them).
extern u32 sdram_held;
extern void (*sdram_held_catch_up)();
inline void sdram_touch() {
    if (sdram_held != 0) sdram_held_catch_up();
}

// The communication words' bytes kept back the same way, by a held SH-2 waiting loop whose
// heartbeat counts there. Every reader or writer of the words (either side's registers, the
// other core's waiting loop) calls comm_touch first for the bytes [o, o + n) it reaches.
// `comm_held`: bit b while byte b is kept back; `comm_held_catch_up` stores them (set by
// whoever holds them).
extern u16 comm_held;
extern void (*comm_held_catch_up)();
inline void comm_touch(u32 o, u32 n) {
    if ((comm_held & (((1u << n) - 1) << (o & 15))) != 0) comm_held_catch_up();
}

// A bank streamed into 512 KB slot `slot` of the cartridge (the bank registers, between the
// SH-2s' slices): the slices SH-2 waiting loops hold ran on the slot's bytes as they were, and
// are counted off first (`cart_held_catch_up`, set by whoever holds them); then the slot's mark
// moves, so that a loop whose code or reads lie in the slot reads them again before it sleeps
// on.
extern void (*cart_held_catch_up)();
inline void mark_cart_slot_switched(u32 slot) {
    if (cart_held_catch_up != nullptr) cart_held_catch_up();
    ++s32x_store_marks[kCartMark + (slot & (kCartMarkSlots - 1))];
}

}  // namespace varn
