// The shared Genesis and 32X images on the earlier machine, run by the headless runner as a
// user runs them (its default settings: the Z80 off; the 32X without its boot ROMs): the
// picture five seconds in, as checked by eye when it was recorded. Where this machine's own
// parts change no pixel of an image, that picture is the main machine's at the same frame.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "support/test_files.h"
#include "support/varn_run.h"

namespace varn::test {
namespace {

struct Image {
    const char* file;  // under the shared roms/ folder
    const char* crc;   // the earlier machine's picture after kFrames
    bool as_main;      // the main machine draws the same picture then
};

void PrintTo(const Image& image, std::ostream* os) { *os << image.file; }

constexpr int kFrames = 300;

// What the pictures show (checked by eye when recorded):
//   gema-soundtest_md/_mars  the sound tester's texts, the green help lines among them
//   minimusic-sample         a blank screen
//   nikona-rom_md            "Nikona screen template" and the frame counter
//   sgdk-bitmap-cube3d       the wireframe cube in the bitmap, with its figures above it
//   sgdk-joy-test            the device list in white on the teal screen
//   sgdk-linescroll          the checkered floor in perspective above the card-suit border
//   stereo-test              the menu (its Z80 driver never runs with the Z80 off)
// and where the earlier machine differs from the main one by design:
//   ram-viewer               rows of address bytes: the RAM it views, at 0xE00000, is not
//                            mapped here, and an unmapped read gives the address
//   sgdk-hilight-shadow      the brick wall and stripes, the moving stripes and sprites
//                            elsewhere, and sgdk-hint-wobble the menu over the plain tiles
//                            of a skipped set-up: their start code takes this power-on's
//                            port control bytes (0x40) for a warm start
//   version-check            "32X PRESENT": this map's cartridge page always reads "MARS"
//   nikona-rom_mars          a black screen: its master SH-2 waits for the watchdog
//                            interrupt, which the older SH-2 core does not take
const Image kImages[] = {
    {"genesis/gema-soundtest_md.bin", "af8cb915", true},
    {"genesis/minimusic-sample.bin", "c09cc01e", true},
    {"genesis/nikona-rom_md.bin", "f17df786", true},
    {"genesis/sgdk-bitmap-cube3d.bin", "cdf2c9ac", true},
    {"genesis/sgdk-joy-test.bin", "c61b2370", true},
    {"genesis/sgdk-linescroll.bin", "2fa45274", true},
    {"genesis/stereo-test.bin", "c20b185b", true},
    {"32x/gema-soundtest_mars.32x", "db0e298d", true},
    {"genesis/ram-viewer.bin", "7a40f35d", false},
    {"genesis/sgdk-hilight-shadow.bin", "0e0eae35", false},
    {"genesis/sgdk-hint-wobble.bin", "26f3b1be", false},
    {"genesis/version-check.bin", "e9c3c746", false},
    {"32x/nikona-rom_mars.32x", "c09cc01e", false},
};

class LegacyPictureTest : public ::testing::TestWithParam<Image> {};

TEST_P(LegacyPictureTest, DrawsAsRecorded) {
    const Image& image = GetParam();
    const auto path    = testdata_file(std::string("roms/") + image.file);
    if (path.empty()) GTEST_SKIP() << "shared test images not present: " << image.file;
    const std::string args = "--fake-clock --32x-system-roms off --frame-crc --frames " +
                             std::to_string(kFrames) + " '" + path.string() + "'";
    const RunResult earlier = run_varn("--legacy " + args);
    ASSERT_EQ(earlier.status, 0) << earlier.output;
    EXPECT_EQ(last_frame_crc(earlier.output), image.crc) << earlier.output;
    if (!image.as_main) return;
    const RunResult main = run_varn(args);
    ASSERT_EQ(main.status, 0) << main.output;
    EXPECT_EQ(last_frame_crc(main.output), image.crc) << "the main machine's picture";
}

std::string test_name(const ::testing::TestParamInfo<Image>& info) {
    std::string name = info.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(SharedImages, LegacyPictureTest, ::testing::ValuesIn(kImages), test_name);

}  // namespace
}  // namespace varn::test
