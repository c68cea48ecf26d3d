/*
 * Holds the shared store counts, zeroed at start, and the held-store bits and catch-up hooks,
 * unset until a holder sets them.
 */
#include "memory/store_marks.h"

namespace varn {

std::array<u32, kStoreMarks> s32x_store_marks{};
u32 sdram_held                = 0;
void (*sdram_held_catch_up)() = nullptr;
u16 comm_held                 = 0;
void (*comm_held_catch_up)()  = nullptr;
void (*cart_held_catch_up)()  = nullptr;

void mark_all_stores() {
    for (u32& m : s32x_store_marks) ++m;
}

}  // namespace varn
