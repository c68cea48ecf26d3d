// The earlier release's file commands: Load ROM's filters, the Genecyst load of a short file,
// Load State's slot and folder, the Save State command that saves nothing, screenshots at
// level 9 and double width that never replace an older one, and patches through the one IPS
// reader.

#include "legacy/frontend/legacy_files.h"

#include <zlib.h>

#include <cstring>
#include <fstream>

#include "base/endian.h"
#include "genesis/state/save_state.h"
#include "genesis/vdp/vdp.h"
#include "genesis/z80/genesis_z80.h"
#include "legacy/compose_legacy.h"
#include "legacy/frontend/recording_ui.h"
#include "legacy/machine/legacy_machine_support.h"
#include "media/file_commands.h"
#include "media/files/files_fixture.h"
#include "media/image_loader.h"
#include "media/machine_boot.h"
#include "media/optional_libs.h"
#include "media/state_file.h"
#include "memory/memory.h"
#include "settings/config_paths.h"
#include "settings/lang_texts.h"

namespace varn {
namespace {

namespace fs = std::filesystem;

// Writes the bytes as the whole file at p, truncating anything already there; an open or write
// failure is not reported, so a test that needs the file depends on its later assertions.
void write_bytes(const fs::path& p, const std::vector<u8>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Fixture for the earlier release's file commands: the state, screenshot and patch paths all point
// into a scratch folder, and the UI is a RecordingUi whose dialogs, filters and messages the tests
// inspect.
class LegacyFilesTest : public test::MediaMachineTest {
  protected:
    void SetUp() override {
        MediaMachineTest::SetUp();
        // Register images from a Genecyst file go to gs_state_load_registers here;
        // LegacyGenecystTest points this slot at legacy_gs_load_registers instead.
        gs_registers_slot = gs_state_load_registers;  // the main machine runs here
        media_set_ui(&ui);
        boot_names.game_name = "GAME";
        // Each folder ends in a separator, as the ".\\" values restored in TearDown do.
        for (std::string* p : {&cfg_state_path, &cfg_screenshot_path, &cfg_patch_path})
            *p = folder.path().string() + "/";
        state_slot = 0;
        cfg_set(cfg_state_filter_index, 1);
    }
    void TearDown() override {
        media_set_ui(nullptr);
        // TearDown sets the paths and the three automatic-name settings to fixed values, not to
        // whatever they held before SetUp, so a test that changes them does not leak into the next
        // one.
        for (std::string* p : {&cfg_state_path, &cfg_screenshot_path, &cfg_patch_path}) *p = ".\\";
        cfg_set(cfg_autoname_states, 1);
        cfg_set(cfg_autoname_screenshots, 1);
        cfg_set(cfg_autoname_patches, 0);
        MediaMachineTest::TearDown();
    }
    RecordingUi ui;
    test::ScratchFolder folder;
};

TEST_F(LegacyFilesTest, LoadRomOffersTheFourFiltersWithoutTheMasterSystem) {
    dll_bind_optional(LibraryBindOptions{});
    // Index 5 lies beyond the four filters offered here, so the dialog must open on index 0.
    cfg_set(cfg_rom_filter_index, 5);  // a main-program choice: none here
    legacy_rom_load_dialog();
    ASSERT_EQ(ui.filters.size(), 4u);
    EXPECT_EQ(ui.filter_index, 0u);
    for (const FileFilter& f : ui.filters) EXPECT_EQ(f.patterns.find("SMS"), std::string::npos);
    EXPECT_NE(ui.filters[3].patterns.find("*.CUE"), std::string::npos);
}

TEST_F(LegacyFilesTest, AShortGenecystFileLoadsAsIfZerosFollowedIt) {
    if (!boot("sgdk-hilight-shadow.bin")) GTEST_SKIP() << "shared test images absent";
    run_frames(2);
    // The file stops 0x100 bytes after 0x474, where the Z80 RAM image begins, so it holds only the
    // first 0x100 bytes of Z80 RAM and nothing after them.
    std::vector<u8> gs(0x474 + 0x100, 0);
    // The 68000 registers are 16 little-endian longs from 0x80; each here holds its own index.
    for (u32 r = 0; r < 16; ++r) store_le32(&gs[0x80 + 4 * r], r);
    store_le32(&gs[0xC8], load_be32(&cart_rom[4]));  // the PC at the cartridge's entry
    store_le16(&gs[0xD0], 0x2700);
    store_le32(&gs[0xD6], 0xFFFE00);
    gs[0xFA + 1] = 0x64;
    // CRAM entries are big-endian words from 0x112; entry 7 gets 7*2 & 0xEEE = 14, the value
    // checked in vdp_cram[7].
    for (u32 i = 0; i < 64; ++i) store_be16(&gs[0x112 + 2 * i], static_cast<u16>(i * 2 & 0xEEE));
    for (u32 i = 0; i < 0x100; ++i) gs[0x474 + i] = static_cast<u8>(i + 1);
    // Both RAMs are filled with non-zero bytes first, so zeros after the load prove the loader
    // cleared what the file lacks instead of leaving old contents.
    std::fill(z80_ram.begin(), z80_ram.end(), u8{0xAA});
    std::fill(m68k_ram.begin(), m68k_ram.end(), u8{0xBB});
    write_bytes(folder / "GAME.GS0", gs);

    ASSERT_TRUE(legacy_gs_state_file_load(folder / "GAME.GS0"));
    EXPECT_TRUE(std::equal(z80_ram.begin(), z80_ram.begin() + 0x100, gs.begin() + 0x474));
    EXPECT_TRUE(std::all_of(z80_ram.begin() + 0x100, z80_ram.end(), [](u8 b) { return b == 0; }))
        << "the rest of the Z80 RAM is what the file does not hold: zeros";
    EXPECT_TRUE(std::all_of(m68k_ram.begin(), m68k_ram.end(), [](u8 b) { return b == 0; }));
    EXPECT_EQ(vdp_cram[7], 14) << "the palette comes from its own block";
    EXPECT_EQ(vdp_registers[1], 0x64);
    run_frames(2);

    // A file that is not there loads nothing and says nothing.
    EXPECT_EQ(legacy_gs_state_file_load(folder / "none.GS0").status, MediaStatus::kNotOpened);

    // A file too short to hold the registers is refused, the machine unchanged.
    const std::vector<u8> ram_before(m68k_ram.begin(), m68k_ram.end());
    // Snapshots taken before the refused loads; every size below must leave RAM, VRAM and PC equal
    // to them.
    const auto vram_before = vdp_vram;
    const u32 pc_before    = m68k_context.pc;
    // 0 is an empty file, 256 a partial one, and kGsRegistersImageBytes - 1 the largest size that
    // is still too short; every byte is 0x11, so the content cannot matter.
    for (const u32 size : {0u, 256u, kGsRegistersImageBytes - 1}) {
        SCOPED_TRACE(size);
        write_bytes(folder / "GAME.GS1", std::vector<u8>(size, 0x11));
        const MediaResult r = legacy_gs_state_file_load(folder / "GAME.GS1");
        EXPECT_EQ(r.status, MediaStatus::kFailed);
        EXPECT_EQ(r.message, lang_text(lang::TXT_STATE_LOAD_FAILED));
        EXPECT_TRUE(std::equal(m68k_ram.begin(), m68k_ram.end(), ram_before.begin()));
        EXPECT_EQ(vdp_vram, vram_before);
        EXPECT_EQ(m68k_context.pc, pc_before);
    }
}

// A refused Genecyst load says what the main program says for the same cause: the 32X
// keeps no state, a Sega CD keeps its own, a file too short is damaged; the machine is left
// as it was.
TEST_F(LegacyFilesTest, ARefusedStateSaysWhatTheMainProgramSaysForTheSameCause) {
    if (!boot("sgdk-hilight-shadow.bin")) GTEST_SKIP() << "shared test images absent";
    run_frames(2);
    // A full-size file with a PC and SR set; only the machine kind makes the first two cases fail.
    std::vector<u8> good(kGsStateFileBytes, 0);
    store_le32(&good[0xC8], load_be32(&cart_rom[4]));
    store_le16(&good[0xD0], 0x2700);
    write_bytes(folder / "GAME.GS0", good);
    // One byte short of the register image: the damaged-file case.
    write_bytes(folder / "GAME.GS1", std::vector<u8>(kGsRegistersImageBytes - 1, 0x11));
    const std::vector<u8> ram_before(m68k_ram.begin(), m68k_ram.end());
    struct Case {
        u32 kind;
        const char* file;
        std::string text;
    };
    const Case cases[] = {
        {kMachine32x, "GAME.GS0", k32xNoStateText},
        {kMachineSegaCd, "GAME.GS0", kGsStateGenesisOnlyText},
        {kMachineGenesis, "GAME.GS1", lang_text(lang::TXT_STATE_LOAD_FAILED)},
    };
    // Each case loads through both the legacy command and the main program's gs_state_file_load
    // under the same machine kind, then sets the kind back to Genesis before checking.
    for (const Case& c : cases) {
        SCOPED_TRACE(machine_name(c.kind));
        machine_kind          = c.kind;
        const MediaResult r   = legacy_gs_state_file_load(folder / c.file);
        const MediaResult top = gs_state_file_load(folder / c.file);
        machine_kind          = kMachineGenesis;
        EXPECT_EQ(r.status, MediaStatus::kFailed);
        EXPECT_EQ(r.message, c.text);
        EXPECT_EQ(top.message, c.text) << "the main program's Genecyst load";
        EXPECT_TRUE(std::equal(m68k_ram.begin(), m68k_ram.end(), ram_before.begin()));
    }
}

TEST_F(LegacyFilesTest, LoadStateTakesTheSlotFromTheChosenNameAndCancelChangesNothing) {
    // Automatic names are off, so Load State opens the dialog; the reset answer makes the dialog
    // return no choice, which is the cancel case.
    cfg_set(cfg_autoname_states, 0);
    const std::string before_path = cfg_state_path;
    ui.answer.reset();
    legacy_state_load_dialog();
    EXPECT_EQ(state_slot, 0u);
    EXPECT_EQ(cfg_state_path, before_path);
    ASSERT_EQ(ui.filters.size(), 1u) << "Genecyst files only";
    EXPECT_EQ(ui.filters[0].description, "Genecyst Saved State (*.GS?)");

    fs::create_directories(folder / "saves");
    // The chosen file lies in a subfolder, so the state path must follow it to that folder as
    // stored_folder gives it.
    ui.answer = FileChoice{(folder / "saves" / "GAME.GS7").string(), 1};
    legacy_state_load_dialog();  // no machine runs: refused with its message, slot kept
    EXPECT_EQ(state_slot, 7u);
    EXPECT_EQ(cfg_state_path, stored_folder(ui.answer->path));

    // The last character is one hexadecimal digit: slots 10-15 are GSA-GSF.
    const std::pair<const char*, u32> names[] = {
        {"GAME.GSA", 10}, {"GAME.GSf", 15}, {"GAME.GS9", 9}, {"GAME.GSZ", 0}, {"GAME.GS", 0}};
    // A lowercase digit counts (GSf gives 15); a non-hex character or no character at all gives
    // slot 0.
    for (const auto& [name, slot] : names) {
        SCOPED_TRACE(name);
        ui.answer = FileChoice{(folder / "saves" / name).string(), 1};
        legacy_state_load_dialog();
        EXPECT_EQ(state_slot, slot);
    }

    // Automatic names never change the slot, and name it by its hexadecimal digit.
    state_slot = 7;
    // With automatic names on, the dialog counter must stay at zero and the slot set just above
    // must survive.
    cfg_set(cfg_autoname_states, 1);
    ui.dialogs = 0;
    legacy_state_load_dialog();
    EXPECT_EQ(ui.dialogs, 0);
    EXPECT_EQ(state_slot, 7u);
    // Slot 12 is written as the hex digit C; slot 3 as 3.
    EXPECT_EQ(legacy_state_automatic_name(folder.path(), "GAME", 12).filename(), "GAME.GSC");
    EXPECT_EQ(legacy_state_automatic_name(folder.path(), "GAME", 3).filename(), "GAME.GS3");
}

TEST_F(LegacyFilesTest, SaveStateSavesNothingAndSaysSo) {
    if (!boot("sgdk-hilight-shadow.bin")) GTEST_SKIP() << "shared test images absent";
    // Nothing may be written into the state folder, and exactly one message tells the user.
    legacy_state_save_stub();
    EXPECT_EQ(folder.entries(), 0u);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], kLegacyNoStatesText);
}

// The picture a frame image holds, as the window hands it over.
FrameSurface picture_of(std::vector<u16>& pixels, u32 width, u32 height) {
    // The vector is taken by reference because the returned surface points into its storage, so it
    // must outlive the surface and not be resized afterwards; each pixel is i*37 cut to 16 bits,
    // so neighbours differ and a doubled copy can be told from a plain one.
    pixels.resize(std::size_t{width} * height);
    for (u32 i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<u16>(i * 37);
    return {pixels.data(), width, width, height, 0, 0};
}

// Reads the whole file as bytes; a missing file gives an empty vector.
std::vector<u8> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(LegacyFilesTest, ScreenshotsAreDoubleWidthAtLevel9AndNeverReplaceAnOlderOne) {
    dll_bind_optional(LibraryBindOptions{});
    if (zlib_available == 0) GTEST_SKIP() << "zlib absent";
    std::vector<u16> pixels;
    const FrameSurface picture = picture_of(pixels, 320, 224);
    legacy_screenshot_save_dialog(picture);
    // The first free name has the three-digit counter 000.
    const auto png = read_bytes(folder / "GAME 000.PNG");
    // PNG layout: an 8-byte signature, then IHDR's length and type, put the width at 16 and the
    // height at 20. IHDR's 13 data bytes and its CRC end at 33, so an IDAT that follows directly
    // has its first data bytes at 41 and 42, which 45 bytes cover.
    ASSERT_GT(png.size(), 45u);
    EXPECT_EQ(load_be32(&png[16]), 640u) << "double width";
    EXPECT_EQ(load_be32(&png[20]), 224u);
    // IDAT's zlib header: FLEVEL 3 marks the best compression.
    EXPECT_EQ(png[41], 0x78);
    EXPECT_EQ(png[42] >> 6, 3) << "compressed at level 9";
    EXPECT_TRUE(ui.messages.empty());

    // A second save must not replace 000, so it takes the next number.
    legacy_screenshot_save_dialog(picture);
    EXPECT_TRUE(fs::exists(folder / "GAME 001.PNG"));

    // The double size's picture is double width already: taken as it is.
    std::vector<u16> wide_pixels;
    const FrameSurface wide = picture_of(wide_pixels, 640, 448);
    u32 width               = 0;
    // A 640-wide source is already doubled, so the width comes back as 640 and the pixels are
    // copied unchanged.
    const auto copied       = legacy_double_width(wide, width);
    EXPECT_EQ(width, 640u);
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), wide_pixels.begin()));
    // From the 320-wide picture, output pixels 0 and 1 both come from source pixel 0.
    EXPECT_EQ(legacy_double_width(picture, width)[1], pixels[0]) << "each pixel twice";

    // All names taken: nothing is written over, and the user is told.
    for (u32 n = 2; n < 1000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "GAME %03u.PNG", n);
        write_bytes(folder / name, {1, 2, 3});
    }
    // With 000 and 001 saved earlier and 002 through 999 filled with three-byte files, none of the
    // 1000 names is free.
    legacy_screenshot_save_dialog(picture);
    EXPECT_EQ(read_bytes(folder / "GAME 999.PNG"), (std::vector<u8>{1, 2, 3}));
    // When no name is free, neither the last file nor the first one may change.
    EXPECT_EQ(read_bytes(folder / "GAME 000.PNG"), png);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], kLegacyScreenshotsFullText);
}

