/*
 * Reserves the code cache of kCodeCacheBytes once and changes its page protection. With two views,
 * one shared memory file is mapped twice, so work_block executes and work_block_writable writes
 * the same bytes; otherwise, or when that fails, work_block is one private mapping that starts
 * readable and executable. work_block_second is always kCodeCacheHalf bytes into work_block.
 * Protect calls fail until allocation succeeds, and release clears all three pointers so a later
 * allocate maps afresh.
 */
#include "base/code_cache.h"

#include <sys/mman.h>
#include <unistd.h>

namespace varn {

u8* work_block          = nullptr;
u8* work_block_second   = nullptr;
u8* work_block_writable = nullptr;

namespace {

// One piece of shared memory mapped twice, executable and writable; false (nothing left
// mapped) when the host refuses any step.
bool map_two_views() {
    const int fd = memfd_create("varn-code-cache", MFD_CLOEXEC);
    if (fd < 0) return false;
    void* exec     = MAP_FAILED;
    void* writable = MAP_FAILED;
    if (ftruncate(fd, kCodeCacheBytes) == 0) {
        writable = mmap(nullptr, kCodeCacheBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        exec     = mmap(nullptr, kCodeCacheBytes, PROT_READ | PROT_EXEC, MAP_SHARED, fd, 0);
    }
    close(fd);  // the mappings keep the memory
    if (exec == MAP_FAILED || writable == MAP_FAILED) {
        if (exec != MAP_FAILED) munmap(exec, kCodeCacheBytes);
        if (writable != MAP_FAILED) munmap(writable, kCodeCacheBytes);
        return false;
    }
    work_block          = static_cast<u8*>(exec);
    work_block_writable = static_cast<u8*>(writable);
    return true;
}

bool map_one_view() {
    void* block =
        mmap(nullptr, kCodeCacheBytes, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
    work_block = static_cast<u8*>(block);
    return true;
}

}  // namespace

bool code_cache_allocate(bool two_views) {
    // A second call keeps the first mapping, whatever two_views asks for this time.
    if (work_block != nullptr) return true;
    if (!(two_views && map_two_views()) && !map_one_view()) return false;
    work_block_second = work_block + kCodeCacheHalf;
    return true;
}

void code_cache_release() {
    if (work_block == nullptr) return;
    munmap(work_block, kCodeCacheBytes);
    // Only the two-view path sets this pointer, so a single mapping leaves it null.
    if (work_block_writable != nullptr) munmap(work_block_writable, kCodeCacheBytes);
    work_block          = nullptr;
    work_block_second   = nullptr;
    work_block_writable = nullptr;
}

namespace {

bool protect(u8* begin, u8* end, int prot) {
    // An empty range, a range outside the cache, or no cache at all returns false and changes
    // nothing.
    if (work_block == nullptr || begin >= end || begin < work_block ||
        end > work_block + kCodeCacheBytes) {
        return false;
    }
    // The cache is mapped at a page edge, so the offsets round to page edges of the host.
    const auto offset = [](const u8* p) { return static_cast<u32>(p - work_block); };
    // A range from 10 bytes into one host page to 10 bytes into the next is widened to cover both
    // whole pages.
    const u32 from    = offset(begin) / kCodeCachePage * kCodeCachePage;
    const u32 to      = (offset(end) + kCodeCachePage - 1) / kCodeCachePage * kCodeCachePage;
    return mprotect(work_block + from, to - from, prot) == 0;
}

}  // namespace

bool code_cache_protect_write() {
    return protect(work_block, work_block + kCodeCacheBytes, PROT_READ | PROT_WRITE);
}

bool code_cache_protect_execute() {
    return protect(work_block, work_block + kCodeCacheBytes, PROT_READ | PROT_EXEC);
}

bool code_cache_protect_write(u8* begin, u8* end) {
    return protect(begin, end, PROT_READ | PROT_WRITE);
}

bool code_cache_protect_execute(u8* begin, u8* end) {
    return protect(begin, end, PROT_READ | PROT_EXEC);
}

}  // namespace varn
