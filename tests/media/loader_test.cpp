// The Load ROM road: optional libraries and filters, plain files and archive entries, the
// entry choice, the validity warning and what is refused.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "media/archive.h"
#include "media/load_detect.h"
#include "media_fixture.h"
#include "rar_builder.h"
#include "zip_builder.h"

namespace varn {
namespace {

using test::read_file;

// A small Genesis cartridge: the console header and a counting body.
std::vector<u8> genesis_image(std::size_t size = 0x10000) {
    std::vector<u8> image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<u8>(i ^ (i >> 8));
    std::memcpy(image.data() + 0x100, "SEGA GENESIS    ", 16);
    return image;
}

std::vector<u8> cart(std::size_t n) { return {cart_rom.begin(), cart_rom.begin() + n}; }

// "Couldn't open file." with the file and the reason on its second line.
std::string not_opened(const std::filesystem::path& path, const std::string& reason) {
    return std::string(lang_text(lang::ERM_FIO_COF)) + "\n" + path.string() + ": " + reason;
}

// "Load type and/or Load mode could not be determined." with the filter and the extension
// that named no machine on its second line.
std::string undetermined(u32 filter, const std::string& extension) {
    return std::string(lang_text(lang::ERM_FIO_LMT)) + "\nThe filter \"" +
           lang_filter_description(filter) + "\" does not take a ." + extension +
           " file: choose the filter of the file's machine.";
}

class Loader : public test::MediaTest {};

TEST_F(Loader, LibrariesAbsentOrIncomplete) {
    // Nothing bound: no archive patterns, and a typed archive name is refused with the
    // library's message instead of calling it.
    LibraryBindOptions none;
    none.namer_folder  = dir;  // no naming library there
    none.archive_file  = "libnot-there.so";
    none.zlib_file     = "libnot-there.so";
    none.message_unrar = true;
    none.message_zlib  = true;
    dll_bind_optional(none);
    EXPECT_EQ(kestgen_available + kest32x_available + unrar_available + zlib_available, 0u);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{lang_text(lang::ERM_FIO_UNR),
                                                     lang_text(lang::ERM_FIO_ZLB)}));
    EXPECT_EQ(rom_filter_text()[0].description, "Genesis ROM (*.BIN;*.SMD;*.MD;*.GEN)");
    EXPECT_EQ(rom_filter_text()[4].patterns, "*.SMS");
    ui.messages.clear();
    const auto zip = write("GAME.ZIP", test::build_zip({{"A.BIN", genesis_image()}}));
    EXPECT_EQ(rom_load_file(zip.string(), lang::kFilterGenesis), LoadResult::kRejected);
    EXPECT_EQ(ui.messages, std::vector<std::string>{lang_text(lang::ERM_FIO_ZLB)});

    // zlib without an optional name binds; without a required one it does not.
    LibraryBindOptions partial = test::build_tree_libraries();
    partial.hide_symbol        = [](std::string_view n) { return n == "compress2"; };
    dll_bind_optional(partial);
    EXPECT_EQ(zlib_available, 1u);
    EXPECT_EQ(zlib_lib.compress2, nullptr);
    EXPECT_NE(zlib_lib.unzOpen, nullptr);
    partial.hide_symbol = [](std::string_view n) { return n == "unzLocateFile"; };
    dll_bind_optional(partial);
    EXPECT_EQ(zlib_available, 0u);
    EXPECT_EQ(zlib_lib.unzOpen, nullptr);
    EXPECT_EQ(unrar_available, 1u);
    EXPECT_EQ(rom_filter_text()[1].description, "32X ROM (*.32X;*.RAR)");

    // Everything bound.
    dll_bind_optional(test::build_tree_libraries());
    EXPECT_EQ(kestgen_available + kest32x_available + unrar_available + zlib_available, 4u);
    EXPECT_EQ(rom_filter_text()[0].description, "Genesis ROM (*.BIN;*.SMD;*.MD;*.GEN;*.RAR;*.ZIP)");
    EXPECT_EQ(rom_filter_text()[0].patterns, "*.BIN;*.SMD;*.MD;*.GEN;*.RAR;*.ZIP");
}

