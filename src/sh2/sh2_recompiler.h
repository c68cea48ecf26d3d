#pragma once
// The SH-2 recompiler, a speed path (base/speed_paths.h): straight runs of SH-2 code turned
// into x86-64 code in the code cache (base/code_cache.h), one block at a time, and run by the
// dispatch loop (sh2.cpp) in place of the instructions it would have dispatched one by one.
//
// A block starts where the dispatch loop stands and runs on through sequential instructions
// up to and including a branch and its delay slot, or up to a bounded length, or up to an
// instruction that only the dispatch loop may run (one that halts, a branch whose slot is
// not plain). Each instruction becomes either x86 code for the frequent simple forms
// (register moves, arithmetic, logic, shifts, compares, T-bit work, PC-relative loads, the
// memory moves) or a call into the instruction's own handler with `cur` and `next` set as
// the dispatch loop sets them. Memory is reached through the same bus handlers in the same
// order, SDRAM and the cache array read straight from their bytes where the core's page table
// sends the access there.
//
// Timing is the dispatch loop's: after every instruction but the last its cycles are added
// and, should the counter reach zero, the block hands back just after it; a delayed branch
// adds its cycles and moves any past the slice's end to the next slice before its slot runs.
// The last instruction's cycles are handed back with the position, so the dispatch loop goes
// on exactly as it would after running that instruction itself: the branch target, the
// waiting-loop watch, a change of region. A block whose instructions before its last step (the
// branch and its slot, or the last instruction) have a fixed cost has a second body that adds
// their cycles at once; it runs only when all of them fit in what is left of the slice, so
// that no check between them could have ended it.
//
// A branch to a fixed place in the region runs straight on into the block there when the
// dispatch loop would do no more than run that block: the slice goes on, a jump back is one
// the waiting-loop watch would pass by, and the block's code holds. A branch its handler
// takes (JMP, JSR, RTS, RTE, BRAF, BSRF) does the same where it leads, found when it runs.
//
// Code changes. A block keeps the bytes it was made from. Before it runs, a block in SDRAM or
// in the cache array checks the store marks (memory/store_marks.h) of the one or two blocks
// of memory its bytes lie in (1 KB of SDRAM, 128 bytes of the cache array) and compares the
// bytes when a mark moved, taking the counts anew when they hold; a block anywhere else
// compares its bytes. After a store inside a block (or a handler that may store) the block
// checks its marks the same way, and ends there when its bytes changed.
//
// An instruction inside a block written before (where a slice ended, or a store into the
// block's pages made it hand back) needs no code of its own: its entry in the table goes
// into that block's code where the instruction's code starts (in the body that counts at the
// end when the rest of the block fits in the slice), and holds while that block holds (its
// place in the table, its code and its bytes: the checks above are that block's).
//
// Blocks are written a batch at a time: the block asked for and the blocks its branches lead
// to. With the cache's two views (base/code_cache.h) that costs no system call. With one
// mapping the cache is switched writable only while a batch is written, and only the pages
// written: from the page where the next block goes, widened while a block does not fit; a
// batch that would pass the widened pages ends there. When a core's half fills, all its
// blocks are dropped and it starts afresh.
//
// The table. Each core's records lie in sets of four ways, the set picked by a hash of the
// place, so that code at strides of a power of two (8 KB, 16 KB, 1 MB apart) spreads over the
// sets instead of taking one record in turn. A place is looked for in the first way inline,
// then in the others; a new block takes the place's own way when its code changed, else an
// empty way, else the ways in turn (the oldest written first). A record never moves: what
// points at it (an entry's owner, a branch that runs on into it) finds it replaced, never
// changed under it.
//
// The guard. Writing a block costs far more than running its instructions once, so code
// whose blocks keep being written again (its bytes rewritten, or its record taken by another
// block) is left to the dispatch loop for a while: each 128-byte area of code counts the
// blocks of it written in vain (their code changed, or they were evicted) close after each
// other, within about a fifth of a frame of the core's slices (code rewritten less often, say
// once a frame before a loop that runs it, repays its writing); at a few such, the
// area is interpreted for a number of the dispatch loop's looks at it that doubles each time
// (up to a bound), and after each a single block may be written there again. A look refused
// for this reason hands the rest of the slice and the core's next `kSh2GuardQuietSlices` to
// the plain dispatch loop (where no waiting loop is watched), so that interpreting costs
// what it costs with the speed paths off. The counts are of events of the emulated machine, never
// of time, so a run is repeated exactly.
//
// With the speed paths off, or no code cache mapped, none of this runs.

#include <array>
#include <cstddef>
#include <cstring>

#include "base/code_cache.h"
#include "base/speed_paths.h"
#include "base/types.h"
#include "memory/store_marks.h"
#include "sh2/sh2.h"

