// Archive entries larger than the cartridge area: the load puts their first 4 MB in place and
// banks past it are read from the entry later, so the load checks the whole entry against
// the size and CRC-32 the archive records, while a bank read stops at its bank. Damage past
// the first 4 MB of a stored or deflated ZIP entry or of a RAR 4 or RAR 5 entry refuses the
// image at the load, and so does a RAR entry that another volume continues.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "media/archive.h"
#include "media_fixture.h"
#include "rar_builder.h"
#include "zip_builder.h"

namespace varn {
namespace {

// Just over the cartridge area: a bank's worth of it lies past the first 4 MB.
constexpr std::size_t kImageBytes = kCartImageLimit + 0x10000;
constexpr std::size_t kDamageAt   = kCartImageLimit + 0x8000;

std::vector<u8> genesis_image(std::size_t size) {
    std::vector<u8> image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<u8>(i ^ (i >> 8) ^ (i >> 16));
    std::memcpy(image.data() + 0x100, "SEGA GENESIS    ", 16);
    return image;
}

enum class Kind { kStoredZip, kDeflatedZip, kRar4, kRar5 };

struct Case {
    Kind kind;
    const char* file;
};
constexpr Case kCases[] = {{Kind::kStoredZip, "STORED.ZIP"},
                           {Kind::kDeflatedZip, "DEFLATED.ZIP"},
                           {Kind::kRar4, "OLD.RAR"},
                           {Kind::kRar5, "NEW.RAR"}};

// An archive of one entry GAME.BIN holding `data`, which its headers say has the CRC-32 of
// `recorded` (the image as it was before any damage) and `size` bytes (its data's size when
// 0). A deflated entry's stream is made from `data`: it inflates without an error to what it
// holds, and only the CRC-32 or the size tells.
std::vector<u8> archive_of(Kind kind, const std::vector<u8>& data, const std::vector<u8>& recorded,
                           u8 split = 0, u32 size = 0) {
    test::ZipEntry e{"GAME.BIN", data};
    e.declared_crc = crc32(recorded);
    e.split        = split;
    if (size != 0) e.declared_size = size;
    switch (kind) {
        case Kind::kStoredZip:
            return test::build_zip({e});
        case Kind::kDeflatedZip:
            e.deflated = test::deflate_raw(data);
            return test::build_zip({e});
        case Kind::kRar4:
            return test::build_rar4({e});
        case Kind::kRar5:
            return test::build_rar5({e});
    }
    return {};
}

class ArchiveCheck : public test::MediaTest {
  protected:
    static std::string not_opened(const std::filesystem::path& path, const std::string& reason) {
        return std::string(lang_text(lang::ERM_FIO_COF)) + "\n" + path.string() + ": " + reason;
    }
    static std::string damaged_message(const std::filesystem::path& path) {
        return not_opened(path, "GAME.BIN cannot be read whole: the archive is damaged");
    }
    static bool running() { return (emu_state_flags.load() & kStateMachineRunning) != 0; }
};

// Whole, each kind loads and its bytes past the first 4 MB come back as a bank; a byte
// changed past the first 4 MB, or data that ends past them but short of the recorded size
// (its CRC-32 that of what it holds), refuses the load with the damaged-archive message.
TEST_F(ArchiveCheck, DamagePastTheCartridgeAreaRefusesTheLoad) {
    const auto image = genesis_image(kImageBytes);
    auto damaged     = image;
    damaged[kDamageAt] ^= 0x10;
    const std::vector<u8> short_of(image.begin(), image.begin() + kDamageAt);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        const auto whole = write(c.file, archive_of(c.kind, image, image));
        ui.messages.clear();
        ASSERT_EQ(rom_load_file(whole.string(), lang::kFilterGenesis), LoadResult::kBooted);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_TRUE(std::equal(cart_rom.begin(), cart_rom.end(), image.begin()));
        std::vector<u8> bank(kImageBytes - kCartImageLimit);
        ASSERT_EQ(rom_stream_file(bank, kCartImageLimit), 1u);
        EXPECT_TRUE(std::equal(bank.begin(), bank.end(), image.begin() + kCartImageLimit));

        for (const bool cut : {false, true}) {
            const auto bad = write(c.file, cut ? archive_of(c.kind, short_of, short_of, 0,
                                                            static_cast<u32>(kImageBytes))
                                               : archive_of(c.kind, damaged, image));
            ui.messages.clear();
            EXPECT_EQ(rom_load_file(bad.string(), lang::kFilterGenesis), LoadResult::kRejected)
                << (cut ? "short" : "changed");
            EXPECT_EQ(ui.messages, std::vector<std::string>{damaged_message(bad)})
                << (cut ? "short" : "changed");
            EXPECT_FALSE(running());
        }
    }
}

// A RAR entry flagged as continued from or in another volume is not whole in this file:
// refused like a damaged one, however small. (libarchive does not hand out a RAR 5 entry
// continued from an earlier volume at all: the archive then has no image to offer.)
TEST_F(ArchiveCheck, SplitRarEntryIsRefused) {
    const auto image = genesis_image(0x10000);
    for (const Kind kind : {Kind::kRar4, Kind::kRar5}) {
        for (const u8 split : {test::kSplitBefore, test::kSplitAfter}) {
            const auto path = write("SPLIT.RAR", archive_of(kind, image, image, split));
            SCOPED_TRACE(std::string(kind == Kind::kRar4 ? "RAR 4" : "RAR 5") + " split " +
                         std::to_string(split));
            ui.messages.clear();
            EXPECT_EQ(rom_load_file(path.string(), lang::kFilterGenesis), LoadResult::kRejected);
            const std::string reason =
                kind == Kind::kRar5 && split == test::kSplitBefore
                    ? std::string("no entry in it is a ") +
                          lang_filter_description(lang::kFilterGenesis)
                    : "GAME.BIN cannot be read whole: the archive is damaged";
            EXPECT_EQ(ui.messages, std::vector<std::string>{not_opened(path, reason)});
            EXPECT_FALSE(running());
        }
    }
}

// The check belongs to the first read after a selection: a later read of a window stops at
// the window (damage past it goes unseen, as a bank read does not read to the entry's end),
// and selecting the entry again checks it again.
TEST_F(ArchiveCheck, OnlyTheFirstReadAfterASelectionReadsToTheEnd) {
    const auto image = genesis_image(kImageBytes);
    auto damaged     = image;
    damaged[kDamageAt] ^= 0x10;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        const auto path = write(c.file, archive_of(c.kind, damaged, image));
        auto archive    = c.kind == Kind::kRar4 || c.kind == Kind::kRar5
                              ? open_rar_archive(path.string())
                              : open_zip_archive(path.string());
        ASSERT_NE(archive, nullptr);
        std::vector<u8> first;  // the first 64 KB of the entry
        auto window = [&](std::span<const u8> chunk) {
            const std::size_t n = std::min(chunk.size(), 0x10000 - first.size());
            first.insert(first.end(), chunk.begin(), chunk.begin() + n);
            return first.size() < 0x10000;
        };
        ASSERT_TRUE(archive->select("game.bin"));
        EXPECT_FALSE(archive->read(window)) << "checked whole";
        EXPECT_TRUE(std::equal(first.begin(), first.end(), image.begin()));
        EXPECT_EQ(first.size(), 0x10000u) << "the sink is handed only what it asks for";
        first.clear();
        EXPECT_TRUE(archive->read(window)) << "a window read";
        EXPECT_TRUE(std::equal(first.begin(), first.end(), image.begin()));
        first.clear();
        ASSERT_TRUE(archive->select("GAME.BIN"));
        EXPECT_FALSE(archive->read(window)) << "checked whole again";
    }
}

}  // namespace
}  // namespace varn
