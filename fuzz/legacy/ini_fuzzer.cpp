// The earlier release's settings reader on arbitrary bytes: its key set, its reading of a
// damaged hexadecimal value and its checks after reading. Whatever the file held, every value
// that indexes a table or a menu must be in range afterwards, and the file the writer makes
// from it must read back to the same file (unless a stored text holds "key=" of a later key,
// which the reader finds first by design).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/config.h"
#include "legacy/frontend/legacy_config.h"
#include "settings/config_paths.h"
#include "settings/ini_file.h"
#include "settings/key_map.h"
#include "settings/option_model.h"
#include "support/null_options.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void read_settings(std::string_view text, varn::OptionModel& options) {
    using namespace varn;
    const auto keys = legacy_config_keys();
    config_load_defaults(keys);
    ini_parse(text, keys, legacy_hex_reader());
    legacy_config_post_read(options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace varn;
    static test::NullMenu menu;
    static test::NullOptionHost host;
    static OptionModel options(menu, host);
    const auto keys = legacy_config_keys();

    read_settings(std::string_view(reinterpret_cast<const char*>(data), size), options);

    check(cfg(cfg_rom_filter_index) <= 4);
    check(cfg(cfg_state_filter_index) >= 1 && cfg(cfg_state_filter_index) <= 2);
    check(cfg(cfg_region_order) <= 5);
    for (const ConfigWord* flag : {&cfg_error_msg_rvf, &cfg_error_msg_unr, &cfg_error_msg_zlb,
                                   &cfg_disable_z80, &cfg_32x_use_bios})
        check(cfg(*flag) <= 1);
    check(cfg(cfg_port_device[0]) <= 4 && cfg(cfg_port_device[1]) <= 4);
    for (u32 sub = 0; sub < 8; ++sub) check(cfg(cfg_port_device[2 + sub]) <= 2);
    for (u32 slot = 0; slot < kPlayerSlots; ++slot) {
        check(cfg(cfg_input_device[slot]) <= 3);
        for (u32 i = 0; i < kKeyMapJoyButtons; ++i) {
            const u8 button = key_map_byte(slot, kKeyMapBytes - kKeyMapJoyButtons + i);
            check(button == 0 || (button >= 0x30 && button <= 0x4F));
        }
    }
    for (const ConfigKey& k : keys)
        if (k.text != nullptr) check(k.text->size() <= kConfigPathMax);

    // Written and read again, the file comes back byte for byte.
    const std::string written = legacy_ini_format(cd_drive_none());
    for (const ConfigKey& k : keys) {
        if (k.text && k.text->find('=') != std::string::npos) return 0;
    }
    read_settings(written, options);
    check(legacy_ini_format(cd_drive_none()) == written);
    return 0;
}
