// The CD drive: command phases, status reports, the play position and the tray.

#include "segacd/scd_drive.h"

#include "base/config.h"
#include "cddrive/cd_requests.h"
#include "runtime/thread_link.h"
#include "segacd/scd_cache.h"
#include "segacd/segacd.h"

namespace varn {

CddState cdd;
// The front end's tray notices and cd_tray_open/cd_tray_close keep this word; the drive's
// tray_open and tray_closed flags follow from its changes.
u32 cd_tray_word          = 0;
// Set at static start-up and set again by scd_disc_init.
CddDiscRoad cdd_disc_road = cdd_front_end_road();

namespace {

constexpr u32 kStatus  = 0x38;  // status values 0-9 in the gate array's register bytes
constexpr u32 kCommand = 0x42;  // command values 0-9

u8& status(u32 i) { return scd_ga.regs[kStatus + i]; }
u8 command_value(u32 i) { return scd_ga.regs[kCommand + i] & 0x0F; }
// Command values 1-8 land in params[0..7], so param(i) reads command value i as it was latched.
u8 param(u32 i) { return cdd.params[i - 1]; }  // command values 1-8 as latched

// Requests go through the current road, so the road decides which thread carries them out.
void post(u32 code, u32 argument = 0) { cdd_disc_road.request(code, argument); }

void clear_values() {
    // Clears status values 1-8 only; value 0, the status code, is set by the caller, and value 9
    // by the checksum.
    for (u32 i = 1; i <= 8; ++i) status(i) = 0;
}

// Status values 2-7 from a packed-BCD time, value 8 zero.
void time_values(u32 bcd) {
    // One BCD digit per status value: abs_time 0x00021503 gives values 2-7 of 0, 2, 1, 5, 0, 3.
    status(2) = bcd >> 20 & 0xF;
    status(3) = bcd >> 16 & 0xF;
    status(4) = bcd >> 12 & 0xF;
    status(5) = bcd >> 8 & 0xF;
    status(6) = bcd >> 4 & 0xF;
    status(7) = bcd & 0xF;
    status(8) = 0;
}

// Makes table entry `index` the current track (its number is set by the caller).
void load_track(s32 index) {
    // Table indices are the track number minus one. A track ends where the next entry starts, and
    // bit 2 of its control marks a data track.
    cdd.track_start = cd_toc_start(index);
    cdd.track_end   = cd_toc_start(index + 1);
    cdd.data_track  = (cd_toc_control(index) & 0x04) != 0 ? 1 : 0;
    cdd.start_time  = frames_to_bcd_msf(cdd.track_start);
    cdd.end_time    = frames_to_bcd_msf(cdd.track_end);
}

void update_relative_time() {
    // A position before the track start reads as 00:00:00 instead of wrapping.
    cdd.rel_time =
        frames_to_bcd_msf(cdd.position >= cdd.track_start ? cdd.position - cdd.track_start : 0);
}

// The position of a read or seek: the time in command values 2-7, its track and times.
void seek_to_command_time() {
    // Minutes count 4500 frames (60 × 75) and seconds 75. For 02:15:03 the values 0,2,1,5,0,3 give
    // 9000 + 1125 + 3 = 10128.
    cdd.position = (param(2) * 10u + param(3)) * 4500 + (param(4) * 10u + param(5)) * 75 +
                   param(6) * 10u + param(7);
    cdd.abs_time    = frames_to_bcd_msf(cdd.position);
    const s32 index = cd_track_lookup(cdd.position);
    cdd.track       = static_cast<u8>(index + 1);
    load_track(index);
    update_relative_time();
}

// The next sector step delivers the target.
void step_back() {
    // cdd_sector_step adds one before it loads, so one frame back makes its first step land on the
    // target. At frame 0 nothing moves, and the first step delivers frame 1.
    if (cdd.position > 0) --cdd.position;
}

void report(u32 type) {
    // The type comes from command value 3; types above 5 report 15 with every value cleared.
    if (type > 5) {
        clear_values();
        status(1) = 15;
        return;
    }
    status(1) = static_cast<u8>(type);
    switch (type) {
        case 0:
            time_values(cdd.abs_time);
            break;
        case 1:
            time_values(cdd.rel_time);
            break;
        case 2:
            for (u32 i = 2; i <= 8; ++i) status(i) = 0;
            // Track number as two digits: track 12 gives 1 and 2.
            status(2) = cdd.track / 10 % 10;
            status(3) = cdd.track % 10;
            break;
        case 3:
            // The entry at index last_track lies one past the last track's own entry, since
            // indices are track numbers minus one.
            time_values(frames_to_bcd_msf(cd_toc_start(cd_toc_last_track())));
            break;
        case 4:
            for (u32 i = 2; i <= 8; ++i) status(i) = 0;
            status(2) = cd_toc_first_track() / 10 % 10;
            status(3) = cd_toc_first_track() % 10;
            status(4) = cd_toc_last_track() / 10 % 10;
            status(5) = cd_toc_last_track() % 10;
            break;
        case 5: {
            // Tracks outside the table read as a track at 00:00:00.
            const u32 t = param(4) * 10u + param(5);
            time_values(frames_to_bcd_msf(cd_toc_start(static_cast<s32>(t) - 1)));
            // A data track adds 8 to the frames' tens digit; value 8 repeats the low digit of the
            // asked track.
            if ((cd_toc_control(static_cast<s32>(t) - 1) & 0x04) != 0) status(6) += 8;
            status(8) = param(5);
            break;
        }
        default:
            break;
    }
}

void phase_two(u8 code) {
    switch (code) {
        case 0:
        case 8:
        case 9:
            cdd_update_status();
            clear_values();
            break;
        case 1:
            cdd_reset_track_state();
            status(0) = 0;
            clear_values();
            post(kRequestCdStopAudio);
            break;
        case 2: {
            const u32 type = param(3);
            // The first disc-length report spins the drive up paused; cdd_tray_closed clears the
            // flag, so this happens once per closed tray.
            if (type == 3 && cdd.disc_length_reported == 0) {
                cdd.disc_length_reported = 1;
                cdd_spin_up_paused();
            }
            cdd_update_status();
            report(type);
            break;
        }
        case 3:
            cdd.spinning = 1;
            cdd.reading  = 1;
            status(0)    = 1;
            // The target is set before the audio request so that request carries its time, and the
            // data read-ahead uses the position before step_back.
            seek_to_command_time();
            cdd.sector_countdown = kCddSectorReload;
            if (cdd.data_track == 0) {
                post(kRequestCdPlayAudio, cdd.abs_time);
            } else {
                cdd_disc_road.read_ahead(cdd.position);
            }
            step_back();
            report(2);
            break;
        case 4:
            cdd_spin_up_paused();
            status(0) = 2;
            clear_values();
            seek_to_command_time();
            step_back();
            break;
        case 6:
            cdd_spin_up_paused();
            cdd_update_status();
            clear_values();
            post(kRequestCdPauseAudio);
            break;
        case 7:
            cdd.spinning = 1;
            cdd.reading  = 1;
            cdd_update_status();
            clear_values();
            cdd.sector_countdown = kCddSectorReload;
            post(kRequestCdResumeAudio);
            break;
        case 10:
            cdd_spin_up_paused();
            cdd_update_status();
            clear_values();
            break;
        case 12:
            cdd_update_status();
            clear_values();
            post(kRequestCdCloseTray);
            break;
        case 13:
            cdd.spinning  = 0;
            cdd.reading   = 0;
            cdd.tray_open = 1;
            status(0)     = 5;
            clear_values();
            post(kRequestCdOpenTray);
            break;
        default:
            break;
    }
    // Computed last so that the checksum covers every value set above.
    cdd_status_checksum();
}

}  // namespace

void cdd_sector_step() {
    ++cdd.position;
    cdd.abs_time = frames_to_bcd_msf(cdd.position);
    // The next track begins where this one ends; past the last track's end (the lead-out)
    // the drive stops.
    if (cdd.position >= cdd.track_end) {
        // When track n ends, load_track(n) loads table entry n, which is track n + 1; then the
        // number catches up.
        if (cd_toc_last_track() >= cdd.track) {
            load_track(cdd.track);
            ++cdd.track;
        } else {
            cdd_reset_track_state();
            return;
        }
    }
    update_relative_time();
    // Playback is requested again at the start of each audio track reached by stepping, not only
    // on a read command.
    if (cdd.position == cdd.track_start && cdd.data_track == 0)
        post(kRequestCdPlayAudio, cdd.abs_time);
    if (cdd.data_track != 0) cdd_disc_road.load_sector();
}

namespace {

// gui_post_to_frame takes its arguments in the other order.
void post_to_frame(u32 code, u32 argument) { gui_post_to_frame(argument, code); }

// The sector cache is asked for the first three sectors at once.
void read_ahead_cached(u32 frame) {
    for (u32 ahead = 0; ahead < 3; ++ahead) {
        // Only frames at or past the lead-in map to image sectors: the lead-in frame itself asks
        // for sectors 0, 1 and 2, while earlier frames ask for nothing.
        if (frame + ahead >= kCdLeadInFrames) cd_request_sector(frame + ahead - kCdLeadInFrames);
    }
}

}  // namespace

CddDiscRoad cdd_front_end_road() { return {post_to_frame, read_ahead_cached, cdc_load_sector}; }

void cdd_reset() {
    cdd                  = CddState{};
    cdd.sector_countdown = kCddSectorReload;
}

void cdd_update_status() {
    u8 code = 0;
    // Checked in order: tray open (5), then a tray just closed (12, reported once since the flag
    // is cleared here), then stopped (0, or 9 with the setting on after the disc length was
    // reported), then spinning (1 while reading, else 4).
    if (cdd.tray_open != 0) {
        code = 5;
    } else if (cdd.tray_closed != 0) {
        code            = 12;
        cdd.tray_closed = 0;
    } else if (cdd.spinning == 0) {
        code = cfg(cfg_scd_jp_bios_fix) != 0 && cdd.disc_length_reported != 0 ? 9 : 0;
    } else {
        code = cdd.reading != 0 ? 1 : 4;
    }
    status(0) = code;
}

void cdd_status_checksum() {
    u32 sum = 0;
    for (u32 i = 0; i < 9; ++i) sum += status(i);
    // The low nibble of the inverted sum of values 0-8: a sum of 0x13 gives 0x3 ^ 0xF = 0xC.
    status(9) = static_cast<u8>((sum ^ 0x0F) & 0x0F);
}

void cdd_reset_track_state() {
    cdd.spinning    = 0;
    cdd.reading     = 0;
    cdd.position    = 0;
    cdd.abs_time    = 0xFFFFFFFF;
    cdd.rel_time    = 0xFFFFFFFF;
    cdd.track       = 0;
    cdd.track_start = 0;
    cdd.track_end   = 0xFFFFFFFF;
    cdd.start_time  = 0;
    cdd.end_time    = 0xFFFFFFFF;
}

void cdd_spin_up_paused() {
    // A drive that is already spinning keeps its position and track and only stops reading.
    if (cdd.spinning != 0) {
        cdd.reading = 0;
        return;
    }
    cdd.spinning = 1;
    cdd.reading  = 0;
    cdd.track    = 1;
    load_track(0);
    cdd.position = cdd.track_start;
    cdd.abs_time = cdd.start_time;
    cdd.rel_time = 0;
}

u8 cdd_status_bit() {
    return (cdd.data_track != 0 || cdd.spinning == 0 || cdd.reading != 0) ? 1 : 0;
}

void cdd_command_latched() {
    cdd.command = command_value(0);
    for (u32 i = 0; i < 8; ++i) cdd.params[i] = command_value(i + 1);
    switch (cdd.command) {
        case 0:
        case 12:
            // Commands 0 and 12 are dropped while a countdown runs; 5, 11, 14 and 15 never arm
            // one. Any other command restarts the countdown and replaces a second phase still
            // pending.
            if (cdd.command_countdown != 0) return;
            break;
        case 5:
        case 11:
        case 14:
        case 15:
            return;
        default:
            break;
    }
    cdd.command_countdown = cdd.command == 2 ? kCddReportTicks : kCddCommandTicks;
    cdd.phase_two         = cdd.command;
}

namespace {

// The window's tray changes, applied here on the emulation thread: the tray requests it
// carried out, then what its drive poll found.
void apply_tray_notices() {
    const u32 notices = cd_tray_notice_take();
    if (notices == 0) return;
    // The word is updated before the open and close notices run, and those read it: with Ejected
    // and Open together, cd_tray_open sees 1 and leaves tray_open clear.
    if ((notices & kTrayNoticeEjected) != 0) cd_tray_word = 1;
    if ((notices & kTrayNoticeLoaded) != 0) cd_tray_word = 0;
    if ((notices & kTrayNoticeOpen) != 0) cd_tray_open();
    if ((notices & kTrayNoticeClose) != 0) cd_tray_close();
}

}  // namespace

void cdd_tick() {
    apply_tray_notices();
    // The countdown runs 2201 down to 0 and steps on the tick that finds it at 0, so a step comes
    // every 2202 ticks while spinning and reading.
    if (cdd.spinning != 0 && cdd.reading != 0) {
        if (cdd.sector_countdown == 0) {
            cdd.sector_countdown = kCddSectorReload;
            cdd_sector_step();
        } else {
            --cdd.sector_countdown;
        }
    }
    cdd_command_countdown();
}

void cdd_command_countdown() {
    // Decrements only a running countdown; at zero it raises level 4, then runs the stored
    // command's second phase.
    if (cdd.command_countdown != 0 && --cdd.command_countdown == 0) {
        scd_raise_irq(4);
        phase_two(cdd.phase_two);
    }
}

void cd_tray_open() {
    // Only a change from closed marks the drive's tray open.
    if (cd_tray_word == 0) cdd.tray_open = 1;
    cd_tray_word = 1;
}

void cdd_tray_closed() {
    cdd.tray_open            = 0;
    cdd.tray_closed          = 1;
    cdd.disc_length_reported = 0;
    cdd_reset_track_state();
}

void cd_tray_close() {
    // Only a close that follows an open posts the reboot request and resets the drive to report
    // status 12.
    if (cd_tray_word == 1) {
        gui_post_to_frame(2, kRequestReboot);
        cdd_tray_closed();
    }
    cd_tray_word = 0;
}

void scd_disc_init() {
    ScdDiscSlots& h = scd_disc_slots;
    h.reset         = [] {
        // The controller is reset before the drive.
        cdd_cdc_reset_regs();
        cdd_reset();
    };
    h.command_latched    = cdd_command_latched;
    h.cdc_register_read  = cdc_register_read;
    h.cdc_register_write = cdc_register_write;
    h.cdc_pointer_write  = cdc_pointer_write;
    h.cdc_host_data      = cdc_host_data_read;
    h.transfer_step      = cdc_transfer_step;
    h.drive_tick         = cdd_tick;
    h.drive_status_bit   = cdd_status_bit;
    // Puts back the front-end road, replacing any road installed before.
    cdd_disc_road        = cdd_front_end_road();
}

}  // namespace varn