TEST_F(Loader, ArchiveEntryLists) {
    VARN_FIXTURE(zip, "fixtures/archives/test_read_format_zip.zip");
    VARN_FIXTURE(rar4, "fixtures/archives/test_read_format_rar.rar");
    VARN_FIXTURE(rar5, "fixtures/archives/test_read_format_rar5_stored.rar");
    std::vector<std::string> names;
    ASSERT_TRUE(open_zip_archive(zip.string())->list(names));
    EXPECT_EQ(names, (std::vector<std::string>{"dir/", "file1", "file2"}));
    ASSERT_TRUE(open_rar_archive(rar4.string())->list(names));
    EXPECT_EQ(names, (std::vector<std::string>{"test.txt", "testlink", "testdir/test.txt",
                                               "testdir", "testemptydir"}));

    // Selecting ignores case; the data streams in order.
    auto archive = open_rar_archive(rar5.string());
    ASSERT_TRUE(archive->select("HELLOWORLD.TXT"));
    EXPECT_EQ(archive->entry_size(), 29u);
    std::string text;
    EXPECT_TRUE(archive->read([&](std::span<const u8> chunk) {
        text.append(chunk.begin(), chunk.end());
        return true;
    }));
    EXPECT_EQ(text, "hello libarchive test suite!\n");
    EXPECT_FALSE(archive->select("missing.txt"));

    // The real archives' stored entries, one data byte changed: read whole, they do not
    // match their CRC-32 and the read fails.
    struct Damage {
        std::filesystem::path archive;
        const char* entry;
        std::size_t data_at;  // a byte of the entry's data in the file
    };
    for (const Damage& d : {Damage{rar4, "test.txt", 70}, Damage{rar5, "helloworld.txt", 72}}) {
        auto bytes = read_file(d.archive);
        for (const bool damaged : {false, true}) {
            if (damaged) bytes[d.data_at] ^= 0x20;
            auto copy = open_rar_archive(write("copy.rar", bytes).string());
            ASSERT_NE(copy, nullptr);
            ASSERT_TRUE(copy->select(d.entry));
            EXPECT_EQ(copy->read([](std::span<const u8>) { return true; }), !damaged)
                << d.entry << (damaged ? " damaged" : "");
        }
    }

    // Not an archive of that kind.
    EXPECT_EQ(open_zip_archive(rar5.string()), nullptr);
    EXPECT_EQ(open_rar_archive(zip.string()), nullptr);
}

TEST_F(Loader, ZipFixturesLoadThePlainImage) {
    VARN_FIXTURE(plain_path, "roms/genesis/sgdk-joy-test.bin");
    const auto plain = read_file(plain_path);
    for (const char* name :
         {"fixtures/derived/joy-test-bin.zip", "fixtures/derived/joy-test-smd.zip",
          "fixtures/derived/a-bin-b-txt.zip"}) {
        VARN_FIXTURE(path, name);
        ui.messages.clear();
        ui.offered_entries.clear();
        EXPECT_EQ(rom_load_file(path.string(), lang::kFilterGenesis), LoadResult::kBooted) << name;
        EXPECT_EQ(cart(plain.size()), plain) << name;
        EXPECT_TRUE(ui.messages.empty()) << name << ": " << ui.messages.front();
        EXPECT_TRUE(ui.offered_entries.empty()) << name;  // one image entry: no chooser
        EXPECT_EQ(image_loader.image_size, plain.size());
    }
    EXPECT_EQ(image_loader.image_file_name, "A.BIN");
    // A half-split entry is decoded on the way too.
    VARN_FIXTURE(md_path, "fixtures/derived/joy-test.md");
    const auto zip = write("md.zip", test::build_zip({{"JOY.MD", read_file(md_path)}}));
    EXPECT_EQ(rom_load_file(zip.string(), lang::kFilterGenesis), LoadResult::kBooted);
    EXPECT_EQ(cart(plain.size()), plain);
}

TEST_F(Loader, SeveralImageEntriesAskTheUser) {
    const auto a = genesis_image();
    auto b       = genesis_image();
    b[0x200]     = 0x42;
    const auto zip =
        write("two.zip", test::build_zip({{"A.BIN", a}, {"notes.txt", {1, 2}}, {"sub/B.gen", b}}));
    // Cancel: nothing loaded, no message.
    EXPECT_EQ(rom_load_file(zip.string(), lang::kFilterGenesis), LoadResult::kCancelled);
    EXPECT_EQ(ui.offered_entries, (std::vector<std::string>{"A.BIN", "sub/B.gen"}));
    EXPECT_EQ(ui.chooser_title, lang_filter_description(lang::kFilterGenesis));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ((emu_state_flags.load() & kStateMachineRunning), 0u);

    ui.entry = "notes.txt";  // not offered: taken as no choice
    EXPECT_EQ(rom_load_file(zip.string(), lang::kFilterGenesis), LoadResult::kCancelled);

    ui.entry = "sub/B.gen";
    EXPECT_EQ(rom_load_file(zip.string(), lang::kFilterGenesis), LoadResult::kBooted);
    EXPECT_EQ(cart(b.size()), b);
    EXPECT_EQ(image_loader.image_file_name, "B.gen");

    // No entry fits the filter.
    EXPECT_EQ(rom_load_file(zip.string(), lang::kFilterSms), LoadResult::kRejected);
    EXPECT_EQ(ui.messages, std::vector<std::string>{
                               not_opened(zip, std::string("no entry in it is a ") +
                                                   lang_filter_description(lang::kFilterSms))});
}

