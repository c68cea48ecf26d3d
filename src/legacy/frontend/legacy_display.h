#pragma once
// The earlier release's picture on screen. It has three screen sizes and no stretch modes,
// and shows the frame as its frame copy left it in the frame image:
//   single       the window's picture area is the picture (width x height);
//   double       twice the width and twice the height, the height single in render modes 8
//                and 12 (an interlaced picture is already 448 lines high);
//   full screen  the double size, unscaled, centred on a 640 x 480 screen: a 320 x 224
//                picture sits at (0, 16).
// The source is what the frame copy wrote: in render mode 8 (interlaced, single size) it
// writes its rows at double width, which the single window shows whole, at single width.
// Toolkit-free, so the rules can be checked without a window.

#include "base/types.h"
#include "frontend/host/display_geometry.h"

namespace varn {

// The full screen's display mode.
inline constexpr u32 kLegacyFullScreenWidth  = 640;
inline constexpr u32 kLegacyFullScreenHeight = 480;

// The geometry for the screen size and picture size of `in` (its stretch mode and custom
// sizes are not used) with render mode `mode` (the frame copy's selector).
FitFollowUp legacy_display_fit(const DisplayInputs& in, u32 mode, DisplayGeometry& g);

// The same with the render mode in force: the window's geometry hook.
FitFollowUp legacy_display_fit_now(const DisplayInputs& in, DisplayGeometry& g);

}  // namespace varn
