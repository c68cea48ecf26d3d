// The earlier release's picture on screen: the source, the window's picture area and where
// the picture goes, for each screen size, picture size and render mode.

#include <gtest/gtest.h>

#include "legacy/frontend/legacy_display.h"

namespace varn {
namespace {

// The inputs are screen size, picture width and height, and render mode. They are followed by the
// expected source size, window picture-area size and destination rectangle.
struct LegacyGeometryCase {
    const char* what;
    u32 size, width, height, render_mode;
    u32 source_w, source_h, target_w, target_h;
    // The numbers fit left, top, right, bottom. For "full screen, 256 wide" the 512x448 source in
    // a 640x480 area gives (640-512)/2 = 64 and (480-448)/2 = 16, so {64, 16, 576, 464}.
    DisplayRect dest;
};

TEST(LegacyDisplayGeometry, EveryScreenSizeAndRenderMode) {
    // clang-format off
    const LegacyGeometryCase cases[] = {
        {"single",                     0, 320, 224,  0, 320, 224, 320, 224, {0, 0, 320, 224}},
        {"single, 256 wide",           0, 256, 224,  0, 256, 224, 256, 224, {0, 0, 256, 224}},
        {"single, interlaced: the doubled rows whole",
                                       0, 320, 448,  8, 640, 448, 320, 448, {0, 0, 320, 448}},
        {"single, 32X bitmap",         0, 320, 224, 24, 320, 224, 320, 224, {0, 0, 320, 224}},
        {"double",                     1, 320, 224,  4, 640, 448, 640, 448, {0, 0, 640, 448}},
        {"double, 256 wide",           1, 256, 224,  4, 512, 448, 512, 448, {0, 0, 512, 448}},
        {"double, a single copy: stretched",
                                       1, 320, 224,  0, 320, 224, 640, 448, {0, 0, 640, 448}},
        {"full screen, a single copy: stretched",
                                       2, 320, 224,  0, 320, 224, 640, 480, {0, 16, 640, 464}},
        {"double, interlaced: the height stays",
                                       1, 320, 448, 12, 640, 448, 640, 448, {0, 0, 640, 448}},
        {"double, 32X priority bit: the height doubles",
                                       1, 320, 224, 28, 640, 448, 640, 448, {0, 0, 640, 448}},
        {"full screen",                2, 320, 224,  4, 640, 448, 640, 480, {0, 16, 640, 464}},
        {"full screen, 256 wide",      2, 256, 224,  4, 512, 448, 640, 480, {64, 16, 576, 464}},
        {"full screen, 240 lines",     2, 320, 240,  4, 640, 480, 640, 480, {0, 0, 640, 480}},
        {"full screen, interlaced: centred by the height shown",
                                       2, 320, 448, 12, 640, 448, 640, 480, {0, 16, 640, 464}},
    };
    // clang-format on
    for (const LegacyGeometryCase& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayInputs in;
        in.screen_size   = c.size;
        in.screen_width  = c.width;
        in.screen_height = c.height;
        // A stretch mode is set only to show that the legacy fit ignores it.
        in.stretch_mode  = kStretchResizeStretched;  // the earlier release has none: not used
        DisplayGeometry g;
        // Every case asks for the window to be resized.
        EXPECT_EQ(legacy_display_fit(in, c.render_mode, g), FitFollowUp::kResizeWindow);
        EXPECT_EQ(g.source_width, c.source_w);
        EXPECT_EQ(g.source_height, c.source_h);
        // The source rectangle always starts at the origin and spans the whole source.
        EXPECT_EQ((DisplayRect{0, 0, static_cast<s32>(c.source_w), static_cast<s32>(c.source_h)}),
                  g.source_rect);
        EXPECT_EQ(g.target_width, c.target_w);
        EXPECT_EQ(g.target_height, c.target_h);
        EXPECT_EQ(g.dest_rect, c.dest);
    }
}

}  // namespace
}  // namespace varn
