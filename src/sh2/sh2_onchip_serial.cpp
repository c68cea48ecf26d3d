// The serial interface, wired from one core's transmitter to the other's receiver: a byte
// written to TDR arrives at once in the other core's RDR with its receive interrupt.

#include "sh2/sh2_onchip_units.h"

namespace varn {

u32 sh2_serial_read_byte(u32 core, u32 o) {
    const auto& m = sh2_onchip[core];
    switch (o) {
        case 0x00:
            return m.smr;
        case 0x01:
            return m.brr;
        case 0x02:
            return m.scr;
        case 0x03:
            return m.tdr;
        case 0x04:
            return m.ssr;
        case 0x05:
            return m.rdr;
        default:
            return 0;
    }
}

void sh2_serial_write_byte(u32 core, u32 o, u8 v) {
    auto& m = sh2_onchip[core];
    switch (o) {
        case 0x00:
            m.smr = v;
            return;
        case 0x01:
            m.brr = v;
            return;
        case 0x02:
            m.scr = v;
            return;
        case 0x03: {
            // The byte goes straight to the other core's receiver.
            m.tdr       = v;
            auto& other = sh2_onchip[core ^ 1];
            other.rdr   = v;
            other.ssr |= 0x40;
            sh2_raise_irq(sh2_onchip_ctx(core ^ 1), kSh2IrqSerial);
            return;
        }
        case 0x04:
            m.ssr &= v;
            return;
        default:
            return;
    }
}

void sh2_serial_reset(u32 core) {
    auto& m = sh2_onchip[core];
    m.smr   = 0;
    m.brr   = 0xFF;
    m.scr   = 0;
    m.tdr   = 0xFF;
    m.ssr   = 0x84;
    m.rdr   = 0;
}

}  // namespace varn
