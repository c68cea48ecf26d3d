// The watchdog timer: an 8-bit count kept in the top bits of an accumulator stepped once a
// tick; in interval mode its overflow raises the interval interrupt, in watchdog mode it is
// only flagged (no reset is performed). Its registers are written as keyed words.

#include "sh2/sh2_onchip_units.h"

namespace varn {

u32 sh2_wdt_read_byte(u32 core, u32 o) {
    const auto& m = sh2_onchip[core];
    switch (o) {
        case 0x80:
            return (m.wtcsr & 0x7F) | (m.wdt_ovf ? 0x80 : 0);
        case 0x81:
            return m.wdt_acc >> 24;
        case 0x83:
            return (m.rstcsr & 0x7F) | (m.wdt_wovf ? 0x80 : 0);
        default:
            return 0;
    }
}

void sh2_wdt_write_word(u32 core, u32 o, u16 v) {
    auto& m      = sh2_onchip[core];
    const u8 key = static_cast<u8>(v >> 8), low = static_cast<u8>(v);
    if (o == 0x80) {
        if (key == 0xA5) {
            if ((low & 0x80) == 0) m.wdt_ovf = 0;
            m.wtcsr                        = low;
            static constexpr u32 kSteps[8] = {0x45A57516, 0x022D2BA9, 0x011695D4, 0x008B4AEA,
                                              0x0045A575, 0x0022D2BB, 0x0008B4AF, 0x00045A57};
            if ((low & 0x20) == 0) m.wdt_acc = 0;
            m.wdt_step = (low & 0x20) ? kSteps[low & 7] : 0;
        } else if (key == 0x5A) {
            m.wdt_acc = u32{low} << 24;
        }
        return;
    }
    if (key == 0xA5) {  // 0x82
        if ((low & 0x80) == 0) m.wdt_wovf = 0;
    } else if (key == 0x5A) {
        m.rstcsr = static_cast<u8>((m.rstcsr & 0x80) | (low & 0x60) | 0x1F);
    }
}

void sh2_wdt_reset(u32 core) {
    auto& m    = sh2_onchip[core];
    m.wtcsr    = 0x18;
    m.rstcsr   = 0x1F;
    m.wdt_ovf  = 0;
    m.wdt_wovf = 0;
    m.wdt_acc  = 0;
    m.wdt_step = 0;
    // The reset sets every counter: no tick before it is owed.
    auto& k        = sh2_onchip_clock;
    k.frt_at[core] = k.now;
    k.wdt_at[core] = k.now;
    sh2_onchip_look_next_tick();
}

void sh2_wdt_advance(u32 core) {
    auto& m = sh2_onchip[core];
    if (m.wdt_step == 0) return;
    const u32 before = m.wdt_acc;
    m.wdt_acc += m.wdt_step;
    if (m.wdt_acc < before) sh2_wdt_overflow(core);
}

}  // namespace varn
