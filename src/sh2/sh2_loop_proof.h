#pragma once
// SH-2 waiting loops, the proof: whether a recorded round qualifies to be counted off
// (its heartbeats, stores and reads, the store marks that show what it reads holding, the
// stores a count off must make, a register counter), with what it reads, stores and counts
// noted in the watch.
// May touch: the watch alone (memory is only read).

#include "sh2/sh2_loop_read_bits.h"

namespace varn::sh2_loops {

// The recorded round, whole: whether it qualifies, with what the loop reads, stores and
// counts noted in the watch.
[[gnu::noinline]] bool qualifies(u32 core, Sh2LoopWatch& w);
// Whether the recorded round ends as it started but for one register that one DT in the
// round counted down and nothing else touches: a register counter (Sh2LoopWatch::dt_reg).
bool counts_down(const Sh2CpuContext& c, Sh2LoopWatch& w);

}  // namespace varn::sh2_loops
