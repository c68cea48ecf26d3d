#pragma once
// The steps of the Genesis frame loop (scheduler.cpp) that the loop's speed paths
// (frame_speed_paths.cpp) take as well: a carry of the sample clock, the end of a phase, and
// the chain's steps after the CPUs.

#include "base/types.h"
#include "genesis/io/lightgun.h"
#include "genesis/sound/ym2612.h"
#include "runtime/frame_shape.h"

namespace varn {

// A carry of the sample clock: one sample into the sound area (none while fast-forwarding).
// `kAddons`: the add-on units' slots may be bound (without them the loop never looks at them).
template <bool kAddons>
[[gnu::noinline]] void make_sample();

// The end of a phase, reached with the counter `n` that ended it: the line and frame events
// of the video chip, the line's picture, or the frame end with its hand-over of sound and
// picture, input poll and pacing (returns true).
template <bool kAddons>
[[gnu::noinline]] bool phase_end(u32 phase, u32 n);

extern template void make_sample<false>();
extern template bool phase_end<false>(u32 phase, u32 n);

// The chain's steps after the CPUs' slices: the light gun and the pads' time-outs, then the FM
// timers.
[[gnu::always_inline]] inline void chain_after_cpus() {
    lightgun_tick(frame_pos.slice_counter, frame_pos.slice_phase);
    ym2612_timers_line();
}

// Calls `f` where it is bound.
template <typename F, typename... Args>
inline void call_bound(F* f, Args... args) {
    if (f != nullptr) f(args...);
}

}  // namespace varn
