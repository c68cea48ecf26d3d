/*
 * File commands of the earlier release, built on the shared media UI. Load ROM offers only the
 * first four ROM filters. Load State opens a Genecyst file, either by automatic name or through a
 * dialog, and takes its slot from the name's last character. Save State only shows a message.
 * Screenshots are widened to double width and saved under the first free numbered name. Each
 * command holds a FilePause for its whole run and calls cancelled() on it when the user dismisses
 * a dialog.
 */
#include "legacy/frontend/legacy_files.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

#include "base/config.h"
#include "legacy/compose_legacy.h"
#include "media/image_loader.h"
#include "media/machine_boot.h"
#include "media/optional_libs.h"
#include "media/png_writer.h"
#include "media/state_file.h"
#include "runtime/thread_link.h"
#include "settings/config_paths.h"
#include "settings/lang_texts.h"

namespace varn {

namespace {

namespace fs = std::filesystem;

// Used both as the number of filters offered and as the highest filter index accepted.
constexpr u32 kRomFilters = 4;  // no Master System

const FileFilter kGsStateFilter = {"Genecyst Saved State (*.GS?)",
                                   "*.GS0;*.GS1;*.GS2;*.GS3;*.GS4;*.GS5;*.GS6;*.GS7;*.GS8;*.GS9"};
const FileFilter kPngFilter     = {"Portable Network Graphics (*.PNG)", "*.PNG"};

void report(const MediaResult& result) {
    if (result.status == MediaStatus::kFailed) media_ui().message_box(result.message);
}

}  // namespace

std::vector<FileFilter> legacy_rom_filters() {
    const auto& all = rom_filter_text();
    // The first four of the shared filters are taken, or all of them when fewer exist.
    return {all.begin(), all.begin() + std::min<std::size_t>(kRomFilters, all.size())};
}

void legacy_rom_load_dialog() {
    // The machine is closed before the dialog opens, so it stays closed when the user cancels.
    machine_close();
    u32 index = cfg(cfg_rom_filter_index);
    // A stored index above 4 is reset to 0 before the dialog opens.
    if (index > kRomFilters) index = 0;
    const auto choice =
        media_ui().open_file_dialog(config_host_path(cfg_rom_path), legacy_rom_filters(), index);
    // A choice is used only with a filter index from 1 to 4. The settings file is written
    // afterwards whether a file was chosen or not.
    if (choice && choice->filter_index >= 1 && choice->filter_index <= kRomFilters) {
        cfg_set(cfg_rom_filter_index, choice->filter_index);
        cfg_rom_path = stored_folder(choice->path);
        (void)rom_load_file(choice->path, choice->filter_index);
    }
    media_ui().ini_write();
}

// "GAME.GS7" gives slot 7, "GAME.GSb" gives slot 11, and an empty name or a last character that is
// not a digit gives 0.
u32 legacy_state_slot_from_name(std::string_view name) {
    if (name.empty()) return 0;
    const char c = name.back();
    if (c >= '0' && c <= '9') return static_cast<u32>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<u32>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<u32>(c - 'a' + 10);
    return 0;
}

fs::path legacy_state_automatic_name(const fs::path& folder, std::string_view game_name, u32 slot) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // slot & 15 keeps the index inside the 16 digits: slot 17 gives '1'.
    return automatic_file_name(folder, game_name,
                               std::string(kGsStateExtension) + kDigits[slot & 15]);
}

void legacy_state_load_dialog() {
    FilePause pause;
    fs::path path;
    // With automatic names there is no dialog, and the current state_slot picks the file.
    if (cfg(cfg_autoname_states) != 0) {
        path = legacy_state_automatic_name(config_host_path(cfg_state_path), boot_names.game_name,
                                           state_slot);
    } else {
        const auto choice = media_ui().open_file_dialog(
            config_host_path(cfg_state_path), {kGsStateFilter}, cfg(cfg_state_filter_index));
        if (!choice) {
            pause.cancelled();
            return;
        }
        // The filter index, the folder and the slot are all stored before the file is loaded.
        cfg_set(cfg_state_filter_index, choice->filter_index);
        cfg_state_path = stored_folder(choice->path);
        path           = choice->path;
        state_slot     = legacy_state_slot_from_name(choice->path);
    }
    // A file that cannot be opened loads nothing, quietly.
    report(legacy_gs_state_file_load(path));
}

// The pause is held while the message box stays open.
void legacy_state_save_stub() {
    FilePause pause;
    media_ui().message_box(kLegacyNoStatesText);
}

// Tries " 000" to " 999" in order. The error_code form of exists does not throw: a name whose
// check fails is skipped rather than returned.
std::optional<fs::path> legacy_screenshot_free_name(const fs::path& folder,
                                                    std::string_view game_name) {
    for (u32 n = 0; n < 1000; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, " %03u", n);
        fs::path name = automatic_file_name(folder, std::string(game_name) + number, ".PNG");
        std::error_code ec;
        if (!fs::exists(name, ec) && !ec) return name;
    }
    return std::nullopt;
}

// With the 640 limit, a 320-pixel picture becomes 640 wide and pixel x reads source x / 2. A
// 640-pixel picture is copied as it is. Rows are read at the picture's pitch, and the result is
// packed at `width` per row.
std::vector<u16> legacy_double_width(const FrameSurface& picture, u32& width) {
    // The double and full-screen sizes show a picture whose copy is double width already.
    const bool twice = picture.width * 2 <= kScreenshotMaxWidth;
    width = std::min<u32>(twice ? picture.width * 2 : picture.width, kScreenshotMaxWidth);
    std::vector<u16> doubled(std::size_t{width} * picture.height);
    for (u32 y = 0; y < picture.height; ++y) {
        const u16* row = picture.pixels + std::size_t{y} * picture.pitch;
        for (u32 x = 0; x < width; ++x)
            doubled[std::size_t{y} * width + x] = row[twice ? x / 2 : x];
    }
    return doubled;
}

void legacy_screenshot_save_dialog(const FrameSurface& picture) {
    FilePause pause;
    // The compressor is checked first, so no name is chosen when it is missing.
    const DeflateCalls zlib = screenshot_deflate_calls();
    if (!zlib) {
        media_ui().message_box(lang_text(lang::ERM_FIO_SHT));
        return;
    }
    fs::path path;
    if (cfg(cfg_autoname_screenshots) != 0) {
        const auto free = legacy_screenshot_free_name(config_host_path(cfg_screenshot_path),
                                                      boot_names.game_name);
        if (!free) {
            media_ui().message_box(kLegacyScreenshotsFullText);
            return;
        }
        path = *free;
    } else {
        const auto choice =
            media_ui().save_file_dialog(config_host_path(cfg_screenshot_path), {kPngFilter}, 1);
        if (!choice) {
            pause.cancelled();
            return;
        }
        cfg_screenshot_path = stored_folder(choice->path);
        path                = with_extension(choice->path, ".PNG");
    }
    // This check comes after the name is chosen, so a dialog may already have been answered before
    // the user learns there is no picture.
    if (picture.pixels == nullptr || picture.width == 0 || picture.height == 0) {
        media_ui().message_box("No picture to save: load a game first.");
        return;
    }
    u32 width          = 0;
    const auto doubled = legacy_double_width(picture, width);
    // The packed buffer is passed with `width` as both its width and its row stride.
    report(
        screenshot_save(path, doubled.data(), width, width, picture.height, kLegacyPngLevel, zlib));
}

}  // namespace varn
