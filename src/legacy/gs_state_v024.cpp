#include "legacy/gs_state_v024.h"

#include <vector>

#include "genesis/state/save_state.h"
#include "legacy/m68k/m68k_v024.h"
#include "legacy/vdp_v024.h"
#include "legacy/z80_v024.h"
#include "media/state_file.h"
#include "settings/lang_texts.h"

namespace varn {

MediaResult legacy_gs_state_file_load(const std::filesystem::path& path) {
    std::vector<u8> image;
    const auto read = read_file_capped(path, kGsStateFileBytes, image);
    if (read.status == FileReadStatus::kCannotOpen) return MediaResult::not_opened(read.error);
    if (read.status == FileReadStatus::kReadError || image.size() < kGsRegistersImageBytes)
        return MediaResult::failed(lang_text(lang::TXT_STATE_LOAD_FAILED));
    // What the file does not cover reads as zeros, never as what a previous load left.
    image.resize(kGsStateFileBytes, 0);
    return gs_state_import(image);
}

bool legacy_gs_load_registers(std::span<const u8> image) {
    if (image.size() < kGsRegistersImageBytes) return false;
    // A PC in memory without code would load and halt the machine at once.
    const u32 pc = (u32{image[0xC8]} | u32{image[0xC9]} << 8 | u32{image[0xCA]} << 16) & 0xFFFFFF;
    if (m68k_fetch_pages_v024[pc >> 16].kind == M68kFetchKind::kNone) return false;
    // The earlier machine's own 68000, Z80 and VDP register layers, in that order.
    return m68k_load_gs_registers_v024(image) && z80_load_gs_registers_v024(image) &&
           vdp_load_context_from_image_v024(image);
}

}  // namespace varn