TEST_F(LegacyFilesTest, PatchesReadRunRecordsAsPublishedAndStopAtTheEndOfTheImageArea) {
    cfg_set(cfg_autoname_patches, 1);
    // Zeroing the ROM makes each patched byte visible.
    std::fill(cart_rom.begin(), cart_rom.end(), u8{0});
    image_loader.image_size = 0x200;
    const u32 end           = static_cast<u32>(cart_rom.size());
    std::vector<u8> ips     = {'P', 'A', 'T', 'C', 'H'};
    // Appends an IPS record: a 3-byte big-endian offset, then the body as given, which is either a
    // 2-byte size and the data, or size 0 followed by a 2-byte count and the fill byte; only the
    // low 24 bits of offset are kept.
    const auto record       = [&ips](u32 offset, std::vector<u8> body) {
        ips.insert(ips.end(), {static_cast<u8>(offset >> 16), static_cast<u8>(offset >> 8),
                               static_cast<u8>(offset)});
        ips.insert(ips.end(), body.begin(), body.end());
    };
    record(0x10, {0x00, 0x02, 0xAB, 0xCD});        // two bytes
    record(0x20, {0x00, 0x00, 0x00, 0x04, 0x5A});  // a run: four times 0x5A
    record(0x24, {0x00, 0x01, 0x77});              // the record after the run
    // Starting two bytes before the end of cart_rom, values 1 and 2 land at end-2 and end-1, while
    // 3 and 4 fall outside and are dropped.
    record(end - 2, {0x00, 0x04, 1, 2, 3, 4});     // reaches past the image area
    ips.insert(ips.end(), {'E', 'O', 'F'});
    write_bytes(folder / "GAME.IPS", ips);

    // With automatic patch names on, the patch is found by the game name in the patch folder; a
    // good patch gives no message.
    patch_load_dialog();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(cart_rom[0x10], 0xAB);
    EXPECT_EQ(cart_rom[0x11], 0xCD);
    for (u32 i = 0x20; i < 0x24; ++i) EXPECT_EQ(cart_rom[i], 0x5A) << i;
    EXPECT_EQ(cart_rom[0x24], 0x77);
    EXPECT_EQ(cart_rom[end - 2], 1);
    EXPECT_EQ(cart_rom[end - 1], 2);

    // A patch that does not end in "EOF" changes nothing.
    ips.resize(ips.size() - 1);
    // With one byte removed, the file now ends in "EO".
    write_bytes(folder / "GAME.IPS", ips);
    // Byte 0x10 is cleared so that any applied record would show; it must stay 0.
    cart_rom[0x10] = 0;
    patch_load_dialog();
    EXPECT_EQ(cart_rom[0x10], 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], lang_text(lang::ERM_FIO_IP));
}