TEST_F(Loader, RarEntriesThroughTheFilter) {
    VARN_FIXTURE(rar5, "fixtures/archives/test_read_format_rar5_stored.rar");
    EXPECT_EQ(rom_load_file(rar5.string(), lang::kFilterGenesis), LoadResult::kRejected);
    EXPECT_EQ(ui.messages, std::vector<std::string>{not_opened(
                               rar5, std::string("no entry in it is a ") +
                                         lang_filter_description(lang::kFilterGenesis))});
    // A filter that lets the text entry through: its type cannot be told, and the stream is
    // refused at its first chunk.
    ui.messages.clear();
    lang_set_text(lang::TXT_FILTER_GENESIS_PATTERN, "*.TXT");
    EXPECT_EQ(rom_load_file(rar5.string(), lang::kFilterGenesis), LoadResult::kRejected);
    EXPECT_EQ(ui.messages, std::vector<std::string>{undetermined(lang::kFilterGenesis, "txt")});
}

TEST_F(Loader, HostileEntryNamesAndSizes) {
    const auto image = genesis_image();
    // Folders in an entry's name never reach a path: only its base name is kept.
    const auto up = write("up.zip", test::build_zip({{"../../x.bin", image}}));
    ASSERT_EQ(rom_load_file(up.string(), lang::kFilterGenesis), LoadResult::kBooted);
    EXPECT_EQ(image_loader.image_file_name, "x.bin");
    cfg_set(cfg_game_name_search_order, 4);  // the file name first
    ASSERT_TRUE(machine_boot(0));
    EXPECT_EQ(boot_names.brm_file_name, "x.BRM");

    // A 300-character name loads like any other.
    const std::string long_name = std::string(296, 'n') + ".BIN";
    const auto lng              = write("long.zip", test::build_zip({{long_name, image}}));
    ASSERT_EQ(rom_load_file(lng.string(), lang::kFilterGenesis), LoadResult::kBooted);
    EXPECT_EQ(image_loader.image_file_name, long_name);
    EXPECT_EQ(cart(image.size()), image);

    // An entry that claims far more than it holds is refused, not booted half-empty.
    ui.messages.clear();
    const auto big = write("big.zip", test::build_zip({{"A.BIN", image, 0x7FFFFFFF}}));
    EXPECT_EQ(rom_load_file(big.string(), lang::kFilterGenesis), LoadResult::kRejected);
    EXPECT_EQ(ui.messages, std::vector<std::string>{not_opened(
                               big, "A.BIN cannot be read whole: the archive is damaged")});
    EXPECT_EQ((emu_state_flags.load() & kStateMachineRunning), 0u);

    // Data that does not match the entry's CRC-32 is a damaged archive, at any size (one
    // chunk, or whole chunks to the entry's last byte), in either kind of archive.
    for (const bool rar : {false, true}) {
        for (const std::size_t size : {std::size_t{0x200}, std::size_t{0x30000}}) {
            const std::vector<test::ZipEntry> entries = {{"A.BIN", genesis_image(size)}};
            auto bytes = rar ? test::build_rar5(entries) : test::build_zip(entries);
            // The entry's last byte: after its local header in the ZIP, before the end
            // header (8 bytes) in the RAR.
            const std::size_t last = rar ? bytes.size() - 8 - 1 : 30 + 5 + size - 1;
            const auto name        = rar ? "A.RAR" : "A.ZIP";
            ASSERT_EQ(rom_load_file(write(name, bytes).string(), lang::kFilterGenesis),
                      LoadResult::kBooted)
                << name << " " << size;
            EXPECT_EQ(cart(size), entries[0].data);
            bytes[last] ^= 0x01;
            const auto damaged = write(name, bytes);
            ui.messages.clear();
            EXPECT_EQ(rom_load_file(damaged.string(), lang::kFilterGenesis), LoadResult::kRejected);
            EXPECT_EQ(ui.messages,
                      std::vector<std::string>{not_opened(
                          damaged, "A.BIN cannot be read whole: the archive is damaged")})
                << name << " " << size;
            EXPECT_EQ((emu_state_flags.load() & kStateMachineRunning), 0u);
        }
    }

    // An empty entry or file is nothing to run.
    const auto empty_zip = write("empty.zip", test::build_zip({{"A.BIN", {}}}));
    EXPECT_EQ(rom_load_file(empty_zip.string(), lang::kFilterGenesis), LoadResult::kRejected);
    EXPECT_EQ(rom_load_file(write("E.BIN", {}).string(), lang::kFilterGenesis),
              LoadResult::kRejected);
}