namespace varn {

// What a block hands back: the counter (without the last instruction's cycles), the offset
// of the last instruction it ran and that instruction's cycles.
struct Sh2BlockRun {
    s32 counter = 0;
    u32 cur     = 0;
    u32 cycles  = 0;
};

struct Sh2Block;
using Sh2BlockFn = void (*)(Sh2BlockRun* run, const Sh2Block* block);

inline constexpr u32 kSh2BlockInstructions = 48;  // the longest block
inline constexpr u32 kSh2BlockBytes        = 2 * kSh2BlockInstructions + 2;
inline constexpr u32 kSh2BlockSlots        = 4096;  // blocks each core's table holds
inline constexpr u32 kSh2BlockWays         = 4;
inline constexpr u32 kSh2BlockSetBits      = 10;
static_assert(kSh2BlockWays << kSh2BlockSetBits == kSh2BlockSlots);

// A block's record, one cache line: every field a lookup or a run-on reads. What only the
// writing of blocks and the byte compare read (its code copy, its entries) lies apart in
// Sh2BlockCode, so that the table a lookup walks stays small (a quarter megabyte a core).
struct alignas(64) Sh2Block {
    u32 start = 0xFFFFFFFFu;  // the region's `fetch_start` (none: matches no region)
    u32 cur   = 0;            // the first instruction's offset in it
    // The block whose code runs from here and whose bytes are checked: this one, or, for an
    // entry into the code of a block written before (an entry), that block while its slot
    // holds the code `owner_fn` names.
    Sh2Block* owner     = nullptr;
    Sh2BlockFn owner_fn = nullptr;
    Sh2BlockFn fn       = nullptr;  // null: the dispatch loop runs the instruction itself
    const u8* body      = nullptr;  // where a block that runs on into this one jumps
    u32 bytes           = 0;        // the code it was made from: [cur, cur + bytes)
    u32 checked         = 0;        // unmarked: the core's `epoch` when the bytes last held
    // SDRAM and cache-array blocks: the store marks of the first and last byte (at the
    // longest) and their counts when the bytes were last found unchanged.
    bool marked = false;
    u16 mark0 = 0, mark1 = 0;
    u32 seen0 = 0, seen1 = 0;

    // The store marks' counts as they stand now taken as the ones seen (its bytes hold).
    void take_marks() {
        seen0 = s32x_store_marks[mark0];
        seen1 = s32x_store_marks[mark1];
    }
};

static_assert(sizeof(Sh2Block) == 64);

// The parts of a block's record read only when blocks are written or their bytes compared,
// at the same index in the core's `codes` as the record in its `blocks`.
struct Sh2BlockCode {
    std::array<u8, kSh2BlockBytes> code{};
    // Where each instruction's code starts in the body that counts after every instruction,
    // from `fn` (0: none, a delay slot or past the end): where an entry goes in.
    std::array<u16, kSh2BlockInstructions> entries{};
};

// What the guard keeps of an area of code (128 bytes of a region), in a table indexed by a
// hash of the area: another area hashed there starts it afresh.
struct Sh2AreaGuard {
    u32 start  = 0xFFFFFFFFu;  // the region's `fetch_start` (none: no area)
    u32 area   = 0;            // the offset in it / 128
    u32 left   = 0;            // looks of the dispatch loop still refused
    u32 last   = 0;            // the core's slice serial at the last block written in vain
    u8 strikes = 0;            // blocks written in vain since the area was last left alone
    u8 level   = 0;            // times it was left alone (the next while: doubled)
};
inline constexpr u32 kSh2GuardAreas       = 1024;  // areas each core's guard keeps
inline constexpr u32 kSh2GuardAreaShift   = 7;     // 128-byte areas
inline constexpr u32 kSh2GuardStrikes     = 3;     // blocks written in vain before the first while
inline constexpr u32 kSh2GuardCloseSlices = 512;   // each within this many slices of the last
inline constexpr u32 kSh2GuardFirstLooks  = 4;     // the first while, in looks
inline constexpr u32 kSh2GuardLevels      = 14;    // doubled up to this many times
inline constexpr u32 kSh2GuardQuietSlices = 16;    // slices run plainly after a refusal

struct Sh2Recompiler {
    std::array<Sh2Block, kSh2BlockSlots> blocks{};
    std::array<Sh2BlockCode, kSh2BlockSlots> codes{};
    std::array<u8, kSh2BlockSlots / kSh2BlockWays> victim{};  // each set's next way to take
    std::array<Sh2AreaGuard, kSh2GuardAreas> guard{};
    u8* code_begin   = nullptr;  // this core's half of the code cache
    u8* code_end     = nullptr;
    u8* code_next    = nullptr;  // where the next block goes
    u8* blocks_begin = nullptr;  // after the load routines at the start of the half
    std::array<u8*, 3> load{};   // the load routines of 1, 2 and 4 bytes
    Sh2BlockFn enter = nullptr;  // the `fn` of every entry: into its `body`, its owner's code
    // For unmarked blocks (outside SDRAM and the cache array), moved on at every entry from
    // the dispatch loop: a block whose `checked` is the current one holds.
    u32 epoch      = 0;
    u64 translated = 0;      // blocks written since power-on (tests)
    u64 entered    = 0;      // entries made into blocks written before (tests)
    u64 flushes    = 0;      // times the half filled and was emptied (tests)
    u64 spells     = 0;      // system calls made to write code (one mapping: protection changes)
    u64 evictions  = 0;      // live blocks whose record a new block took
    u64 left_alone = 0;      // times an area of code was left to the dispatch loop
    u64 refused    = 0;      // looks of the dispatch loop refused in such areas
    u64 plain      = 0;      // slices (or their rests) handed to the plain dispatch so
    u32 quiet      = 0;      // the core's slices still to run plainly
    bool refusing  = false;  // the last look was refused by the guard (taken by the loop)

