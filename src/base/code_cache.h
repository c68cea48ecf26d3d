#pragma once
// The code cache: 4 MB of host memory, 2 MB for each SH-2, mapped once at start-up and
// released at exit; the start-up fails with a message when the host refuses it. The SH-2
// recompiler (src/sh2/sh2_recompiler.h) emits the x86-64 code of each core's blocks into its
// half.
//
// No page is ever writable and executable at once. Where the host allows it the cache is one
// piece of shared memory seen twice: a view that is only read and executed (`work_block`,
// where code runs and the addresses inside emitted code point) and a view that is only read
// and written (`work_block_writable`), so that writing code needs no system call at all. A
// host that refuses the shared memory or the second view gets one mapping, kept readable and
// executable and made writable (and not executable) only while code is emitted, page by page.
//
// It lives at the bottom floor, beside the Host interface, so that the SH-2 core below the
// front end, the headless runner and the tests all reach the same cache: the front end and
// the runner map it at start-up; where nothing maps it the SH-2s are interpreted.

#include <cstddef>

#include "base/types.h"

namespace varn {

inline constexpr u32 kCodeCacheBytes = 4 * 1024 * 1024;
inline constexpr u32 kCodeCacheHalf  = kCodeCacheBytes / 2;

// The cache as code runs from it and the second SH-2's half; null while none is mapped.
extern u8* work_block;
extern u8* work_block_second;
// The writable view of the same bytes (at the same offsets); null with one mapping.
extern u8* work_block_writable;

// Maps the cache: two views where the host allows them (and `two_views` asks for them),
// else one mapping, read-and-execute. False (nothing mapped) when the host refuses both.
// A cache already mapped is kept as it is.
bool code_cache_allocate(bool two_views = true);
void code_cache_release();

// Whether the cache has its writable view (no protection change is ever needed).
inline bool code_cache_two_views() { return work_block_writable != nullptr; }

// Where the byte of the cache that runs at `p` is written: the same place in the writable
// view, or `p` itself with one mapping.
inline u8* code_cache_writable(u8* p) {
    if (work_block_writable == nullptr) return p;
    return work_block_writable + (p - work_block);
}

// One mapping: switch the whole cache, both halves, between writable and executable. False
// when the host refuses the change (the cache then keeps the protection it had) or nothing
// is mapped.
bool code_cache_protect_write();
bool code_cache_protect_execute();

// The same for the pages that hold the bytes [begin, end) of the cache (whole pages: the
// range is widened to page edges). The cost grows with the pages switched, so a writer
// switches only those it writes. False when the range is empty, lies outside the cache or
// the host refuses.
inline constexpr u32 kCodeCachePage = 4096;
bool code_cache_protect_write(u8* begin, u8* end);
bool code_cache_protect_execute(u8* begin, u8* end);

}  // namespace varn
