#pragma once
// What the on-chip units' files (sh2_onchip_*.cpp) share among themselves: each unit's reset,
// its registers as the register map (sh2_onchip.cpp) reaches them, and the few steps one unit
// takes in another (an interrupt controller that derives the levels and vectors the other
// units' vector registers set, a timer reset that also resets the watchdog).

#include "sh2/sh2.h"
#include "sh2/sh2_onchip.h"

namespace varn {

inline Sh2CpuContext& sh2_onchip_ctx(u32 core) { return core == 0 ? sh2_context : sh2s_context; }

// A register write may start a transfer or move the watchdog's next overflow: what is due is
// looked at again at the next tick.
inline void sh2_onchip_look_next_tick() { sh2_onchip_clock.due = sh2_onchip_clock.now; }

// Interrupt controller: its word registers by offset from 0xFFFFFE00 (null elsewhere), and the
// levels and vectors of the on-chip sources worked out again from every unit's registers.
u16* sh2_intc_reg(u32 core, u32 o);
void sh2_intc_derive(u32 core);
void sh2_intc_reset(u32 core);

// Division unit: its long-word registers at 0x100-0x17F (null where there is none), and a
// long-word write there.
u32* sh2_divu_reg(u32 core, u32 o);
void sh2_divu_write_long(u32 core, u32 o, u32 v);
// A long-word read and write of the one register at `o` (a multiple of 4) as bus handlers,
// for the on-chip page's table: a program's divisions reach the unit without a look-up.
Sh2ReadFn sh2_divu_long_reader(u32 core, u32 o);
Sh2WriteFn sh2_divu_long_writer(u32 core, u32 o);
void sh2_divu_reset(u32 core);

// DMA controller: its long-word registers at 0x180-0x1FF (null where there is none), and a
// long-word write there.
u32* sh2_dmac_reg(u32 core, u32 o);
void sh2_dmac_write_long(u32 core, u32 o, u32 v);
void sh2_dmac_reset(u32 core);
// Whether a transfer runs: the controller on and a channel active.
inline bool sh2_dmac_live(const Sh2OnChip& m) {
    return (m.dmaor & 1) != 0 && (m.dma[0].active || m.dma[1].active);
}

// Free-running timer: bytes 0x10-0x17 (the caller catches the counter up first).
u32 sh2_frt_read_byte(u32 core, u32 o);
void sh2_frt_write_byte(u32 core, u32 o, u8 v);
void sh2_frt_reset(u32 core);  // the watchdog with it

// Watchdog timer: bytes 0x80-0x83 and its keyed word writes at 0x80 and 0x82.
u32 sh2_wdt_read_byte(u32 core, u32 o);
void sh2_wdt_write_word(u32 core, u32 o, u16 v);
void sh2_wdt_reset(u32 core);
// The watchdog's overflow: in watchdog mode flagged (no reset is performed), in interval mode
// flagged with its interrupt.
inline void sh2_wdt_overflow(u32 core) {
    auto& m = sh2_onchip[core];
    if ((m.wtcsr & 0x40) != 0) {
        m.wdt_wovf = 1;
    } else {
        m.wdt_ovf = 1;
        sh2_raise_irq(sh2_onchip_ctx(core), kSh2IrqWatchdog);
    }
}

// Serial interface: bytes 0x00-0x0F.
u32 sh2_serial_read_byte(u32 core, u32 o);
void sh2_serial_write_byte(u32 core, u32 o, u8 v);
void sh2_serial_reset(u32 core);

// The ticks owed (sh2_speed_paths_onchip.cpp): the timer's and the watchdog's counters brought
// up to the current tick, which is done before a program reads or writes their registers.
void sh2_frt_catch_up(u32 core);
void sh2_wdt_catch_up(u32 core);
// After a write to the watchdog's registers: what is due set by its next overflow.
void sh2_wdt_written(u32 core);
inline void sh2_onchip_timers_catch_up(u32 core, u32 o) {
    if (o - 0x10 < 8) sh2_frt_catch_up(core);
    if (o - 0x80 < 4) sh2_wdt_catch_up(core);
}

}  // namespace varn
