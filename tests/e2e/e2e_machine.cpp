/*
 * Runs cartridge images end to end on a Genesis or a 32X and reports what they did. e2e_power_on
 * resets the shared records, loads the image and installs a three-button pad on port 1 through the
 * I/O hooks. e2e_run_image then runs frames under a plan of timed button presses. Each frame's
 * sound is captured through sound_log_slot into a CRC and a sample tally, and one chosen frame's
 * picture is checksummed. Afterwards the hooks, the 32X fitting and the BIOS setting are put back
 * for the next test.
 */
#include "e2e_machine.h"
#include "e2e_wav.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <utility>

#include "base/code_cache.h"
#include "base/config.h"
#include "base/crc32.h"
#include "base/endian.h"
#include "base/host.h"
#include "genesis/bus/bus.h"
#include "genesis/bus/io_ports.h"
#include "genesis/io/lightgun.h"
#include "genesis/runtime/power_on.h"
#include "genesis/runtime/scheduler.h"
#include "genesis/sound/ym2612.h"
#include "genesis/vdp/render_output.h"
#include "genesis/vdp/vdp.h"
#include "genesis/z80/genesis_z80.h"
#include "m68k/m68k.h"
#include "memory/memory.h"
#include "runtime/machine_table.h"
#include "runtime/pacing.h"
#include "runtime/region.h"
#include "runtime/sound_output.h"
#include "runtime/thread_link.h"
#include "s32x/s32x.h"
#include "sh2/sh2.h"
#include "sh2/sh2_bus.h"
#include "support/machine_records.h"
#include "support/test_machine.h"

