// The free-running timer: a 16-bit counter (kept as 16.16 fixed point, stepped once a tick by
// the clock divider's share) with two output compares, compare-match A optionally clearing it.

#include "sh2/sh2_onchip_units.h"

namespace varn {

// The counter is 16.16 fixed point, so its high byte is bits 24-31 and its low byte bits 16-23;
// the fraction is never shown.
u32 sh2_frt_read_byte(u32 core, u32 o) {
    auto& m = sh2_onchip[core];
    switch (o) {
        case 0x10:
            return m.tier;
        case 0x11: {
            // OCFA in bit 3, OCFB bit 2, OVF bit 1, CCLRA bit 0; the three flags clear once read.
            const u32 v = u32{m.ocfa} << 3 | u32{m.ocfb} << 2 | u32{m.ovf} << 1 | m.cclra;
            m.ocfa = m.ocfb = m.ovf = 0;
            return v;
        }
        case 0x12:
            return m.frc >> 24;
        case 0x13:
            return (m.frc >> 16) & 0xFF;
        case 0x14:
            return ((m.tocr & 0x10) ? m.ocrb : m.ocra) >> 8;
        case 0x15:
            return ((m.tocr & 0x10) ? m.ocrb : m.ocra) & 0xFF;
        case 0x16:
            return m.tcr;
        case 0x17:
            return m.tocr;
        default:
            return 0;
    }
}

void sh2_frt_write_byte(u32 core, u32 o, u8 v) {
    auto& m = sh2_onchip[core];
    switch (o) {
        case 0x10:
            m.tier = v;
            return;
        case 0x11:
            m.cclra = v & 1;
            m.ocfa = m.ocfb = m.ovf = 0;
            return;
        case 0x12:
        case 0x14:
            // The high byte waits in temp until the low byte at 0x13 or 0x15 commits the word, so
            // it must come first; a counter write drops the fraction.
            m.temp = v;
            return;
        case 0x13:
            m.frc = (u32{m.temp} << 8 | v) << 16;
            return;
        case 0x15:
            ((m.tocr & 0x10) ? m.ocrb : m.ocra) = static_cast<u16>(m.temp << 8 | v);
            return;
        case 0x16:
            m.tcr      = v;
            // Counts per tick in 16.16 form, a quarter for each step of the low two bits: 0 gives
            // 0x114000 (17.25 counts), 3 gives 0x4500.
            m.frt_step = 0x8A0000u >> (2 * (v & 3) + 3);
            return;
        case 0x17:
            m.tocr = v;
            return;
        default:
            return;
    }
}

void sh2_frt_reset(u32 core) {
    auto& m = sh2_onchip[core];
    m.tier  = 1;
    m.tcr   = 0;
    m.tocr  = 0xE0;
    m.cclra = 0;
    m.ocfa = m.ocfb = m.ovf = 0;
    m.temp                  = 0;
    m.frc                   = 0;
    m.ocra                  = 0xFFFF;
    m.ocrb                  = 0xFFFF;
    m.frt_step              = 0x114000;
    // The watchdog is reset with the timers.
    sh2_wdt_reset(core);
}

void sh2_frt_advance(u32 core) {
    auto& m       = sh2_onchip[core];
    // Summed in 64 bits so passing 0xFFFF shows in bit 32: 0xFFF00000 plus 0x114000 leaves
    // 0x00034000 and an overflow.
    const u64 sum = u64{m.frc} + m.frt_step;
    const bool a  = sum > u64{m.ocra} << 16;
    const bool b  = sum > u64{m.ocrb} << 16;
    const bool of = (sum >> 32) != 0;
    m.frc         = static_cast<u32>(sum);
    // Clearing takes off only OCRA's worth, so the excess and the fraction carry on.
    if (a && m.cclra) m.frc -= u32{m.ocra} << 16;
    m.ocfa = a ? 1 : 0;
    // Each flag is this tick's outcome; B goes unflagged when A clears the counter below it.
    m.ocfb = (b && !(m.cclra && m.ocra < m.ocrb)) ? 1 : 0;
    m.ovf  = (of && !m.cclra) ? 1 : 0;
}

}  // namespace varn
