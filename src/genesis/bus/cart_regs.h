#pragma once
// Cartridge registers at 0xA13000 (repeated every 32 bytes through the page):
//   0xA130EC (long)   "MARS" while a 32X image is loaded, else all ones
//   0xA130F1          bit 0 enables the save-RAM window (0 shows the ROM under it)
//   0xA130F3-0xA130FF bank registers of the 512 KB slots 1-7 of the cartridge area: a byte
//                     written to register k brings bank (value & 0xF) of the image, its 512 KB
//                     from (value & 0xF) x 512 KB, into cart_rom from k x 512 KB (16 banks
//                     reach 8 MB of an image whose first 4 MB the load put in place); word and
//                     long writes only store
//
// The bank comes from the loaded image's source, decoded as the load decoded it, through the
// media loader (cart_bank_stream). What runs from a slot runs the new bytes at once: the CPUs
// read code and data from cart_rom as it stands, and what the speed paths keep of a slot is
// looked at again (the SH-2 waiting loops through the slot's store mark).

#include <array>
#include <span>

#include "base/types.h"

namespace varn {

inline constexpr u32 kCartBankBytes = 0x80000;  // one slot, one bank

// Where the slot of bank register k (1-7) starts in cart_rom.
constexpr u32 cart_bank_slot_offset(u32 k) { return k * kCartBankBytes; }
// Where the bank a register's value names starts in the image: its low four bits.
constexpr u64 cart_bank_image_offset(u32 value) { return u64{value & 0xF} * kCartBankBytes; }

// The last bytes written to 0xA130F1, 0xA130F3, ..., 0xA130FF.
extern std::array<u8, 8> cart_bank_regs;

// Power-on: 0, 1, 2, ..., 7, each slot showing its own bank again.
void cart_bank_regs_power_on();
// Brings each switched slot its own bank back, as the load left the cartridge area (the
// image's bytes, zeros past its end), without touching the registers: what a power-on does
// to the slots, for a reboot that looks at the cartridge before the power-on.
void cart_bank_slots_restore();
// A saved machine's eight registers (0xA130F1 first; the save-RAM enable keeps its
// setting), and each slot 1-7 brought the bank its register names, read as a switch reads
// it. A slot whose bank cannot be read keeps its bytes (cart_bank_read_failures counts it).
void cart_bank_regs_restore(std::span<const u8, 8> regs);
// The image the slots were switched from is gone (the machine close clears the cartridge
// area): no slot is to be brought back from the next image.
void cart_bank_slots_forget();

// Bank reads that failed since the program started (the source gone, cut short or damaged):
// the slot kept what it held each time.
extern u32 cart_bank_read_failures;

// Slot to the machine boot: true while a 32X image is loaded. Null: never.
extern bool (*cart_is_32x_image)();

// Slot to the media loader, filled by the composition point: reads the loaded cartridge
// image's bytes from image offset `offset` on into the start of `bank`, as far as the image
// has them, and returns how many it placed. 0 when there is nothing to read there: no
// cartridge image is loaded (or a disc is), or `offset` lies at or past the image's end. -1
// when the source could not be read as far as the image reaches (`bank` may then hold part
// of it). Null: the bank registers only store.
extern s64 (*cart_bank_stream)(std::span<u8> bank, u64 offset);

}  // namespace varn
