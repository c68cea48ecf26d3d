// The earlier release's Sega CD: the controller's ring, the drive's commands and tick, the
// PCM start, word RAM's owner and the register differences of the sub-CPU's block 0xFF.

#include <gtest/gtest.h>

#include "cddrive/cd_drive_commands.h"
#include "cddrive/cd_drive_table.h"
#include "cddrive/fake_drive.h"
#include "genesis/vdp/vdp.h"
#include "legacy/m68k/m68k_v024.h"
#include "legacy/segacd/cd_access_v024.h"
#include "legacy/segacd/scd_cd_v024.h"
#include "legacy/segacd/scd_registers_v024.h"
#include "m68k/m68k_bus.h"
#include "media/cue_sheet.h"
#include "media/image_loader.h"
#include "segacd/scd_drive.h"
#include "segacd/segacd_fixture.h"

namespace varn::test {
namespace {

// A disc held in memory: 40 sectors whose bytes are their sector number + 1, one data track
// then one audio track of 100 frames.
class LegacySegaCd : public SegaCdTest {
  protected:
    void SetUp() override {
        SegaCdTest::SetUp();
        boot_blank();
        scd_install_registers_v024();
        cdd_bind_road_v024();
        scd_sub_cpu_slots.raise_irq = [](u32 level) {
            m68k_set_irq_v024(s68k_context_v024, level);
        };
        cd_access_boot_v024();
        s68k_context_v024 = {};
        cue_clear_tables();
        auto& m = image_loader.cd_memory_image;
        m.assign(2048 * 40, 0);
        for (u32 i = 0; i < m.size(); ++i) m[i] = static_cast<u8>(i / 2048 + 1);
        cue_tables.track_count = 2;
        cue_tables.tracks[0]   = {kCueMode1_2048, 0, 0, 0, 0, 40};
        cue_tables.tracks[1]   = {kCueModeAudio, 1, 0, 0, 0, 100};
        cdd_cdc_reset_regs();
        cdd_reset_v024();
    }
    void TearDown() override {
        cdd_disc_road               = cdd_front_end_road();
        scd_sub_cpu_slots.raise_irq = nullptr;
        image_loader.cd_memory_image.clear();
        cue_clear_tables();
        SegaCdTest::TearDown();
    }
    static u32 header_at(u32 at) {
        return u32{scd_cdc_buffer[at & 0xFFFF]} << 24 |
               u32{scd_cdc_buffer[(at + 1) & 0xFFFF]} << 16 |
               u32{scd_cdc_buffer[(at + 2) & 0xFFFF]} << 8 | scd_cdc_buffer[(at + 3) & 0xFFFF];
    }
    // The sub-CPU stores the ten command values; the last latches the command. Then the
    // command's second phase is run.
    static void command(std::array<u8, 10> values) {
        for (u32 i = 0; i < values.size(); ++i) s68k_write_byte(0xFF8042 + i, values[i]);
        ticks(kCddCommandTicks);
    }
    static void ticks(u32 n) {
        for (u32 i = 0; i < n; ++i) cdd_tick_v024();
    }
    static u8 status0() { return scd_ga.regs[0x38]; }
};

TEST_F(LegacySegaCd, TheDriveTableFollowsTheTrackTable) {
    EXPECT_EQ(cd_toc_first_track(), 1);
    EXPECT_EQ(cd_toc_last_track(), 2);
    EXPECT_EQ(cd_toc_start(0), 150u);
    EXPECT_EQ(cd_toc_control(0) & 4, 4);
    EXPECT_EQ(cd_toc_start(1), 190u);
    EXPECT_EQ(cd_toc_control(1) & 4, 0);
    EXPECT_EQ(cd_toc_start(2), 290u) << "the lead-out";
    // A plain image: the default table, as the main program's.
    cue_clear_tables();
    cdd_reset_v024();
    EXPECT_EQ(cd_toc_last_track(), 1);
    EXPECT_EQ(cd_toc_start(0), 0u);
    EXPECT_EQ(cd_toc_start(1), 332999u);
}

// Sectors lie 2352 bytes apart in the 64 KB ring; the 28th reaches past its end and wraps.
TEST_F(LegacySegaCd, SectorsLoadIntoTheRingAtTheirStrideAndWrap) {
    scd_ga.regs[0x33] = 0x20;
    for (u32 n = 0; n < 28; ++n) {
        cdd.position = 150 + n;
        cdd.abs_time = frames_to_bcd_msf(cdd.position);
        cdc_load_sector_v024();
        const u32 header = (n * kCdRingStrideV024 + 12) & 0xFFFF;
        ASSERT_EQ(cdc.header_ptr, header) << n;
        ASSERT_EQ(cdc.write_addr, ((n + 1) * kCdRingStrideV024) & 0xFFFF);
        const u32 bcd = 0x00020000 | (n / 10) << 12 | (n % 10) << 8 | 0x01;
        EXPECT_EQ(header_at(header), bcd) << n;
        EXPECT_EQ(scd_cdc_buffer[(header + 4) & 0xFFFF], n + 1);
        EXPECT_EQ(scd_cdc_buffer[(header + 4 + 2047) & 0xFFFF], n + 1);
    }
    // The 28th sector's user data ends past 64 KB: its last bytes are at the ring's start.
    const u32 last = 27 * kCdRingStrideV024 + 16;
    EXPECT_GT(last + 2048, 0x10000u);
    EXPECT_EQ(scd_cdc_buffer[(last + 2047) & 0xFFFF], 28);
    EXPECT_EQ(s68k_context_v024.irq_pending & 0x20, 0x20) << "level 5 with bit 5 of the mask";
    EXPECT_EQ(s68k_context_v024.irq_check, 1);
    // Before image sector 0 (the lead-in) the user bytes are zeros.
    cdd.position = 149;
    cdc_load_sector_v024();
    EXPECT_EQ(scd_cdc_buffer[(cdc.header_ptr + 4) & 0xFFFF], 0);
}

// The BIOS's commands: a read steps one frame each 2201 slices from the target on, loading
// each data sector; pause holds the position, play goes on; the data track runs into the
// audio track, and past the last track the drive stops.
TEST_F(LegacySegaCd, CommandsReadPauseAndPlayTheDisc) {
    command({3, 0, 0, 0, 0, 2, 0, 0, 0, 0});  // read from 00:02:00
    EXPECT_EQ(status0(), 1) << "playing";
    EXPECT_EQ(cdd.track, 1);
    const u16 write0 = cdc.write_addr;
    ticks(kCddTickReloadV024 - 1);
    EXPECT_EQ(cdc.write_addr, write0);
    ticks(1);
    EXPECT_EQ(cdd.position, 150u);
    EXPECT_EQ(scd_cdc_buffer[(cdc.header_ptr + 4) & 0xFFFF], 1) << "image sector 0";
    EXPECT_EQ(header_at(cdc.header_ptr), 0x00020001u);
    ticks(kCddTickReloadV024);
    EXPECT_EQ(cdc.write_addr, static_cast<u16>(write0 + 2 * kCdRingStrideV024));
    EXPECT_EQ(scd_cdc_buffer[(cdc.header_ptr + 4) & 0xFFFF], 2) << "image sector 1";

    command({6, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // pause
    EXPECT_EQ(status0(), 4);
    const u32 held = cdd.position;
    ticks(3 * kCddTickReloadV024);
    EXPECT_EQ(cdd.position, held);
    command({7, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // play
    EXPECT_EQ(status0(), 1);
    ticks(kCddTickReloadV024);
    EXPECT_EQ(cdd.position, held + 1);

    cdd.position = 189;
    ticks(kCddTickReloadV024);
    EXPECT_EQ(cdd.track, 2);
    EXPECT_EQ(cdd.data_track, 0);
    cdd.position = 289;
    ticks(2 * kCddTickReloadV024);
    EXPECT_EQ(cdd.spinning, 0) << "stopped past the last track";
    EXPECT_EQ(cdd.track, 0);

    // The reports are the main program's: the table's first and last track.
    command({2, 0, 0, 4, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(scd_ga.regs[0x39], 4);
    EXPECT_EQ(scd_ga.regs[0x3B], 1);
    EXPECT_EQ(scd_ga.regs[0x3D], 2);
}

// No front end tells this machine's drive that its tray shut: the close command itself does,
// so the drive stops reporting an open tray.
TEST_F(LegacySegaCd, TheTrayOpensAndClosesOnCommand) {
    command({13, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(status0(), 5) << "open";
    command({12, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    command({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(status0(), 12) << "closed, reported once";
    command({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(status0(), 0) << "then a stopped drive";
}

// With a drive chosen the table, the sectors and the audio come from the drive itself, through
// the drive layer (here its fake drive), at the moment the drive emulation needs them.
TEST_F(LegacySegaCd, WithADriveTheCommandsReachIt) {
    FakeDriveLog log;
    FakeDrive drive{"FAKECO  FAKE CD-ROM     ", &log};
    FakeBus bus;
    bus.entries = {{{0, 0, 0, 0, kScsiTypeCdRom, "/dev/sr0"}, &drive}};
    std::vector<u8> disc(2048 * 8);
    for (u32 i = 0; i < disc.size(); ++i) disc[i] = static_cast<u8>(0x80 + i / 2048);
    drive.insert(disc);
    cd_drive_set_system_bus(&bus);
    cd_drive_scan(bus);
    cd_drive_select(1);

    // A boot reads the table of contents twice: at the boot, and at the drive's reset.
    log.commands.clear();
    cd_access_boot_v024();
    cdd_reset_v024();
    ASSERT_EQ(log.commands.size(), 2u);
    for (const auto& cmd : log.commands) EXPECT_EQ(cmd.cdb[0], 0x43) << "READ TOC";
    EXPECT_EQ(cd_toc_start(0), 150u);
    EXPECT_EQ(cd_toc_start(1), 158u) << "the drive's lead-out, as a frame number";
    const auto codes = [&] {
        std::vector<u8> c;
        for (const auto& cmd : log.commands) c.push_back(cmd.cdb[0]);
        log.commands.clear();
        return c;
    };
    // The operation code of the last command the drive was sent (0: none), the log cleared.
    const auto last_code = [&] {
        const auto c = codes();
        return c.empty() ? u8{0} : c.back();
    };
    codes();
    command({3, 0, 0, 0, 0, 2, 0, 0, 0, 0});
    EXPECT_TRUE(codes().empty()) << "no read ahead";
    ticks(kCddTickReloadV024);
    EXPECT_EQ(codes(), (std::vector<u8>{0x28})) << "one READ(10) when the sector is due";
    EXPECT_EQ(scd_cdc_buffer[(cdc.header_ptr + 4) & 0xFFFF], 0x80);
    command({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(last_code(), 0x1B) << "stop";

    // The track made an audio one: the read plays it; pause, stop, play and the tray reach
    // the drive (the play position reaching the track's start plays it again meanwhile).
    cd_toc[4 + 1]      = 0x10;
    cd_toc_v024[4 + 1] = 0x10;
    command({3, 0, 0, 0, 0, 2, 0, 0, 0, 0});
    EXPECT_EQ(codes(), (std::vector<u8>{0x47})) << "PLAY AUDIO MSF";
    for (const auto& [cmd, scsi] :
         {std::pair<u8, u8>{6, 0x4B}, {1, 0x1B}, {7, 0x4B}, {13, 0x1B}, {12, 0x1B}}) {
        command({cmd, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(last_code(), scsi) << int{cmd};
    }
    aspi_stop_disc();
    cd_drive_set_system_bus(nullptr);
    cd_drive_table_reset();
}

TEST_F(LegacySegaCd, TheMainCpuOwnsWordRamUnlessItGaveItAway) {
    EXPECT_TRUE(scd_main_owns_word_ram_v024()) << "power-on";
    scd_main_write_byte(0xA12003, 0x02);  // DMNA: word RAM to the sub-CPU
    EXPECT_FALSE(scd_main_owns_word_ram_v024());
    s68k_write_byte(0xFF8003, 0x01);  // RET: back to the main CPU
    EXPECT_TRUE(scd_main_owns_word_ram_v024());
    s68k_write_byte(0xFF8003, 0x04);  // 1 Mbit: each CPU holds a bank
    EXPECT_TRUE(scd_main_owns_word_ram_v024());
}

TEST_F(LegacySegaCd, PcmChannelsRestartAtTheirStartAddresses) {
    for (u32 k = 0; k < 8; ++k) {
        pcm.ch[k].st      = static_cast<u8>(0x10 + k);
        pcm.ch[k].address = 0x12345678;
    }
    s68k_write_byte(0xFF000F, 0x00);
    EXPECT_EQ(pcm.ch[3].address, 0x12345678u);
    s68k_write_byte(0xFF000F, 0x80);  // ON from 0 to 1: all eight restart
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(pcm.ch[k].address, u32{0x10u + k} << 24) << k;
    for (auto& c : pcm.ch) c.address = 1;
    s68k_write_byte(0xFF000F, 0xC2);  // ON stays: nothing restarts; MOD 1: channel 2's window
    EXPECT_EQ(pcm.ch[0].address, 1u);
    EXPECT_EQ(pcm.channel, 2);
    s68k_write_byte(0xFF0011, 0xFF);
    s68k_write_word(0xFF0010, 0x00FA);  // channels 0 and 2 switched on
    EXPECT_EQ(pcm.ch[0].address, 0x10u << 24);
    EXPECT_EQ(pcm.ch[2].address, 0x12u << 24);
    EXPECT_EQ(pcm.ch[1].address, 1u);
    // ENV written by byte, or by word at 0x00, is only stored.
    pcm.ch[2].eff_env = 0x33;
    s68k_write_byte(0xFF0001, 0x44);
    EXPECT_EQ(pcm.ch[2].env, 0x44);
    EXPECT_EQ(pcm.ch[2].eff_env, 0x33);
}

TEST_F(LegacySegaCd, TheMemoryModePointsTheVdpsDmaAtWordRam) {
    const u32 below = kScdWordRamOffset - 2;
    s68k_write_byte(0xFF8003, 0x05);  // 1 Mbit, RET = 1
    EXPECT_EQ(vdp_dma_source_map[0x20].base, below + 0x20000);
    EXPECT_EQ(vdp_dma_source_map[0x21].mask, 0x1FFFFu);
    EXPECT_EQ(vdp_dma_source_map[0x22].image, scd_wram_cell_image_v024.data());
    EXPECT_EQ(scd_ga.wram_1m, 1);
    s68k_write_byte(0xFF8003, 0x00);  // 2 Mbit, RET = 0: DMNA set
    EXPECT_EQ(vdp_dma_source_map[0x23].base, below);
    EXPECT_EQ(vdp_dma_source_map[0x23].mask, 0x3FFFFu);
    EXPECT_EQ(scd_ga.regs[3] & 2, 2);
    s68k_write_byte(0xFF8003, 0x01);
    EXPECT_EQ(scd_ga.regs[3] & 2, 0);
}

TEST_F(LegacySegaCd, SubCpuWritesToTheCommandAreaReachTheMainCpu) {
    s68k_write_word(0xFF8010, 0x1234);
    s68k_write_byte(0xFF801F, 0x56);
    s68k_write_long(0xFF8014, 0xCAFEF00D);
    EXPECT_EQ(scd_main_read_byte(0xA12010), 0x12u);
    EXPECT_EQ(scd_main_read_byte(0xA12011), 0x34u);
    EXPECT_EQ(scd_main_read_byte(0xA1201F), 0x56u);
    EXPECT_EQ(scd_main_read_byte(0xA12017), 0x0Du);
}

}  // namespace
}  // namespace varn::test
