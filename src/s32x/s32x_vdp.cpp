// The 32X VDP registers, the frame buffers and their fill, and the tail of the SH-2 slice's
// chain (on-chip units, then the PWM line step).

#include <algorithm>
#include <cstring>

#include "base/endian.h"
#include "base/speed_paths.h"
#include "genesis/bus/bus.h"
#include "genesis/runtime/scheduler.h"
#include "genesis/vdp/render_output.h"
#include "genesis/vdp/vdp.h"
#include "runtime/region.h"
#include "s32x/s32x.h"
#include "sh2/sh2.h"
#include "sh2/sh2_bus.h"
#include "sh2/sh2_onchip.h"

namespace varn {

namespace {

S32xRegs& R() { return s32x_regs; }

u8* frame_buffer(u32 which) {
    return s32x_frame_buffers.data() + (which & 1) * kS32xFrameBufferSize;
}

}  // namespace

void s32x_frame_buffers_changed() {
    const u32 shown            = s32x_fb_display & 1;
    m68k_s32x_framebuffer_view = std::span<u8>(frame_buffer(shown ^ 1), kS32xFrameBufferSize);
    s32x_composite_source      = {reinterpret_cast<const u16*>(frame_buffer(shown)),
                                  kS32xFrameBufferSize / 2,
                                  reinterpret_cast<const u16*>(s32x_palette.data()), true};
}

void s32x_vdp_regs_clear() {
    auto& r                  = R();
    r.bitmap_mode            = 0;
    r.screen_shift           = 0;
    r.fill_len               = 0;
    r.fill_start             = 0;
    r.fill_data              = 0;
    r.fb_ctrl                = 0;
    r.fb_next                = 0;
    r.palette_access_pending = 0;
    r.palette_access         = 0;
    r.fen_busy               = 0;
    s32x_fb_display          = 0;
}

void s32x_apply_render_mode() {
    const u32 mode = R().bitmap_mode & 3;
    const u32 prio = (mode != 0 && (R().bitmap_mode & 0x80) != 0) ? 8 : 0;
    render_mode_replace(~4u, mode << 4 | prio);
}

// The blank bits from the position, the others from the registers.
u16 s32x_vdp_status() {
    const auto& r   = R();
    const u32 phase = frame_pos.slice_phase;
    const bool busy = (r.adapter & 0x80) == 0 || r.fen_busy != 0;
    return static_cast<u16>((phase == kPhaseVblank ? 0x8000 : 0) |
                            (phase == kPhaseHblank ? 0x4000 : 0) |
                            (r.palette_access != 0 ? 0x2000 : 0) | (r.fb_ctrl & 0x1FFC) |
                            (busy ? 2 : 0) | (s32x_fb_display & 1));
}

// The blank bits follow the frame's phases: V blank (512 slices, V set), then each visible
// line's 8 drawing slices and 2 of H blank (H set), the frame ending after the last line's.
// So the bits asked about keep their value to the end of the running phase, and past it
// where the phase that follows leaves them as they are: H (clear) through V blank and the
// first line's drawing, V (clear) through the lines left.
u32 s32x_vdp_blank_lasts(u32 bits) {
    bits &= 0xC000;
    if (bits == 0) return 0;
    const u32 phase = frame_pos.slice_phase, n = frame_pos.slice_counter;
    if (phase > kPhaseVblank) return 0;
    const u32 left = slices_to_phase_end(phase, n);
    if (phase == kPhaseVblank) return bits == 0x4000 ? left + 8 : left;
    const u32 line = current_line();
    if (line >= kVisibleLines) return 0;  // (a position no frame runs through)
    if (bits != 0x8000) return left;
    // (V clear: to the end of the line, then the lines after it)
    return left + (phase == kPhaseDraw ? 2 : 0) + (kVisibleLines - 1 - line) * kSlicesPerLine;
}

u16 s32x_vdp_read(u32 offset) {
    const auto& r = R();
    switch (offset & 0x0E) {
        case 0x00:
            return static_cast<u16>((r.bitmap_mode & 0x7FFF) | (region.pal_flag == 0 ? 0x8000 : 0));
        case 0x02:
            return r.screen_shift & 0xFF;
        case 0x04:
            return r.fill_len;
        case 0x06:
            return r.fill_start;
        case 0x08:
            return r.fill_data;
        case 0x0A:
            return s32x_vdp_status();
        default:
            return 0;
    }
}

void s32x_vdp_write_fb_select(u32 select) {
    R().fb_next = select & 1;
    if (s32x_fb_display != (select & 1)) {
        s32x_fb_display = select & 1;
        s32x_frame_buffers_changed();
    }
}

void s32x_vdp_write(u32 offset, u16 v) {
    auto& r = R();
    switch (offset & 0x0E) {
        case 0x00:
            r.bitmap_mode            = v & 0x7FFF;
            r.palette_access_pending = (v & 1) == 0 ? 0xFFFFFFFF : 0;
            s32x_apply_render_mode();
            return;
        case 0x02:
            r.screen_shift = v & 0xFF;
            return;
        case 0x04:
            r.fill_len = v;
            return;
        case 0x06:
            r.fill_start = v;
            return;
        case 0x08:
            r.fill_data = v;
            s32x_vdp_fill();
            return;
        case 0x0A:
            r.fb_ctrl = v;
            s32x_vdp_write_fb_select(v & 1);
            return;
        default:
            return;
    }
}

// The fill writes (length + 1) words of the buffer not displayed; only the low 8 bits of
// the word address count on, so a fill stays within its 256-word block.
void s32x_vdp_fill() {
    auto& r         = R();
    u8* fb          = frame_buffer(s32x_fb_display ^ 1);
    const u32 count = (r.fill_len & 0xFF) + 1u;
    if (!speed_paths_enabled()) {
        u32 addr = r.fill_start;
        for (u32 i = 0; i < count; ++i) {
            store_be16(fb + (addr & 0xFFFF) * 2, r.fill_data);
            addr = (addr & 0xFF00) | ((addr + 1) & 0xFF);
        }
        r.fill_start = static_cast<u16>(addr);
        return;
    }
    // The address counts on within its block of 256 words: at most two runs, before the
    // wrap and after it, each written eight words at a time.
    const u32 block = r.fill_start & 0xFF00u;
    u32 low         = r.fill_start & 0xFFu;
    u8 word[2];
    store_be16(word, r.fill_data);
    u8 eight[16];
    for (u32 k = 0; k < 8; ++k) std::memcpy(eight + 2 * k, word, 2);
    for (u32 left = count; left != 0;) {
        const u32 run = std::min(left, 0x100u - low);
        u8* p         = fb + (block | low) * 2;
        u32 k         = 0;
        for (; k + 8 <= run; k += 8) std::memcpy(p + 2 * k, eight, sizeof eight);
        for (; k < run; ++k) std::memcpy(p + 2 * k, word, 2);
        low = (low + run) & 0xFFu;
        left -= run;
    }
    r.fill_start = static_cast<u16>(block | low);
}

void s32x_chain_tail() {
    s32x_pwm_rest_on = speed_paths_enabled();
    if (s32x_pwm_rest_on) {
        sh2_onchip_tick();
        s32x_pwm_tick();
    } else {
        sh2_onchip_step_all();
        s32x_pwm_line();
    }
}

}  // namespace varn