// Fixture for loading Genecyst states into the earlier machine's own CPU contexts; TearDown points
// the register slot back at the main loader and clears machine_kind.
class LegacyGenecystTest : public test::LegacyMachineFixture {
  protected:
    void TearDown() override {
        gs_registers_slot = gs_state_load_registers;
        machine_kind      = 0;
        LegacyMachineFixture::TearDown();
    }
};

TEST_F(LegacyGenecystTest, AStateLoadsIntoTheEarlierMachinesOwnCpusAndRunsOn) {
    const auto image = test::testdata_file("roms/genesis/sgdk-hilight-shadow.bin");
    if (image.empty()) GTEST_SKIP() << "shared test images absent";
    const auto bytes = test::read_file(image);
    std::copy(bytes.begin(), bytes.end(), cart_rom.begin());
    machine_kind = kMachineGenesis;
    // The machine is powered on and runs three frames before the import, so the state lands in a
    // running machine.
    genesis_power_on_machine_v024();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(run_frame_v024(), FrameResult::kFrameEnd);
    // From here, Genecyst register images go to the earlier machine's loader.
    gs_registers_slot = legacy_gs_load_registers;

    std::vector<u8> gs(kGsStateFileBytes, 0);
    const u32 entry = load_be32(&cart_rom[4]);
    // Register r holds 0x101*r, so register 3 must read 0x303 after the import.
    for (u32 r = 0; r < 16; ++r) store_le32(&gs[0x80 + 4 * r], 0x100 * r + r);
    store_le32(&gs[0xC8], entry);
    store_le16(&gs[0xD0], 0x2700);
    store_le32(&gs[0xD6], 0xFFFE00);
    gs[0xFA + 1] = 0x64;
    // The Z80 registers are stored as little-endian longs, though only 16-bit values are checked.
    store_le32(&gs[0x404], 0x1234);  // AF
    store_le32(&gs[0x41C], 0x0100);  // PC
    store_le32(&gs[0x420], 0x1FF0);  // SP
    // The main core's PC is recorded to show that the import leaves it alone.
    const auto m68k_main_before = m68k_context.pc;
    ASSERT_TRUE(gs_state_import(gs));
    // The imported PC is compared after masking it to 24 bits.
    EXPECT_EQ(m68k_context_v024.pc, entry & 0xFFFFFF);
    EXPECT_EQ(m68k_context_v024.regs[3], 0x303u);
    EXPECT_EQ(m68k_context.pc, m68k_main_before) << "the main core is not this machine's";
    EXPECT_EQ(z80_context_v024.af, 0x1234);
    EXPECT_EQ(z80_context_v024.pc, 0x100);
    EXPECT_EQ(z80_context_v024.sp, 0x1FF0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(run_frame_v024(), FrameResult::kFrameEnd);

    // A PC where the earlier machine has no code: refused, the registers kept.
    store_le32(&gs[0xC8], 0xA00000);
    // The import must refuse a PC of 0xA00000 and keep the current one.
    const u32 pc = m68k_context_v024.pc;
    EXPECT_EQ(gs_state_import(gs).status, MediaStatus::kFailed);
    EXPECT_EQ(m68k_context_v024.pc, pc);
}

}  // namespace
}  // namespace varn
