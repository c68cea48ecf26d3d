#pragma once
// The code cache: 4 MB of host memory, 2 MB for each SH-2, mapped once at start-up and
// released at exit; the start-up fails with a message when the host refuses it. The SH-2
// recompiler (src/sh2/sh2_recompiler.h) emits the x86-64 code of each core's blocks into its
// half. The cache is kept readable and executable; it is made writable (and not executable)
// only while code is emitted, and switched back before any of it runs.
//
// It lives at the bottom floor, beside the Host interface, so that the SH-2 core below the
// front end, the headless runner and the tests all reach the same cache: the front end and
// the runner map it at start-up; where nothing maps it the SH-2s are interpreted.

#include "base/types.h"

namespace varn {

inline constexpr u32 kCodeCacheBytes = 4 * 1024 * 1024;
inline constexpr u32 kCodeCacheHalf  = kCodeCacheBytes / 2;

// The cache and the second SH-2's half; null while none is mapped.
extern u8* work_block;
extern u8* work_block_second;

// Maps the cache read-and-execute. False (nothing mapped) when the host refuses.
bool code_cache_allocate();
void code_cache_release();

// Switch the whole cache, both halves, between writable and executable. False when the
// host refuses the change (the cache then keeps the protection it had).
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
