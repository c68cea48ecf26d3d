// The 32X registers as the SH-2s (0x4000-0x410F) and the 68000 (0xA15100-0xA153FF) see them.

#include <algorithm>

#include "base/config.h"
#include "base/endian.h"
#include "genesis/bus/bus.h"
#include "genesis/runtime/scheduler.h"
#include "genesis/vdp/render_output.h"
#include "genesis/vdp/vdp.h"
#include "m68k/m68k.h"
#include "memory/memory.h"
#include "memory/store_marks.h"
#include "runtime/machine_table.h"
#include "runtime/region.h"
#include "runtime/sound_output.h"
#include "runtime/thread_link.h"
#include "s32x/s32x.h"
#include "s32x/s32x_internal.h"
#include "sh2/sh2.h"
#include "sh2/sh2_bus.h"
#include "sh2/sh2_onchip.h"
#include "sh2/sh2_speed_paths.h"

namespace varn {

using namespace s32x_detail;

// ---- the SH-2s' view of the system registers (0x4000-0x403F) ----

namespace s32x_detail {

// Reads a system register word with no side effects: the FIFO at 0x12 shows its oldest word
// without removing it. The byte path and the word path (except the FIFO) both come through here.
// Core picks which core's interrupt mask is reported at 0x00. Masking with 0x3E folds an odd
// offset onto its word.
template <u32 Core>
u16 sysreg_peek(u32 o) {
    auto& r = R();
    switch (o & 0x3E) {
        case 0x00: {
            // The adapter byte moves to the high half with bit 8 cleared; bit 8 is then set only
            // on the Sega CD machine kind, and bit 9 is always set. Example: adapter 0x81, not
            // Sega CD, mask 0x0F gives 0x8000 | 0x200 | 0x0F = 0x820F.
            const u32 cart = machine_kind == kMachineSegaCd ? 0x100 : 0;
            return static_cast<u16>(((u32{r.adapter} << 8) & ~0x100u) | 0x200 | cart |
                                    r.int_mask[Core]);
        }
        case 0x02:
            return 0x4002;
        case 0x04:
            return r.hcount;
        case 0x06:
            return r.dreq_ctrl;
        case 0x08:
            return r.dreq_src_hi;
        case 0x0A:
            return r.dreq_src_lo;
        case 0x0C:
            return r.dreq_dst_hi;
        case 0x0E:
            return r.dreq_dst_lo;
        case 0x10:
            return r.dreq_len;
        case 0x12:
            // An empty FIFO reads 0 rather than a stale word.
            return r.fifo_fill != 0 ? r.fifo[0] : 0;
        case 0x14:
        case 0x16:
        case 0x18:
        case 0x1A:
        case 0x1C:
            // The five clear registers at 0x14-0x1C map in order to irq_clear[0..4]; for example,
            // 0x18 gives (0x18 - 0x14) / 2 = 2.
            return r.irq_clear[((o & 0x3E) - 0x14) / 2];
        default:
            break;
    }
    // 0x20-0x2F are the communication words, kept as 16 big-endian bytes. For example, 0x26 reads
    // comm[6] and comm[7], and comm_touch is told about the two bytes before the read.
    if ((o & 0x3E) >= 0x20 && (o & 0x3E) < 0x30) {
        comm_touch(o & 0x0E, 2);
        return load_be16(&r.comm[o & 0x0E]);
    }
    // The PWM registers are passed on with the same 0x30-0x38 offsets that s32x_pwm_read switches
    // on.
    if ((o & 0x3E) >= 0x30 && (o & 0x3E) <= 0x38) return s32x_pwm_read(o & 0x3E);
    return 0;
}

// This is the only read with a side effect. A word read at 0x12 pops the FIFO and counts dreq_len
// down by one, which wraps from 0 to 0xFFFF as a u16. Byte reads of the FIFO go through
// sysreg_peek and pop nothing.
template <u32 Core>
u32 sysreg_read_word(u32 a) {
    const u32 o = a & 0x3E;
    if (o == 0x12) {  // the FIFO: the oldest word leaves it
        R().dreq_len = static_cast<u16>(R().dreq_len - 1);
        return s32x_fifo_pop();
    }
    return sysreg_peek<Core>(o);
}

// Decides which byte offsets answer a byte read; the rest read 0. In 0x10-0x1C only even bytes
// answer, so 0x12 gives the FIFO head's high byte and 0x13 gives 0. Offsets 0x03, 0x04, 0x09-0x0B
// and 0x0D-0x0F also read 0.
bool byte_readable(u32 o) {
    if (o <= 0x02 || (o >= 0x05 && o <= 0x08) || o == 0x0C) return true;
    if (o >= 0x10 && o <= 0x1C) return (o & 1) == 0;
    if (o >= 0x20 && o <= 0x32) return true;
    return o == 0x34 || o == 0x36 || o == 0x38;
}

template <u32 Core>
u32 sysreg_read_byte(u32 a) {
    // The mask 0x3F keeps bit 0, which selects the byte lane at the end.
    const u32 o = a & 0x3F;
    // The communication bytes first: the cores poll them.
    if ((o & 0x30) == 0x20) {
        comm_touch(o, 1);
        return R().comm[o & 0x0F];
    }
    if (!byte_readable(o)) return 0;
    const u16 w = sysreg_peek<Core>(o);
    return (o & 1) ? (w & 0xFF) : (w >> 8);
}

template <u32 Core>
u32 sysreg_read_long(u32 a) {
    // Two word reads: the word at a forms the high half and the word at a + 2 the low half.
    return sysreg_read_word<Core>(a) << 16 | sysreg_read_word<Core>(a + 2);
}

// fen_busy is set to 2 here and held until s32x_hint_line clears it to 0 on the next H line.
void write_adapter(u8 v) {
    R().adapter  = v;
    R().fen_busy = 2;
    mark_adapter_store();
}

// The store is marked only when the byte actually changes, so writing back the same value leaves
// no mark.
void write_comm_byte(u32 o, u8 v) {
    comm_touch(o, 1);
    u8& b = R().comm[o & 0x0F];
    if (b == v) return;
    b = v;
    mark_comm_store(o);
}

// At 0x00 the high byte goes to the adapter and the low byte sets this core's own mask; the other
// core's mask is untouched. Writes to 0x02 and 0x12 are ignored.
template <u32 Core>
void sysreg_write_word(u32 a, u32 value) {
    auto& r     = R();
    const u32 o = a & 0x3E;
    const u16 v = static_cast<u16>(value);
    switch (o) {
        case 0x00:
            write_adapter(static_cast<u8>(v >> 8));
            set_mask(Core, static_cast<u8>(v));
            return;
        case 0x04:
            r.hcount = static_cast<u8>(v);
            return;
        case 0x06:
            r.dreq_ctrl = v;
            // Any change to DREQ control restarts the FIFO.
            s32x_fifo_restart();
            return;
        case 0x08:
            r.dreq_src_hi = v & 0xFF;
            return;
        case 0x0A:
            // The source low word is kept even: writing 0x1235 stores 0x1234.
            r.dreq_src_lo = v & 0xFFFE;
            return;
        case 0x0C:
            r.dreq_dst_hi = v & 0xFF;
            return;
        case 0x0E:
            r.dreq_dst_lo = v;
            return;
        case 0x10:
            // The length is kept a multiple of 4: writing 0x0107 stores 0x0104.
            r.dreq_len = v & 0xFFFC;
            return;
        case 0x14:
        case 0x16:
        case 0x18:
        case 0x1A:
        case 0x1C:
            r.irq_clear[(o - 0x14) / 2] = v;
            return;
        default:
            break;
    }
    if (o >= 0x20 && o < 0x30) {
        comm_touch(o & 0x0E, 2);
        // As with single bytes, the word is stored and marked only when it differs from the
        // current value.
        if (load_be16(&r.comm[o & 0x0E]) != static_cast<u16>(v)) {
            store_be16(&r.comm[o & 0x0E], static_cast<u16>(v));
            mark_comm_store(o);
        }
    } else if (o >= 0x30 && o <= 0x38) {
        s32x_pwm_write(o, v);
    }
}

// Only the listed byte offsets and the comm bytes take byte writes. A write to 0x07, the low byte
// of DREQ control, restarts the FIFO, while a write to 0x06 does not. PWM control halves are
// merged with the current value and then written as a whole word.
template <u32 Core>
void sysreg_write_byte(u32 a, u32 value) {
    auto& r     = R();
    const u32 o = a & 0x3F;
    const u8 v  = static_cast<u8>(value);
    switch (o) {
        case 0x00:
            write_adapter(v);
            return;
        case 0x01:
            set_mask(Core, v);
            return;
        case 0x05:
            r.hcount = v;
            return;
        case 0x06:
            r.dreq_ctrl = static_cast<u16>((r.dreq_ctrl & 0x00FF) | v << 8);
            return;
        case 0x07:
            r.dreq_ctrl = static_cast<u16>((r.dreq_ctrl & 0xFF00) | v);
            s32x_fifo_restart();
            return;
        case 0x30:
            s32x_pwm_write(0x30, static_cast<u16>((r.pwm_ctrl & 0x00FF) | v << 8));
            return;
        case 0x31:
            s32x_pwm_write(0x30, static_cast<u16>((r.pwm_ctrl & 0xFF00) | v));
            return;
        default:
            break;
    }
    if (o >= 0x20 && o < 0x30) write_comm_byte(o, v);
}

template <u32 Core>
void sysreg_write_long(u32 a, u32 v) {
    // The high half goes to a and then the low half to a + 2, as two word writes.
    sysreg_write_word<Core>(a, v >> 16);
    sysreg_write_word<Core>(a + 2, v & 0xFFFF);
}

// ---- the SH-2s' view of the 32X VDP registers (0x4100-0x410F) ----

u32 vdp_read_word(u32 a) { return s32x_vdp_read(a & 0x0E); }
// The byte is taken from the register's word: an odd address gives the low byte.
u32 vdp_read_byte(u32 a) {
    const u16 w = s32x_vdp_read(a & 0x0E);
    return (a & 1) ? (w & 0xFF) : (w >> 8);
}
u32 vdp_read_long(u32 a) { return vdp_read_word(a) << 16 | vdp_read_word(a + 2); }
// The status register, which waits poll, reached without the register switch.
u32 vdp_read_status_word(u32) { return s32x_vdp_status(); }
u32 vdp_read_status_byte(u32 a) {
    const u16 w = s32x_vdp_status();
    return (a & 1) ? (w & 0xFF) : (w >> 8);
}
void vdp_write_word(u32 a, u32 v) { s32x_vdp_write(a & 0x0E, static_cast<u16>(v)); }
// The byte is merged into the register's current value, read from its field in R(), and the whole
// word is written through s32x_vdp_write. Byte writes to 0x0C and 0x0E are dropped.
void vdp_write_byte(u32 a, u32 v) {
    // A byte reaches its half of the register; the other half keeps its value.
    const u32 o = a & 0x0E;
    u16 w       = 0;
    switch (o) {
        case 0x00:
            w = R().bitmap_mode;
            break;
        case 0x02:
            w = R().screen_shift;
            break;
        case 0x04:
            w = R().fill_len;
            break;
        case 0x06:
            w = R().fill_start;
            break;
        case 0x08:
            w = R().fill_data;
            break;
        case 0x0A:
            w = R().fb_ctrl;
            break;
        default:
            return;
    }
    // Example: fb_ctrl 0x1234 with 0xAB written to the odd address gives 0x12AB; written to the
    // even address it gives 0xAB34.
    w = (a & 1) ? static_cast<u16>((w & 0xFF00) | (v & 0xFF))
                : static_cast<u16>((w & 0x00FF) | (v & 0xFF) << 8);
    s32x_vdp_write(o, w);
}
void vdp_write_long(u32 a, u32 v) {
    vdp_write_word(a, v >> 16);
    vdp_write_word(a + 2, v & 0xFFFF);
}

// Fills each slot of a table with the same handler. Only the system register handlers depend on
// Core, and only through the mask. Entries 0x0A and 0x0B of the VDP read tables are replaced by
// the status readers. Each instantiation stores the same sh2_vdp_status_way.
template <u32 Core>
void fill_sh2_register_tables(Sh2RegisterTables& t) {
    t.sysregs.read_byte.fill(&sysreg_read_byte<Core>);
    t.sysregs.read_word.fill(&sysreg_read_word<Core>);
    t.sysregs.read_long.fill(&sysreg_read_long<Core>);
    t.sysregs.write_byte.fill(&sysreg_write_byte<Core>);
    t.sysregs.write_word.fill(&sysreg_write_word<Core>);
    t.sysregs.write_long.fill(&sysreg_write_long<Core>);
    t.vdpregs.read_byte.fill(&vdp_read_byte);
    t.vdpregs.read_word.fill(&vdp_read_word);
    t.vdpregs.read_byte[0x0A] = t.vdpregs.read_byte[0x0B] = &vdp_read_status_byte;
    t.vdpregs.read_word[0x0A] = t.vdpregs.read_word[0x0B] = &vdp_read_status_word;
    t.vdpregs.read_long.fill(&vdp_read_long);
    t.vdpregs.write_byte.fill(&vdp_write_byte);
    t.vdpregs.write_word.fill(&vdp_write_word);
    t.vdpregs.write_long.fill(&vdp_write_long);
    sh2_vdp_status_way = {&s32x_vdp_status, &s32x_vdp_blank_lasts};
    sh2_onchip_fill_tables(Core, t.onchip);
}

}  // namespace s32x_detail

// Builds the tables for both cores, then publishes a pointer to the communication bytes for the
// SH-2 side.
void s32x_detail::fill_sh2_register_tables() {
    fill_sh2_register_tables<0>(sh2_register_tables);
    fill_sh2_register_tables<1>(sh2s_register_tables);
    sh2_comm_bytes          = R().comm.data();
    sh2_adapter_word_marked = true;
}

namespace s32x_detail {

// ---- the 68000's view: 0xA15100-0xA153FF ----

bool ntsc_console() { return region.pal_flag == 0; }

// The boot runs before the BIOS overlay is mapped. In header mode the boot fills s32x_m68k_bios
// with the vectors that the overlay then shows.
void start_sh2s() {
    s32x_boot_sh2_program();
    emu_state_flags.fetch_or(kState32xActive);
    m68k_map_s32x_bios_overlay();
}

// The 1 MB cartridge bank at 0x900000: the bus reads it through m68k_banked_rom_offset; the
// DMA source map and the code pages follow it here.
void select_bank(u8 v) {
    // Only the low two bits choose one of four 1 MB banks. Example: v = 2 gives offset 0x200000,
    // so 0x900000-0x9FFFFF shows cart_rom from 0x200000, both for DMA and for fetches on the 16
    // pages 0x90-0x9F.
    R().bank       = v;
    const u32 bank = u32{v & 3u} << 20;
    vdp_dma_map_set(0x90, 0x10, {cart_rom.data(), kCartRomSize, bank, 0xFFFFF});
    for (u32 page = 0x90; page <= 0x9F; ++page) {
        m68k_set_fetch_page(
            page, m68k_fetch_page(M68kFetchKind::kPlain, kCartRomOffset + bank, 0x900000));
    }
}

// A byte of 0xA15100-0xA153FF; `mapped` false where the console answers with the address.
u32 a15_byte(u32 o, bool& mapped) {
    auto& r = R();
    mapped  = true;
    // 0x200-0x3FF is the palette, read byte by byte from s32x_palette.
    if (o >= 0x200) return s32x_palette[o & 0x1FF];
    if (o >= 0x120 && o < 0x130) {
        comm_touch(o, 1);
        return r.comm[o & 0x0F];
    }
    switch (o) {
        case 0x100:
            return r.adapter;
        case 0x101:
            return r.adapter_low;
        case 0x103:
            return r.int_control;
        case 0x105:
            return r.bank;
        case 0x107:
            // Bit 7 reports the FIFO as full (fifo_free is 0); the low seven bits are DREQ
            // control.
            return (r.dreq_ctrl & 0x7F) | (r.fifo_free == 0 ? 0x80 : 0);
        case 0x108:
            return 0;
        case 0x109:
            return r.dreq_src_hi & 0xFF;
        case 0x10A:
            return r.dreq_src_lo >> 8;
        case 0x10B:
            return r.dreq_src_lo & 0xFF;
        case 0x10C:
            return 0;
        case 0x10D:
            return r.dreq_dst_hi & 0xFF;
        case 0x10E:
            return r.dreq_dst_lo >> 8;
        case 0x10F:
            return r.dreq_dst_lo & 0xFF;
        case 0x110:
            return r.dreq_len >> 8;
        case 0x111:
            return r.dreq_len & 0xFF;
        case 0x11B:
            return r.reg_1b;
        case 0x130:
            return r.pwm_ctrl >> 8;
        case 0x131:
            return r.pwm_ctrl & 0xFF;
        case 0x180:
            // Bit 7 is set on an NTSC console; the stored mode contributes only its low seven
            // high-byte bits.
            return ((r.bitmap_mode >> 8) & 0x7F) | (ntsc_console() ? 0x80 : 0);
        case 0x181:
            return r.bitmap_mode & 0xFF;
        case 0x183:
            return r.screen_shift & 0xFF;
        case 0x184:
            return r.fill_len >> 8;
        case 0x185:
            return r.fill_len & 0xFF;
        case 0x18A: {
            const u32 phase = frame_pos.slice_phase;
            // Bits 0-4 come from fb_ctrl, bit 5 is palette access, and bits 6 and 7 report whether
            // the current slice phase is H blank or V blank.
            return ((r.fb_ctrl >> 8) & 0x1F) | (r.palette_access != 0 ? 0x20 : 0) |
                   (phase == kPhaseHblank ? 0x40 : 0) | (phase == kPhaseVblank ? 0x80 : 0);
        }
        case 0x18B:
            // Bit 0 is the displayed buffer and bit 1 copies the adapter's bit 7, on top of
            // fb_ctrl's upper six low bits.
            return (r.fb_ctrl & 0xFC) | (s32x_fb_display & 1) | ((r.adapter & 0x80) ? 2 : 0);
        default:
            mapped = false;
            return 0;
    }
}

u32 a15_read_byte(u32 a) {
    bool mapped = false;
    const u32 v = a15_byte(a & 0x3FF, mapped);
    return mapped ? v : m68k_unmapped_read(a);
}
// A word counts as mapped if either byte is, and the unmapped byte then reads 0. Example: at
// 0x102, 0x102 is unmapped and 0x103 is int_control, giving 0x00nn.
u32 a15_read_word(u32 a) {
    const u32 o = a & 0x3FE;
    bool hi = false, lo = false;
    const u32 h = a15_byte(o, hi);
    const u32 l = a15_byte(o + 1, lo);
    return (hi || lo) ? (h << 8 | l) : m68k_unmapped_read(a);
}
u32 a15_read_long(u32 a) { return a15_read_word(a) << 16 | a15_read_word(a + 2); }

// Palette bytes are stored directly with no check of palette_access.
void a15_write_byte(u32 a, u32 value) {
    auto& r     = R();
    const u32 o = a & 0x3FF;
    const u8 v  = static_cast<u8>(value);
    if (o >= 0x200) {
        s32x_palette[o & 0x1FF] = v;
        return;
    }
    if (o >= 0x120 && o < 0x130) {
        write_comm_byte(o, v);
        // A write to comm bytes 0x128 or 0x129 also calls start_header_booted_cores, which
        // s32x_vint_frame otherwise calls when header_start_frames reaches 1.
        if (o == 0x128 || o == 0x129) start_header_booted_cores();
        return;
    }
    switch (o) {
        case 0x100:
            // Unlike write_adapter, this path leaves fen_busy as it is.
            r.adapter = v;
            mark_adapter_store();
            return;
        case 0x101:
            r.adapter_low = v;
            // Setting bit 1 starts the SH-2s only while they are not running; setting it again
            // while they run does nothing more.
            if ((v & 2) != 0 && !s32x_running()) start_sh2s();
            return;
        case 0x103:
            r.int_control = v;
            // Each write re-evaluates the command interrupt, raising it on each core whose bit is
            // set and whose command enable is nonzero.
            s32x_command_irq();
            return;
        case 0x105:
            select_bank(v);
            return;
        case 0x107:
            r.dreq_ctrl = static_cast<u16>((r.dreq_ctrl & 0xFF00) | v);
            s32x_fifo_restart();
            return;
        case 0x109:
            r.dreq_src_hi = v;
            return;
        case 0x10A:
            r.dreq_src_lo = static_cast<u16>((r.dreq_src_lo & 0x00FF) | v << 8);
            return;
        case 0x10B:
            r.dreq_src_lo = static_cast<u16>((r.dreq_src_lo & 0xFF00) | (v & 0xFE));
            return;
        case 0x10D:
            r.dreq_dst_hi = v;
            return;
        case 0x10E:
            r.dreq_dst_lo = static_cast<u16>((r.dreq_dst_lo & 0x00FF) | v << 8);
            return;
        case 0x10F:
            r.dreq_dst_lo = static_cast<u16>((r.dreq_dst_lo & 0xFF00) | v);
            return;
        case 0x110:
            r.dreq_len = static_cast<u16>((r.dreq_len & 0x00FF) | v << 8);
            return;
        case 0x111:
            r.dreq_len = static_cast<u16>((r.dreq_len & 0xFF00) | (v & 0xFC));
            return;
        case 0x11B:
            r.reg_1b = v;
            return;
        case 0x130:
            s32x_pwm_write(0x30, static_cast<u16>((r.pwm_ctrl & 0x00FF) | v << 8));
            return;
        case 0x131:
            s32x_pwm_write(0x30, static_cast<u16>((r.pwm_ctrl & 0xFF00) | v));
            return;
        case 0x180:
            // Bit 7 of this byte is not stored; a read puts the region flag there instead.
            r.bitmap_mode = static_cast<u16>((r.bitmap_mode & 0x00FF) | (v & 0x7F) << 8);
            return;
        case 0x181:
            s32x_vdp_write(0x00, static_cast<u16>((r.bitmap_mode & 0xFF00) | v));
            return;
        case 0x183:
            r.screen_shift = v;
            return;
        case 0x184:
            r.fill_len = static_cast<u16>((r.fill_len & 0x00FF) | v << 8);
            return;
        case 0x185:
            r.fill_len = static_cast<u16>((r.fill_len & 0xFF00) | v);
            return;
        case 0x18A:
            r.fb_ctrl = static_cast<u16>((r.fb_ctrl & 0x00FF) | v << 8);
            return;
        case 0x18B:
            r.fb_ctrl = static_cast<u16>((r.fb_ctrl & 0xFF00) | v);
            // Bit 0 selects the frame buffer through the VDP; the whole byte is kept in fb_ctrl.
            s32x_vdp_write_fb_select(v & 1);
            return;
        default:
            return;
    }
}

// Only the listed registers take the whole word. 0x112 pushes the FIFO, which no SH-2 write does.
// Every other offset is split into two byte writes, high byte first. For example, a word at 0x100
// writes the adapter and then adapter_low, and a word at 0x128 calls start_header_booted_cores for
// each byte.
void a15_write_word(u32 a, u32 value) {
    auto& r     = R();
    const u32 o = a & 0x3FE;
    const u16 v = static_cast<u16>(value);
    if (o >= 0x200) {
        // Palette words are stored big-endian at the even address.
        store_be16(&s32x_palette[o & 0x1FE], v);
        return;
    }
    switch (o) {
        case 0x108:
            r.dreq_src_hi = v & 0xFF;
            return;
        case 0x10A:
            r.dreq_src_lo = v & 0xFFFE;
            return;
        case 0x10C:
            r.dreq_dst_hi = v & 0xFF;
            return;
        case 0x10E:
            r.dreq_dst_lo = v;
            return;
        case 0x110:
            r.dreq_len = v & 0xFFFC;
            return;
        case 0x112:
            s32x_fifo_push(v);
            return;
        case 0x132:
        case 0x134:
        case 0x136:
        case 0x138:
            s32x_pwm_write(o & 0x3E, v);
            return;
        case 0x184:
            r.fill_len = v;
            return;
        case 0x186:
            r.fill_start = v;
            return;
        case 0x188:
            s32x_vdp_write(0x08, v);
            return;
        default:
            break;
    }
    a15_write_byte(a & ~1u, v >> 8);
    a15_write_byte(a | 1u, v & 0xFF);
}

// The high half goes to a and then the low half to a + 2.
void a15_write_long(u32 a, u32 v) {
    a15_write_word(a, v >> 16);
    a15_write_word(a + 2, v & 0xFFFF);
}

// The table is reset first, so entries below 0x100 (0xA15000-0xA150FF) keep whatever
// m68k_a15_tables_reset leaves. Every entry from 0x100 up gets this file's handlers.
void fill_a15_tables() {
    auto& t = m68k_a15_tables;
    m68k_a15_tables_reset();
    // 0xA15000-0xA150FF answer as unmapped; the registers and the palette follow.
    for (u32 i = 0x100; i < kM68kA15Entries; ++i) {
        t.read_byte[i]  = a15_read_byte;
        t.read_word[i]  = a15_read_word;
        t.read_long[i]  = a15_read_long;
        t.write_byte[i] = a15_write_byte;
        t.write_word[i] = a15_write_word;
        t.write_long[i] = a15_write_long;
    }
}

}  // namespace s32x_detail

}  // namespace varn
