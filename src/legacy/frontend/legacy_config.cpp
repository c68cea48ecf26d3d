/*
 * Builds, once, the key table that the shared settings reader and writer walk. Each ConfigKey ties
 * a name and section to a target: a text string, a config word or a key-map byte, with a default
 * and optional limits. Reading parses hexadecimal with the legacy reader and then runs
 * legacy_config_post_read. That step applies the table limits, passes the region and port choices
 * to the option model and clears joystick bytes outside the joystick range. Formatting and writing
 * go over the same table.
 */
#include "legacy/frontend/legacy_config.h"

#include <array>
#include <string>
#include <vector>

#include "settings/config_paths.h"
#include "settings/key_map.h"
#include "settings/option_model.h"

namespace varn {

namespace {

constexpr KeyLimits kFlag{0, 1, 0, 1};  // any non-zero value becomes 1

// The Sega CD system ROM files of the earlier release have names of their own.
constexpr std::array<const char*, 3> kScdRomDefaults = {".\\SCD_BIOS_U.BIN", ".\\SCD_BIOS_E.BIN",
                                                        ".\\SCD_BIOS_J.BIN"};

// The first joystick button's offset in the joystick record, and the last one's.
constexpr u8 kJoyFirst = 0x30;
// These bounds are used by legacy_config_post_read to judge each joystick button byte.
constexpr u8 kJoyLast  = 0x4F;

// Appends a default ConfigKey and returns a reference to it. A later emplace_back may reallocate
// the vector, so each caller fills in its fields at once and keeps no reference.
ConfigKey& add(std::vector<ConfigKey>& keys, KeySection section, std::string name, KeyForm form) {
    ConfigKey& k = keys.emplace_back();
    k.name       = std::move(name);
    k.section    = section;
    k.form       = form;
    return k;
}

// Every text key is placed in the file I/O section, whatever it names.
ConfigKey& text(std::vector<ConfigKey>& keys, const char* name, std::string& target,
                const char* def) {
    ConfigKey& k   = add(keys, KeySection::kFileIo, name, KeyForm::kText);
    k.text         = &target;
    k.default_text = def;
    return k;
}

ConfigKey& number(std::vector<ConfigKey>& keys, KeySection section, const char* name, KeyForm form,
                  ConfigWord& word, u32 def) {
    ConfigKey& k    = add(keys, section, name, form);
    k.word          = &word;
    k.default_value = def;
    return k;
}

// Limited keys are always of form kHex1. They carry their KeyLimits, which config_apply_limits
// uses after reading.
ConfigKey& limited(std::vector<ConfigKey>& keys, KeySection section, const char* name,
                   ConfigWord& word, u32 def, KeyLimits limits) {
    ConfigKey& k = number(keys, section, name, KeyForm::kHex1, word, def);
    k.limits     = limits;
    k.limited    = true;
    return k;
}

// Each call appends one key, so the order of the calls here is the order of the table. The static
// vector in legacy_config_keys builds it only once.
std::vector<ConfigKey> build_legacy_keys() {
    std::vector<ConfigKey> keys;
    constexpr const char* kHere = ".\\";
    const auto file_io          = KeySection::kFileIo;

    text(keys, "ROMPath", cfg_rom_path, kHere);
    limited(keys, file_io, "ROMFilterIndex", cfg_rom_filter_index, 0, {0, 4, 0, 0});  // 4 filters
    text(keys, "BRMPath", cfg_brm_path, kHere);
    text(keys, "GSSPath", cfg_state_path, kHere);
    limited(keys, file_io, "GSSFilterIndex", cfg_state_filter_index, 1, {1, 2, 1, 1});
    text(keys, "PATPath", cfg_patch_path, kHere);
    text(keys, "SHTPath", cfg_screenshot_path, kHere);
    text(keys, "DEMPath", cfg_demo_path, kHere);
    static constexpr std::array<const char*, 15> kRomKeys = {
        "GenSysRom0UPath", "GenSysRom0EPath", "GenSysRom0JPath", "32XSysRom0UPath",
        "32XSysRom1UPath", "32XSysRom2UPath", "32XSysRom0EPath", "32XSysRom1EPath",
        "32XSysRom2EPath", "32XSysRom0JPath", "32XSysRom1JPath", "32XSysRom2JPath",
        "SCDSysRom0UPath", "SCDSysRom0EPath", "SCDSysRom0JPath"};
    // Indices below kScdSysRom0U take the shared default paths. From kScdSysRom0U on they take the
    // three SCD names: i = kScdSysRom0U + 2 takes the third SCD default.
    for (u32 i = 0; i < kRomKeys.size(); ++i) {
        const char* def =
            i >= kScdSysRom0U ? kScdRomDefaults[i - kScdSysRom0U] : kSystemRomDefaultPaths[i];
        text(keys, kRomKeys[i], cfg_system_rom_paths[i], def);
    }
    // The drive key binds only a text target and sets no default here.
    add(keys, file_io, "CDD", KeyForm::kDrive).text = &cfg_cd_drive_text;
    number(keys, file_io, "ANGSS", KeyForm::kHex1, cfg_autoname_states, 1);
    number(keys, file_io, "ANPAT", KeyForm::kHex1, cfg_autoname_patches, 0);
    number(keys, file_io, "ANSHT", KeyForm::kHex1, cfg_autoname_screenshots, 1);
    number(keys, file_io, "ANDEM", KeyForm::kHex1, cfg_autoname_demos, 0);

    const auto graphics = KeySection::kGraphics;
    number(keys, graphics, "Frameskip", KeyForm::kHex1, cfg_frame_skip, 15);
    // This key reads into cfg_screen_size, and its write_word points at screen_size_windowed.
    number(keys, graphics, "ScreenSize", KeyForm::kHex1, cfg_screen_size, 0).write_word =
        &screen_size_windowed;
    number(keys, graphics, "Scanlines", KeyForm::kHex1, cfg_scanlines, 0);
    number(keys, graphics, "EnhanceVisibility", KeyForm::kHex1, cfg_enhance_visibility, 0);
    // Read from a hand-edited file, never written: it lives in memory only.
    number(keys, graphics, "Layers", KeyForm::kHex2, legacy_layers, 0).written = false;

    // [Sound] has no keys: the earlier release makes no sound.
    const auto input                                              = KeySection::kInput;
    static constexpr std::array<const char*, kPlayerSlots> kSlots = {"1A", "1B", "1C", "1D",
                                                                     "2A", "2B", "2C", "2D"};
    // One device key per slot, from Player1ADevice to Player2DDevice, each limited to kinds 0 to
    // 3.
    for (u32 s = 0; s < kPlayerSlots; ++s) {
        const std::string name = "Player" + std::string(kSlots[s]) + "Device";
        // Keyboard, joystick, mouse, network.
        limited(keys, input, name.c_str(), cfg_input_device[s], 0, {0, 3, 0, 0});
    }
    static constexpr char kKeyNames[]    = "UDLRSABCXYZM";
    static constexpr char kButtonNames[] = "SABCXYZM";
    // Key letters are taken from kKeyNames[i] and button letters from kButtonNames[i]. kKeyMapKeys
    // must stay within the 12 letters and kKeyMapJoyButtons within the 8.
    for (u32 s = 0; s < kPlayerSlots; ++s) {
        const std::string prefix = "Player" + std::string(kSlots[s]);
        for (u8 i = 0; i < kKeyMapKeys; ++i) {
            ConfigKey& k = add(keys, input, prefix + "Key" + kKeyNames[i], KeyForm::kHex2);
            k.key_slot   = static_cast<int>(s);
            k.key_offset = i;
        }
        for (u8 i = 0; i < kKeyMapJoyButtons; ++i) {
            ConfigKey& k = add(keys, input, prefix + "Joy" + kButtonNames[i], KeyForm::kHex2);
            k.key_slot   = static_cast<int>(s);
            // Joystick button i sits at kKeyMapBytes - kKeyMapJoyButtons + i, the tail of the
            // slot's bytes. This is the same offset that legacy_config_post_read checks.
            k.key_offset = static_cast<u8>(kKeyMapBytes - kKeyMapJoyButtons + i);
        }
    }

    const auto gui = KeySection::kGui;
    limited(keys, gui, "ErrorMsg_RVF", cfg_error_msg_rvf, 1, kFlag);
    limited(keys, gui, "ErrorMsg_UNR", cfg_error_msg_unr, 1, kFlag);
    limited(keys, gui, "ErrorMsg_ZLB", cfg_error_msg_zlb, 1, kFlag);

    const auto machine = KeySection::kMachine;
    number(keys, machine, "Region", KeyForm::kHex1, cfg_region, 4);  // applied after reading
    limited(keys, machine, "RegionOrder", cfg_region_order, 0, {0, 5, 0, 0});
    number(keys, machine, "Port1", KeyForm::kHex1, cfg_port_device[0], 0);
    number(keys, machine, "Port2", KeyForm::kHex1, cfg_port_device[1], 0);
    static constexpr std::array<const char*, 8> kTapPorts = {
        "TeamplayerPort1A", "TeamplayerPort1B", "TeamplayerPort1C", "TeamplayerPort1D",
        "TeamplayerPort2A", "TeamplayerPort2B", "TeamplayerPort2C", "TeamplayerPort2D"};
    // The eight multitap sub-ports use cfg_port_device[2] to [9], after the two main ports at 0
    // and 1.
    for (u32 i = 0; i < kTapPorts.size(); ++i)
        number(keys, machine, kTapPorts[i], KeyForm::kHex1, cfg_port_device[2 + i], 0);
    number(keys, machine, "GENUseSystemROM", KeyForm::kHex1, cfg_gen_use_bios, 0);
    // The Z80 is off unless the file says otherwise.
    limited(keys, machine, "GENDisableZ80", cfg_disable_z80, 1, kFlag);
    number(keys, machine, "GENAutoFixChecksum", KeyForm::kHex1, cfg_gen_autofix_checksum, 0);
    limited(keys, machine, "32XUseSystemROMs", cfg_32x_use_bios, 1, kFlag);
    number(keys, machine, "32XMSH2Speed", KeyForm::kHex2, cfg_32x_msh2_speed, 117);
    number(keys, machine, "32XSSH2Speed", KeyForm::kHex2, cfg_32x_ssh2_speed, 117);
    number(keys, machine, "SCDUseCartridgeBatteryRAMs", KeyForm::kHex1, legacy_scd_cartridge_brms,
           0);
    return keys;
}

// A character that is not a hexadecimal digit returns `before`, the digit the caller read last.
u32 hex_value(char c, u32 before) {
    if (c >= '0' && c <= '9') return static_cast<u32>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<u32>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<u32>(c - 'a' + 10);
    return before;
}

}  // namespace

std::span<const ConfigKey> legacy_config_keys() {
    static const std::vector<ConfigKey> keys = build_legacy_keys();
    return keys;
}

// Reads exactly n characters, and a position past the end counts as '\0'. So "A" with n = 2 gives
// digit 0xA, then repeats it: 0xAA. An n above 8 shifts the first digits out of the u32, and an n
// of 0 or less returns 0.
u32 parse_hex_u32_v024(std::string_view text, int n) {
    u32 value = 0, digit = 0;
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        digit         = hex_value(at < text.size() ? text[at] : '\0', digit);
        value         = (value << 4) | digit;
    }
    return value;
}