    Sh2BlockCode& code_of(const Sh2Block& b) {
        return codes[static_cast<std::size_t>(&b - blocks.data())];
    }
    // Whether the block's code still holds in its region's image.
    bool code_holds(const Sh2Block& b, const u8* image) {
        return std::memcmp(image + b.cur, code_of(b).code.data(), b.bytes) == 0;
    }
    // A block whose bytes were just found to hold in the image: its marks' counts taken as the
    // ones seen, or, unmarked, it alone holds for a new epoch (anything may have stored since
    // the last block ran).
    void found_holding(Sh2Block& b) {
        if (b.marked) {
            b.take_marks();
        } else {
            b.checked = ++epoch;
        }
    }
};
extern std::array<Sh2Recompiler, 2> sh2_recompiler;  // master, slave

// Every block dropped (power-on, reset, tests).
void sh2_recompiler_reset();

// The bytes of each core's half that blocks may use, and the pages made writable at first
// for a batch of blocks (widened while a block does not fit). Tests make them small to
// reach the edges; a change to the first takes effect at the next reset.
namespace detail {
extern u32 sh2_code_half_bytes;
extern u32 sh2_code_window_bytes;
}  // namespace detail

// Whether blocks may run, the speed paths being on: a code cache mapped and the host letting
// its protection be switched.
namespace detail {
extern bool sh2_code_cache_refused;  // the host would not switch the cache's protection
}
inline bool sh2_recompiler_mapped() {
    return work_block != nullptr && !detail::sh2_code_cache_refused;
}

// The first record of the set that offset `cur` of the region at `start` belongs to; its
// ways follow it. (A multiplicative hash: places a power of two apart fall in different sets.)
inline u32 sh2_block_slot(u32 start, u32 cur) {
    const u32 h = (cur >> 1) ^ (start >> 16);
    return ((h * 0x9E3779B1u) >> (32 - kSh2BlockSetBits)) * kSh2BlockWays;
}

// The record of that place in the core's table, or null.
inline Sh2Block* sh2_block_find(Sh2Recompiler& rc, u32 start, u32 cur) {
    Sh2Block* set = &rc.blocks[sh2_block_slot(start, cur)];
    for (u32 w = 0; w < kSh2BlockWays; ++w) {
        if (set[w].cur == cur && set[w].start == start) return &set[w];
    }
    return nullptr;
}

// Asks the host to bring the record for offset `cur` of the region at `start` nearer while
// other work runs, so that the next slice's first look at it waits less on memory.
template <u32 Core>
inline void sh2_block_prefetch(u32 start, u32 cur) {
    __builtin_prefetch(&sh2_recompiler[Core].blocks[sh2_block_slot(start, cur)]);
}

// The block of core `core` at offset `cur` of the region at `start`, found or written anew;
// null when the dispatch loop must run that instruction itself (with `refusing` set when the
// guard leaves the place to it).
const Sh2Block* sh2_block_make(u32 core, const Sh2CpuContext& c, u32 cur);

// The same once the usual test below has not found the block holding: the place looked for
// in every way of its set and its owner's bytes compared where it is there (its marks moved,
// or its bytes lie outside SDRAM and the cache array), else the block made anew.
const Sh2Block* sh2_block_compared(u32 core, const Sh2CpuContext& c, u32 cur);

// The block at the core's position, checked against its code (that of its owner). The usual
// way, a block in the first way of its set, in SDRAM or the cache array, whose marks have not
// moved, is inline; the rest is out of line so that the dispatch loop pays no more for it.
template <u32 Core>
inline const Sh2Block* sh2_block_at(const Sh2CpuContext& c, u32 cur) {
    Sh2Block& b = sh2_recompiler[Core].blocks[sh2_block_slot(c.fetch_start, cur)];
    if (b.cur == cur && b.start == c.fetch_start) [[likely]] {
        const Sh2Block& o = *b.owner;
        if (o.fn == b.owner_fn && o.marked && s32x_store_marks[o.mark0] == o.seen0 &&
            s32x_store_marks[o.mark1] == o.seen1) [[likely]] {
            return b.fn != nullptr ? &b : nullptr;
        }
    }
    return sh2_block_compared(Core, c, cur);
}

}  // namespace varn
