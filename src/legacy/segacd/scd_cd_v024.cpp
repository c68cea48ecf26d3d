// The earlier release's CD drive and CD controller.

#include "legacy/segacd/scd_cd_v024.h"

#include <algorithm>
#include <array>

#include "legacy/segacd/cd_access_v024.h"
#include "runtime/thread_link.h"
#include "segacd/scd_cache.h"
#include "segacd/scd_drive.h"

namespace varn {

namespace {

// The drive's audio and tray requests, carried out on the CD drive at once.
void carry_out(u32 code, u32 argument) {
    switch (code) {
        case kRequestCdPlayAudio: {
            // The CD drive plays whole tracks: the one holding the time.
            const s32 index = cd_track_lookup(bcd_msf_to_frames(argument));
            if (index >= 0) mci_play_cd_track_v024(static_cast<u32>(index) + 1);
            break;
        }
        case kRequestCdStopAudio:
            mci_stop_cd_v024();
            break;
        case kRequestCdPauseAudio:
            mci_pause_cd_v024();
            break;
        case kRequestCdResumeAudio:
            mci_play_cd_track_at_v024();
            break;
        case kRequestCdCloseTray:
            // No front end answers this machine's tray requests: the drive learns here that
            // its tray is shut, or it would report an open tray until the next boot.
            mci_door_close_v024();
            cdd_tray_closed();
            break;
        case kRequestCdOpenTray:
            mci_door_open_v024();
            break;
        default:
            break;
    }
}

// Sectors are read when they are due: nothing to ask for ahead.
void no_read_ahead(u32) {}

}  // namespace

void cdd_bind_road_v024() { cdd_disc_road = {carry_out, no_read_ahead, cdc_load_sector_v024}; }

void cdd_reset_v024() {
    cdd_reset();
    cdd.sector_countdown = kCddTickReloadV024;
    // The CD access answers in block addresses (a disc's first track at 0); the drive counts
    // frames, block 0 at 150. A default table keeps its own starts.
    const bool from_disc = aspi_read_toc_v024() != 0;
    cd_toc               = cd_toc_v024;
    if (!from_disc) return;
    const u32 last = std::min<u32>(cd_toc[3], kCdTocDescriptors - 1);
    for (u32 i = 0; i <= last; ++i) {
        const u32 at = 4 + 8 * i;
        cd_toc_set(cd_toc, i, cd_toc[at + 2], cd_toc_start(static_cast<s32>(i)) + kCdLeadInFrames,
                   cd_toc[at + 1]);
    }
}

void cdc_load_sector_v024() {
    const u32 at = cdc_begin_sector();
    std::array<u8, kCdUserDataBytes> user{};
    aspi_read_sector_v024(static_cast<s32>(cdd.position) - static_cast<s32>(kCdLeadInFrames), user);
    cdc_store_user_data(at, user);
}

void cdd_tick_v024() {
    if (cdd.sector_countdown > 1) {
        --cdd.sector_countdown;
    } else {
        cdd.sector_countdown = kCddTickReloadV024;
        if (cdd.spinning != 0 && cdd.reading != 0) cdd_sector_step();
    }
    cdd_command_countdown();
}

}  // namespace varn