TEST_F(Loader, ValidityWarningAndUnknownKinds) {
    VARN_FIXTURE(swapped, "fixtures/derived/joy-test.swapped.bin");
    // A byte-swapped image fails the header tests: one warning, then it loads as the
    // extension says.
    EXPECT_EQ(rom_load_file(swapped.string(), lang::kFilterGenesis), LoadResult::kBooted);
    EXPECT_EQ(ui.messages, std::vector<std::string>{lang_text(lang::ERM_FIO_RVF)});
    ui.messages.clear();
    cfg_set(cfg_error_msg_rvf, 0);
    EXPECT_EQ(rom_load_file(swapped.string(), lang::kFilterGenesis), LoadResult::kBooted);
    EXPECT_TRUE(ui.messages.empty());
    cfg_set(cfg_error_msg_rvf, 1);

    // GAME.BIN under the Sega CD filter: raw sectors, warned once.
    const auto game = write("GAME.BIN", genesis_image());
    ui.messages.clear();
    rom_load_file(game.string(), lang::kFilterSegaCd);
    EXPECT_EQ(image_loader.load_type, kLoadRawCd);
    EXPECT_EQ(image_loader.load_mode, kModeSegaCd);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.front(), lang_text(lang::ERM_FIO_RVF));

    // Under the Genesis filter the same file loads without a word.
    ui.messages.clear();
    EXPECT_EQ(rom_load_file(game.string(), lang::kFilterGenesis), LoadResult::kBooted);
    EXPECT_TRUE(ui.messages.empty());

    // A pairing the table does not know.
    EXPECT_EQ(rom_load_file(game.string(), lang::kFilter32x), LoadResult::kRejected);
    EXPECT_EQ(ui.messages, std::vector<std::string>{undetermined(lang::kFilter32x, "BIN")});
    ui.messages.clear();
    EXPECT_EQ(rom_load_file(write("GAME", genesis_image()).string(), lang::kFilterGenesis),
              LoadResult::kRejected);
    EXPECT_EQ(ui.messages, std::vector<std::string>{
                               std::string(lang_text(lang::ERM_FIO_LMT)) + "\nThe filter \"" +
                               lang_filter_description(lang::kFilterGenesis) +
                               "\" does not take a file without an extension: choose "
                               "the filter of the file's machine."});

    // Missing files and folders cannot be opened.
    ui.messages.clear();
    EXPECT_EQ(rom_load_file((dir / "none.bin").string(), lang::kFilterGenesis),
              LoadResult::kRejected);
    EXPECT_EQ(rom_load_file(dir.string() + "/.BIN", lang::kFilterGenesis), LoadResult::kRejected);
    std::filesystem::create_directory(dir / "folder.bin");
    EXPECT_EQ(rom_load_file((dir / "folder.bin").string(), lang::kFilterGenesis),
              LoadResult::kRejected);
    std::filesystem::create_directory(dir / "folder.zip");
    EXPECT_EQ(rom_load_file((dir / "folder.zip").string(), lang::kFilterGenesis),
              LoadResult::kRejected);
    // Each names the file and says why, on a line after the text.
    EXPECT_EQ(ui.messages,
              (std::vector<std::string>{not_opened(dir / "none.bin", std::strerror(ENOENT)),
                                        not_opened(dir.string() + "/.BIN", std::strerror(ENOENT)),
                                        not_opened(dir / "folder.bin", std::strerror(EISDIR)),
                                        not_opened(dir / "folder.zip", std::strerror(EISDIR))}));
    // An empty file has no header to warn about: only why it is refused.
    for (const auto& [name, filter] :
         {std::pair{"empty.bin", lang::kFilterGenesis}, std::pair{"empty.32x", lang::kFilter32x},
          std::pair{"empty.iso", lang::kFilterSegaCd}, std::pair{"empty.sms", lang::kFilterSms}}) {
        const auto empty = write(name, {});
        ui.messages.clear();
        EXPECT_EQ(rom_load_file(empty.string(), filter), LoadResult::kRejected) << name;
        EXPECT_EQ(ui.messages, std::vector<std::string>{not_opened(empty, "the file is empty")})
            << name;
    }
}

