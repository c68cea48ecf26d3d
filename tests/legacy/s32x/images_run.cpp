// The shared 32X images on the earlier machine, through the headless runner.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_files.h"
#include "support/varn_run.h"

namespace varn::test {
namespace {

TEST(LegacyS32xImages, RunOnTheEarlierMachineWithoutAHalt) {
    const auto gema   = testdata_file("roms/32x/gema-soundtest_mars.32x");
    const auto nikona = testdata_file("roms/32x/nikona-rom_mars.32x");
    if (gema.empty() || nikona.empty()) GTEST_SKIP() << "shared test images not present";
    // The earlier release starts with its Z80 off; the sound tester needs it on.
    const auto profile = temp_file("LegacyS32xImages", "z80_on");
    std::filesystem::create_directories(profile);
    std::ofstream(profile / "VARN.INI") << "[Machine]\nGENDisableZ80=0\n";
    const std::string args = "--legacy --fake-clock --filter 2 --32x-system-roms off --frame-crc ";
    // The sound tester's screen is the Genesis layer alone, the main machine's picture of
    // this frame: its texts, the green help lines among them, on the black screen.
    auto r = run_varn(args + "--profile '" + profile.string() + "' --frames 300 " + gema.string());
    std::filesystem::remove_all(profile);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(last_frame_crc(r.output), "db0e298d");
    r = run_varn(args + "--frames 120 " + nikona.string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("frames 120 "), std::string::npos) << r.output;
}

}  // namespace
}  // namespace varn::test
