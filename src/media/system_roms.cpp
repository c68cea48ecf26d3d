/*
 * Reads each console ROM from the file its settings key names into the memory that
 * system_rom_targets gives it. One SystemRom index picks the key, the target and the byte count
 * from three parallel tables in enum order. Each per-machine loader wraps bios_load, and the 32X
 * loader chains three of them.
 */
#include "media/system_roms.h"

#include <fstream>
#include <string>

#include "media/image_loader.h"
#include "media/load_detect.h"
#include "media/media_ui.h"
#include "memory/memory.h"
#include "settings/config_paths.h"
#include "settings/lang_texts.h"

namespace varn {

// Entries follow SystemRom order; the three Sega CD regions share scd_bios, and the empty spans
// are the ones machines set themselves.
std::array<std::span<u8>, kSystemRomCount> system_rom_targets = {
    gen_boot_rom, {}, {}, s32x_m68k_bios, scd_bios, scd_bios, scd_bios, {}, {}, {}};

namespace {

// The settings key of each loader's file.
constexpr std::array<SystemRomPath, kSystemRomCount> kRomPathKeys = {
    kGenSysRom0U, k32xSysRom0U, k32xSysRom1U, k32xSysRom2U, kScdSysRom0U,
    kScdSysRom0E, kScdSysRom0J, kSmsSysRom0U, kSmsSysRom0E, kSmsSysRom0J,
};

}  // namespace

u32 bios_load(SystemRom rom) {
    const std::string& stored = cfg_system_rom_paths[kRomPathKeys[rom]];
    std::ifstream in(config_host_path(stored), std::ios::binary);
    if (!in) {
        // The path as the user configured it.
        media_ui().system_rom_missing(rom, stored + " " + lang_text(lang::ERM_FIO_NF));
        media_ui().set_title(kNoGameTitle);
        return 0;
    }
    const auto target = system_rom_targets[rom];
    // Reads no more than the target holds, so an empty span reads nothing and only proves the file
    // opens.
    const auto bytes  = std::min<std::size_t>(kSystemRomBytes[rom], target.size());
    // A shorter file stops the read early and still returns 1, leaving the rest of the memory as
    // it was.
    in.read(reinterpret_cast<char*>(target.data()), static_cast<std::streamsize>(bytes));
    return 1;
}

std::string system_rom_missing_hint(SystemRom rom) {
    std::string hint =
        "Looked for as " + config_host_path(cfg_system_rom_paths[kRomPathKeys[rom]]) + ".";
    const bool s32x_rom = rom == kRom32xMaster || rom == kRom32xSlave || rom == kRom32x68k;
    // The hint names the setting only while a 32X cartridge is loading.
    if (s32x_rom && image_loader.load_mode == kMode32x) {
        hint +=
            " To start 32X games from their cartridge header without these files, turn "
            "Config > Machine > 32X > Use System ROMs off.";
    }
    return hint;
}

u32 bios_load_genesis() { return bios_load(kRomGenesis); }
u32 bios_load_32x_master() { return bios_load(kRom32xMaster); }
u32 bios_load_32x_slave() { return bios_load(kRom32xSlave); }
u32 bios_load_32x_68k() { return bios_load(kRom32x68k); }
u32 bios_load_scd(u32 region) {
    // The index is the region number (0 Japan, 1 USA, 2 Europe), not the enum order.
    static constexpr SystemRom kByRegion[3] = {kRomScdJp, kRomScdUs, kRomScdEu};
    return region < 3 ? bios_load(kByRegion[region]) : 0;
}
u32 bios_load_sms_us() { return bios_load(kRomSmsUs); }
u32 bios_load_sms_eu() { return bios_load(kRomSmsEu); }
u32 bios_load_sms_jp() { return bios_load(kRomSmsJp); }

u32 bios_load_32x() {
    // The && stops at the first failure; ROMs read before it stay in memory.
    return bios_load_32x_master() != 0 && bios_load_32x_slave() != 0 && bios_load_32x_68k() != 0
               ? 1
               : 0;
}

}  // namespace varn
