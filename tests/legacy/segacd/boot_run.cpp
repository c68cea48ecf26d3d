// The shared Sega CD image booted on the earlier machine as a user boots it (varn-run
// --legacy), with test BIOSes of ours at the path the default settings name. The main CPU
// releases the sub-CPU, which runs on the older core and records into backup RAM, read back
// from its file after the close: first the two CPUs talking, then the disc read through the
// drive's commands and the CD controller; and the cartridge's save RAM beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "support/varn_run.h"

namespace varn::test {
namespace {

namespace fs = std::filesystem;

// A profile folder of its own for one run of the shared image: test BIOS `program` under the
// earlier release's Sega CD system ROM names (its default settings name them), `ini` as its
// VARN.INI when not empty, and `brm/` for the RAM files.
struct SharedImageRun {
    fs::path dir;
    RunResult result;
    std::map<std::string, std::vector<u8>> ram_files;  // brm/ after the close, by name
};

SharedImageRun run_shared_image(const char* program, int frames, const std::string& ini = {},
                                const std::map<std::string, std::vector<u8>>& ram_files = {}) {
    SharedImageRun run;
    const fs::path iso = testdata_file("roms/segacd/nikonamd/rom_mcd_u.iso");
    if (iso.empty()) return run;
    run.dir = temp_file("LegacySegaCd", program);
    fs::remove_all(run.dir);
    fs::create_directories(run.dir / "brm");
    const auto bios = read_program(program);
    EXPECT_FALSE(bios.empty()) << program;
    auto write = [](const fs::path& p, std::span<const u8> bytes) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    for (const char* name : {"SCD_BIOS_U.BIN", "SCD_BIOS_J.BIN", "SCD_BIOS_E.BIN"})
        write(run.dir / name, bios);
    if (!ini.empty()) std::ofstream(run.dir / "VARN.INI") << ini;
    for (const auto& [name, bytes] : ram_files) write(run.dir / "brm" / name, bytes);
    run.result = run_varn("--legacy --profile . --brm-path brm --frames " + std::to_string(frames) +
                              " '" + iso.string() + "'",
                          run.dir);
    EXPECT_EQ(run.result.status, 0) << run.result.output;
    EXPECT_NE(run.result.output.find("frames " + std::to_string(frames) + " "), std::string::npos)
        << run.result.output;
    for (const auto& entry : fs::directory_iterator(run.dir / "brm"))
        run.ram_files[entry.path().filename().string()] = read_file(entry.path());
    fs::remove_all(run.dir);
    return run;
}

// The backup RAM file written at the close (named after the BIOS file), empty when none was.
std::vector<u8> boot_shared_image(const char* program, int frames) {
    auto files = run_shared_image(program, frames).ram_files;
    return files["SCD_BIOS_U.BRM"];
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

// "Use Cartridge BRMs": on, the game's save RAM file holds 8 KB of cartridge RAM, read at the
// boot and written at the close; off, nothing is read or written for it. The main program's
// RAM cartridge setting plays no part.
TEST(LegacySegaCd, TheCartridgeSaveRamFollowsItsOwnOption) {
    if (testdata_file("roms/segacd/nikonamd/rom_mcd_u.iso").empty())
        GTEST_SKIP() << "shared test images absent";
    std::vector<u8> kept(0x2000), large(0x10000);
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = static_cast<u8>(i * 7 + 1);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<u8>(i * 3 + 5);
    const std::string off = "SCDUseCartridgeBatteryRAMs=0\nSCDUseRAMCartridges=1\n";
    const std::string on  = "SCDUseCartridgeBatteryRAMs=1\n";
    struct Case {
        const char* what;
        std::string ini;
        std::vector<u8> before;  // the game's save RAM file before the run; empty: none
        std::size_t size_after;  // 0: no file
        std::vector<u8> after;   // its bytes after the close, when given
    };
    const Case cases[] = {
        {"off, no file: none is made", off, {}, 0, {}},
        {"off, a file: left as it was", off, large, large.size(), large},
        {"off by default", "", {}, 0, {}},
        {"on, no file: blank cartridge RAM written", on, {}, 0x2000, std::vector<u8>(0x2000)},
        {"on, a file: its bytes go round", on, kept, 0x2000, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::vector<u8>> before;
        if (!c.before.empty()) before["rom_mcd_u.BRM"] = c.before;
        auto files = run_shared_image("segacd_boot", 10, c.ini, before).ram_files;
        EXPECT_EQ(files["SCD_BIOS_U.BRM"].size(), 0x2000u) << "the backup RAM is written";
        const auto game = files.find("rom_mcd_u.BRM");
        if (c.size_after == 0) {
            EXPECT_EQ(game, files.end());
            continue;
        }
        ASSERT_NE(game, files.end());
        EXPECT_EQ(game->second.size(), c.size_after);
        EXPECT_TRUE(game->second == c.after);
    }
}

}  // namespace
}  // namespace varn::test
