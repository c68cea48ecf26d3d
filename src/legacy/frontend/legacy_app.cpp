/*
 * Adapts the shared application class to the earlier release. The profile hands EmuApp the legacy
 * menu table and the legacy display fit hook. The overridden steps read and write settings through
 * the legacy key table, skip the processor test, start sound silently and bind the optional
 * libraries without a naming library. file_command handles the commands that differ here and
 * passes every other id to EmuApp::file_command. refresh_own_checks keeps the two legacy check
 * marks in step with bit 0 of their words, after a settings read and after each toggle.
 */
#include "legacy/frontend/legacy_app.h"

#include "base/config.h"
#include "cddrive/cd_drive_table.h"
#include "frontend/host/sound_output.h"
#include "frontend/main_frame.h"
#include "frontend/qt_menu.h"
#include "genesis/io/demo_stream.h"
#include "legacy/compose_legacy.h"
#include "legacy/frontend/legacy_config.h"
#include "legacy/frontend/legacy_display.h"
#include "legacy/frontend/legacy_files.h"
#include "legacy/frontend/legacy_menu.h"
#include "legacy/genesis_v024.h"
#include "media/file_commands.h"
#include "media/optional_libs.h"
#include "settings/config_paths.h"
#include "settings/lang_file.h"
#include "settings/option_model.h"
#include "settings/profile_folder.h"

namespace varn {

namespace {

// A function-local static, built on the first call and kept for the program's life, so the
// reference handed to the EmuApp constructor stays valid.
const FrontendProfile& legacy_profile() {
    // Load State names slots 10-15 by the file's last character, GAME.GSA to GAME.GSF.
    static const FrontendProfile profile{&legacy_menu_entries(), "SS", 16, kLegacyProfileName,
                                         legacy_display_fit_now};
    return profile;
}

}  // namespace

LegacyApp::LegacyApp() : EmuApp(legacy_profile()) {}

// Bit 0 of each word sets its check mark. Without a frame nothing is done, so this may be called
// before a window exists.
void LegacyApp::refresh_own_checks() {
    if (frame() == nullptr) return;
    frame()->menu()->set_checked(cmd::kLegacyEnhanceVisibility,
                                 (cfg(cfg_enhance_visibility) & 1) != 0);
    frame()->menu()->set_checked(cmd::kLegacyScdCartridgeBrms,
                                 (cfg(legacy_scd_cartridge_brms) & 1) != 0);
}

void LegacyApp::compose() { compose_varn_legacy(); }

void LegacyApp::lang_load() {
    if (frame() != nullptr)
        varn::lang_load(profile_path() / kLangFileName, *frame()->menu(), legacy_lang_keys());
}

// The earlier release made no processor test; this build needs none.
bool LegacyApp::cpu_check() { return true; }

// The profile folder is set as the program folder before the read. The check marks are refreshed
// even when the read reports an error, and that error is shown afterwards.
void LegacyApp::ini_read() {
    config_program_folder      = profile_path();
    const IniReadResult result = legacy_ini_read(config_program_folder / kIniFileName, options());
    refresh_own_checks();
    if (!result.error.empty()) message_box(result.error);
}

// The two message flags are taken from the settings in force at the call. aspi_init runs after the
// libraries are bound.
void LegacyApp::dll_bind_optional() {
    LibraryBindOptions bind;  // no naming-library folder: none is bound
    bind.message_unrar = cfg(cfg_error_msg_unr) != 0;
    bind.message_zlib  = cfg(cfg_error_msg_zlb) != 0;
    varn::dll_bind_optional(bind);
    aspi_init();
}

// The earlier release opens no sound device.
void LegacyApp::sound_init() { sound()->init_silent(); }

// Nothing is written while no settings file path is known; a failed write shows its error text.
void LegacyApp::ini_write() {
    if (ini_file_path.empty()) return;
    const FileWriteResult result = legacy_ini_write(cd_drive_settings_name());
    if (!result) message_box(result.error);
}

void LegacyApp::shutdown_steps() {
    // The thread first: the machine is closed while nothing runs it.
    thread_end();
    code_cache_release();
    if (frame() != nullptr) frame()->display()->update();
    // The machine is closed after the display update and before the settings are written.
    // Libraries and devices are released last.
    machine_close();
    ini_write();
    dll_release();
    devices_release();
}

bool LegacyApp::file_command(u32 id) {
    // Returns true for every id handled here, the four ignored ones included; any other id goes to
    // the base class.
    switch (id) {
        case cmd::kLoadRom:
            with_machine_change([] { legacy_rom_load_dialog(); });
            return true;
        case cmd::kLoadState:
            legacy_state_load_dialog();
            if (frame() != nullptr) frame()->update_status_bar();
            return true;
        case cmd::kSaveState:
            legacy_state_save_stub();
            return true;
        case cmd::kSaveScreenshot: {
            FrameSurface picture;
            if (last_picture(picture)) legacy_screenshot_save_dialog(picture);
            return true;
        }
        case cmd::kReset:
            // The machine in memory restarts; the image and its save RAM stay as they are.
            demo_recording.store(0);
            demo_mode.store(0);
            emu_reboot_sequence_v024();
            return true;
        case cmd::kSaveWaveLog:
        case cmd::kHelpDatabase:
        case cmd::kAboutKestgen:
        case cmd::kAboutKest32x:
            return true;  // not in this release
        case cmd::kLegacyEnhanceVisibility:
        case cmd::kLegacyScdCartridgeBrms: {
            // Both toggles share one path, which keeps only bit 0 and flips it: a word of 2
            // becomes 1, and a word of 3 becomes 0.
            ConfigWord& word = id == cmd::kLegacyEnhanceVisibility ? cfg_enhance_visibility
                                                                   : legacy_scd_cartridge_brms;
            cfg_set(word, (cfg(word) & 1) ^ 1);
            // The shared option menu is refreshed first, then the two legacy check marks it does
            // not hold.
            options().menu_refresh_checks();
            refresh_own_checks();
            return true;
        }
        default:
            return EmuApp::file_command(id);
    }
}

}  // namespace varn
