#pragma once
// The earlier release's CD drive and CD controller of the Sega CD. The drive takes its
// commands, keeps its status and reports as the main program's does (segacd/scd_drive.h, one
// decoder for both), but it reaches the disc itself, on the emulation thread, through the CD
// access of cd_access_v024.h: no request to the user interface, no sector cache.
//
// Drive: the table of contents is read at power-on into the drive's table (frame numbers, image
// sector 0 at frame 150). A countdown of 2201 sub-CPU slices runs all the time; at each expiry
// a playing drive steps its position one frame. Reaching the end of its track it takes the
// next one (past the last it stops); an audio track is started on the CD drive, a data
// track's sectors go into the controller. Play, stop, pause, resume and the tray are carried
// out on the CD drive directly.
//
// Controller: the main program's ring, registers and transfers (they wrap within the ring and
// within their target memory or bank); each sector takes 2352 bytes of the 64 KB ring: 12 left
// as they are, the 4-byte header (BCD minute, second, frame, mode 1), the 2048 user bytes.

#include "base/types.h"

namespace varn {

inline constexpr u32 kCddTickReloadV024 = 2201;
inline constexpr u32 kCdRingStrideV024  = 2352;

// Binds the shared drive to the earlier program's disc road (its CD access).
void cdd_bind_road_v024();

// Power-on of the drive (after the controller's, cdd_cdc_reset_regs): it reads the table of
// contents.
void cdd_reset_v024();
// Once per sub-CPU slice: the sector countdown, then the command countdown.
void cdd_tick_v024();
// The current position's sector into the ring (a data track while the drive plays).
void cdc_load_sector_v024();

}  // namespace varn
