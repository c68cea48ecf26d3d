// The speed paths (chained dispatch, the 68000 wait and poll loops, the Z80 self-jump loop,
// the wait stretches, the VDP line and sprite caches) never change what the machine does: the real
// Genesis, run with them and without them from the same power-on, compared at every slice end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/speed_paths.h"
#include "e2e/e2e_machine.h"
#include "genesis/bus/cart_regs.h"
#include "genesis/runtime/frame_speed_paths.h"
#include "genesis/runtime/scheduler.h"
#include "media/copier_layouts.h"
#include "media/image_loader.h"
#include "memory/memory.h"
#include "support/machine_compare.h"
#include "support/test_files.h"

namespace varn::test {
namespace {

// A three-button pad in port 1 pressed now and then: Start, C, Right, A, Start, B, C, Left
// (menus open, sounds play, pages turn).
u8 pad_script(u64 frame) {
    struct Press {
        u64 first;
        u8 buttons;
    };
    static constexpr Press kPresses[] = {{100, kPadStart}, {160, kPadC},     {220, kPadRight},
                                         {280, kPadA},     {340, kPadStart}, {400, kPadB},
                                         {460, kPadC},     {520, kPadLeft}};
    for (const Press& p : kPresses) {
        if (frame >= p.first && frame < p.first + 8) return p.buttons;
    }
    return 0;
}

// A shared test cartridge's bytes (none where the shared images are not there).
std::vector<u8> shared_cartridge(const std::string& name) {
    std::ifstream in(std::filesystem::path(VARN_TESTDATA_DIR) / "roms/genesis" / name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SpeedPathsTest : public ::testing::Test {
  protected:
    void TearDown() override {
        set_speed_paths(true);
        e2e_power_off();
    }

    static SpeedPathComparison compare(const std::vector<u8>& image, u64 frames) {
        return compare_speed_paths([&] { e2e_power_on(image); }, frames,
                                   [](u64 frame) { e2e_set_pad(pad_script(frame)); });
    }
};

// The usual wait for a DMA fill: the first status read after the fill reports DMA busy and
// the next one does not, so the loop goes round once and leaves.
TEST_F(SpeedPathsTest, PollLoopOnTheDmaBusyBitLeavesWhenThePlainRunDoes) {
    const auto image = read_program("speed_paths_poll_after_fill");
    ASSERT_FALSE(image.empty());
    const SpeedPathComparison r = compare(image, 20);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_EQ(r.frames, 20u);
    EXPECT_EQ(r.slices, 20u * kSlicesPerFrame);
    EXPECT_NE(m68k_ram[2] | m68k_ram[3], 0) << "the fills ran";
}

// Planes scrolled sideways whose tiles change every frame (plane B) or every other frame
// (plane A): the kept plane rows serve no line, and their guard has them drawn plainly for
// doubling whiles. The pictures are those of plain drawing at every slice end.
TEST_F(SpeedPathsTest, PlaneRowsLeftToPlainDrawingShowAsWithoutThem) {
    const auto image = read_program("speed_paths_plane_churn");
    ASSERT_FALSE(image.empty());
    const SpeedPathComparison r = compare(image, 60);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_EQ(r.frames, 60u);
    EXPECT_GE(load_be16(m68k_ram.data()), 55u) << "a V interrupt a frame";
}

// A program that draws text all frame long, its slices ending all over its code: the 68000
// goes on from most slices into the next from inside its chain of instructions, and the
// machine is where plain execution has it at every slice end.
TEST_F(SpeedPathsTest, The68000GoesOnIntoItsNextSlicesAlike) {
    const std::vector<u8> image = shared_cartridge("sgdk-joy-test.bin");
    if (image.empty()) GTEST_SKIP() << "shared test images not found";
    const u64 before            = slices_gone_on;
    const SpeedPathComparison r = compare(image, 120);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_EQ(r.frames, 120u);
    EXPECT_GT(slices_gone_on - before, r.slices / 4) << "slices were gone on into";
}

// The same through the FM timer's ticks: the timer counts on in the slices gone on into, and
// the 68000 sees its flag when plain execution does.
TEST_F(SpeedPathsTest, The68000GoesOnThroughTheFmTimersTicks) {
    const auto image = read_program("speed_paths_busy_with_fm_timer");
    ASSERT_FALSE(image.empty());
    const u64 before            = slices_gone_on;
    const SpeedPathComparison r = compare(image, 30);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_EQ(r.frames, 30u);
    EXPECT_GT(slices_gone_on - before, r.slices / 4) << "slices were gone on into";
    EXPECT_GT(load_be32(m68k_ram.data() + 4), 30u * 20) << "the timer ticked";
}

// A cartridge of 5 MB that switches the 512 KB slots of the cartridge area to banks above and
// below the 4 MB in place and runs code, TST loops and poll loops from slot 1 while its bank
// changes under them (the same places holding other loops, code switching its own slot and
// running on in the new bank): the machine is where plain execution has it at every slice end.
// The banks stream from the image file, opened as a load leaves it: as it lies, and in the
// copier layout, whose banks are kept once read. Every bank read gives the slot what a plain
// read of the image gives.
TEST_F(SpeedPathsTest, CodeRunFromSwitchedBanksAlike) {
    const std::string bin       = std::string(VARN_TESTPROG_DIR) + "/media_bank_switch_cart.bin";
    const std::vector<u8> image = read_file(bin);
    ASSERT_GT(image.size(), 5u << 20);
    const std::vector<u8> in_place(image.begin(), image.begin() + kCartRomSize);
    const std::filesystem::path smd = std::filesystem::temp_directory_path() /
                                      ("varn-banks-" + std::to_string(::getpid()) + ".smd");
    {
        const std::vector<u8> bytes = interleave(image);
        std::ofstream(smd, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    static const std::vector<u8>* plain = nullptr;
    static u32 reads = 0, differing = 0;
    plain = &image;
    reads = differing = 0;
    struct Rebind {
        decltype(cart_bank_stream) kept = cart_bank_stream;
        ~Rebind() { cart_bank_stream = kept; }
    } rebind;
    // Bound again at each start: the power-on binds the loader's own.
    constexpr auto checked_read = [](std::span<u8> bank, u64 offset) {
        const s64 placed = rom_stream_bank(bank, offset);
        ++reads;
        if (placed > 0 && !std::equal(bank.begin(), bank.begin() + placed,
                                      plain->begin() + static_cast<std::ptrdiff_t>(offset)))
            ++differing;
        return placed;
    };

    for (const auto& [path, layout] :
         {std::pair{bin, kLoadPlain}, std::pair{smd.string(), kLoadInterleaved}}) {
        SCOPED_TRACE(path);
        const auto start = [&, path = path, layout = layout] {
            e2e_power_on(in_place);
            rom_release_source();
            image_loader.image_source    = kSourceFile;
            image_loader.image_file      = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            image_loader.image_file_size = std::filesystem::file_size(path);
            image_loader.load_type       = layout;
            image_loader.load_mode       = kModeGenesis;
            cart_bank_stream             = checked_read;
        };
        const SpeedPathComparison r = compare_speed_paths(start, 40);
        rom_release_source();
        EXPECT_TRUE(r.same) << r.what;
        EXPECT_EQ(r.frames, 40u);
        EXPECT_EQ(load_be32(m68k_ram.data() + 0x38), 0x600DD0E5u) << "the checks ran";
        EXPECT_GE(load_be32(m68k_ram.data() + 0x100), 8u) << "rounds of switched waiting";
        // A round's records name the banks its routines ran in: 9, 9, 9, 4, 4, 4 (switched to
        // by code in bank 9), 10.
        EXPECT_EQ(load_be32(m68k_ram.data() + 0x200), 0x5A170009u);
        EXPECT_EQ(load_be32(m68k_ram.data() + 0x214), 0x5E1F0004u);
        EXPECT_EQ(load_be32(m68k_ram.data() + 0x218), 0x0901100Au);
    }
    std::filesystem::remove(smd);
    EXPECT_GT(reads, 100u);
    EXPECT_EQ(differing, 0u) << "bank reads that differ from the image";
}

// Each shared test cartridge, 600 frames with a pad pressed now and then.
class SpeedPathsCartridgeTest : public SpeedPathsTest,
                                public ::testing::WithParamInterface<std::string> {};

std::vector<std::string> shared_cartridges() {
    std::vector<std::string> names;
    const std::filesystem::path dir = std::filesystem::path(VARN_TESTDATA_DIR) / "roms/genesis";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".bin")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back("absent");  // the folder is missing: one skipped test
    return names;
}

TEST_P(SpeedPathsCartridgeTest, SixHundredFramesAlike) {
    const std::vector<u8> image = shared_cartridge(GetParam());
    if (image.empty()) GTEST_SKIP() << "shared test image not found: " << GetParam();
    ASSERT_LE(image.size(), cart_rom.size());
    const SpeedPathComparison r = compare(image, 600);
    EXPECT_TRUE(r.same) << r.what;
    EXPECT_FALSE(r.halted);
    EXPECT_EQ(r.frames, 600u);
}

std::string cartridge_test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(0, info.param.find('.'));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Shared, SpeedPathsCartridgeTest, ::testing::ValuesIn(shared_cartridges()),
                         cartridge_test_name);

}  // namespace
}  // namespace varn::test
