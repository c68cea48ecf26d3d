// The 32X PWM: the timer with its pulse-width queues, its interrupt, and its output stage.

#include <algorithm>

#include "base/config.h"
#include "s32x/s32x.h"
#include "s32x/s32x_internal.h"
#include "sh2/sh2.h"

namespace varn {

using s32x_detail::R;

S32xPwmSkip s32x_pwm_skip{};
bool s32x_pwm_rest_on = false;

namespace {

// Where the output stage last came to rest (speed path): the widths and the cycle with the
// filter's level that a sample left as it was, adding nothing. A sample over a stretch in
// which none of them changed is a function of those four alone, so while they hold (a
// driver idling, no PWM at all) every sample does the same: nothing, which is taken
// without the divisions.
struct PwmRest {
    u32 left = ~0u, right = ~0u, cycle = ~0u;  // never a width or a cycle: none yet
    s32 dc = 0;
};
PwmRest pwm_rest;

constexpr u32 kPwmStep = 0x8B;  // the timer's count for each step

// A pulse width as a signed level: the middle of the cycle is silence, the ends are about a
// quarter of the sample range.
s32 pwm_level(u16 width, u32 cycle) {
    if (cycle == 0 || width == 0) return 0;
    const s32 w = static_cast<s32>(std::min<u32>(width & 0xFFF, cycle));
    return (2 * w - static_cast<s32>(cycle)) * 0x2000 / static_cast<s32>(cycle);
}

// Both outputs mixed, as the widths and the cycle stand.
s32 pwm_mix() {
    const auto& r   = R();
    const u32 cycle = r.pwm_cycle & 0xFFF;
    return (pwm_level(r.pwm_out_left, cycle) + pwm_level(r.pwm_out_right, cycle)) / 2;
}

// The level is about to change at timer clock `at`: the old one is summed up to there.
void pwm_level_changes(u64 at) {
    auto& r = R();
    if (at < r.pwm_level_mark) at = r.pwm_level_mark;
    r.pwm_level_sum += static_cast<s64>(pwm_mix()) * static_cast<s64>(at - r.pwm_level_mark);
    r.pwm_level_mark = at;
}

}  // namespace

void s32x_pwm_regs_clear() {
    s32x_pwm_skip  = {};
    pwm_rest       = {};
    auto& r        = R();
    r.pwm_ctrl     = 0;
    r.pwm_cycle    = 0;
    r.pwm_queue    = {};
    r.pwm_acc      = 0;
    r.pwm_down     = 0;
    r.pwm_out_left = r.pwm_out_right = 0;
    r.pwm_dc                         = 0;
    r.pwm_clock = r.pwm_level_mark = r.pwm_sample_mark = 0;
    r.pwm_level_sum                                    = 0;
}

// The mono register feeds both outputs: it writes its word into the left and the right
// queue, and reads full while either of them is full and empty only when both are, so that a
// program filling both channels can wait on either register.
u16 s32x_pwm_read(u32 offset) {
    const auto& r = R();
    switch (offset) {
        case 0x30:
            return r.pwm_ctrl;
        case 0x32:
            return r.pwm_cycle;
        case 0x34:
        case 0x36:
        case 0x38: {
            const u32 reg    = (offset - 0x34) / 2;
            const bool full  = s32x_pwm_room(reg) == 0;
            const bool empty = reg == 2 ? r.pwm_queue[0].fill == 0 && r.pwm_queue[1].fill == 0
                                        : r.pwm_queue[reg].fill == 0;
            return static_cast<u16>((empty ? 0x4000 : 0) | (full ? 0x8000 : 0));
        }
        default:
            return 0;
    }
}

u32 s32x_pwm_room(u32 reg) {
    const auto& q = R().pwm_queue;
    return reg == 2 ? std::min(q[0].free, q[1].free) : q[reg].free;
}

namespace {

void queue_push(S32xPwmQueue& q, u16 value) {
    if (q.free == 0) return;  // full: the value is lost
    q.words[q.fill] = value;
    ++q.fill;
    --q.free;
}

}  // namespace

void s32x_pwm_push(u32 reg, u16 value) {
    auto& q = R().pwm_queue;
    if (reg != 1) queue_push(q[0], value);
    if (reg != 0) queue_push(q[1], value);
}

void s32x_pwm_write(u32 offset, u16 v) {
    auto& r = R();
    switch (offset) {
        case 0x30:
            r.pwm_ctrl = v;
            return;
        case 0x32:
            // The next step runs in full and counts from the new cycle; the widths on the
            // outputs take their new share of it from here.
            s32x_pwm_sync();
            if (((v ^ r.pwm_cycle) & 0xFFF) != 0) pwm_level_changes(r.pwm_clock);
            r.pwm_cycle   = v;
            s32x_pwm_skip = {};
            return;
        case 0x34:
        case 0x36:
        case 0x38:
            s32x_pwm_push((offset - 0x34) / 2, v);
            return;
        default:
            return;
    }
}

namespace {

void pwm_step() {
    auto& r         = R();
    const u64 start = r.pwm_clock;
    r.pwm_clock += kPwmStep;
    r.pwm_acc += kPwmStep;
    const u32 cycle = r.pwm_cycle & 0xFFF;
    if (r.pwm_acc < cycle) return;
    r.pwm_acc -= cycle;
    // The period ended where the counter reached the cycle, what is left over before the
    // step's end (at its start when a shorter cycle left the counter past it).
    const u64 ended = start + (r.pwm_acc < kPwmStep ? kPwmStep - r.pwm_acc : 0);
    bool due        = false;
    if (r.pwm_down == 0) {
        r.pwm_down = static_cast<u8>((r.pwm_ctrl >> 8) & 0x0F);
        due        = true;
    } else {
        --r.pwm_down;
    }
    if (due && (r.pwm_ctrl & 0x1F) != 0) {
        for (u32 core = 0; core < 2; ++core) {
            const u16 en = r.enable[core][kS32xEnPwm];
            if (en != 0) sh2_raise_irq(core == 0 ? sh2_context : sh2s_context, en & kSh2IrqPwm);
        }
    }
    // Each queue's oldest word goes to its output and leaves the queue.
    const u16 left  = r.pwm_queue[0].fill != 0 ? r.pwm_queue[0].words[0] : r.pwm_out_left;
    const u16 right = r.pwm_queue[1].fill != 0 ? r.pwm_queue[1].words[0] : r.pwm_out_right;
    if (left != r.pwm_out_left || right != r.pwm_out_right) pwm_level_changes(ended);
    r.pwm_out_left  = left;
    r.pwm_out_right = right;
    for (auto& q : r.pwm_queue) {
        if (q.fill == 0) continue;
        std::copy(q.words.begin() + 1, q.words.begin() + q.fill, q.words.begin());
        --q.fill;
        ++q.free;
    }
}

}  // namespace

void s32x_pwm_line() {
    s32x_pwm_sync();
    pwm_step();
    s32x_pwm_skip = {};
}

void s32x_pwm_sync() {
    auto& k = s32x_pwm_skip;
    auto& r = R();
    r.pwm_acc += kPwmStep * (k.span - k.left);
    r.pwm_clock += u64{kPwmStep} * (k.span - k.left);
    k.span = k.left;
}

// The steps before this one were counted only: none of them reached the cycle, so each added
// its count and nothing else. This one runs in full; the next one to reach the cycle is the
// first whose count brings the counter to it (the very next where the counter is at it, or
// past it after a shorter cycle was written).
void s32x_pwm_due() {
    auto& r = R();
    auto& k = s32x_pwm_skip;
    r.pwm_acc += kPwmStep * (k.span - 1);
    r.pwm_clock += u64{kPwmStep} * (k.span - 1);
    pwm_step();
    const u32 cycle = r.pwm_cycle & 0xFFF;
    const u32 acc   = r.pwm_acc;
    k.left = k.span = acc + kPwmStep >= cycle ? 1 : (cycle - acc + kPwmStep - 1) / kPwmStep;
}

namespace {

// A stretch longer than this (the timer stopped, a fast-forward that made no samples) is
// taken at the level now rather than summed: the sum times 65536 stays within 64 bits.
constexpr u64 kLongestStretch = u64{1} << 24;

}  // namespace

// The output stage sees the widths as the outputs hold them through time, not at the instant
// a sample is made: each sample is their mean level since the one before (a width that
// changed mid-sample counts for the clocks it was on), which keeps the timer's periods,
// which fall anywhere between two samples, from turning into noise. A one-pole high-pass
// (about 7 Hz at 44.1 kHz) follows the mix, so a driver idling at any pulse width is silent
// and only what it plays is heard.
void s32x_pwm_sample(s16* slot) {
    auto& r         = R();
    const auto& k   = s32x_pwm_skip;
    const u64 now   = r.pwm_clock + u64{kPwmStep} * (k.span - k.left);
    const u32 cycle = r.pwm_cycle & 0xFFF;
    const bool even = r.pwm_level_mark == r.pwm_sample_mark;  // no change since the last
    PwmRest& rest   = pwm_rest;
    if (s32x_pwm_rest_on && even && rest.left == r.pwm_out_left && rest.right == r.pwm_out_right &&
        rest.cycle == cycle && rest.dc == r.pwm_dc) {
        r.pwm_level_mark = r.pwm_sample_mark = now;
        return;
    }
    const u64 span = now - r.pwm_sample_mark;
    s32 level      = pwm_mix() * 65536;
    if (!even && span != 0 && span <= kLongestStretch) {
        pwm_level_changes(now);
        level = static_cast<s32>(r.pwm_level_sum * 65536 / static_cast<s64>(span));
    }
    r.pwm_level_sum  = 0;
    r.pwm_level_mark = r.pwm_sample_mark = now;
    const s32 step                       = (level - r.pwm_dc) / 1024;
    r.pwm_dc += step;
    const s32 out = (level - r.pwm_dc) / 65536;
    // A filter that no longer moves is within 1024 of the level: its output is 0.
    if (even && step == 0) rest = {r.pwm_out_left, r.pwm_out_right, cycle, r.pwm_dc};
    // Sound > Enable > All silences the PWM as every other source; the filter runs on so
    // that the output comes back without a step.
    if (out == 0 || cfg(sound_output_mask) == 0) return;
    *slot = static_cast<s16>(std::clamp(*slot + out, -0x8000, 0x7FFF));
}

s32 s32x_pwm_output_now() { return (pwm_mix() * 65536 - R().pwm_dc) / 65536; }

}  // namespace varn
