#include "legacy/frontend/legacy_display.h"

#include <algorithm>

#include "genesis/vdp/vdp.h"

namespace varn {

namespace {

u32 at_least_1(u32 v) { return v != 0 ? v : 1; }

}  // namespace

FitFollowUp legacy_display_fit(const DisplayInputs& in, u32 mode, DisplayGeometry& g) {
    const u32 width  = at_least_1(in.screen_width);
    const u32 height = at_least_1(in.screen_height);
    // Render modes 8 and 12: the interlaced picture, whose height is already doubled.
    const bool single_height = mode == 8 || mode == 12;
    if (in.screen_size == kScreenSingle) {
        // Mode 8's copy writes its rows at double width: all of it, shown at single width.
        g.source_width   = mode == 8 ? 2 * width : width;
        g.source_height  = height;
        g.picture_width  = width;
        g.picture_height = height;
    } else {
        g.picture_width  = 2 * width;
        g.picture_height = single_height ? height : 2 * height;
        // Bit 2 of the render mode picks the doubled copy (mode 8's rows are double width
        // already): the picture is taken as the copy wrote it. A single copy (bit 2 clear, as
        // the shared size commands leave it without scan lines) is stretched to the size.
        const bool copy_doubled = (mode & 4) != 0 || mode == 8;
        g.source_width          = copy_doubled ? g.picture_width : width;
        g.source_height         = copy_doubled ? g.picture_height : height;
    }
    g.source_width   = std::min(g.source_width, kSurfaceWidth);
    g.source_height  = std::min(g.source_height, kSurfaceHeight);
    g.natural_width  = g.picture_width;
    g.natural_height = g.picture_height;
    s32 left = 0, top = 0;
    if (in.screen_size == kScreenFullScreen) {
        g.target_width  = kLegacyFullScreenWidth;
        g.target_height = kLegacyFullScreenHeight;
        // Centred by the height shown (twice the picture height, or the picture height in
        // modes 8 and 12): a 448-line picture sits at 16, as a 224-line one does.
        left = (static_cast<s32>(kLegacyFullScreenWidth) - static_cast<s32>(g.picture_width)) / 2;
        top  = (static_cast<s32>(kLegacyFullScreenHeight) - static_cast<s32>(g.picture_height)) / 2;
    } else {
        g.target_width  = g.picture_width;
        g.target_height = g.picture_height;
    }
    left += in.origin_x;
    top += in.origin_y;
    g.source_rect = {0, 0, static_cast<s32>(g.source_width), static_cast<s32>(g.source_height)};
    g.dest_rect   = {left, top, left + static_cast<s32>(g.picture_width),
                     top + static_cast<s32>(g.picture_height)};
    return FitFollowUp::kResizeWindow;
}

FitFollowUp legacy_display_fit_now(const DisplayInputs& in, DisplayGeometry& g) {
    return legacy_display_fit(in, render_mode_load(), g);
}

}  // namespace varn
