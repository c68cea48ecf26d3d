// The earlier machine as the headless runner runs it (varn-run --legacy) on shared images.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/endian.h"
#include "genesis/state/save_state.h"
#include "legacy/compose_legacy.h"
#include "media/state_file.h"
#include "settings/lang_texts.h"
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

void write_bytes(const std::filesystem::path& path, const std::vector<u8>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A Genecyst state whose 68000 waits in a loop in work RAM (interrupts masked) while the VDP
// shows nothing but its background colour, CRAM entry 1: pure blue.
std::vector<u8> blue_screen_state() {
    std::vector<u8> gs(kGsStateFileBytes, 0);
    store_le32(&gs[0xC8], 0xFF0000);  // PC
    store_le16(&gs[0xD0], 0x2700);    // SR
    store_le32(&gs[0xD6], 0xFFFE00);  // SSP
    const u8 vdp[] = {0x04, 0x44, 0, 0, 0, 0, 0, 0x01, 0, 0, 0xFF, 0, 0x81};
    std::copy(std::begin(vdp), std::end(vdp), gs.begin() + 0xFA);
    store_be16(&gs[0x112 + 2], 0x0E00);  // colour 1: blue at full
    gs[0x2478]     = 0x60;               // bra.s * at the start of work RAM
    gs[0x2478 + 1] = 0xFE;
    return gs;
}

// The picture a run wrote with --dump-frame: its pixels as RGB triples, empty when unreadable.
std::vector<u8> ppm_pixels(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    in.get();
    if (!in || magic != "P6" || width <= 0 || height <= 0) return {};
    std::vector<u8> pixels(static_cast<std::size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return in ? pixels : std::vector<u8>{};
}

// --load-state takes a Genecyst state as winvarn-legacy's Load State does: into the running
// Genesis's own CPUs, which then run on from it. A file that is not a state this machine takes
// is refused with the window's words, before any frame.
TEST_F(LegacyRunnerTest, LoadsAGenecystStateAsTheWindowsLoadStateDoes) {
    const auto state = temp_file("legacy_runner", "GAME.GS0");
    write_bytes(state, blue_screen_state());
    const auto frame = temp_file("legacy_runner", "frame.ppm");
    RunResult r =
        run_varn("--legacy --fake-clock --frames 3 --load-state '" + state.string() +
                 "' --dump-frame '" + frame.string() + "' " + image("genesis/version-check.bin"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("frames 3 "), std::string::npos) << r.output;
    const auto pixels = ppm_pixels(frame);
    ASSERT_FALSE(pixels.empty()) << r.output;
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        ASSERT_TRUE(pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] > 0xC0)
            << "pixel " << i / 3 << ": not the state's blue";
    }

    auto short_state = blue_screen_state();
    short_state.resize(kGsRegistersImageBytes - 1);
    const auto cut = temp_file("legacy_runner", "CUT.GS1");
    write_bytes(cut, short_state);
    auto no_code = blue_screen_state();
    store_le32(&no_code[0xC8], 0xA00000);  // the Z80's memory: no 68000 code runs there
    const auto nowhere = temp_file("legacy_runner", "NOWHERE.GS2");
    write_bytes(nowhere, no_code);
    struct Case {
        std::string args;
        std::string message;
    };
    const std::string failed = lang_text(lang::TXT_STATE_LOAD_FAILED);
    const auto missing       = temp_file("legacy_runner", "NONE.GS3");
    const Case cases[]       = {
              {"'" + cut.string() + "' " + image("genesis/version-check.bin"), failed},
              {"'" + nowhere.string() + "' " + image("genesis/version-check.bin"), failed},
              {"'" + missing.string() + "' " + image("genesis/version-check.bin"), missing.string()},
              {"'" + state.string() + "' --32x-system-roms off " + image("32x/gema-soundtest_mars.32x"),
               k32xNoStateText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        r = run_varn("--legacy --fake-clock --frames 3 --load-state " + c.args);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("varn-run: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("frames "), std::string::npos) << "refused before any frame";
    }
    for (const auto& file : {state, frame, cut, nowhere}) std::filesystem::remove(file);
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
