// The headless runner as a user runs it: a child process, its output and exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "base/endian.h"
#include "support/test_files.h"
#include "support/varn_run.h"

namespace varn::test {
namespace {

// Joins VARN_TESTPROG_DIR with the name plus ".bin", so "runtime_frame_cart" becomes
// "<dir>/runtime_frame_cart.bin".
std::string program_path(const std::string& name) {
    return (std::filesystem::path(VARN_TESTPROG_DIR) / (name + ".bin")).string();
}

// Hands "varn_run_test" to the shared helper as the first argument, so this file's scratch files
// are created under that name.
std::filesystem::path temp_file(const std::string& name) {
    return test::temp_file("varn_run_test", name);
}

TEST(VarnRun, AnHourOfFramesGivesExactSliceAndSampleCounts) {
    const auto r = run_varn("--frames 3600 --fake-clock " + program_path("runtime_frame_cart"));
    EXPECT_EQ(r.status, 0) << r.output;
    // The expected counts work out to 2752 slices per frame (9907200 / 3600), and to 735 samples
    // per frame less one: 3600 * 735 = 2646000, minus 1 gives 2645999.
    EXPECT_NE(r.output.find("frames 3600 slices 9907200 samples 2645999 seconds "),
              std::string::npos)
        << r.output;
}

TEST(VarnRun, BadArgumentsAndImagesExitWithStatus2) {
    const auto empty = temp_file("empty.bin");
    // Opening and closing at once leaves a zero-byte file, which the "is empty" case needs.
    std::ofstream(empty).close();
    struct Case {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"/nonexistent/image.bin", "cannot open /nonexistent/image.bin"},
        {empty.string(), "is empty"},
        {std::filesystem::temp_directory_path().string(), "cannot read"},  // a directory
        {"", "no image given"},
        {"--frames", "--frames needs N"},
        {"--frames 0 x.bin", "out of range"},
        {"--frames 12a x.bin", "not a number"},
        {"--system 32x x.bin", "unsupported system: 32x"},
        {"--bogus x.bin", "unknown option: --bogus"},
        {"a.bin b.bin", "more than one image"},
    };
    for (const Case& c : cases) {
        const auto r = run_varn(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
    // The removal comes after the loop and is not guarded by any check, so it runs even when a
    // case above fails.
    std::filesystem::remove(empty);

    // A value an option refuses is said in one line with where to look; a command line of
    // the wrong shape gets the usage after its line.
    for (const auto& [args, usage] :
         {std::pair{"--frames 0 x.bin", false}, std::pair{"--profile /nonexistent x.bin", false},
          std::pair{"--bogus x.bin", true}}) {
        const auto r = run_varn(args);
        EXPECT_EQ(r.status, 2) << args;
        // Compares the presence of the usage text with the flag, so the usage must be absent for
        // refused values as well as present for the bogus option.
        EXPECT_EQ(r.output.find("usage: varn-run") != std::string::npos, usage) << args << "\n"
                                                                                << r.output;
    }

    const auto help = run_varn("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: varn-run"), std::string::npos);
    // Every option's text starts in one column, apart from the longest option by two blanks.
    std::istringstream lines(help.output);
    std::set<std::size_t> columns;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  --")) continue;
        // Skips the two-blank indent and finds the first double blank after the option, so single
        // blanks such as the one in "on|off" do not end the option text.
        const std::size_t gap = line.find("  ", 2);
        ASSERT_NE(gap, std::string::npos) << line;
        columns.insert(line.find_first_not_of(' ', gap));
    }
    // A single distinct column means every option's description starts at the same offset.
    EXPECT_EQ(columns.size(), 1u) << help.output;
    // The longest option must be followed by exactly two blanks, the minimum the gap search above
    // accepts.
    EXPECT_NE(help.output.find("--32x-system-roms on|off  the"), std::string::npos) << help.output;
}

TEST(VarnRun, AHaltedCpuEndsTheRunWithStatus1) {
    const auto r = run_varn("--frames 5 --fake-clock " + program_path("runtime_halt_cart"));
    EXPECT_EQ(r.status, 1) << r.output;
    // "frames 0 slices 1" means the halt ends the run within its first slice, before any frame
    // completes.
    EXPECT_NE(r.output.find("frames 0 slices 1 samples 0"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the 68000 halted"), std::string::npos);

    const auto z80 = run_varn("--frames 5 --fake-clock " + program_path("runtime_z80_stop_cart"));
    EXPECT_EQ(z80.status, 1) << z80.output;
    EXPECT_NE(z80.output.find("frames 0 "), std::string::npos) << z80.output;
    EXPECT_NE(z80.output.find("the Z80 stopped"), std::string::npos) << z80.output;
}

TEST(VarnRun, WavFrameCrcAndFrameDump) {
    const auto wav = temp_file("out.wav");
    const auto ppm = temp_file("out.ppm");
    const auto r =
        run_varn("--frames 10 --fake-clock --frame-crc --wav " + wav.string() + " --dump-frame " +
                 ppm.string() + " " + program_path("runtime_frame_cart"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("frame-crc "), std::string::npos);

    const auto bytes  = read_file(wav);
    // The first frame gives 734 samples and each later one 735, which is the same one-short
    // pattern as the hour run: 734 + 9 * 735 = 7349.
    const u32 samples = 734 + 9 * 735;
    // The file is a 44-byte header plus two bytes per 16-bit mono sample: 44 + 14698 = 14742.
    ASSERT_EQ(bytes.size(), 44u + 2 * samples);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size field counts everything after its first 8 bytes: 36 + 2 * samples.
    EXPECT_EQ(load_le32(&bytes[4]), 36u + 2 * samples);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(load_le16(&bytes[20]), 1u);  // PCM
    EXPECT_EQ(load_le16(&bytes[22]), 1u);  // mono
    EXPECT_EQ(load_le32(&bytes[24]), 44100u);
    // The byte rate is 44100 Hz * 1 channel * 2 bytes = 88200.
    EXPECT_EQ(load_le32(&bytes[28]), 88200u);
    EXPECT_EQ(load_le16(&bytes[34]), 16u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(load_le32(&bytes[40]), 2 * samples);

    const auto picture = read_file(ppm);
    // The PPM header "P6\n320 224\n255\n" is exactly 15 characters, so a prefix match at position
    // 0 checks all of it.
    const std::string head(picture.begin(), picture.begin() + 15);
    EXPECT_EQ(head.rfind("P6\n320 224\n255\n", 0), 0u) << head;
    // There are 320 * 224 pixels at 3 bytes each, which is 215040 bytes after the 15-byte header.
    EXPECT_EQ(picture.size(), 15u + 320 * 224 * 3);
    std::filesystem::remove(wav);
    std::filesystem::remove(ppm);
}

}  // namespace
}  // namespace varn::test
