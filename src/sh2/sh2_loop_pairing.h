#pragma once
// SH-2 waiting loops, pairing and hand-over: two kept status waits that hand over to each other
// counted off in turn, slice by slice, from their kept records, the core's registers left
// unwritten until something looks.
// May touch: the kept records, the watch, the core's context (and, at a hand-over, the core
// runs plainly to the other wait's head).

#include "sh2/sh2_loop_kept.h"

namespace varn::sh2_loops {

// A paired core's registers written where the last slice left it (in `c`, the core's own
// context or a copy). A paired core has, while its registers are left unwritten, those of a
// step of the round of the wait it is in: as checked at that wait's head (has_kept_registers,
// fits_head), or as a count off of the wait left them before it was paired.
void write_pair_registers(u32 core, Sh2CpuContext& c);
// A status wait whose sleeping slice found the bits its partner waits for: paired where the
// watch holds it as it was taken back (its partner kept beside it), the core placed as its
// count off left it, registers written.
void start_pair(u32 core, const Sh2CpuContext& c, Sh2LoopWatch& w);

}  // namespace varn::sh2_loops
