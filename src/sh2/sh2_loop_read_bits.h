#pragma once
// SH-2 waiting loops, the bits that matter: which registers of a round follow from which read
// and which bits of each read the round's course depends on (a status wait tests a bit or two
// of a word whose other bits move with the position).
// May touch: the watch's facts of its reads (care, derived, status) and this stage's own kept
// analyses.

#include "sh2/sh2_loop_reading.h"

namespace varn::sh2_loops {

// Rounds whose reads were noted (note_derived), by core: a loop kept aside (take_kept) is kept
// again only where the watch qualified a round since it was taken back.
extern std::array<u32, 2> qualifications;
[[gnu::noinline]] void note_derived(u32 core, Sh2LoopWatch& w,
                                    const std::array<bool, kSh2LoopSteps>& in_counter);

// A register's value as it follows from a read that gave `v` (Sh2LoopDerived).
inline u32 derived_value(const Sh2LoopDerived& d, u32 v, u32 size) {
    const u32 loaded = size == 1 ? sign_extend8(v) : size == 2 ? sign_extend16(v) : v;
    const u32 moved  = d.shift >= 0 ? loaded >> d.shift : loaded << -d.shift;
    return moved & d.mask;
}

}  // namespace varn::sh2_loops
