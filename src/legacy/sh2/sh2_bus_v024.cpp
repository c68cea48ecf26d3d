// The earlier release's SH-2 accessors over the main bus map.

#include "legacy/sh2/sh2_bus_v024.h"

namespace varn {

// Override tables of the two cores (S false and S true); they are cleared by
// sh2_build_memory_map_v024, and a null entry keeps the main map's routine.
Sh2RegisterOverridesV024 sh2_register_overrides_v024;
Sh2RegisterOverridesV024 sh2s_register_overrides_v024;

namespace {

template <bool S>
const Sh2PageTables& main_pages() {
    return S ? sh2s_page_tables : sh2_page_tables;
}
template <bool S>
const Sh2RegisterTables& main_regs() {
    return S ? sh2s_register_tables : sh2_register_tables;
}
template <bool S>
Sh2RegisterOverridesV024& overrides() {
    return S ? sh2s_register_overrides_v024 : sh2_register_overrides_v024;
}

// N is the access size in bytes: 1, 2 or 4 select the byte, word or long member.
template <u32 N, class T>
auto& reads(T& t) {
    if constexpr (N == 1) return t.read_byte;
    if constexpr (N == 2) return t.read_word;
    if constexpr (N == 4) return t.read_long;
}
template <u32 N, class T>
auto& writes(T& t) {
    if constexpr (N == 1) return t.write_byte;
    if constexpr (N == 2) return t.write_word;
    if constexpr (N == 4) return t.write_long;
}

// Page 0 (and its cache-through mirror) decodes as the main map's, holes and all.
using Area = Sh2Page0Area;
// Bits 20-28 are zero both for 0x00000000-0x000FFFFF and for its mirror: 0x20000000 gives 0x200,
// and masked with 0x1FF that is 0.
inline bool is_page0(u32 a) { return ((a >> 20) & 0x1FF) == 0; }

// The system registers are indexed by the low 6 bits and the VDP registers by the low 4. The
// result is null outside page 0, outside those two areas, or where no override was set.
template <bool S, u32 N>
Sh2ReadFn read_override(u32 a) {
    if (!is_page0(a)) return nullptr;
    switch (sh2_page0_area<S>(a)) {
        case Area::kSysRegs:
            return reads<N>(overrides<S>().sysregs)[a & 0x3F];
        case Area::kVdpRegs:
            return reads<N>(overrides<S>().vdpregs)[a & 0xF];
        default:
            return nullptr;
    }
}
template <bool S, u32 N>
Sh2WriteFn write_override(u32 a) {
    if (!is_page0(a)) return nullptr;
    switch (sh2_page0_area<S>(a)) {
        case Area::kSysRegs:
            return writes<N>(overrides<S>().sysregs)[a & 0x3F];
        case Area::kVdpRegs:
            return writes<N>(overrides<S>().vdpregs)[a & 0xF];
        default:
            return nullptr;
    }
}

// An address of 0x40000000 or above has a region only in the cache array page 0xC00 within
// kSh2CacheArraySize, or at 0xFFFFFE00 and above where the main on-chip entry is mapped.
template <bool S, u32 N>
bool has_region(u32 a) {
    const u32 page = a >> 20;
    if (page >= 0x400) {
        if (page == 0xC00) return (a & 0xFFFFF) < kSh2CacheArraySize;
        if (page == 0xFFF)
            return a >= 0xFFFFFE00u &&
                   reads<N>(main_regs<S>().onchip)[a & 0x1FF] != &sh2_unmapped_read;
        return false;
    }
    const u32 mirrored = page & 0x1FF;  // the cache-through mirror repeats the map
    if (mirrored == 0) {
        switch (sh2_page0_area<S>(a)) {
            case Area::kNone:
                return false;
            case Area::kSysRegs:
                return read_override<S, N>(a) != nullptr ||
                       reads<N>(main_regs<S>().sysregs)[a & 0x3F] != &sh2_unmapped_read;
            case Area::kVdpRegs:
                return read_override<S, N>(a) != nullptr ||
                       reads<N>(main_regs<S>().vdpregs)[a & 0xF] != &sh2_unmapped_read;
            default:
                return true;
        }
    }
    // Example: 0x24000000 masks to 0x04000000, and subtracting gives 0, which falls inside the
    // frame buffer.
    if (mirrored >= 0x040 && mirrored < 0x060)
        return (a & 0x1FFFFFFF) - 0x04000000u < 2 * kS32xFrameBufferSize;
    // The cartridge window and SDRAM (through both of its pages).
    return (mirrored >= 0x020 && mirrored < 0x024) || mirrored == 0x060 || mirrored == 0x0C0;
}

template <bool S, u32 N>
u32 read_v024(u32 a) {
    if (Sh2ReadFn fn = read_override<S, N>(a)) return fn(a);
    // Without a region the bus answers with the address the core put on it.
    if (!has_region<S, N>(a)) return N == 4 ? a : a & ((1u << (8 * N)) - 1);
    return reads<N>(main_pages<S>())[a >> 20](a);
}
template <bool S, u32 N>
void write_v024(u32 a, u32 v) {
    // Writes make no region check: without an override they go straight to the main page table.
    if (Sh2WriteFn fn = write_override<S, N>(a)) {
        fn(a, v);
        return;
    }
    writes<N>(main_pages<S>())[a >> 20](a, v);
}

template <bool S>
void build(Sh2PageTables& t) {
    // Every page gets the same routine, which sorts the address out when it runs.
    t.read_byte.fill(&read_v024<S, 1>);
    t.read_word.fill(&read_v024<S, 2>);
    t.read_long.fill(&read_v024<S, 4>);
    t.write_byte.fill(&write_v024<S, 1>);
    t.write_word.fill(&write_v024<S, 2>);
    t.write_long.fill(&write_v024<S, 4>);
}

template <bool S>
Sh2PageTables built() {
    Sh2PageTables t;
    build<S>(t);
    return t;
}

}  // namespace

// Filled from the start (the routines find their regions in the main map when they run).
Sh2PageTables sh2_page_tables_v024  = built<false>();
Sh2PageTables sh2s_page_tables_v024 = built<true>();

// The overrides are cleared here, so any override must be set after this call.
void sh2_build_memory_map_v024() {
    sh2_register_overrides_v024  = {};
    sh2s_register_overrides_v024 = {};
    build<false>(sh2_page_tables_v024);
    build<true>(sh2s_page_tables_v024);
}

}  // namespace varn
