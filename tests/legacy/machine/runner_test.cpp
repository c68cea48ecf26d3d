// The earlier machine as the headless runner runs it (varn-run --legacy) on shared images.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "legacy/compose_legacy.h"
#include "support/varn_run.h"

namespace varn::test {
namespace {

const std::filesystem::path kRoms = std::filesystem::path(VARN_TESTDATA_DIR) / "roms";

class LegacyRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kRoms / "genesis" / "version-check.bin"))
            GTEST_SKIP() << "shared test images not found in " << kRoms;
    }
    static std::string image(const char* name) { return "'" + (kRoms / name).string() + "'"; }
};

TEST_F(LegacyRunnerTest, RunsACartridgeSilently) {
    const RunResult r = run_varn("--legacy --fake-clock --frames 120 --frame-crc " +
                                 image("genesis/version-check.bin"));
    ASSERT_EQ(r.status, 0) << r.output;
    // The last picture: "32X PRESENT", as this machine's cartridge page always reads "MARS".
    EXPECT_NE(r.output.find("frame-crc e9c3c746\nframes 120 slices 330240 samples 0 "),
              std::string::npos)
        << r.output;
}

TEST_F(LegacyRunnerTest, WhatTheMachineRefuses) {
    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    // A profile whose settings turn the Z80 on (the earlier release's default has it off).
    const auto profile = temp_file("legacy_runner", "z80_on");
    std::filesystem::create_directories(profile);
    std::ofstream(profile / "VARN.INI") << "[Machine]\nGENDisableZ80=0\n";
    // clang-format off
    const Case cases[] = {
        {"--frames 5 --system sms roms/sms/inlib_demo.sms", 2, kLegacyNoSmsText},
        {"--frames 5 roms/sms/inlib_demo.sms", 2, kLegacyNoSmsText},
        // Its Z80 driver uses LD IYH,n, which the older Z80 does not have.
        {"--fake-clock --frames 5 --profile '" + profile.string() + "' roms/genesis/stereo-test.bin", 1,
         "the Z80 stopped on an emulation error"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r =
            run_varn(std::string("--legacy ") + c.args, std::filesystem::path(VARN_TESTDATA_DIR));
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("by this build yet"), std::string::npos) << r.output;
    }
    std::filesystem::remove_all(profile);
    const auto state  = temp_file("legacy_runner", "state.vk0");
    const RunResult r = run_varn("--legacy --fake-clock --frames 5 --save-state '" +
                                 state.string() + "' " + image("genesis/version-check.bin"));
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(kLegacyNoStatesText), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("frames "), std::string::npos) << "refused before any frame";
    EXPECT_FALSE(std::filesystem::exists(state));
}

// The earlier release's profile folder and file names, as winvarn-legacy takes them: its
// settings layout (the Sega CD system ROM keys and their default names) in its own folder,
// which the messages name.
TEST_F(LegacyRunnerTest, TakesTheEarlierReleasesProfileFolderAndFileNames) {
    const auto iso = kRoms / "segacd" / "nikonamd" / "rom_mcd_u.iso";
    if (!std::filesystem::exists(iso)) GTEST_SKIP() << "shared Sega CD image absent";
    const auto config = temp_file("legacy_runner", "config");
    std::filesystem::remove_all(config);
    const auto folder      = (config / "varn-legacy").string();
    const std::string args = "--legacy --frames 5 '" + iso.string() + "'";
    RunResult r            = run_varn(args, {}, "XDG_CONFIG_HOME='" + config.string() + "'");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(".\\SCD_BIOS_U.BIN not found."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("looked up in " + folder + " (where winvarn-legacy looks too"),
              std::string::npos)
        << r.output;

    // A profile's VARN.INI is read in the earlier release's layout: its own system ROM key.
    std::filesystem::create_directories(config / "p");
    std::ofstream(config / "p" / "VARN.INI")
        << "[File IO]\nSCDSysRom0UPath=.\\mine.bin\nSCDUseRAMCartridges=1\n";
    r = run_varn("--profile '" + (config / "p").string() + "' " + args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(".\\mine.bin not found."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("looked up in " + (config / "p").string()), std::string::npos)
        << r.output;
    std::filesystem::remove_all(config);
}

}  // namespace
}  // namespace varn::test
