#pragma once
// The steps of the Genesis frame loop (scheduler.cpp) that the loop's speed paths
// (frame_speed_paths.cpp) take as well: a carry of the sample clock, the end of a phase, and
// the chain's steps after the CPUs.

#include <atomic>

#include "base/types.h"
#include "genesis/io/lightgun.h"
#include "genesis/runtime/scheduler.h"
#include "genesis/sound/ym2612.h"
#include "runtime/frame_shape.h"
#include "runtime/thread_link.h"

namespace varn {

// A carry of the sample clock: one sample into the sound area (none while fast-forwarding).
// `kAddons`: the add-on units' slots may be bound (without them the loop never looks at them).
// `kDeferFm`: the FM samples are held back and made in runs (ym2612_defer_sample), the loop
// of frame_speed_paths.h for a machine without add-on units.
template <bool kAddons, bool kDeferFm = false>
[[gnu::noinline]] void make_sample();

// The end of a phase, reached with the counter `n` that ended it: the line and frame events
// of the video chip, the line's picture, or the frame end with its hand-over of sound and
// picture, input poll and pacing (returns true).
template <bool kAddons>
[[gnu::noinline]] bool phase_end(u32 phase, u32 n);

extern template void make_sample<false>();
extern template void make_sample<false, true>();
extern template void make_sample<true>();
extern template bool phase_end<false>(u32 phase, u32 n);
extern template bool phase_end<true>(u32 phase, u32 n);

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

// The add-on units' slices after the chain: the Sega CD's, then the 32X's while it takes part.
[[gnu::always_inline]] inline void addon_slices() {
    call_bound(frame_slots.segacd_slice);
    if ((emu_state_flags.load(std::memory_order_relaxed) & kState32xActive) != 0) {
        call_bound(frame_slots.s32x_slice);
    }
}

}  // namespace varn