TEST_F(Loader, FilterForAFileNamedOutsideTheDialog) {
    std::vector<u8> raw_cd(0x1000, 0);
    std::memcpy(&raw_cd[0x10], "SEGADISCSYSTEM", 14);  // the disc header after the sync
    std::vector<u8> iso(0x1000, 0);
    std::memcpy(&iso[0], "SEGADISCSYSTEM", 14);
    const struct {
        std::string name;
        std::vector<u8> bytes;
        u32 filter;
    } cases[] = {
        {"a.sms", {}, lang::kFilterSms},
        {"A.32X", {}, lang::kFilter32x},
        {"a.cue", {}, lang::kFilterCue},
        {"a.iso", iso, lang::kFilterSegaCd},
        {"a.raw", {}, lang::kFilterSegaCd},
        {"a.smd", {}, lang::kFilterGenesis},
        {"a.zip", {}, lang::kFilterGenesis},  // not an archive after all
        {"sms.zip", test::build_zip({{"README.TXT", {1}}, {"dir/GAME.SMS", {2}}}),
         lang::kFilterSms},
        {"both.ZIP", test::build_zip({{"A.SMS", {1}}, {"B.GEN", {2}}}), lang::kFilterGenesis},
        {"noext", {}, lang::kFilterGenesis},
        {"game.bin", genesis_image(), lang::kFilterGenesis},
        {"disc.bin", raw_cd, lang::kFilterSegaCd},  // the header decides between the two
        {"iso.bin", iso, lang::kFilterGenesis},     // agrees with neither: the first
        {"missing.bin", {}, lang::kFilterGenesis},  // not written
    };
    for (const auto& c : cases) {
        const auto path = c.name == "missing.bin" ? dir / c.name : write(c.name, c.bytes);
        EXPECT_EQ(image_filter_for_file(path.string()), c.filter) << c.name;
    }
}

TEST_F(Loader, ImagesLargerThanTheCartridgeAreCut) {
    auto big = genesis_image(kCartImageLimit + 0x1000);
    std::fill(big.begin() + kCartImageLimit, big.end(), 0x77);
    ASSERT_EQ(rom_load_file(write("BIG.BIN", big).string(), lang::kFilterGenesis),
              LoadResult::kBooted);
    EXPECT_TRUE(std::equal(cart_rom.begin(), cart_rom.end(), big.begin()));
    // A shorter image after it leaves the rest of the area cleared.
    ASSERT_EQ(
        rom_load_file(write("SMALL.BIN", genesis_image(0x100 + 16)).string(), lang::kFilterGenesis),
        LoadResult::kBooted);
    EXPECT_TRUE(std::all_of(cart_rom.begin() + 0x110, cart_rom.end(), [](u8 v) { return v == 0; }));
}

TEST_F(Loader, LoadRomCommandKeepsFolderAndFilter) {
    const auto game = write("GAME.SMD", std::vector<u8>(600, 0));
    ui.file         = FileChoice{game.string(), lang::kFilterGenesis};
    cfg_set(cfg_rom_filter_index, 3);
    EXPECT_EQ(rom_load_dialog(), 1u);
    EXPECT_EQ(ui.dialog_filter, 3u);
    EXPECT_EQ(ui.dialog_filters.size(), 5u);
    EXPECT_EQ(cfg(cfg_rom_filter_index), u32{lang::kFilterGenesis});
    EXPECT_EQ(config_host_path(cfg_rom_path), dir.string() + "/");
    EXPECT_EQ(ui.ini_writes, 1);
    // Cancel still writes the settings and loads nothing.
    ui.file.reset();
    EXPECT_EQ(rom_load_dialog(), 1u);
    EXPECT_EQ(ui.ini_writes, 2);
    EXPECT_EQ(image_loader.image_source, kSourceNone);
    cfg_rom_path = ".\\";
    cfg_set(cfg_rom_filter_index, 0);
}

}  // namespace
}  // namespace varn
