#pragma once
// The earlier program's Sega CD machine: the Genesis side with the Sega CD unit, whose
// sub-CPU runs on the older 68000 core (s68k_*_v024) over the unit's bus with the older
// register entries swapped in, and whose disc is read by the older drive and CD access on the
// emulation thread (src/legacy/segacd/).

#include "base/config.h"
#include "runtime/machine_table.h"

namespace varn {

// `SCDUseCartridgeBatteryRAMs`: the cartridge's save RAM, kScdCartridgeRamBytesV024 bytes
// beside the backup RAM, read from the game's save RAM file at boot and written at the close
// (off: no cartridge RAM, and nothing read or written for it). The game does not see it.
inline ConfigWord legacy_scd_cartridge_brms{0};
inline constexpr u32 kScdCartridgeRamBytesV024 = 0x2000;

// One-time set-up of the Sega CD unit for the earlier machine (the sub-CPU's bus and the
// older register tables, the main CPU's gate-array slots, the BIOS files).
void scd_init_v024();

// The Sega CD record of the earlier machine.
MachineRecord legacy_segacd_record();

}  // namespace varn
