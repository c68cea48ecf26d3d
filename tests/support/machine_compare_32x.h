#pragma once
// The speed paths' proof on the real 32X: the Genesis comparison (machine_compare.h) with the
// 32X unit's parts beside it, compared at every slice end, the point where the 68000, both
// SH-2s, their on-chip units and the PWM timer meet: both SH-2s' records, SDRAM, the frame
// buffers, the palette, the cores' cache arrays, the unit's registers with the on-chip
// modules (the timers caught up to the slice end), and the PWM output (the picture and the
// sound, mixed, are the Genesis parts').

#include <functional>

#include "support/machine_compare.h"

namespace varn::test {

// `every` > 1 compares, where no SH-2 slices are held, only every `every`-th slice end (and
// the sound, which is heard sample by sample, at those): a difference in what the machine holds
// stays to be seen there, and the runs cost a fraction (the fuzz target). Where slices are
// held, the slice ends compared are picked as always.
SpeedPathComparison compare_speed_paths_32x(const std::function<void()>& start, u64 frames,
                                            const std::function<void(u64)>& before_frame = {},
                                            u32 every                                    = 1);

}  // namespace varn::test
