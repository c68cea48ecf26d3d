// The interrupt controller: the priorities and vector numbers of the on-chip sources.

#include "sh2/sh2_onchip_units.h"

namespace varn {

namespace {

// Level and vector of the on-chip source at pending bit `bit`.
void set_level(u32 core, u32 bit, u32 level) {
    // The table runs in reverse of the pending bits, bit 31 at index 0, and a level keeps only its
    // low four bits.
    sh2_onchip_ctx(core).onchip_level[31 - bit] = level & 0x0F;
}
void set_vector(u32 core, u32 bit, u32 vector) {
    // Seven bits of vector number, kept multiplied by four.
    sh2_onchip_ctx(core).onchip_vector[31 - bit] = static_cast<u16>((vector & 0x7F) * 4);
}

}  // namespace

// Each source's level is the nibble its shift brings to the bottom (IPRB 0x5A00 gives level 0xA to
// bits 31-29 and 5 to bits 28-25), and its vector the low or high byte of a vector register;
// writes to the division and DMA vector registers call this again.
void sh2_intc_derive(u32 core) {
    const auto& m = sh2_onchip[core];
    for (u32 bit : {31u, 30u, 29u}) set_level(core, bit, m.iprb >> 8);
    for (u32 bit : {28u, 27u, 26u, 25u}) set_level(core, bit, m.iprb >> 12);
    for (u32 bit : {24u, 23u}) set_level(core, bit, m.ipra >> 4);
    for (u32 bit : {22u, 21u}) set_level(core, bit, m.ipra >> 8);
    set_level(core, 20, m.ipra >> 12);
    set_vector(core, 31, m.vcrd >> 8);
    set_vector(core, 30, m.vcrc);
    set_vector(core, 29, m.vcrc >> 8);
    set_vector(core, 28, m.vcrb);
    set_vector(core, 27, m.vcrb >> 8);
    set_vector(core, 26, m.vcra);
    set_vector(core, 25, m.vcra >> 8);
    set_vector(core, 24, m.vcrwdt);
    set_vector(core, 23, m.vcrwdt >> 8);
    set_vector(core, 22, m.vcrdma1);
    set_vector(core, 21, m.vcrdma0);
    set_vector(core, 20, m.vcrdiv);
}

u16* sh2_intc_reg(u32 core, u32 o) {
    auto& m = sh2_onchip[core];
    // Masking with 0x1FE gives both bytes of a word the same register.
    switch (o & 0x1FE) {
        case 0x60:
            return &m.iprb;
        case 0x62:
            return &m.vcra;
        case 0x64:
            return &m.vcrb;
        case 0x66:
            return &m.vcrc;
        case 0x68:
            return &m.vcrd;
        case 0xE0:
            return &m.icr;
        case 0xE2:
            return &m.ipra;
        case 0xE4:
            return &m.vcrwdt;
        default:
            return nullptr;
    }
}

void sh2_intc_reset(u32 core) {
    auto& m = sh2_onchip[core];
    // The derived levels and vectors are left as they are until sh2_intc_derive runs.
    m.iprb = m.vcra = m.vcrb = m.vcrc = m.vcrd = m.icr = m.ipra = m.vcrwdt = 0;
}

}  // namespace varn
