// Cartridge banks streamed from the loaded image: a cartridge of 5 MB and 128 KB assembled at
// build time (programs/bank_switch_cart.s) switches the 512 KB slots of the cartridge area to
// banks below and above the 4 MB the load puts in place, reads them and runs code from them,
// from every form and source an image comes in. Then what a state load, a reset and a disc
// image do with the slots.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/endian.h"
#include "copier_layouts.h"
#include "genesis/bus/cart_regs.h"
#include "genesis/runtime/power_on.h"
#include "genesis/runtime/scheduler.h"
#include "genesis/state/save_state.h"
#include "genesis/vdp/render_output.h"
#include "m68k/m68k_bus.h"
#include "media/state_file.h"
#include "media_fixture.h"
#include "rar_builder.h"
#include "support/machine_records.h"
#include "zip_builder.h"

namespace varn {
namespace {

constexpr u32 kImageBytes = 0x520000;  // banks 0-9, and bank 10's first 128 KB

constexpr u32 tag(u32 bank) { return 0x42414E00 | bank; }  // "BAN" and the bank
u32 ram_long(u32 offset) { return load_be32(m68k_ram.data() + offset); }

class CartBanks : public test::MediaTest {
  protected:
    void SetUp() override {
        MediaTest::SetUp();
        test::reset_runtime_records();
        test::set_run_options();
        test::reset_genesis_records();
        host_.reset();
        emu_set_host(&host_);
        frame_.attach(320, 240);
        image_ = test::read_program("media_bank_switch_cart");
        ASSERT_EQ(image_.size(), kImageBytes);
    }
    void TearDown() override {
        emu_set_host(nullptr);
        MediaTest::TearDown();
    }

    // Loads `bytes` as the file `name` under the Genesis filter, booted, and runs `frames`.
    void boot_and_run(const std::string& name, const std::vector<u8>& bytes, u32 frames) {
        ASSERT_EQ(rom_load_file(write(name, bytes).string(), lang::kFilterGenesis),
                  LoadResult::kBooted)
            << name;
        ASSERT_TRUE(ui.messages.empty()) << name << ": " << ui.messages.front();
        scheduler_reset();
        for (u32 f = 0; f < frames; ++f) ASSERT_EQ(run_frame(), FrameResult::kFrameEnd) << name;
    }

    // The slot of cart_rom at `slot_start` holds bank `bank` of the image whole.
    bool slot_holds(u32 slot_start, u32 bank) const {
        return std::equal(cart_rom.begin() + slot_start,
                          cart_rom.begin() + slot_start + kCartBankBytes,
                          image_.begin() + bank * kCartBankBytes);
    }

