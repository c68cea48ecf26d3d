// The two-channel DMA controller. It moves data between the memories directly (not through
// the bus), so SAR and DAR keep their programmed values and only TCR counts down; the board's
// register ends (the FIFO, the PWM queues) are reached through sh2_dma_board_slots. An end
// where nothing answers (the cartridge as a destination, an unmapped area, a register a
// transfer cannot reach) takes its units and keeps none, or gives none: the count runs down
// and the channel ends as any other, since a program waits for TE or the end interrupt.

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/endian.h"
#include "memory/memory.h"
#include "memory/store_marks.h"
#include "sh2/sh2_onchip_units.h"

namespace varn {

Sh2DmaBoardSlots sh2_dma_board_slots{};

namespace {

constexpr u32 kPlentiful = 0x7FFFFFFF;  // availability of a memory end

u32 end_avail(const Sh2DmaEnd& e, bool as_source) {
    switch (e.kind) {
        case Sh2DmaEndKind::kMemory:
        case Sh2DmaEndKind::kIdle:
        case Sh2DmaEndKind::kSerial:
            return kPlentiful;
        case Sh2DmaEndKind::kFifo:
        case Sh2DmaEndKind::kPwm:
            return sh2_dma_board_slots.register_avail != nullptr
                       ? sh2_dma_board_slots.register_avail(e, as_source)
                       : 0;
        default:
            return 0;
    }
}

// Bytes an end can still give or take in its direction of travel.
u32 end_room(const Sh2DmaEnd& e, u32 unit) {
    if (e.kind != Sh2DmaEndKind::kMemory || e.step == 0) return kPlentiful;
    if (e.pos >= e.size) return 0;
    return e.step > 0 ? e.size - e.pos : e.pos + unit;
}

Sh2DmaEnd resolve(u32 core, u32 addr, s32 step, u32 unit, bool is_dest) {
    Sh2DmaEnd e;
    e.step           = step;
    const u32 area   = addr >> 24;
    const auto plain = [&](u8* base, u32 size, u32 offset) {
        e.kind = Sh2DmaEndKind::kMemory;
        e.base = base;
        e.size = size;
        e.pos  = offset;
    };
    switch (area) {
        case 0x00:
        case 0x20:
        case 0x04:
        case 0x24:
        case 0x06:
        case 0x26:
            if (sh2_dma_board_slots.resolve != nullptr) sh2_dma_board_slots.resolve(addr, e);
            if (e.kind == Sh2DmaEndKind::kFifo || e.kind == Sh2DmaEndKind::kPwm) {
                e.step = 2;
                // Only words reach the registers, and a pulse-width register gives none.
                if (unit != 2 || (e.kind == Sh2DmaEndKind::kPwm && !is_dest))
                    e.kind = Sh2DmaEndKind::kIdle;
            }
            break;
        case 0x02:
        case 0x22:
            // The cartridge is read only: as a destination its writes are dropped.
            if (!is_dest) plain(cart_rom.data(), sh2_cart_size, addr & 0xFFFFFF);
            break;
        case 0xC0:
            plain(sh2_memory + (core == 0 ? kSh2CacheOffset : kSh2sCacheOffset), kSh2CacheArraySize,
                  addr & 0xFFFFFF);
            break;
        case 0xFF:
            // Serial: bytes into the transmitter, or out of the receiver.
            if (unit == 1 && addr == (is_dest ? 0xFFFFFE03u : 0xFFFFFE05u)) {
                e.kind = Sh2DmaEndKind::kSerial;
                e.step = 1;
            }
            break;
        default:
            break;
    }
    return e;
}

s32 step_for(u32 mode, u32 unit, bool source) {
    switch (mode) {
        case 0:
            return (source && unit == 16) ? 16 : 0;
        case 1:
            return static_cast<s32>(unit);
        case 2:
            return -static_cast<s32>(unit);
        default:
            return std::numeric_limits<s32>::max();
    }
}

void channel_end(u32 core, u32 n);

void channel_start(u32 core, u32 n) {
    auto& ch                       = sh2_onchip[core].dma[n];
    static constexpr u32 kUnits[4] = {1, 2, 4, 16};
    ch.unit                        = kUnits[(ch.chcr >> 10) & 3];
    const u32 sm                   = (ch.chcr >> 12) & 3;
    const u32 dm                   = (ch.chcr >> 14) & 3;
    ch.src = resolve(core, ch.sar, step_for(sm, ch.unit, true), ch.unit, false);
    ch.dst = resolve(core, ch.dar, step_for(dm, ch.unit, false), ch.unit, true);
    // A mode-3 step is reserved: such a channel moves nothing.
    ch.frozen = sm == 3 || dm == 3;
    if (ch.frozen) return;
    const u32 room = std::min(end_room(ch.src, ch.unit), end_room(ch.dst, ch.unit));
    if (room != kPlentiful) ch.tcr = std::min(ch.tcr, room / ch.unit);
    if (ch.tcr == 0) channel_end(core, n);
}

void channel_derive(u32 core, u32 n) {
    auto& m   = sh2_onchip[core];
    auto& ch  = m.dma[n];
    ch.cost   = (ch.chcr & 8) ? 1 : 2;
    ch.active = (ch.chcr & 1) != 0;
    if (ch.active && (m.dmaor & 1) != 0) channel_start(core, n);
}

u32 channel_avail(const Sh2DmaChannel& ch) {
    if (!ch.active || ch.frozen) return 0;
    return std::min({end_avail(ch.src, true), end_avail(ch.dst, false), ch.tcr});
}

void advance(Sh2DmaEnd& e) { e.pos += static_cast<u32>(e.step); }

// The end of a transfer: TE, and with IE (CHCR bit 2) the channel's end interrupt, which
// the programs that wait for a transfer's end in its handler depend on.
void channel_end(u32 core, u32 n) {
    auto& ch = sh2_onchip[core].dma[n];
    ch.chcr |= 2;
    ch.active = false;
    if ((ch.chcr & 4) != 0) sh2_raise_irq(sh2_onchip_ctx(core), n == 0 ? kSh2IrqDma0 : kSh2IrqDma1);
}

// A store the DMA made at its memory end: one into SDRAM or a cache array moves the block's
// store mark.
void note_memory_store(const Sh2DmaEnd& e, u32 bytes) {
    if (e.base == s32x_sdram.data()) {
        mark_sdram_store(e.pos, bytes);
    } else if (e.base == sh2_cache_array.data() || e.base == sh2s_cache_array.data()) {
        mark_cache_store(e.base == sh2_cache_array.data() ? 0 : 1, e.pos, bytes);
    }
}

// One transfer unit's bytes (1, 2, 4 or 16): each size copied inline rather than by a call,
// which a transfer of many small units would make twice a unit.
void copy_unit(const u8* from, u32 unit, u8* to) {
    switch (unit) {
        case 1:
            *to = *from;
            break;
        case 2:
            std::memcpy(to, from, 2);
            break;
        case 4:
            std::memcpy(to, from, 4);
            break;
        case 16:
            std::memcpy(to, from, 16);
            break;
        default:
            std::copy_n(from, unit, to);
            break;
    }
}

void transfer(u32 core, u32 n, u32 units) {
    auto& ch = sh2_onchip[core].dma[n];
    if (ch.src.base == s32x_sdram.data() || ch.dst.base == s32x_sdram.data()) sdram_touch();
    const auto& board = sh2_dma_board_slots;
    for (u32 i = 0; i < units; ++i) {
        if (ch.src.kind == Sh2DmaEndKind::kFifo) {
            const u16 w = board.fifo_read();
            if (ch.dst.kind == Sh2DmaEndKind::kMemory) {
                if (ch.dst.pos + 2 <= ch.dst.size) {
                    store_be16(ch.dst.base + ch.dst.pos, w);
                    note_memory_store(ch.dst, 2);
                }
                advance(ch.dst);
            }
            continue;
        }
        // A source that gives nothing moves nothing; the serial receiver gives its byte.
        u8 bytes[16] = {};
        if (ch.src.kind == Sh2DmaEndKind::kIdle) continue;
        if (ch.src.kind == Sh2DmaEndKind::kSerial) {
            bytes[0] = static_cast<u8>(sh2_serial_read_byte(core, 0x05));
        } else if (ch.src.pos + ch.unit <= ch.src.size) {
            copy_unit(ch.src.base + ch.src.pos, ch.unit, bytes);
        }
        advance(ch.src);
        switch (ch.dst.kind) {
            case Sh2DmaEndKind::kMemory:
                if (ch.dst.pos + ch.unit <= ch.dst.size) {
                    copy_unit(bytes, ch.unit, ch.dst.base + ch.dst.pos);
                    note_memory_store(ch.dst, ch.unit);
                }
                advance(ch.dst);
                break;
            case Sh2DmaEndKind::kFifo:
                board.fifo_write(load_be16(bytes));
                break;
            case Sh2DmaEndKind::kPwm:
                board.pwm_write(ch.dst.queue, load_be16(bytes));
                break;
            case Sh2DmaEndKind::kSerial:
                sh2_serial_write_byte(core, 0x03, bytes[0]);
                break;
            default:  // the idle end: the unit is dropped
                break;
        }
    }
    ch.tcr -= units;
    if (ch.tcr == 0) channel_end(core, n);
}

}  // namespace

u32* sh2_dmac_reg(u32 core, u32 o) {
    auto& m = sh2_onchip[core];
    switch (o & 0x1FC) {
        case 0x180:
            return &m.dma[0].sar;
        case 0x184:
            return &m.dma[0].dar;
        case 0x188:
            return &m.dma[0].tcr;
        case 0x18C:
            return &m.dma[0].chcr;
        case 0x190:
            return &m.dma[1].sar;
        case 0x194:
            return &m.dma[1].dar;
        case 0x198:
            return &m.dma[1].tcr;
        case 0x19C:
            return &m.dma[1].chcr;
        case 0x1A0:
            return &m.vcrdma0;
        case 0x1A8:
            return &m.vcrdma1;
        case 0x1B0:
            return &m.dmaor;
        default:
            return nullptr;
    }
}

void sh2_dmac_write_long(u32 core, u32 o, u32 v) {
    u32* r = sh2_dmac_reg(core, o);
    if (r == nullptr) return;
    auto& m = sh2_onchip[core];
    // Only a channel's control and the operation register start or stop a transfer: what is
    // due is looked at again after them. The addresses and counts are read as it runs.
    switch (o) {
        case 0x18C:
            sh2_onchip_look_next_tick();
            m.dma[0].chcr = v;
            channel_derive(core, 0);
            return;
        case 0x19C:
            sh2_onchip_look_next_tick();
            m.dma[1].chcr = v;
            channel_derive(core, 1);
            return;
        case 0x1B0:
            sh2_onchip_look_next_tick();
            m.dmaor = v;
            for (u32 n = 0; n < 2; ++n) {
                if (m.dma[n].active && (v & 1) != 0) channel_start(core, n);
            }
            return;
        default:
            break;
    }
    *r = v;
    if (o == 0x1A0 || o == 0x1A8) sh2_intc_derive(core);
}

void sh2_dmac_reset(u32 core) {
    auto& m   = sh2_onchip[core];
    m.dma     = {};
    m.vcrdma0 = 0;
    m.vcrdma1 = 0;
    m.dmaor   = 0;
    sh2_onchip_look_next_tick();
}

void sh2_dmac_service(u32 core) {
    auto& m = sh2_onchip[core];
    if ((m.dmaor & 1) == 0) return;
    auto& c0 = m.dma[0];
    auto& c1 = m.dma[1];
    if (!c0.active && !c1.active) return;
    if (c0.active && c1.active && ((c0.chcr ^ c1.chcr) & 0x10) != 0) return;
    u32 avail[2]       = {channel_avail(c0), channel_avail(c1)};
    const bool g0      = avail[0] > 0;
    const bool g1      = avail[1] > 0 && (!g0 || (m.dmaor & 8) != 0);
    const u32 tb_extra = (c0.chcr & 0x10) ? 0 : 1;
    if (!g0 && !g1) return;  // nothing granted: nothing moves and nothing is charged
    u32 give[2]      = {0, 0};
    const auto grant = [&](bool a0, bool a1, u32 budget) {
        const u32 cost = (a0 ? c0.cost : 0) + (a1 ? c1.cost : 0) + tb_extra;
        u32 units      = budget / cost;
        // Bounded by what the granted channels can move now, so that one waiting channel
        // never holds the other back.
        if (a0) units = std::min(units, avail[0]);
        if (a1) units = std::min(units, avail[1]);
        if (a0) give[0] += units, avail[0] -= units;
        if (a1) give[1] += units, avail[1] -= units;
        return budget % cost;
    };
    const u32 rest = grant(g0, g1, 139);
    const bool pr  = (m.dmaor & 8) != 0;
    const bool s1  = (!pr && g0 && avail[1] > 0) || (g0 && g1 && avail[0] < avail[1]);
    const bool s0  = g0 && g1 && avail[1] < avail[0];
    if ((s0 || s1) && rest > 0) grant(s0, s1, rest);
    auto& c = sh2_onchip_ctx(core);
    c.cycle_counter += static_cast<s32>(give[0] * c0.cost + give[1] * c1.cost);
    if (give[0] > 0) transfer(core, 0, give[0]);
    if (give[1] > 0) transfer(core, 1, give[1]);
}

}  // namespace varn
