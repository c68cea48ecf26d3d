#include "memory/store_marks.h"

namespace varn {

std::array<u32, kStoreMarks> s32x_store_marks{};

void mark_store_ends(u32 first, u32 last) {
    ++s32x_store_marks[first];
    ++s32x_store_marks[last];
}

void mark_all_stores() {
    for (u32& m : s32x_store_marks) ++m;
}

}  // namespace varn
