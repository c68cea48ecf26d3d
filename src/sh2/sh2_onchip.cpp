// The on-chip register map 0xFFFFFE00-0xFFFFFFFF as each core reaches it: every access handed
// to the unit whose registers it reaches (sh2_onchip_*.cpp), the units reset together and
// stepped once a tick on the plain path.

#include "sh2/sh2_onchip.h"

#include "sh2/sh2_onchip_units.h"

namespace varn {

std::array<Sh2OnChip, 2> sh2_onchip{};

namespace {

// The long-word registers of the division unit and the DMA controller (0x100 and up).
u32* long_reg(u32 core, u32 o) { return o < 0x180 ? sh2_divu_reg(core, o) : sh2_dmac_reg(core, o); }

template <u32 Core>
u32 read_byte(u32 a) {
    const u32 o = a & 0x1FF;
    if (o >= 0x100) {
        const u32* r = long_reg(Core, o);
        return r != nullptr ? (*r >> (8 * (3 - (o & 3)))) & 0xFF : 0;
    }
    if (const u16* w = sh2_intc_reg(Core, o)) return (o & 1) ? (*w & 0xFF) : (*w >> 8);
    sh2_onchip_timers_catch_up(Core, o);
    if (o < 0x10) return sh2_serial_read_byte(Core, o);
    if (o < 0x18) return sh2_frt_read_byte(Core, o);
    if (o - 0x80 < 4) return sh2_wdt_read_byte(Core, o);
    return 0;
}

template <u32 Core>
u32 read_word(u32 a) {
    const u32 o = a & 0x1FF;
    if (o >= 0x100) {
        const u32* r = long_reg(Core, o);
        return r != nullptr ? ((o & 2) ? (*r & 0xFFFF) : (*r >> 16)) : 0;
    }
    if (const u16* w = sh2_intc_reg(Core, o)) return *w;
    return read_byte<Core>(a) << 8 | read_byte<Core>(a + 1);
}

template <u32 Core>
u32 read_long(u32 a) {
    const u32 o = a & 0x1FF;
    if (o >= 0x100) {
        const u32* r = long_reg(Core, o);
        return r != nullptr ? *r : 0;
    }
    return read_word<Core>(a) << 16 | read_word<Core>(a + 2);
}

template <u32 Core>
void write_byte(u32 a, u32 value) {
    const u32 o = a & 0x1FF;
    const u8 v  = static_cast<u8>(value);
    // Below 0x100 only the watchdog's words move anything the clock serves (see write_word);
    // the timer's counter is caught up before it changes.
    sh2_onchip_timers_catch_up(Core, o);
    if (u16* w = sh2_intc_reg(Core, o)) {
        *w = (o & 1) ? static_cast<u16>((*w & 0xFF00) | v)
                     : static_cast<u16>((*w & 0x00FF) | v << 8);
        sh2_intc_derive(Core);
        return;
    }
    if (o < 0x10) {
        sh2_serial_write_byte(Core, o, v);
    } else if (o < 0x18) {
        sh2_frt_write_byte(Core, o, v);
    }
}

template <u32 Core>
void write_word(u32 a, u32 value) {
    const u32 o = a & 0x1FE;
    const u16 v = static_cast<u16>(value);
    if (o >= 0x100) return;  // the division unit and the DMA controller take long words only
    if (u16* w = sh2_intc_reg(Core, o)) {
        *w = v;
        sh2_intc_derive(Core);
        return;
    }
    sh2_onchip_timers_catch_up(Core, o);
    if (o == 0x80 || o == 0x82) {
        sh2_wdt_write_word(Core, o, v);
        sh2_wdt_written(Core);
        return;
    }
    write_byte<Core>(a & ~1u, v >> 8);
    write_byte<Core>(a | 1u, v & 0xFF);
}

template <u32 Core>
void write_long(u32 a, u32 v) {
    const u32 o = a & 0x1FC;
    if (o < 0x100) {
        write_word<Core>(a, v >> 16);
        write_word<Core>(a + 2, v & 0xFFFF);
        return;
    }
    if (o < 0x180) {
        sh2_divu_write_long(Core, o, v);
    } else {
        sh2_dmac_write_long(Core, o, v);
    }
}

template <u32 Core>
void fill(Sh2OnChipTables& t) {
    t.read_byte.fill(&read_byte<Core>);
    t.read_word.fill(&read_word<Core>);
    t.read_long.fill(&read_long<Core>);
    t.write_byte.fill(&write_byte<Core>);
    t.write_word.fill(&write_word<Core>);
    t.write_long.fill(&write_long<Core>);
    // Programs divide often: their long words go straight to the unit's register.
    for (u32 o = 0x100; o < 0x180; ++o) {
        t.read_long[o]  = sh2_divu_long_reader(Core, o & 0x1FC);
        t.write_long[o] = sh2_divu_long_writer(Core, o & 0x1FC);
    }
}

}  // namespace

void sh2_onchip_fill_tables(u32 core, Sh2OnChipTables& t) {
    if (core == 0) {
        fill<0>(t);
    } else {
        fill<1>(t);
    }
}

void sh2_onchip_bind_resets() {
    sh2_onchip_reset_slots = {sh2_serial_reset, sh2_frt_reset, sh2_dmac_reset, sh2_intc_reset,
                              sh2_divu_reset};
}

void sh2_onchip_reset_all() {
    sh2_onchip_clock = {};
    for (u32 core = 0; core < 2; ++core) {
        sh2_serial_reset(core);
        sh2_frt_reset(core);
        sh2_dmac_reset(core);
        sh2_intc_reset(core);
        sh2_divu_reset(core);
    }
}

void sh2_onchip_step_all() {
    // Ticks a speed-path stretch still owes (the switch was just turned off) come first; the
    // next speed-path tick looks again at what is due, the watchdogs' next overflows with it
    // (the steps below move their counts on).
    sh2_onchip_sync();
    sh2_onchip_look_next_tick();
    sh2_onchip_clock.wdt_due = {};
    sh2_dmac_service(0);
    sh2_dmac_service(1);
    sh2_frt_advance(0);
    sh2_frt_advance(1);
    sh2_wdt_advance(0);
    sh2_wdt_advance(1);
}

}  // namespace varn
