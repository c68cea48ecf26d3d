#pragma once
// Genecyst state files on the earlier machine: the one Load State it has. The window
// program's Load State command and the headless runner's --legacy --load-state both read a
// file through legacy_gs_state_file_load, and compose_varn_legacy() points the main
// program's import at legacy_gs_load_registers, so that the registers go into the earlier
// machine's own CPUs.

#include <filesystem>
#include <span>

#include "base/types.h"
#include "media/media_file.h"

namespace varn {

// Reads a Genecyst file as the earlier release does: at most 140,408 bytes, a shorter file
// read as if zeros followed it; then imports it into the running Genesis. A file too short
// to hold the registers is refused, the machine unchanged.
MediaResult legacy_gs_state_file_load(const std::filesystem::path& path);

// The registers of the earlier machine from a Genecyst image: its own 68000, Z80 and VDP
// register layers. False, nothing changed, when the image is too short or its PC has no code.
bool legacy_gs_load_registers(std::span<const u8> image);

}  // namespace varn