    std::vector<u8> image_;
    test::WaitingClockHost host_;
    FrameImage frame_;
};

// The program's checks, then its rounds in which slot 1 alternates between banks 9 and 4,
// from a plain file in each layout and from ZIP and RAR entries.
TEST_F(CartBanks, EverySourceStreamsTheBanksTheProgramSwitchesTo) {
    const std::vector<u8> smd = test::interleave(image_), md = test::half_split(image_);
    struct Source {
        const char* name;
        std::vector<u8> bytes;
    };
    const Source sources[] = {
        {"BANKS.BIN", image_},
        {"BANKS.SMD", smd},
        {"BANKS.MD", md},
        {"BANKS.ZIP", test::build_zip({{"BANKS.BIN", image_}})},
        {"SMD.ZIP", test::build_zip({{"BANKS.SMD", smd}})},
        {"BANKS.RAR", test::build_rar5({{"BANKS.BIN", image_}})},
        {"MD.RAR", test::build_rar5({{"BANKS.MD", md}})},
    };
    const std::array<u32, 15> checks = {
        tag(9),     0xC0DE0009, tag(2), 0xC0DE0002,  // slot 1: bank 9, then bank 2
        tag(2),     tag(2),     tag(3), 0x00090909,  // words and longs only store
        tag(3),                                      // 3 to 0xA130F5
        tag(3),                                      // bank 15, past the image's end
        tag(10),    0x48490003,                      // bank 10 covers 128 KB of slot 3
        0x5E1F0004, tag(4),                          // code switched its own slot
        0x600DD0E5};
    const std::array<u32, 7> round = {0x5A170009, 0x5A170009, 0x09011009, 0x5A170004,
                                      0x09011004, 0x5E1F0004, 0x0901100A};
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        boot_and_run(s.name, s.bytes, 12);
        if (HasFatalFailure()) return;
        for (u32 i = 0; i < checks.size(); ++i)
            EXPECT_EQ(ram_long(4 * i), checks[i]) << "check " << i;
        EXPECT_GE(ram_long(0x100), 2u) << "rounds";
        for (u32 i = 0; i < round.size(); ++i)
            EXPECT_EQ(ram_long(0x200 + 4 * i), round[i]) << "round record " << i;
        // Image bytes 0x180000-0x1FFFFF in cart_rom 0x100000-0x17FFFF, where bank 15 left them.
        EXPECT_TRUE(slot_holds(0x100000, 3));
        EXPECT_EQ(cart_bank_regs[2], 15);
        EXPECT_EQ(cart_bank_regs[3], 10);
    }
}

// Runs frames until slot 1 holds bank 9 with the 68000 in bank 9's waiting routine
// (0x081200), as a round of the program has it.
bool run_into_bank_9_wait() {
    for (u32 f = 0; f < 60; ++f) {
        if (cart_bank_regs[1] == 9 && m68k_context.pc >= 0x081200 && m68k_context.pc < 0x081300)
            return true;
        if (run_frame() != FrameResult::kFrameEnd) return false;
    }
    return false;
}

// Where the saved work RAM lies in a state stream: after the header (8 bytes), the block's id
// and length and the work RAM chunk's id and length, each id one byte wide.
constexpr std::size_t kStateWorkRamAt = 8 + 5 + 5;

// A state saved while code runs in bank 9 (above the 4 MB the load puts in place) brings bank
// 9 back when loaded, in the same session after the game switched on and in a new boot of the
// image: the program goes on in bank 9's code, whose records say so. The record's place is
// cleared in the saved RAM, so only code run after the load can fill it.
TEST_F(CartBanks, StateBringsBackTheBanksItWasSavedWith) {
    const std::pair<const char*, std::vector<u8>> sources[] = {
        {"BANKS.BIN", image_},
        {"BANKS.ZIP", test::build_zip({{"BANKS.BIN", image_}})},
    };
    for (const auto& [name, bytes] : sources) {
        SCOPED_TRACE(name);
        boot_and_run(name, bytes, 1);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(run_into_bank_9_wait());
        const u32 record = m68k_context.regs[14] & 0xFFFF;  // a6: the next record
        std::vector<u8> state(kStateMaxBytes);
        state.resize(state_save(state));
        ASSERT_FALSE(state.empty());
        std::fill_n(state.begin() + kStateWorkRamAt + record, 4, u8{0});

        const auto loads_and_runs_bank_9 = [&] {
            ASSERT_EQ(state_load(state), 0);
            EXPECT_EQ(cart_bank_regs[1], 9);
            EXPECT_TRUE(slot_holds(0x080000, 9));
            for (u32 f = 0; f < 3; ++f) ASSERT_EQ(run_frame(), FrameResult::kFrameEnd);
            EXPECT_EQ(ram_long(record), 0x5A170009u);
        };
        m68k_write_byte(0xA130F3, 4);  // the game switched on after the save
        m68k_write_byte(0xA130F7, 8);
        loads_and_runs_bank_9();
        // Slot 3 holds bank 10 again as far as the image reaches (its first 128 KB).
        EXPECT_TRUE(std::equal(cart_rom.begin() + 0x180000, cart_rom.begin() + 0x1A0000,
                               image_.begin() + 0x500000));
        boot_and_run(name, bytes, 0);  // a new boot: every slot its own bank
        if (HasFatalFailure()) return;
        loads_and_runs_bank_9();
    }
}

// A state whose banks cannot be read (the archive the image came from is gone) loads with its
// slots as they were, and the command says so instead of running on in silence.
TEST_F(CartBanks, StateWhoseBanksCannotBeReadSaysSo) {
    const auto rar = dir / "BANKS.RAR";
    boot_and_run("BANKS.RAR", test::build_rar5({{"BANKS.BIN", image_}}), 1);
    if (HasFatalFailure()) return;
    m68k_write_byte(0xA130F3, 9);
    std::vector<u8> bytes(kStateMaxBytes);
    bytes.resize(state_save(bytes));
    const auto state = write("BANKS.VK0", bytes);
    // Banks read from an archive are kept, a few of them: the game reads more, so that
    // bank 9 is read from the archive again.
    for (const u8 bank : {4, 5, 6, 7, 8}) m68k_write_byte(0xA130F3, bank);
    std::filesystem::remove(rar);
    const MediaResult loaded = state_file_load(state);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.message, "the banks of this state could not be read from " + rar.string());
    EXPECT_EQ(cart_bank_regs[1], 9);
    EXPECT_TRUE(slot_holds(0x080000, 8)) << "the slot keeps its bytes";
}

