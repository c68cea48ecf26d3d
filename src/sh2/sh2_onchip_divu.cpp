// The division unit: 64-by-32 and 32-by-32 signed division started by a write of the
// dividend's low word.

#include <cstdint>
#include <utility>

#include "sh2/sh2_onchip_units.h"

namespace varn {

namespace {

void divide(u32 core) {
    auto& m = sh2_onchip[core];
    // A dividend that fits 32 bits (every DVDNT write, and most programs' 64-bit ones) goes
    // through the host's 32-bit division, which is quicker than its 64-bit one and gives the
    // same quotient and remainder. A zero divisor, and the lowest dividend by -1 (whose
    // quotient does not fit), take the full way below, where they overflow.
    const s32 low  = static_cast<s32>(m.dvdntl);
    const s32 dvsr = static_cast<s32>(m.dvsr);
    if (m.dvdnth == static_cast<u32>(low >> 31) && dvsr != 0 && (dvsr != -1 || low != INT32_MIN)) {
        m.dvdntl        = static_cast<u32>(low / dvsr);
        m.dvdnth        = static_cast<u32>(low % dvsr);
        m.dvdntl_mirror = m.dvdntl;
        m.dvdnth_mirror = m.dvdnth;
        return;
    }
    const s64 dividend = static_cast<s64>(u64{m.dvdnth} << 32 | m.dvdntl);
    const s64 divisor  = dvsr;
    // The quotient must fit 32 bits before it is taken; the one 64-bit quotient that does not
    // fit 64 bits either (the lowest dividend by -1) is an overflow too.
    const bool overflow = divisor == 0 || (divisor == -1 && dividend == INT64_MIN);
    const s64 q         = overflow ? 0 : dividend / divisor;
    if (overflow || q != static_cast<s32>(q)) {
        m.dvcr |= 1;
        if (divisor != 0 && (m.dvcr & 2) == 0) {
            m.dvdntl = ((m.dvsr ^ m.dvdnth) & 0x80000000u) == 0 ? 0x7FFFFFFFu : 0x80000000u;
        }
        return;
    }
    m.dvdntl        = static_cast<u32>(q);
    m.dvdnth        = static_cast<u32>(dividend - q * divisor);
    m.dvdntl_mirror = m.dvdntl;
    m.dvdnth_mirror = m.dvdnth;
}

// The register at `o` (null where there is none).
[[gnu::always_inline]] inline u32* reg_at(u32 core, u32 o) {
    auto& m = sh2_onchip[core];
    switch (o & 0x1FC) {
        case 0x100:
            return &m.dvsr;
        case 0x104:  // DVDNT reads back DVDNTL: after a division, the quotient
        case 0x114:
            return &m.dvdntl;
        case 0x108:
            return &m.dvcr;
        case 0x10C:
            return &m.vcrdiv;
        case 0x110:
            return &m.dvdnth;
        case 0x118:
            return &m.dvdnth_mirror;
        case 0x11C:
            return &m.dvdntl_mirror;
        default:
            return nullptr;
    }
}

// The divider finishes within the write and moves nothing the clock serves (transfers,
// watchdog overflows): what is due stands as it was.
[[gnu::always_inline]] inline void write_long(u32 core, u32 o, u32 v) {
    auto& m = sh2_onchip[core];
    switch (o) {
        case 0x100:
            m.dvsr = v;
            return;
        case 0x104:  // DVDNT: a 32-bit dividend, sign-extended; it has no store of its own
            m.dvdntl = v;
            m.dvdnth = (v & 0x80000000u) ? 0xFFFFFFFFu : 0;
            divide(core);
            return;
        case 0x108:
            m.dvcr = v;
            return;
        case 0x10C:
            m.vcrdiv = v;
            sh2_intc_derive(core);
            return;
        case 0x110:
        case 0x118:
            m.dvdnth = v;
            return;
        case 0x114:
        case 0x11C:
            m.dvdntl = v;
            divide(core);
            return;
        default:
            return;  // no register there
    }
}

// Bus handlers of the long word at each of the 32 offsets 0x100-0x17C, for the on-chip page's
// table.
template <u32 Core, u32 O>
struct LongAt {
    static u32 read(u32) {
        const u32* r = reg_at(Core, O);
        return r != nullptr ? *r : 0;
    }
    static void write(u32, u32 v) { write_long(Core, O, v); }
};
template <u32 Core, class R = std::make_index_sequence<32>>
struct LongHandlers;
template <u32 Core, std::size_t... R>
struct LongHandlers<Core, std::index_sequence<R...>> {
    static constexpr Sh2ReadFn kRead[]   = {&LongAt<Core, 0x100 + 4 * R>::read...};
    static constexpr Sh2WriteFn kWrite[] = {&LongAt<Core, 0x100 + 4 * R>::write...};
};

}  // namespace

u32* sh2_divu_reg(u32 core, u32 o) { return reg_at(core, o); }

void sh2_divu_write_long(u32 core, u32 o, u32 v) { write_long(core, o, v); }

Sh2ReadFn sh2_divu_long_reader(u32 core, u32 o) {
    const u32 i = (o & 0x7C) / 4;
    return core == 0 ? LongHandlers<0>::kRead[i] : LongHandlers<1>::kRead[i];
}
Sh2WriteFn sh2_divu_long_writer(u32 core, u32 o) {
    const u32 i = (o & 0x7C) / 4;
    return core == 0 ? LongHandlers<0>::kWrite[i] : LongHandlers<1>::kWrite[i];
}

void sh2_divu_reset(u32 core) {
    auto& m  = sh2_onchip[core];
    m.dvsr   = 0;
    m.dvcr   = 0;
    m.vcrdiv = 0;
    m.dvdnth = m.dvdntl = m.dvdnth_mirror = m.dvdntl_mirror = 0;
}

}  // namespace varn
