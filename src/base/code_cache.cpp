#include "base/code_cache.h"

#include <sys/mman.h>

namespace varn {

u8* work_block        = nullptr;
u8* work_block_second = nullptr;

bool code_cache_allocate() {
    if (work_block != nullptr) return true;
    void* block =
        mmap(nullptr, kCodeCacheBytes, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
    work_block        = static_cast<u8*>(block);
    work_block_second = work_block + kCodeCacheHalf;
    return true;
}

void code_cache_release() {
    if (work_block == nullptr) return;
    munmap(work_block, kCodeCacheBytes);
    work_block        = nullptr;
    work_block_second = nullptr;
}

namespace {

bool protect(u8* begin, u8* end, int prot) {
    if (work_block == nullptr || begin >= end || begin < work_block ||
        end > work_block + kCodeCacheBytes) {
        return false;
    }
    // The cache is mapped at a page edge, so the offsets round to page edges of the host.
    const auto offset = [](const u8* p) { return static_cast<u32>(p - work_block); };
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