// A reset brings every slot's own bank back, as the load left the cartridge area, and the
// game is named from the cartridge so, whichever banks the slots held.
TEST_F(CartBanks, ResetBringsTheSlotsOwnBanksBack) {
    static u32 crc_seen = 0;
    kestgen_available   = 1;
    kestgen_lib.crc     = [](const unsigned char* rom, unsigned size, int) {
        crc_seen = crc32(std::span(rom, size));
        return static_cast<int>(crc_seen);
    };
    kestgen_lib.name = [](char* out, unsigned, int) {
        out[0] = '\0';
        return 0;
    };
    boot_and_run("BANKS.ZIP", test::build_zip({{"BANKS.BIN", image_}}), 6);
    if (HasFatalFailure()) return;
    const u32 loaded_crc = crc_seen;
    ASSERT_FALSE(slot_holds(0x180000, 3)) << "slot 3 switched";
    ASSERT_TRUE(machine_boot(0));
    EXPECT_EQ(crc_seen, loaded_crc);
    EXPECT_TRUE(std::equal(cart_rom.begin(), cart_rom.end(), image_.begin()));
    EXPECT_EQ(cart_bank_regs, (std::array<u8, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// A source that cannot be read as far as the image reaches never reaches a slot: the image
// removed before a reset or a switch, a file cut short while the game runs (plain and
// half-split), an archive replaced by one whose entry ends early. The slot keeps its bytes
// and the failure is counted, for the runner to say.
TEST_F(CartBanks, UnreadableSourcesLeaveTheSlotsWhole) {
    const std::vector<u8> md = test::half_split(image_);
    const std::vector<u8> short_image(image_.begin(), image_.begin() + 0x4C0000);
    using Damage        = std::function<void(const std::filesystem::path&)>;
    const Damage remove = [](const std::filesystem::path& p) { std::filesystem::remove(p); };
    const auto cut_to   = [](u64 size) -> Damage {
        return [size](const std::filesystem::path& p) { std::filesystem::resize_file(p, size); };
    };
    const Damage ends_early = [&](const std::filesystem::path& p) {
        write(p.filename().string(), test::build_rar5({{"BANKS.BIN", short_image}}));
    };
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        Damage damage;
        bool reset;  // a reset, else a switch of slot 1 to bank 9
    };
    const Case cases[] = {
        {"GONE.RAR", test::build_rar5({{"BANKS.BIN", image_}}), remove, true},
        {"GONE.RAR", test::build_rar5({{"BANKS.BIN", image_}}), remove, false},
        {"CUT.BIN", image_, cut_to(0x4C0000), false},
        {"CUT.MD", md, cut_to(0x4C0000), false},
        {"CUT.MD", md, cut_to(md.size() / 2 + 0x50000), true},  // bank 1's even bytes cut
        {"ENDS.RAR", test::build_rar5({{"BANKS.BIN", image_}}), ends_early, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.reset ? " reset" : " switch"));
        const auto path = write(c.name, c.bytes);
        ASSERT_EQ(rom_load_file(path.string(), lang::kFilterGenesis), LoadResult::kBooted);
        m68k_write_byte(0xA130F3, 4);
        ASSERT_TRUE(slot_holds(0x080000, 4));
        c.damage(path);
        const u32 failures = cart_bank_read_failures;
        if (c.reset) {
            genesis_power_on_machine();
        } else {
            m68k_write_byte(0xA130F3, 9);
        }
        EXPECT_TRUE(slot_holds(0x080000, 4)) << "the slot keeps its bytes";
        EXPECT_EQ(cart_bank_read_failures, failures + 1);
        machine_close();
    }
}

// On the Sega CD the cartridge area holds the first 4 MB of an archived disc image, which the
// CD reads come from: a byte to a bank register streams nothing over it.
TEST_F(CartBanks, DiscImageInTheCartridgeAreaIsNotStreamedOver) {
    std::vector<u8> iso(0x180000);
    for (u32 i = 0; i < iso.size(); ++i) iso[i] = static_cast<u8>(i >> 16);
    std::copy_n("SEGADISCSYSTEM  ", 16, iso.begin());
    const auto zip = write("DISC.ZIP", test::build_zip({{"DISC.ISO", iso}}));
    rom_load_file(zip.string(), lang::kFilterSegaCd);  // no BIOS: the boot fails, the image stays
    ASSERT_EQ(image_loader.load_mode, kModeSegaCd);
    ASSERT_NE(image_loader.archive, nullptr);
    m68k_write_byte(0xA130F3, 2);
    std::array<u8, 2048> sector{};
    ASSERT_TRUE(cd_image_read_sector(256, sector));  // 512 KB in: slot 1
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), iso.begin() + 0x80000));
    EXPECT_EQ(cart_bank_regs[1], 2) << "the register stores";
}

}  // namespace
}  // namespace varn
