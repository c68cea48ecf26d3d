// The Master System Z80's memory map and I/O ports.

#include "sms/sms_bus.h"

#include "base/config.h"
#include "genesis/bus/save_ram.h"
#include "genesis/io/controller_ports.h"
#include "memory/memory.h"
#include "runtime/frame_shape.h"
#include "runtime/region.h"
#include "sms/sms.h"
#include "sms/sms_psg.h"
#include "sms/sms_vdp.h"

namespace varn {

// Set only by port_io_control_out; port_pads_b_in reads it to return the TH levels.
SmsPortState sms_port_state{};
// Both tables start as null pointers and sms_z80_port_in calls straight through them, so
// sms_ports_init has to run before the first port access.
std::array<SmsPortIn, 256> sms_port_in_table{};
std::array<SmsPortOut, 256> sms_port_out_table{};

namespace {

// 0x1FFF folds all of 0xC000-0xFFFF onto 8 KB, so 0xE123 and 0xC123 both reach offset 0x0123.
constexpr u32 kWorkRamMask = kSmsWorkRamSize - 1;

// The system ROM shows only while the option is on and the last write to port 0x3E left bios_off
// at 0.
bool bios_mapped() { return cfg(cfg_sms_use_bios) != 0 && sms_paging.bios_off == 0; }

// --- Memory pages ---------------------------------------------------------------------------

// Slot 0. The system ROM's 8 KB repeat through the slot while it is mapped.
u8 slot0_read(u32 a) {
    // The mask repeats the 8 KB image through the 16 KB slot, so 0x2005 reads byte 5.
    if (bios_mapped()) return sms_bios[a & (kSmsBiosSize - 1)];
    // The first 1 KB reads the image directly, whatever page 0xFFFD selects.
    if (a < 0x400) return cart_rom[a];
    return cart_rom[a + sms_paging.slot0_offset];
}
// The slot offset already has the slot's base taken off, so the address adds straight to it.
u8 slot1_read(u32 a) { return cart_rom[a + sms_paging.slot1_offset]; }
u8 slot2_read(u32 a) {
    // a - 0x8000 is the place within the slot, and ram_offset (0 or 0x4000) picks the 16 KB bank
    // in cart_sram.
    if (sms_paging.ram_bank != 0) return cart_sram[(a - 0x8000) + sms_paging.ram_offset];
    return cart_rom[a + sms_paging.slot2_offset];
}
u8 ram_read(u32 a) { return sms_work_ram()[a & kWorkRamMask]; }

void rom_write(u32, u8) {}
// With cartridge RAM unmapped, the write is dropped like a ROM write.
void slot2_write(u32 a, u8 v) {
    if (sms_paging.ram_bank != 0) cart_sram[(a - 0x8000) + sms_paging.ram_offset] = v;
}
void ram_write(u32 a, u8 v) { sms_work_ram()[a & kWorkRamMask] = v; }
// The last 4 bytes of the address space are also the mapper's registers.
void top_page_write(u32 a, u8 v) {
    // The byte also lands in work RAM, so reading 0xFFFC-0xFFFF returns what was written there.
    sms_work_ram()[a & kWorkRamMask] = v;
    // Only page 15 uses this handler, so this is 0xFFFC-0xFFFF, and a & 3 puts 0xFFFC in regs[0]
    // through 0xFFFF in regs[3].
    if ((a & kWorkRamMask) >= 0x1FFC) {
        sms_paging.regs[a & 3] = v;
        sms_mapper_update();
    }
}

// --- Ports ----------------------------------------------------------------------------------

u8 port_number(u32 port) { return static_cast<u8>(port); }
void port_ignored(u32, u8) {}

u8 port_bios_in(u32) { return static_cast<u8>(0xE3 | (sms_paging.bios_off << 3)); }
u8 port_vcounter_in(u32) { return static_cast<u8>(frame_pos.slice_counter >> 4); }
u8 port_vdp_data_in(u32) { return sms_vdp_data_read(); }
u8 port_vdp_status_in(u32) { return sms_vdp_status_read(); }

// First pad byte of a port: the TH-high step of its read sequence (Up, Down, Left, Right,
// B, C in bits 0-5, 0 = pressed).
u8 pad_byte(u32 port) { return controller_ports[port].pad_seq[0]; }

u8 port_pads_a_in(u32) {
    // Port 1's six bits fill bits 0-5, and port 2's Up and Down (its bits 0-1) fill bits 6-7.
    return static_cast<u8>((pad_byte(0) & 0x3F) | ((pad_byte(1) & 0x03) << 6));
}
u8 port_pads_b_in(u32) {
    const u8 p2 = pad_byte(1);
    const u8 th = sms_port_state.th_level & sms_port_state.th_enable;
    // Port 2's Left, Right, B and C go to bits 0-3, bit 4 is fixed at 1, and pad bit 7 goes to bit
    // 5. A TH line reads high only when it is both enabled and at level 1: port 1 in bit 6, port 2
    // in bit 7.
    return static_cast<u8>(((p2 >> 2) & 0x0F) | 0x10 | ((p2 >> 2) & 0x20) | (th << 6));
}

void port_bios_out(u32, u8 v) {
    // Without the option the write is dropped and bios_off keeps its value.
    if (cfg(cfg_sms_use_bios) == 0) return;
    const u8 off = (v >> 3) & 1;
    // An unchanged bit skips the mapper recompute.
    if (off == sms_paging.bios_off) return;
    sms_paging.bios_off = off;
    sms_mapper_update();  // slot 0 now shows other memory
}
// TH lines of both ports: enables in bits 0 and 2, levels in bits 5 and 7; a Japanese
// console reads the levels back inverted.
void port_io_control_out(u32, u8 v) {
    // v = 0x05 gives enables 0b11, from v's bits 0 and 2.
    sms_port_state.th_enable = static_cast<u8>((v & 1) | ((v >> 1) & 2));
    u8 level                 = static_cast<u8>(((v >> 5) & 1) | ((v >> 6) & 2));
    if (region.overseas_flag == 0) level ^= 3;
    sms_port_state.th_level = level;
}
void port_psg_out(u32, u8 v) { sms_psg_write(v); }
void port_vdp_data_out(u32, u8 v) { sms_vdp_data_write(v); }
void port_vdp_control_out(u32, u8 v) { sms_vdp_control_write(v); }

}  // namespace

// Indexed by addr >> 12: pages 0-3 are slot 0, 4-7 slot 1, 8-11 slot 2, and 12-15 work RAM.
const std::array<SmsReadByte, 16> sms_page_read_byte = {
    slot0_read, slot0_read, slot0_read, slot0_read, slot1_read, slot1_read, slot1_read, slot1_read,
    slot2_read, slot2_read, slot2_read, slot2_read, ram_read,   ram_read,   ram_read,   ram_read,
};
const std::array<SmsWriteByte, 16> sms_page_write_byte = {
    rom_write, rom_write, rom_write,   rom_write,      rom_write,   rom_write,
    rom_write, rom_write, slot2_write, slot2_write,    slot2_write, slot2_write,
    ram_write, ram_write, ram_write,   top_page_write,
};

// The fills set the defaults first; the assignments that follow must come after them or they would
// be overwritten.
void sms_ports_init() {
    sms_port_in_table.fill(port_number);
    sms_port_out_table.fill(port_ignored);
    sms_port_in_table[0x3E]  = port_bios_in;
    sms_port_in_table[0x7E]  = port_vcounter_in;
    sms_port_in_table[0x7F]  = port_vcounter_in;
    sms_port_in_table[0xBE]  = port_vdp_data_in;
    sms_port_in_table[0xBF]  = port_vdp_status_in;
    sms_port_in_table[0xC0]  = port_pads_a_in;
    sms_port_in_table[0xDC]  = port_pads_a_in;
    sms_port_in_table[0xC1]  = port_pads_b_in;
    sms_port_in_table[0xDD]  = port_pads_b_in;
    sms_port_out_table[0x3E] = port_bios_out;
    sms_port_out_table[0x3F] = port_io_control_out;
    sms_port_out_table[0x7E] = port_psg_out;
    sms_port_out_table[0x7F] = port_psg_out;
    sms_port_out_table[0xBE] = port_vdp_data_out;
    sms_port_out_table[0xBF] = port_vdp_control_out;
}

u8 sms_z80_read_byte(u32 addr) {
    // The mask keeps addr >> 12 within the 16 pages.
    addr &= 0xFFFF;
    return sms_page_read_byte[addr >> 12](addr);
}
u16 sms_z80_read_word(u32 addr) {
    // The second byte's address is masked again inside the read, so a word at 0xFFFF takes its
    // high byte from 0x0000.
    return static_cast<u16>(sms_z80_read_byte(addr) | (sms_z80_read_byte(addr + 1) << 8));
}
void sms_z80_write_byte(u32 addr, u8 value) {
    addr &= 0xFFFF;
    sms_page_write_byte[addr >> 12](addr, value);
}
void sms_z80_write_word(u32 addr, u16 value) {
    // The low byte goes first, so a word written to 0xFFFE updates regs[2] and recomputes the
    // mapper before regs[3] is written.
    sms_z80_write_byte(addr, static_cast<u8>(value));
    sms_z80_write_byte(addr + 1, static_cast<u8>(value >> 8));
}
// Only the low byte picks the handler, so ports 0x12BE and 0xBE reach the same one.
u8 sms_z80_port_in(u32 port) { return sms_port_in_table[port & 0xFF](port & 0xFF); }
void sms_z80_port_out(u32 port, u8 value) { sms_port_out_table[port & 0xFF](port & 0xFF, value); }

}  // namespace varn
