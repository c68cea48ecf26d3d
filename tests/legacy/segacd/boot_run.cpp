// The shared Sega CD image booted on the earlier machine as a user boots it (varn-run
// --legacy), with test BIOSes of ours at the path the default settings name. The main CPU
// releases the sub-CPU, which runs on the older core and records into backup RAM, read back
// from its file after the close: first the two CPUs talking, then the disc read through the
// drive's commands and the CD controller.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "support/varn_run.h"

namespace varn::test {
namespace {

namespace fs = std::filesystem;

// Runs the shared image for `frames` frames with test BIOS `program` in a folder of its own;
// gives the backup RAM file written at the close (empty when none was).
std::vector<u8> boot_shared_image(const char* program, int frames) {
    const fs::path iso = testdata_file("roms/segacd/nikonamd/rom_mcd_u.iso");
    if (iso.empty()) return {};
    const fs::path dir = temp_file("LegacySegaCd", program);
    fs::remove_all(dir);
    fs::create_directories(dir / "brm");
    const auto bios = read_program(program);
    EXPECT_FALSE(bios.empty()) << program;
    for (const char* name : {"us_scd1_9210.bin", "jp_mcd1_9112.bin", "eu_mcd1_9210.bin"}) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bios.data()),
                   static_cast<std::streamsize>(bios.size()));
    }
    const RunResult r = run_varn("--legacy --profile . --brm-path brm --frames " +
                                     std::to_string(frames) + " '" + iso.string() + "'",
                                 dir);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("frames " + std::to_string(frames) + " "), std::string::npos)
        << r.output;
    std::vector<u8> backup;
    for (const auto& entry : fs::directory_iterator(dir / "brm")) {
        if (entry.path().extension() == ".BRM" && fs::file_size(entry.path()) == 0x2000)
            backup = read_file(entry.path());
    }
    fs::remove_all(dir);
    return backup;
}

u32 be32(const std::vector<u8>& b, std::size_t at) {
    return u32{b[at]} << 24 | u32{b[at + 1]} << 16 | u32{b[at + 2]} << 8 | b[at + 3];
}

// The long sum of image sectors [first, first + count), zeros past the file's end.
u32 sector_sum(const std::vector<u8>& image, u32 first, u32 count) {
    std::vector<u8> bytes(std::size_t{count} * 2048, 0);
    const std::size_t from = std::size_t{first} * 2048;
    if (from < image.size())
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(from),
                    std::min(bytes.size(), image.size() - from), bytes.begin());
    u32 sum = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 4) sum += be32(bytes, at);
    return sum;
}

TEST(LegacySegaCd, TheSharedImageBootsAndBothCpusRun) {
    if (testdata_file("roms/segacd/nikonamd/rom_mcd_u.iso").empty())
        GTEST_SKIP() << "shared test images absent";
    constexpr int kFrames = 60;
    const auto backup     = boot_shared_image("segacd_boot", kFrames);
    ASSERT_EQ(backup.size(), 0x2000u) << "no backup RAM file was written";

    // First boot: formatted, the sub-CPU's boot counter at 1, the words went both ways.
    EXPECT_EQ(backup[0], 1);
    EXPECT_EQ(backup[1], 0x55);
    // Timer interrupts at value 1 reach the older core: one each 5.0725 ticks of the 2752 a
    // frame, from the sub-CPU's start in the first frames.
    const u32 irqs = u32{backup[2]} << 24 | u32{backup[3]} << 16 | u32{backup[4]} << 8 | backup[5];
    EXPECT_LE(irqs, kFrames * 2752 / 5.0725);
    EXPECT_GE(irqs, (kFrames - 5) * 2752 / 5.0725);
}

// The drive's read, pause and stop commands carried out on the emulation thread: sectors 0-19
// into PRG-RAM and word RAM by transfer, 156-157 through the host-data register (157 holds
// the file's last byte), each sum as the file gives it.
TEST(LegacySegaCd, TheSharedImageIsReadThroughTheDrivesCommands) {
    const fs::path iso = testdata_file("roms/segacd/nikonamd/rom_mcd_u.iso");
    if (iso.empty()) GTEST_SKIP() << "shared test images absent";
    const auto image  = read_file(iso);
    const auto backup = boot_shared_image("segacd_disc_read_disc", 150);
    ASSERT_EQ(backup.size(), 0x2000u) << "no backup RAM file was written";
    ASSERT_EQ(backup[12] << 8 | backup[13], 0x600D) << "the test BIOS did not finish";
    EXPECT_EQ(be32(backup, 0), sector_sum(image, 0, 10));
    EXPECT_EQ(be32(backup, 4), sector_sum(image, 10, 10));
    EXPECT_EQ(be32(backup, 8), sector_sum(image, 156, 2));
}

}  // namespace
}  // namespace varn::test
