#pragma once
// The earlier release's file commands where they differ from the main program's: Load ROM
// without the Master System, Load State of Genecyst files only, the Save State command that
// saves nothing (the user is told), and screenshots at double width, compressed at level 9,
// that never replace an older one. Load Patch and the demo commands are the main
// program's. Each pauses the emulation while it works, as the main program's do.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/host.h"
#include "base/types.h"
#include "legacy/gs_state_v024.h"
#include "media/media_file.h"
#include "media/media_ui.h"

namespace varn {

// The four Load ROM filters of the last library binding: Genesis, 32X, Sega CD image and
// Sega CD cue sheet (with the archive patterns of the bound libraries).
std::vector<FileFilter> legacy_rom_filters();
// Load ROM: closes the running machine, asks for a file under those filters and loads it.
void legacy_rom_load_dialog();

// Load State: the automatic name (`ANGSS`: folder, game name, ".GS" and the slot as one
// hexadecimal digit) or a file chosen under the Genecyst filter, whose last character read
// as a hexadecimal digit becomes the state slot (GAME.GSA is slot 10; not a digit: slot 0).
// The file is read by legacy_gs_state_file_load (legacy/gs_state_v024.h).
void legacy_state_load_dialog();
u32 legacy_state_slot_from_name(std::string_view name);
std::filesystem::path legacy_state_automatic_name(const std::filesystem::path& folder,
                                                  std::string_view game_name, u32 slot);
// Save State: writes nothing; the user is told so (kLegacyNoStatesText).
void legacy_state_save_stub();

// The compression level of every screenshot.
inline constexpr u32 kLegacyPngLevel = 9;
// The first of "GAME 000.PNG" .. "GAME 999.PNG" in `folder` that does not exist; none when
// all of them do.
std::optional<std::filesystem::path> legacy_screenshot_free_name(
    const std::filesystem::path& folder, std::string_view game_name);
inline constexpr const char* kLegacyScreenshotsFullText =
    "Screenshot not saved: the names 000 to 999 are all taken in the screenshot folder.";
// The picture at double width (each pixel twice), at most 640 pixels wide; a picture wider
// than 320 pixels (the double-size copy) as it is.
std::vector<u16> legacy_double_width(const FrameSurface& picture, u32& width);
// Save Screenshot of `picture`.
void legacy_screenshot_save_dialog(const FrameSurface& picture);

}  // namespace varn
