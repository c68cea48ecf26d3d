// The on-chip units' speed path (base/speed_paths.h): ticks owed. The timer and the watchdog
// are not stepped tick by tick; each keeps the tick its counter was brought up to and is
// caught up exactly (as the steps in between would have left it) when a program reads or
// writes its registers, when the watchdog's next overflow is due, and on sh2_onchip_sync().
// A tick with no DMA transfer running and no overflow due is one increment and a compare.

#include <algorithm>

#include "sh2/sh2_onchip_units.h"

namespace varn {

Sh2OnChipClock sh2_onchip_clock{};

namespace {

// The timer's counter after `n` steps with compare-match clearing: each step adds `step`, and
// a sum past the compare value `limit` has the compare value taken off. With a step past the
// compare value every step clears; a counter past it comes down by (limit - step) a step until
// it is within it; within it, it stays there, wrapping round by the compare value.
u32 cleared_counter_after(u32 frc, u64 step, u64 limit, u64 n) {
    if (step > limit) return static_cast<u32>(frc + n * (step - limit));
    if (frc > limit) {
        if (step == limit) return frc;
        const u64 fall = limit - step;
        const u64 down = (frc - limit + fall - 1) / fall;  // steps until within the compare value
        if (n <= down) return static_cast<u32>(frc - n * fall);
        frc = static_cast<u32>(frc - down * fall);
        n -= down;
    }
    if (n <= (limit - frc) / step) return static_cast<u32>(frc + n * step);  // not round yet
    // (frc + n * step - 1) mod limit, + 1, without forming the product of any count of ticks.
    const u64 before = (frc + limit - 1) % limit;
    return static_cast<u32>((before + (n % limit) * step % limit) % limit + 1);
}

// The timer after the ticks owed, as that many steps leave it: the counter moved on at once to
// the last step, which is taken plainly for its flags.
void frt_catch_up(u32 core) {
    auto& k     = sh2_onchip_clock;
    const u64 n = k.now - k.frt_at[core];
    if (n == 0) return;
    k.frt_at[core] = k.now;
    auto& m        = sh2_onchip[core];
    if (m.cclra == 0) {
        m.frc = static_cast<u32>(m.frc + (n - 1) * m.frt_step);
    } else {
        m.frc = cleared_counter_after(m.frc, m.frt_step, u64{m.ocra} << 16, n - 1);
    }
    sh2_frt_advance(core);
}

// The watchdog's count after the ticks owed. Its overflows are served on their own ticks
// (sh2_onchip_serve_due), so at most the last owed tick overflows.
void wdt_catch_up(u32 core) {
    auto& k        = sh2_onchip_clock;
    const u64 n    = k.now - k.wdt_at[core];
    k.wdt_at[core] = k.now;
    auto& m        = sh2_onchip[core];
    if (n == 0 || m.wdt_step == 0) return;
    const u64 total = m.wdt_acc + n * m.wdt_step;
    m.wdt_acc       = static_cast<u32>(total);
    if ((total >> 32) != 0) sh2_wdt_overflow(core);
}

// Ticks from now to the watchdog's next overflow (it counts; `wdt_step` is not 0).
u64 wdt_ticks_to_overflow(const Sh2OnChip& m) {
    return ((u64{1} << 32) - m.wdt_acc + m.wdt_step - 1) / m.wdt_step;
}

// The tick of the watchdog's next overflow, its counter caught up to now (~0: it does not
// count).
u64 wdt_next_overflow(u32 core) {
    const Sh2OnChip& m = sh2_onchip[core];
    return m.wdt_step != 0 ? sh2_onchip_clock.now + wdt_ticks_to_overflow(m) : ~u64{0};
}

}  // namespace

// A watchdog register written: its count and step may have changed. With the counter caught
// up to this tick, its next overflow is the one to be served by (a serve before it finds
// nothing due for it); otherwise the next tick looks.
void sh2_wdt_written(u32 core) {
    auto& k = sh2_onchip_clock;
    if (k.wdt_at[core] != k.now) {
        k.wdt_due[core] = 0;
        sh2_onchip_look_next_tick();
    } else {
        k.wdt_due[core] = wdt_next_overflow(core);
        k.due           = std::min(k.due, k.wdt_due[core]);
    }
}

void sh2_frt_catch_up(u32 core) { frt_catch_up(core); }
void sh2_wdt_catch_up(u32 core) { wdt_catch_up(core); }

void sh2_onchip_sync() {
    for (u32 core = 0; core < 2; ++core) {
        frt_catch_up(core);
        wdt_catch_up(core);
    }
}

// A tick at which something is due: the running transfers served, a watchdog whose overflow
// falls on this tick (or whose next overflow is to be worked out) caught up, its overflow
// flagged and its interrupt raised, and the next tick at which anything is due worked out: the
// next one while a transfer runs, else the nearest overflow. A watchdog not due is left owing
// its ticks. The timers raise nothing; they are caught up when read.
void sh2_onchip_serve_due() {
    auto& k = sh2_onchip_clock;
    for (u32 core = 0; core < 2; ++core) {
        if (sh2_dmac_live(sh2_onchip[core])) sh2_dmac_service(core);
    }
    u64 due = ~u64{0};
    for (u32 core = 0; core < 2; ++core) {
        if (k.wdt_due[core] <= k.now) {
            wdt_catch_up(core);
            k.wdt_due[core] = wdt_next_overflow(core);
        }
        if (sh2_dmac_live(sh2_onchip[core])) due = k.now + 1;
        due = std::min(due, k.wdt_due[core]);
    }
    k.due = due;
}

}  // namespace varn