// Only the low 8 bits are kept: "1FF" with n = 3 reads 0x1FF and returns 0xFF.
u8 parse_hex_u8_v024(std::string_view text, int n) {
    return static_cast<u8>(parse_hex_u32_v024(text, n));
}

HexReader legacy_hex_reader() { return {parse_hex_u32_v024, parse_hex_u8_v024}; }

void legacy_config_post_read(OptionModel& options) {
    const auto keys = legacy_config_keys();
    // The message flags, the region order and the flags: their table limits.
    config_apply_limits(keys);
    // Only the low byte of the region word is passed.
    options.select_region(cfg(cfg_region) & 0xFF);
    for (u32 port = 0; port < 2; ++port) {
        // 3-button pad, 6-button pad, mouse, Menacer, multitap.
        const u32 type = cfg(cfg_port_device[port]);
        // A main port type above 4 is passed as 0: a stored 7 selects type 0.
        options.select_port(port, type <= 4 ? type : 0);
    }
    for (u32 sub = 0; sub < 8; ++sub) {
        const u32 type = cfg(cfg_port_device[2 + sub]);
        // A sub-port keeps only type 1 or 2; any other value, 3 included, selects 0.
        options.select_sub_port(sub, type == 1 || type == 2 ? type : 0);
    }
    // A joystick button is an offset into the joystick record; anything else reads none.
    for (u32 slot = 0; slot < kPlayerSlots; ++slot) {
        for (u32 i = 0; i < kKeyMapJoyButtons; ++i) {
            const u32 offset = kKeyMapBytes - kKeyMapJoyButtons + i;
            const u8 button  = key_map_byte(slot, offset);
            // Zero stays as "none". A byte of 0x2F or 0x50 is cleared to 0, while 0x30 and 0x4F
            // are kept.
            if (button != 0 && (button < kJoyFirst || button > kJoyLast))
                key_map_set_byte(slot, offset, 0);
        }
    }
    options.menu_refresh_checks();
}

void legacy_config_defaults(OptionModel& options) {
    config_load_defaults(legacy_config_keys());
    // The checks run after the defaults too, so a program without a settings file gets the same
    // ports, region and check marks.
    legacy_config_post_read(options);
}

IniReadResult legacy_ini_read(const std::filesystem::path& file, OptionModel& options,
                              IniMissing missing) {
    // The checks after reading go to the shared reader as a callback that captures the option
    // model; the reader decides when that callback runs.
    return ini_read_keys(file, legacy_config_keys(), legacy_hex_reader(), missing,
                         [&options] { legacy_config_post_read(options); });
}

// Formats from the same key table as the writer.
std::string legacy_ini_format(const CdDriveName& drive) {
    return ini_format(legacy_config_keys(), drive);
}

FileWriteResult legacy_ini_write(const CdDriveName& drive) {
    return ini_write_keys(legacy_config_keys(), drive);
}

}  // namespace varn
