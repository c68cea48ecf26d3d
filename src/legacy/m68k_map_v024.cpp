// The earlier machine's main 68000 bus: the run list, the region handlers and the records
// behind them.

#include "legacy/m68k_map_v024.h"

#include <algorithm>
#include <vector>

#include "base/config.h"
#include "base/endian.h"
#include "genesis/bus/cart_regs.h"
#include "genesis/bus/io_ports.h"
#include "genesis/bus/m68k_map.h"
#include "genesis/bus/save_ram.h"
#include "genesis/vdp/vdp.h"
#include "genesis/z80/genesis_z80.h"
#include "legacy/m68k/m68k_v024.h"
#include "legacy/vdp_v024.h"
#include "legacy/ym2612_v024.h"
#include "legacy/z80_v024.h"
#include "memory/memory.h"
#include "runtime/frame_shape.h"
#include "runtime/thread_link.h"

namespace varn {

// Decodes the 68000 bus in 4 KB pages: the first 1024 pages span 0x000000-0x3FFFFF, and each run
// list totals 4096 pages, reaching 0xFFFFFF. Each page points at a handler set of byte, word and
// long read and write functions. A map is a list of runs, each a handler set and a page count, and
// m68k_lay_map_v024 writes them into m68k_page_table_v024 from address 0. The handlers share the
// records declared at the top of the file: register writes change them and accesses read them.
// Power-on or the record reset must set these records before a map is laid, since
// m68k_map_reset_v024 reads the cartridge-visible bit. cart_bank_source_capture_v024 must run
// before bank writes can copy anything.
SaveRamWindowV024 save_ram_v024{};
// 1 puts the cartridge on page 0 and 0 puts the boot ROM there. It is read back at 0xA14101 and
// set only through set_cart_visible.
u32 cart_visible_v024 = 1;
// One byte per bank slot, read back at the odd offsets 0x11-0x1F of the cartridge control page.
// Slot 0 holds the save RAM switch rather than a bank.
std::array<u8, 8> cart_banks_v024{0, 1, 2, 3, 4, 5, 6, 7};
// Only its low two bits are used; they pick which 1 MB of the cartridge the 0x900000 window shows.
u32 s32x_rom_bank_v024                = 0;
// Nonzero makes the bus request register read 0, and zero makes it read 1.
u32 z80_busreq_v024                   = 1;
u32 z80_reset_line_v024               = 0;
// When this stays null, word RAM is always reachable; otherwise each word RAM access asks it
// first.
bool (*scd_word_ram_main_owns_v024)() = nullptr;
// The forwarding handlers read these slots on every access, so storing a new set here takes effect
// without laying the map again.
S32xSetsV024 m68k_s32x_sets_v024{m68k_unmapped_set, m68k_unmapped_set, m68k_unmapped_set,
                                 m68k_unmapped_set};

namespace {

// Kept apart from cart_rom because bank copies overwrite cart_rom; an emptied source makes every
// bank copy a no-op.
std::vector<u8> bank_source;  // the loaded image as power-on found it

// ---- Building blocks -------------------------------------------------------------------

// A region reached byte by byte: words and longs are their bytes in big-endian order, each
// taken where it lies, so nothing runs over the region's edge.
template <M68kReadFn Read, M68kWriteFn Write>
struct ByBytes {
    // Bytes 0x12 at a and 0x34 at a+1 give 0x1234; the masks drop anything a byte reader returns
    // above bit 7.
    static u32 read_word(u32 a) { return (Read(a) & 0xFF) << 8 | (Read(a + 1) & 0xFF); }
    static u32 read_long(u32 a) { return read_word(a) << 16 | read_word(a + 2); }
    static void write_word(u32 a, u32 v) {
        // The high byte goes unmasked; each byte writer truncates it to 8 bits itself.
        Write(a, v >> 8);
        Write(a + 1, v);
    }
    static void write_long(u32 a, u32 v) {
        write_word(a, v >> 16);
        write_word(a + 2, v);
    }
    // Bundles the byte functions and their composed wide forms, for regions that need no wide
    // access of their own.
    static constexpr M68kHandlerSet kSet{Read, read_word, read_long, Write, write_word, write_long};
};

// Stands in as the write half of read-only regions, so writes there change nothing.
void ignore_write(u32, u32) {}

bool s32x_active() {
    // A relaxed load is enough here, because only this one flag bit is tested.
    return (emu_state_flags.load(std::memory_order_relaxed) & kState32xActive) != 0;
}

// ---- Cartridge ---------------------------------------------------------------------------

bool in_save_ram(u32 a) {
    // The window needs all three conditions: the address is above the vectors, it lies below
    // enable_limit, and a detected range includes it. A cartridge control slot 0 write with bit 0
    // clear sets the limit to 0, which shuts the window for every address.
    const SaveRamWindowV024& w = save_ram_v024;
    return a >= 0x100 && a < w.enable_limit && w.start != kNoSaveRamV024 && a >= w.start &&
           a <= w.end;
}

u32 cart_read_byte(u32 a) {
    // Folds the address into the 4 MB cartridge range.
    a &= 0x3FFFFF;
    // While the 32X is active, its BIOS replaces the cartridge vectors.
    if (a < 0x100 && s32x_active()) return s32x_m68k_bios[a];
    // Save RAM overlays the ROM bytes at the same addresses, with one RAM byte per bus address.
    if (in_save_ram(a)) return cart_sram[a - save_ram_v024.start];
    return cart_rom[a];
}
void cart_write_byte(u32 a, u32 v) {
    a &= 0x3FFFFF;
    // The vector area never reaches save RAM or ROM; without an active 32X a write there is simply
    // dropped.
    if (a < 0x100) {
        if (s32x_active()) s32x_m68k_bios[a] = static_cast<u8>(v);
        return;
    }
    // ROM is never written: a write outside the save RAM window is lost.
    if (in_save_ram(a)) cart_sram[a - save_ram_v024.start] = static_cast<u8>(v);
}
// Words and longs below 0x100 reach the vectors only for reading (the older map writes
// the vector area byte by byte only).
void cart_write_byte_above_vectors(u32 a, u32 v) {
    // The mask is applied here as well, so mirrors of the vector area are also filtered.
    if ((a & 0x3FFFFF) >= 0x100) cart_write_byte(a, v);
}
using CartBytes      = ByBytes<cart_read_byte, cart_write_byte>;
using CartWideWrites = ByBytes<cart_read_byte, cart_write_byte_above_vectors>;

u32 boot_rom_read_byte(u32 a) { return gen_boot_rom[a & (kBootRomSize - 1)]; }

// ---- Sega CD windows -----------------------------------------------------------------------

u32 scd_bios_read_byte(u32 a) { return scd_bios[a & (kScdBiosSize - 1)]; }
// Folds the 128 KB of the two PRG-RAM runs onto the buffer's first 0x20000 bytes.
u32 prg_ram_read_byte(u32 a) { return scd_prg_ram[a & 0x1FFFF]; }
void prg_ram_write_byte(u32 a, u32 v) { scd_prg_ram[a & 0x1FFFF] = static_cast<u8>(v); }
bool word_ram_reachable() {
    // Called on every access, so ownership can change between accesses without relaying the map.
    return scd_word_ram_main_owns_v024 == nullptr || scd_word_ram_main_owns_v024();
}
u32 word_ram_read_byte(u32 a) {
    // While the main CPU lacks word RAM, reads give the address's low byte, and writes below are
    // dropped.
    return word_ram_reachable() ? scd_word_ram[a & (kScdWordRamSize - 1)] : a & 0xFF;
}
void word_ram_write_byte(u32 a, u32 v) {
    if (word_ram_reachable()) scd_word_ram[a & (kScdWordRamSize - 1)] = static_cast<u8>(v);
}

// 0x880000: the cartridge from offset 0; 0x900000: through the 32X ROM bank. Read only.
u32 cart_window_read_byte(u32 a) { return cart_rom[a & 0x7FFFF]; }
// With bank 2 and a = 0x912345, the index is 0x200000 | 0x12345 = 0x212345 before the ROM-size
// mask.
u32 banked_window_read_byte(u32 a) {
    return cart_rom[((s32x_rom_bank_v024 & 3) << 20 | (a & 0xFFFFF)) & (kCartRomSize - 1)];
}

// ---- Work RAM ---------------------------------------------------------------------------

u32 work_ram_read_byte(u32 a) { return m68k_ram[a & 0xFFFF]; }
// The 0xFFFF mask mirrors the 64 KB RAM through every address that reaches this set.
void work_ram_write_byte(u32 a, u32 v) { m68k_ram[a & 0xFFFF] = static_cast<u8>(v); }
u32 work_ram_read_word(u32 a) {
    a &= 0xFFFF;
    // A word at the last byte is split up: its second byte wraps to offset 0 through the byte
    // masks, instead of reading past the array.
    if (a == 0xFFFF) return ByBytes<work_ram_read_byte, work_ram_write_byte>::read_word(a);
    return load_be16(&m68k_ram[a]);
}
void work_ram_write_word(u32 a, u32 v) {
    a &= 0xFFFF;
    if (a == 0xFFFF) return ByBytes<work_ram_read_byte, work_ram_write_byte>::write_word(a, v);
    store_be16(&m68k_ram[a], static_cast<u16>(v));
}
// a+2 is not masked here because the word reader masks it, so a long at 0xFFFE ends at offset
// 0x0001.
u32 work_ram_read_long(u32 a) { return work_ram_read_word(a) << 16 | work_ram_read_word(a + 2); }
void work_ram_write_long(u32 a, u32 v) {
    work_ram_write_word(a, v >> 16);
    work_ram_write_word(a + 2, v);
}

// ---- Z80 area (0xA00000-0xA0FFFF) -------------------------------------------------------

u32 z80_area_read_byte(u32 a) {
    // Only the first 8 KB (Z80 RAM) and offsets 0x4000-0x4003 (the sound chip) are decoded;
    // everything else reads back the address's low byte.
    const u32 off = a & 0xFFFF;
    if (off < 0x2000) return z80_ram[off];
    if (off >= 0x4000 && off < 0x4004) return ym2612_status_v024();
    return a & 0xFF;
}
void z80_area_write_byte(u32 a, u32 v) {
    const u32 off = a & 0xFFFF;
    if (off < 0x2000) {
        z80_ram[off] = static_cast<u8>(v);
    } else if (off >= 0x4000 && off < 0x4004) {
        // All four port addresses reach the chip; off & 3 tells it which port was written.
        ym2612_port_write_v024(off & 3, static_cast<u8>(v));
    }
}
u32 z80_area_read_word(u32 a) {
    const u32 off = a & 0xFFFF;
    // The status appears in both bytes: status 0x80 reads as 0x8080.
    if (off >= 0x4000 && off < 0x4004) return ym2612_status_v024() * 0x101u;
    if (off < 0x2000) return ByBytes<z80_area_read_byte, z80_area_write_byte>::read_word(a);
    // Unlike the byte reader, a word read of an undecoded offset returns the low 16 bits of the
    // address.
    return a & 0xFFFF;
}
using Z80AreaBytes = ByBytes<z80_area_read_byte, z80_area_write_byte>;
u32 z80_area_read_long(u32 a) { return z80_area_read_word(a) << 16 | z80_area_read_word(a + 2); }

// ---- I/O ports (0xA10000-0xA1001F, odd addresses) ----------------------------------------

u32 io_read_byte(u32 a) {
    // Only odd offsets below 0x20 are registers; any other address reads as its low byte.
    const u32 off = a & 0xFFF;
    if (off >= 0x20 || (off & 1) == 0) return a & 0xFF;
    switch (off) {
        case 0x01:
            return io_version_bits != nullptr ? io_version_bits() : 0;
        case 0x03:
        case 0x05: {
            // 0x03 gives port 0 and 0x05 gives port 1.
            const u32 port = (off - 3) / 2;
            const u8 input =
                io_port_device_read != nullptr ? io_port_device_read(port) : kIoPortNoDevice;
            const u8 output = io_port_regs.control[port];
            // Control bits set to 1 mark outputs, which read the latched data; bits set to 0 read
            // the device. For example, control 0x40, input 0x3F and data 0x40 read as 0x7F.
            return (input & ~output & 0xFF) | (io_port_regs.data[port] & output);
        }
        case 0x07:
            // The third data port is not routed to a device and always reads 0xFF.
            return 0xFF;
        case 0x09:
        case 0x0B:
        case 0x0D:
            // 0x09, 0x0B and 0x0D map to control registers 0, 1 and 2.
            return io_port_regs.control[(off - 9) / 2];
        default:
            return 0;  // serial registers
    }
}
void io_write_byte(u32 a, u32 v) {
    const u32 off = a & 0xFFF;
    if (off >= 0x20 || (off & 1) == 0) return;
    switch (off) {
        case 0x03:
        case 0x05: {
            const u32 port          = (off - 3) / 2;
            const u8 output         = io_port_regs.control[port];
            // Output bits take v, and input bits are forced to 1: control 0x40 with v = 0x00
            // latches 0xBF. The device hook then sees that whole byte.
            io_port_regs.data[port] = static_cast<u8>((v & output) | ~output);
            if (io_port_device_write != nullptr)
                io_port_device_write(port, io_port_regs.data[port]);
            break;
        }
        case 0x09:
        case 0x0B:
            io_port_regs.control[(off - 9) / 2] = static_cast<u8>(v);
            break;
        case 0x0D:
            io_port_regs.control[2] = static_cast<u8>(v);
            // Lines just turned into inputs (v bit 0) get their latch bit set to 1, which matches
            // the rule the data-port write keeps.
            io_port_regs.data[2]    = static_cast<u8>(io_port_regs.data[2] | ~v);
            break;
        default:
            break;  // version, expansion data, serial registers
    }
}
// A word at an even address carries its odd register in the low byte; the even byte reads
// as unmapped.
u32 io_read_word(u32 a) { return (a & 0xFF00) | io_read_byte(a | 1); }
// Only the low byte of v reaches the odd register; the high byte is dropped.
void io_write_word(u32 a, u32 v) { io_write_byte(a | 1, v); }
// A long covers two registers, for example 0xA10002 and 0xA10004.
u32 io_read_long(u32 a) { return io_read_word(a) << 16 | io_read_word(a + 2); }
void io_write_long(u32 a, u32 v) {
    io_write_word(a, v >> 16);
    io_write_word(a + 2, v);
}

// ---- Z80 control (0xA11000) and boot ROM switch (0xA14000) --------------------------------

// The decoded addresses have bits 1-7 and 10-11 clear; the routine is bits 8-9 and bit 0.
bool control_decodes(u32 a) { return (a & 0xCFE) == 0; }

// Declared ahead because control_write_byte needs it before its definition further down, next to
// the map it rewrites.
void set_cart_visible(u32 bit);

u32 control_read_byte(u32 a) {
    if (!control_decodes(a)) return a & 0xFF;
    // The same set serves both the 0xA11000 and 0xA14000 pages, and page tells them apart. For
    // 0xA11100, page is 1 and reg is 1.
    const u32 page = (a >> 12) & 0xF;
    const u32 reg  = (a >> 8) & 3;
    // Bus request reads at the even byte of 0xA11100, and the value is inverted from the stored
    // line.
    if (page == 1 && reg == 1 && (a & 1) == 0) return z80_busreq_v024 != 0 ? 0 : 1;
    if (page == 4 && reg == 1 && (a & 1) == 1) return cart_visible_v024 & 1;
    return a & 0xFF;
}
void control_write_byte(u32 a, u32 v) {
    if (!control_decodes(a)) return;
    const u32 page = (a >> 12) & 0xF;
    const u32 reg  = (a >> 8) & 3;
    if (page == 1 && (a & 1) == 0) {
        if (reg == 1) {
            z80_busreq_v024 = v & 1;
        } else if (reg == 2) {
            z80_reset_line_v024 = v & 1;
            // Writing 0 to 0xA11200 resets the Z80 right away; writing 1 only records the line.
            if ((v & 1) == 0) z80_reset_v024();
        }
    } else if (page == 4 && reg == 1 && (a & 1) == 1) {
        // 0xA14101 only switches page 0 when the boot ROM is configured; otherwise the write is
        // ignored.
        if (cfg(cfg_gen_use_bios) != 0) set_cart_visible(v & 1);
    }
}
// Words reach the even register with their high byte and the odd one with their low byte.
u32 control_read_word(u32 a) {
    // An odd word address is not decoded, and it reads back the address's low 16 bits.
    if ((a & 1) != 0) return a & 0xFFFF;
    return control_read_byte(a) << 8 | control_read_byte(a + 1);
}
void control_write_word(u32 a, u32 v) {
    if ((a & 1) != 0) return;
    // A word 0x0100 written to 0xA11100 sets bus request from the high byte. The low byte goes to
    // 0xA11101, which page 1 ignores because it is odd.
    control_write_byte(a, v >> 8);
    control_write_byte(a + 1, v);
}
u32 control_read_long(u32 a) { return control_read_word(a) << 16 | control_read_word(a + 2); }
void control_write_long(u32 a, u32 v) {
    control_write_word(a, v >> 16);
    control_write_word(a + 2, v);
}

// ---- Cartridge control (0xA13000) ---------------------------------------------------------

u32 cart_control_read_byte(u32 a) {
    const u32 off = a & 0x1F;
    // The four offsets 0x0C-0x0F return the constant's bytes in big-endian order, so offset 0x0C
    // gives its top byte.
    if (off >= 0x0C && off < 0x10) return (0x4D415253u >> (8 * (3 - (off - 0x0C)))) & 0xFF;
    // 0x11 maps to slot 0, 0x13 to slot 1, and so on up to 0x1F for slot 7.
    if (off >= 0x11 && (off & 1) == 1) return cart_banks_v024[(off - 0x11) / 2];
    return a & 0xFF;
}
void cart_control_write_byte(u32 a, u32 v) {
    const u32 off = a & 0x1F;
    if (off < 0x11 || (off & 1) == 0) return;
    const u32 slot        = (off - 0x11) / 2;
    // The written value is stored for every slot, including slot 0, so it reads back unchanged.
    cart_banks_v024[slot] = static_cast<u8>(v);
    if (slot == 0) {
        // Slot 0 bit 0 opens the save RAM window to every address, and a clear bit 0 shuts it.
        save_ram_v024.enable_limit = (v & 1) != 0 ? 0xFFFFFFFF : 0;
    } else {
        // The other slots copy the chosen bank from the captured image into the slot's place in
        // cart_rom.
        cart_bank_copy_v024(slot, static_cast<u32>(cart_bank_image_offset(v)));
    }
}
u32 cart_control_read_word(u32 a) {
    const u32 off = a & 0x1F;
    // Whole-word reads of the constant at 0x0C and 0x0E skip the byte path. The byte path would
    // read the even byte as the address byte.
    if (off == 0x0C) return 0x4D41;
    if (off == 0x0E) return 0x5253;
    return ByBytes<cart_control_read_byte, cart_control_write_byte>::read_word(a);
}
u32 cart_control_read_long(u32 a) {
    if ((a & 0x1F) == 0x0C) return 0x4D415253;
    return cart_control_read_word(a) << 16 | cart_control_read_word(a + 2);
}
// Word writes land on the odd register with the low byte of v, so a word write to 0xA13012 sets
// slot 1.
void cart_control_write_word(u32 a, u32 v) { cart_control_write_byte(a | 1, v); }
void cart_control_write_long(u32 a, u32 v) {
    cart_control_write_word(a, v >> 16);
    cart_control_write_word(a + 2, v);
}

// ---- VDP ports (0xC00000-0xC0001F) ----------------------------------------------------------

u32 vdp_read_word_port(u32 a) {
    const u32 off = a & 0xFFF;
    if (off >= 0x20) return a & 0xFFFF;
    // Offsets 0-3 mirror the data port and 4-7 mirror the control/status port.
    if (off < 4) return vdp_read_data();
    if (off < 8) return vdp_read_status();
    if (off < 0x0A) return vdp_read_hv_counter() & 0xFF00;  // the line counter, then 0
    return a & 0xFFFF;
}
u32 vdp_read_byte_port(u32 a) {
    const u32 off = a & 0xFFF;
    if (off >= 0x20 || off < 4) return a & 0xFF;  // a byte read of the data port: unmapped
    if (off < 8) {
        // Status is returned a byte at a time: the even byte gives the high half and the odd byte
        // the low half.
        const u32 w = vdp_read_status();
        return (off & 1) != 0 ? w & 0xFF : w >> 8;
    }
    // Only 0x08 gives a byte of the H/V counter; 0x09 and the other offsets up to 0x1F read 0.
    if (off == 0x08) return vdp_read_hv_counter() >> 8;
    return 0;
}
void vdp_write_word_port(u32 a, u32 v) {
    const u32 off = a & 0xFFF;
    // Writes to 0x08 and above, the H/V counter included, are dropped.
    if (off >= 0x20) return;
    if (off < 4) {
        vdp_write_data_v024(static_cast<u16>(v));
    } else if (off < 8) {
        vdp_write_control_v024(static_cast<u16>(v));
    }
}
void vdp_write_byte_port(u32 a, u32 v) {
    // A byte reaches a port as the byte in both halves; the PSG (0x11) is silent here.
    if ((a & 0xFFF) < 8) vdp_write_word_port(a, (v & 0xFF) * 0x101u);
}
// A long at 0xC00000 reads the data port twice, because offsets 0 and 2 both decode to it.
u32 vdp_read_long_port(u32 a) { return vdp_read_word_port(a) << 16 | vdp_read_word_port(a + 2); }
void vdp_write_long_port(u32 a, u32 v) {
    vdp_write_word_port(a, v >> 16);
    vdp_write_word_port(a + 2, v);
}

// Page 0 and the code fetch of the first 64 KB follow the cartridge-visible bit.
void set_cart_visible(u32 bit) {
    // Only the first 4 KB page switches handler sets; the rest of the cartridge range keeps the
    // cartridge set.
    cart_visible_v024 = bit & 1;
    m68k_page_table_v024[0] =
        cart_visible_v024 != 0 ? &m68k_cart_set_v024 : &m68k_boot_rom_set_v024;
    m68k_init_fetch_pages_v024(cart_visible_v024);
}

// The 32X register page through its slot, read when the map is laid.
u32 s32x_regs_read_byte(u32 a) { return m68k_s32x_sets_v024.registers.read_byte(a); }
// Each call looks up the registers slot at that moment.
u32 s32x_regs_read_word(u32 a) { return m68k_s32x_sets_v024.registers.read_word(a); }
u32 s32x_regs_read_long(u32 a) { return m68k_s32x_sets_v024.registers.read_long(a); }
void s32x_regs_write_byte(u32 a, u32 v) { m68k_s32x_sets_v024.registers.write_byte(a, v); }
void s32x_regs_write_word(u32 a, u32 v) { m68k_s32x_sets_v024.registers.write_word(a, v); }
void s32x_regs_write_long(u32 a, u32 v) { m68k_s32x_sets_v024.registers.write_long(a, v); }
constexpr M68kHandlerSet kS32xRegsSet{s32x_regs_read_byte,  s32x_regs_read_word,
                                      s32x_regs_read_long,  s32x_regs_write_byte,
                                      s32x_regs_write_word, s32x_regs_write_long};

}  // namespace

// ---- Handler sets -------------------------------------------------------------------------

const M68kHandlerSet m68k_cart_set_v024{
    cart_read_byte,  CartBytes::read_word,       CartBytes::read_long,
    cart_write_byte, CartWideWrites::write_word, CartWideWrites::write_long};
// Read-only, and it serves only the single page that set_cart_visible or the reset points at it.
const M68kHandlerSet m68k_boot_rom_set_v024 = ByBytes<boot_rom_read_byte, ignore_write>::kSet;
const M68kHandlerSet m68k_work_ram_set_v024{work_ram_read_byte,  work_ram_read_word,
                                            work_ram_read_long,  work_ram_write_byte,
                                            work_ram_write_word, work_ram_write_long};
// Reads decode the sound chip status for whole words. Writes are split into bytes, so a word write
// at 0x4000 reaches ports 0 and 1 in turn.
const M68kHandlerSet m68k_z80_area_set_v024{z80_area_read_byte,       z80_area_read_word,
                                            z80_area_read_long,       z80_area_write_byte,
                                            Z80AreaBytes::write_word, Z80AreaBytes::write_long};
const M68kHandlerSet m68k_io_set_v024{io_read_byte,  io_read_word,  io_read_long,
                                      io_write_byte, io_write_word, io_write_long};
const M68kHandlerSet m68k_z80_control_set_v024{control_read_byte,  control_read_word,
                                               control_read_long,  control_write_byte,
                                               control_write_word, control_write_long};
const M68kHandlerSet m68k_cart_control_set_v024{cart_control_read_byte,  cart_control_read_word,
                                                cart_control_read_long,  cart_control_write_byte,
                                                cart_control_write_word, cart_control_write_long};
const M68kHandlerSet m68k_vdp_set_v024{vdp_read_byte_port,  vdp_read_word_port,
                                       vdp_read_long_port,  vdp_write_byte_port,
                                       vdp_write_word_port, vdp_write_long_port};
const M68kHandlerSet m68k_cart_window_set_v024 = ByBytes<cart_window_read_byte, ignore_write>::kSet;
// Read-only, like the 0x880000 window; its bank comes from s32x_rom_bank_v024 at each access.
const M68kHandlerSet m68k_banked_window_set_v024 =
    ByBytes<banked_window_read_byte, ignore_write>::kSet;

namespace {
// The 32X memories through their slots (the sets are copied when the map is laid, so the
// unit fills them before the power-on lays it).
struct S32xSlotSets {
    // Each forwarder reads m68k_s32x_sets_v024 on every call, so filling the slots later still
    // takes effect on pages that are already laid.
    static u32 sdram_rb(u32 a) { return m68k_s32x_sets_v024.sdram.read_byte(a); }
    static u32 sdram_rw(u32 a) { return m68k_s32x_sets_v024.sdram.read_word(a); }
    static u32 sdram_rl(u32 a) { return m68k_s32x_sets_v024.sdram.read_long(a); }
    static void sdram_wb(u32 a, u32 v) { m68k_s32x_sets_v024.sdram.write_byte(a, v); }
    static void sdram_ww(u32 a, u32 v) { m68k_s32x_sets_v024.sdram.write_word(a, v); }
    static void sdram_wl(u32 a, u32 v) { m68k_s32x_sets_v024.sdram.write_long(a, v); }
    static u32 fb_rb(u32 a) { return m68k_s32x_sets_v024.frame_buffer.read_byte(a); }
    static u32 fb_rw(u32 a) { return m68k_s32x_sets_v024.frame_buffer.read_word(a); }
    static u32 fb_rl(u32 a) { return m68k_s32x_sets_v024.frame_buffer.read_long(a); }
    static void fb_wb(u32 a, u32 v) { m68k_s32x_sets_v024.frame_buffer.write_byte(a, v); }
    static void fb_ww(u32 a, u32 v) { m68k_s32x_sets_v024.frame_buffer.write_word(a, v); }
    static void fb_wl(u32 a, u32 v) { m68k_s32x_sets_v024.frame_buffer.write_long(a, v); }
    static u32 ow_rb(u32 a) { return m68k_s32x_sets_v024.overwrite.read_byte(a); }
    static u32 ow_rw(u32 a) { return m68k_s32x_sets_v024.overwrite.read_word(a); }
    static u32 ow_rl(u32 a) { return m68k_s32x_sets_v024.overwrite.read_long(a); }
    static void ow_wb(u32 a, u32 v) { m68k_s32x_sets_v024.overwrite.write_byte(a, v); }
    static void ow_ww(u32 a, u32 v) { m68k_s32x_sets_v024.overwrite.write_word(a, v); }
    static void ow_wl(u32 a, u32 v) { m68k_s32x_sets_v024.overwrite.write_long(a, v); }
};
constexpr M68kHandlerSet kSdramSet{S32xSlotSets::sdram_rb, S32xSlotSets::sdram_rw,
                                   S32xSlotSets::sdram_rl, S32xSlotSets::sdram_wb,
                                   S32xSlotSets::sdram_ww, S32xSlotSets::sdram_wl};
constexpr M68kHandlerSet kFrameBufferSet{S32xSlotSets::fb_rb, S32xSlotSets::fb_rw,
                                         S32xSlotSets::fb_rl, S32xSlotSets::fb_wb,
                                         S32xSlotSets::fb_ww, S32xSlotSets::fb_wl};
constexpr M68kHandlerSet kOverwriteSet{S32xSlotSets::ow_rb, S32xSlotSets::ow_rw,
                                       S32xSlotSets::ow_rl, S32xSlotSets::ow_wb,
                                       S32xSlotSets::ow_ww, S32xSlotSets::ow_wl};
}  // namespace

namespace {
// Read-only; writes to the BIOS pages are ignored.
constexpr M68kHandlerSet kScdBiosSet = ByBytes<scd_bios_read_byte, ignore_write>::kSet;
constexpr M68kHandlerSet kPrgRamSet  = ByBytes<prg_ram_read_byte, prg_ram_write_byte>::kSet;
constexpr M68kHandlerSet kWordRamSet = ByBytes<word_ram_read_byte, word_ram_write_byte>::kSet;
}  // namespace

// Cartridge space begins with the CD BIOS and PRG-RAM. Here the 0x600000 range stays unmapped
// instead of reaching the 32X SDRAM, and the I/O and control pages match the cartridge map.
const std::array<M68kMapRun, 24> m68k_map_segacd_v024{{
    {&kScdBiosSet, 32},                   // 0x000000 Sega CD BIOS
    {&kPrgRamSet, 32},                    // 0x020000 PRG-RAM, first 128 KB
    {&m68k_unmapped_set, 448},            // 0x040000
    {&kWordRamSet, 128},                  // 0x200000 word RAM
    {&m68k_unmapped_set, 896},            // 0x280000
    {&m68k_unmapped_set, 64},             // 0x600000 reads the address
    {&m68k_unmapped_set, 447},            // 0x640000
    {&m68k_unmapped_set, 1},              // 0x7FF000 reads the address
    {&m68k_unmapped_set, 64},             // 0x800000
    {&kFrameBufferSet, 32},               // 0x840000 32X frame buffer
    {&kOverwriteSet, 32},                 // 0x860000 its overwrite image
    {&m68k_cart_window_set_v024, 128},    // 0x880000
    {&m68k_banked_window_set_v024, 256},  // 0x900000
    {&m68k_z80_area_set_v024, 16},        // 0xA00000 Z80 area
    {&m68k_io_set_v024, 1},               // 0xA10000 I/O
    {&m68k_z80_control_set_v024, 1},      // 0xA11000 Z80 bus request and reset
    {&m68k_scd_gate_array_set, 1},        // 0xA12000 Sega CD gate array
    {&m68k_cart_control_set_v024, 1},     // 0xA13000 cartridge control
    {&m68k_z80_control_set_v024, 1},      // 0xA14000 boot ROM switch
    {&kS32xRegsSet, 1},                   // 0xA15000 32X system registers
    {&m68k_unmapped_set, 490},            // 0xA16000
    {&m68k_vdp_set_v024, 1},              // 0xC00000 VDP ports
    {&m68k_unmapped_set, 1007},           // 0xC01000
    {&m68k_work_ram_set_v024, 16},        // 0xFF0000 work RAM
}};

// The runs add up to 4096 pages, so every page from 0x000000 to 0xFFFFFF is covered.
const std::array<M68kMapRun, 19> m68k_map_cart_v024{{
    {&m68k_cart_set_v024, 1024},          // 0x000000 cartridge
    {&m68k_unmapped_set, 512},            // 0x400000
    {&kSdramSet, 64},                     // 0x600000 32X SDRAM
    {&m68k_unmapped_set, 512},            // 0x640000
    {&kFrameBufferSet, 32},               // 0x840000 32X frame buffer
    {&kOverwriteSet, 32},                 // 0x860000 its overwrite image
    {&m68k_cart_window_set_v024, 128},    // 0x880000 cartridge from offset 0
    {&m68k_banked_window_set_v024, 256},  // 0x900000 cartridge through the 32X bank
    {&m68k_z80_area_set_v024, 16},        // 0xA00000 Z80 area
    {&m68k_io_set_v024, 1},               // 0xA10000 I/O
    {&m68k_z80_control_set_v024, 1},      // 0xA11000 Z80 bus request and reset
    {&m68k_scd_gate_array_set, 1},        // 0xA12000 Sega CD gate array
    {&m68k_cart_control_set_v024, 1},     // 0xA13000 cartridge control
    {&m68k_z80_control_set_v024, 1},      // 0xA14000 boot ROM switch
    {&kS32xRegsSet, 1},                   // 0xA15000 32X system registers
    {&m68k_unmapped_set, 490},            // 0xA16000
    {&m68k_vdp_set_v024, 1},              // 0xC00000 VDP ports
    {&m68k_unmapped_set, 1007},           // 0xC01000
    {&m68k_work_ram_set_v024, 16},        // 0xFF0000 work RAM
}};

// Runs are written in order from page 0. Runs past kM68kBusPages are cut short. Pages beyond the
// runs' total keep whatever set they held before.
void m68k_lay_map_v024(std::span<const M68kMapRun> runs) {
    u32 page = 0;
    for (const auto& run : runs) {
        for (u32 i = 0; i < run.pages && page < kM68kBusPages; ++i) {
            m68k_page_table_v024[page++] = run.set;
        }
    }
}

// Lays only the run list and does not consult the cartridge-visible bit.
void m68k_map_segacd_reset_v024() { m68k_lay_map_v024(m68k_map_segacd_v024); }

// Always puts the cartridge on page 0, whatever cart_visible_v024 holds.
void m68k_build_memory_map_v024() { m68k_lay_map_v024(m68k_map_cart_v024); }

void m68k_map_reset_v024() {
    m68k_lay_map_v024(m68k_map_cart_v024);
    // With the boot ROM configured and the cartridge hidden, page 0 goes back to the boot ROM
    // after the cartridge map overwrote it.
    if (cfg(cfg_gen_use_bios) != 0 && cart_visible_v024 != 1) {
        m68k_page_table_v024[0] = &m68k_boot_rom_set_v024;
    }
}

void save_ram_detect_v024() {
    SaveRamWindowV024& w = save_ram_v024;
    // The window is cleared first, so a header without save RAM leaves no trace of an earlier
    // cartridge.
    w                    = SaveRamWindowV024{};
    if (cart_rom[0x1B0] != 'R' || cart_rom[0x1B1] != 'A') return;
    // Start and end are masked to 24 bits and form an inclusive range.
    const u32 start = load_be32(&cart_rom[0x1B4]) & 0xFFFFFF;
    const u32 end   = load_be32(&cart_rom[0x1B8]) & 0xFFFFFF;
    if (end < start) return;  // an empty range: no save RAM
    w.start = start;
    // The size is clamped to the buffer. With start 0x200001 and end 0x203FFF the size is 0x3FFF,
    // so end stays 0x203FFF unless kCartSramBytes is smaller.
    w.size  = std::min<u32>(end - start + 1, kCartSramBytes);
    w.end   = start + w.size - 1;
}

void m68k_map_power_on_v024() {
    cart_banks_v024     = {0, 1, 2, 3, 4, 5, 6, 7};
    // With the boot ROM configured, power-on starts with the cartridge hidden, which the next
    // m68k_map_reset_v024 turns into the boot ROM on page 0.
    cart_visible_v024   = cfg(cfg_gen_use_bios) != 0 ? 0 : 1;
    z80_busreq_v024     = 1;
    z80_reset_line_v024 = 0;
    s32x_rom_bank_v024  = 0;
}

// Sizes above the ROM buffer are clamped. The capture holds the image before any bank copy
// overwrites it, so selecting an earlier bank later restores its bytes.
void cart_bank_source_capture_v024(u32 size) {
    size = std::min<u32>(size, kCartRomSize);
    bank_source.assign(cart_rom.begin(), cart_rom.begin() + size);
}

void cart_bank_copy_v024(u32 slot, u32 source_offset) {
    if (slot >= 8) return;
    const u32 have = static_cast<u32>(bank_source.size());
    // Offsets past the captured image copy nothing, and so does an empty capture.
    if (source_offset >= have) return;
    // The copy is shortened at the image's end. With 0x300000 bytes captured and offset 0x2C0000,
    // at most 0x40000 bytes are copied.
    const u32 count = std::min<u32>(kCartBankBytes, have - source_offset);
    std::copy_n(bank_source.begin() + source_offset, count,
                cart_rom.begin() + cart_bank_slot_offset(slot));
}

void m68k_map_reset_records_v024() {
    // Returns every record to its declared starting value, then lays the cartridge map, which puts
    // the cartridge on page 0 because the visible bit is now 1.
    save_ram_v024               = SaveRamWindowV024{};
    cart_visible_v024           = 1;
    cart_banks_v024             = {0, 1, 2, 3, 4, 5, 6, 7};
    s32x_rom_bank_v024          = 0;
    z80_busreq_v024             = 1;
    z80_reset_line_v024         = 0;
    scd_word_ram_main_owns_v024 = nullptr;
    m68k_s32x_sets_v024         = {m68k_unmapped_set, m68k_unmapped_set, m68k_unmapped_set,
                                   m68k_unmapped_set};
    // After this, bank writes copy nothing until cart_bank_source_capture_v024 runs again.
    bank_source.clear();
    m68k_build_memory_map_v024();
}

}  // namespace varn
