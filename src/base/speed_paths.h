#pragma once
// The speed paths: shortcuts that reach exactly the state plain execution reaches, only
// faster (chained dispatch and fused branches, the 68000 wait and poll loops, the Z80
// self-jump loop, the Genesis wait stretches, the VDP line and sprite caches). They are on by
// default. Turned off, every instruction is dispatched on its own and every line is drawn
// afresh, which is what the differential check compares them against.
//
// The switch is set before a machine runs (start-up, tests, the check's second run); code
// that caches a decision taken from it reads it again at power-on or slice entry.

namespace varn {

namespace detail {
extern bool speed_paths_on;
}

inline bool speed_paths_enabled() { return detail::speed_paths_on; }
void set_speed_paths(bool on);

}  // namespace varn

// The speed paths there are (docs/DEVELOPING.md's table says where each lives and what proves
// it):
//   - the 68000: chained dispatch and fused branches, wait and poll loops, delay loops, going
//     on into its next slice;
//   - the Z80: its jump to itself, and an idle Z80's slices counted;
//   - the Genesis wait stretches (both CPUs waiting);
//   - the 68000 and the Z80 held in their wait loops on the 32X;
//   - the VDP line, plane and sprite caches, and the Master System's line cache;
//   - the SH-2 waiting loops (sh2/sh2_speed_paths.h) and the SH-2 recompiler;
//   - the 32X on-chip units and PWM timer stepped by ticks, the PWM output at rest, the 32X
//     composite's line reuse and the 32X VDP fill in runs;
//   - the FM samples held back and made in runs.
