#include "memory/store_marks.h"

namespace varn {

std::array<u32, kStoreMarks> s32x_store_marks{};

void mark_all_stores() {
    for (u32& m : s32x_store_marks) ++m;
}

}  // namespace varn
