#include "genesis/runtime/scheduler.h"

#include "base/config.h"
#include "base/speed_paths.h"
#include "genesis/io/input_update.h"
#include "genesis/runtime/frame_speed_paths.h"
#include "genesis/runtime/frame_steps.h"
#include "genesis/runtime/wait_stretch.h"
#include "genesis/sound/psg.h"
#include "genesis/sound/ym2612.h"
#include "genesis/sound/ym2612_tables.h"
#include "genesis/vdp/render_output.h"
#include "genesis/vdp/vdp.h"
#include "genesis/z80/genesis_z80.h"
#include "m68k/m68k.h"
#include "runtime/machine_table.h"
#include "runtime/pacing.h"
#include "runtime/sound_output.h"
#include "runtime/thread_link.h"

namespace varn {

FrameSlots frame_slots{};
void (*slice_end_slot)() = nullptr;

namespace {

// A CPU stopped by an emulation error withdraws the run entry: the thread goes idle.
void withdraw_run_entry() { emu_thread_target.store(nullptr); }

template <bool kAddons>
void frame_end() {
    frame_pos.slice_counter = 0;
    frame_pos.slice_phase   = kPhaseVblank;
    ym2612_flush_samples();
    sound_frame_end();
    vdp_vint_raise();
    if constexpr (kAddons) call_bound(frame_slots.s32x_vint_frame);
    if (const MachineRecord* machine = machine_current();
        machine != nullptr && machine->polls_cd_drive)
        gui_post_to_frame(0, kRequestCdPoll);
    Host& host = emu_host();
    if (frame_drawn()) {
        const FrameSurface s = host.present_frame();
        surface_set_origin(s.pixels, s.pitch, s.width, s.height, s.x, s.y);
    }
    input_frame_update(host);  // polls the host and rebuilds the pads
    frame_pace();
    ++run_stats.frames;
}

// One slice of the CPUs and the chain behind the 68000's: the Z80 when the settings enable it
// and the 68000 lets it run, light gun and pad time-outs, FM timers, then the add-on units.
// False where a CPU stopped on an emulation error: that stops the whole machine, and nothing
// after it in the chain runs. `plain` (read by the checked loop only) runs both CPUs with the
// speed paths off.
template <bool kAddons, bool kChecked>
[[gnu::always_inline]] inline bool run_slice([[maybe_unused]] bool plain) {
    if (kChecked && plain)
        m68k_run_slice_alone_plain();
    else
        m68k_run_slice_alone();
    if ((m68k_context.status & kM68kStatusHalted) != 0) [[unlikely]]
        return false;
    if (z80_may_run()) {
        if (kChecked && plain)
            z80_run_paths_off();
        else
            z80_run_paths_on();
        if ((z80_context.status & kZ80StatusHalted) != 0) [[unlikely]]
            return false;
    }
    chain_after_cpus();
    if constexpr (kAddons) addon_slices();
    return true;
}

// The frame loop, with or without the add-on units' steps. Before every slice but the first
// the sample clock advances and the position counts on; the phase ends after the slices
// counted down in a register. The sample rate is a host setting: it is read once a frame, and
// the slices are counted into the run figures when the loop leaves.
//
// `kChecked` is the loop for the runs that check the machine rather than play it: with the
// slice-end probe bound or the speed paths off (both taken at the frame start). The loop that
// plays a game tests neither on any slice. A Genesis without add-on units and with the speed
// paths on runs the loop of frame_speed_paths.h instead, and so does the 32X without the Sega
// CD (its CPUs held in their wait loops).
template <bool kAddons, bool kChecked>
FrameResult run_frame_loop() {
    const u32 sample_step = sample_step_for_option(cfg(cfg_sound_rate));
    u32 phase_left        = slices_to_phase_end(frame_pos.slice_phase, frame_pos.slice_counter);
    u64 slices            = 0;
    FrameResult result    = FrameResult::kFrameEnd;
    [[maybe_unused]] const bool plain = kChecked && !speed_paths_enabled();
    [[maybe_unused]] void (*probe)()  = slice_end_slot;
    for (;;) {
        ++slices;
        if (!run_slice<kAddons, kChecked>(plain)) [[unlikely]] {
            if constexpr (kChecked) call_bound(probe);
            result = FrameResult::kHalted;
            break;
        }
        if constexpr (kChecked) call_bound(probe);
        const SliceEnd end =
            slice_clock_tail<make_sample<kAddons>, phase_end<kAddons>>(sample_step, phase_left);
        if (end == SliceEnd::kFrameEnded) break;
    }
    run_stats.slices += slices;
    return result;
}

}  // namespace

template <bool kAddons, bool kDeferFm>
void make_sample() {
    if (emu_fast_forward()) return;
    s16* slot = sound_next_slot();
    if (slot == nullptr) return;  // the area is full: the sample is dropped
    psg_render_sample(*slot);     // stores
    // The FM chip adds, with saturation: without the add-on units (nothing else adds to the
    // sample) and with the speed paths on, in runs between its register writes.
    if constexpr (kDeferFm) {
        ym2612_defer_sample(*slot);
    } else {
        ym2612_output_sample(*slot);
    }
    if constexpr (kAddons) {
        call_bound(frame_slots.segacd_pcm_sample, slot);
        call_bound(frame_slots.s32x_pwm_sample, slot);
    }
    sound_frame.sound_write_pos += 2;
    ++run_stats.samples;
}

template <bool kAddons>
bool phase_end(u32 phase, u32 n) {
    if constexpr (kAddons) call_bound(frame_slots.s32x_palette_access);
    if (frame_phase_change(phase, n)) {
        frame_end<kAddons>();
        return true;
    }
    if (frame_pos.slice_phase == kPhaseDraw) {
        if (frame_pos.slice_counter == 0) vdp_hint_counter_reload();
        z80_irq_clear();
    } else {
        vdp_hint_counter_step();
        if constexpr (kAddons) call_bound(frame_slots.s32x_hint_line);
        if (frame_drawn()) render_line_dispatch();
    }
    return false;
}

template void make_sample<false>();
template void make_sample<false, true>();
template void make_sample<true>();
template bool phase_end<false>(u32 phase, u32 n);
template bool phase_end<true>(u32 phase, u32 n);

FrameResult run_frame() {
    // Any bound slot of an add-on unit takes the loop that calls them.
    const FrameSlots& f = frame_slots;
    const bool addons   = f.segacd_slice != nullptr || f.segacd_pcm_sample != nullptr ||
                        f.s32x_slice != nullptr || f.s32x_palette_access != nullptr ||
                        f.s32x_hint_line != nullptr || f.s32x_vint_frame != nullptr ||
                        f.s32x_pwm_sample != nullptr;
    if (addons) {
        if (speed_paths_enabled() && f.segacd_slice == nullptr) [[likely]]
            return run_frame_speed_paths_32x(slice_end_slot);
        if (slice_end_slot != nullptr || !speed_paths_enabled()) [[unlikely]]
            return run_frame_loop<true, true>();
        return run_frame_loop<true, false>();
    }
    if (speed_paths_enabled()) [[likely]]
        return run_frame_speed_paths(slice_end_slot);
    return run_frame_loop<false, true>();
}

void genesis_run_entry() {
    for (;;) {
        if (run_frame() == FrameResult::kHalted) {
            // A halted CPU ends the run; nothing is shown.
            emu_thread_target.store(nullptr);
            return;
        }
        if (!emu_check_pause_stop()) return;
    }
}

void video_reset_line_counters(u32 clock_ms) {
    u32 t = clock_ms & 0xFF;
    if (t >= kVisibleLines) t = (t - kVisibleLines) * 8;
    frame_pos.slice_counter = (t << 4) | ((t >> 5) & 7);
    frame_pos.slice_phase   = kPhaseDraw;
    render_mode_reset();
}

void emu_clear_cpu_halts() {
    m68k_context.status &= ~kM68kStatusHalted;
    s68k_context.status &= ~kM68kStatusHalted;
    z80_clear_stopped();
    call_bound(frame_slots.clear_addon_halts);
}

void scheduler_bind_slots() {
    m68k_successor                  = nullptr;  // the frame loop runs the chain itself
    m68k_z80_successor              = nullptr;
    m68k_z80_released               = nullptr;
    m68k_halt_slot                  = withdraw_run_entry;
    z80_halt_slot                   = withdraw_run_entry;
    vdp_runtime_slots.slice_counter = &frame_pos.slice_counter;
    vdp_runtime_slots.slice_phase   = &frame_pos.slice_phase;
}

void scheduler_reset_all() {
    frame_pos      = FramePosition{0, kPhaseVblank, 0};
    run_stats      = RunStats{};
    frame_slots    = FrameSlots{};
    slice_end_slot = nullptr;
    frame_speed_paths_reset();
}

}  // namespace varn