namespace varn::test {

namespace {

// The pad in port 1: a three-button pad answers TH high with C B Right Left Down Up and TH
// low with Start A 0 0 Down Up, every button active low.
u8 pad_held = 0;
// The TH line as port 1 last wrote it. It starts high.
u8 pad_th   = 0x40;

// Example: with only bit 6 (A) held, pressed is 0xBF. With TH high the port reads 0x7F; with TH
// low it reads 0x23, where bit 4 is low for A.
u8 pad_read(u32 port) {
    if (port != 0) return kIoPortNoDevice;
    const u8 pressed = static_cast<u8>(~pad_held);
    if (pad_th != 0) return static_cast<u8>(0x40 | (pressed & 0x3F));
    return static_cast<u8>((pressed & 0x03) | ((pressed >> 2) & 0x30));
}

// Only bit 6 of a write to port 1 is kept, as the TH line.
void pad_write(u32 port, u8 lines) {
    if (port == 0) pad_th = lines & 0x40;
}

// Sound checks for one run: frames still to capture, a CRC of the sample bytes, the sample count,
// the samples louder than 256 either way, and the samples themselves.
struct SoundTally {
    u64 frames_left = 0;
    u32 crc         = 0;
    u64 samples     = 0;
    u64 loud        = 0;
    std::vector<s16> samples_kept;
};
SoundTally tally;

// Each call counts as one frame of sound; once frames_left reaches zero, later frames are ignored.
// The CRC is taken over each sample's little-endian bytes, so it does not depend on the host's
// byte order.
void tally_sound(const s16* samples, u32 bytes) {
    if (tally.frames_left == 0) return;
    --tally.frames_left;
    const u32 count = bytes / 2;
    for (u32 i = 0; i < count; ++i) {
        const s32 v    = samples[i];
        const u8 le[2] = {static_cast<u8>(v), static_cast<u8>(static_cast<u16>(v) >> 8)};
        tally.crc      = crc32_update(tally.crc, le);
        if (v > 256 || v < -256) ++tally.loud;
    }
    tally.samples_kept.insert(tally.samples_kept.end(), samples, samples + count);
    tally.samples += count;
}

// The Z80 is enabled after the run options are set, so every run includes it.
void reset_machine() {
    test::compose_machines();
    test::reset_runtime_records();
    test::set_run_options();
    cfg_set(cfg_disable_z80, 0);
    test::reset_genesis_records();
}

// Both point at the statics inside e2e_power_on and stay valid between runs.
WaitingClockHost* host = nullptr;
FrameImage* frame      = nullptr;

}  // namespace

void e2e_power_on(const std::vector<u8>& image, bool with_32x) {
    static WaitingClockHost the_host;
    static FrameImage the_frame;
    // The code cache, as the program's start-up maps it (the SH-2s' blocks are written there).
    code_cache_allocate();
    the_host.reset();
    host  = &the_host;
    frame = &the_frame;
    reset_machine();
    emu_set_host(host);
    frame->attach(320, 240);
    // The cartridge is zeroed first, so no bytes from a longer earlier image remain past the end
    // of this one.
    std::fill(cart_rom.begin(), cart_rom.end(), u8{0});
    std::copy_n(image.begin(), std::min(image.size(), cart_rom.size()), cart_rom.begin());

    // The machine kind is set before region detection and power-on, both of which run after this
    // point.
    machine_kind = with_32x ? kMachine32x : kMachineGenesis;
    region_autodetect();
    sound_reset_positions();
    genesis_power_on_machine();
    // The 32X boots from the cartridge header, without its system ROMs.
    cfg_set(cfg_32x_use_bios, 0);
    sh2_set_cart_size(static_cast<u32>(image.size()));
    s32x_set_fitted(with_32x);
    s32x_reset();
    io_port_device_read  = pad_read;
    io_port_device_write = pad_write;
    pad_held             = 0;
    pad_th               = 0x40;
    surface_set_origin(render_surface.pixels, render_surface.pitch, render_surface.width,
                       render_surface.height, 0, 0);
    scheduler_reset();
    // Pacing restarts from the host clock's current time.
    pace_rebase(host->now_ms());
}

void e2e_set_pad(u8 buttons) { pad_held = buttons; }

void e2e_power_off() {
    io_port_device_read  = nullptr;
    io_port_device_write = nullptr;
    emu_set_host(nullptr);
}

E2eRunResult e2e_run(const E2eRunPlan& plan) {
    std::ifstream in(plan.image, std::ios::binary);
    const std::vector<u8> image((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    return e2e_run_image(image, plan);
}

E2eRunResult e2e_run_image(const std::vector<u8>& image, const E2eRunPlan& plan) {
    E2eRunResult result;
    // An empty file, or one larger than the cartridge, returns a result with loaded false, and
    // nothing is powered on.
    if (image.empty() || image.size() > cart_rom.size()) return result;
    result.loaded = true;

    e2e_power_on(image, plan.with_32x);
    tally             = SoundTally{};
    tally.frames_left = plan.sound_frames;
    sound_log_slot    = tally_sound;

    for (u64 f = 0; f < plan.frames; ++f) {
        u8 held = 0;
        for (const auto& p : plan.presses) {
            // Presses cover frames first up to but not including end, and presses that overlap are
            // combined. Example: first 10 with end 12 holds the buttons on frames 10 and 11.
            if (f >= p.first && f < p.end) held |= p.buttons;
        }
        e2e_set_pad(held);
        // A frame that halts is not counted in frames_run.
        if (run_frame() == FrameResult::kHalted) {
            result.halted = true;
            break;
        }
        ++result.frames_run;
        // The Z80 counts as having run once its PC or R has left zero after reset.
        if (z80_context.pc != 0 || z80_get_r(z80_context) != 0) result.z80_ran = true;
        if (plan.with_32x && s32x_pwm_output_now() != 0) result.pwm_played = true;
        // frames_run is compared after the increment, so picture_frame 1 is the picture after the
        // first frame, and 0 never captures.
        if (result.frames_run == plan.picture_frame) {
            result.picture_width  = std::min(screen_width, frame->width());
            result.picture_height = std::min(screen_height, frame->height());
            result.picture_crc    = frame->crc32(result.picture_width, result.picture_height);
            result.picture        = frame->pixels();
        }
    }
    // These settings are global, so the run undoes them for later tests.
    sound_log_slot = nullptr;
    if (plan.with_32x) {
        s32x_set_fitted(false);
        s32x_reset();
    }
    cfg_set(cfg_32x_use_bios, 1);
    result.sound_crc     = tally.crc;
    result.sound_samples = tally.samples;
    result.loud_samples  = tally.loud;
    result.sound         = std::move(tally.samples_kept);
    e2e_power_off();
    return result;
}

// With VARN_E2E_DUMP set to a folder, the kept picture (PPM) and the sound (WAV, 16-bit
// mono) are written there, to look at and listen to before recording new CRCs.
void e2e_dump(const std::string& dir, const std::string& file, const E2eRunResult& r) {
    // A name without a dot keeps its full name as the stem.
    const std::string stem = dir + "/" + file.substr(0, file.rfind('.'));
    const u32 w = r.picture_width, h = r.picture_height;
    // Each converted row starts with one extra byte that the PPM leaves out.
    std::vector<u8> rows((static_cast<std::size_t>(w) * 3 + 1) * h);
    // The kept picture has a row length of 320 pixels. With no picture, or a failed conversion,
    // only the WAV is written.
    if (!r.picture.empty() && png_convert_surface_rows(r.picture.data(), 320, w, h, rows)) {
        if (std::FILE* f = std::fopen((stem + ".ppm").c_str(), "wb")) {
            std::fprintf(f, "P6\n%u %u\n255\n", w, h);
            for (u32 y = 0; y < h; ++y) std::fwrite(&rows[y * (w * 3 + 1) + 1], 1, w * 3, f);
            std::fclose(f);
        }
    }
    e2e_write_wav(stem + ".wav", r.sound);
}

}  // namespace varn::test
