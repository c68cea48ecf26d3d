/*
 * Gives both 68000 buses their page tables and the handlers behind them. Every table starts out
 * pointing at the unmapped handlers, and m68k_bus_clear restores that state and unbinds
 * m68k_steady_read. The work-RAM handlers fold any address onto the RAM with a mask and split
 * accesses that cross its last byte.
 */
#include "m68k/m68k_bus.h"

#include "base/endian.h"
#include "memory/memory.h"

namespace varn {

namespace {

// Builds a table whose every entry is `fn`, so the tables already hold the unmapped handlers
// during static initialisation, before any bus owner fills them.
template <class Table, class Fn>
constexpr Table filled(Fn fn) {
    Table t{};
    t.fill(fn);
    return t;
}

}  // namespace

M68kReadTable m68k_page_read_byte   = filled<M68kReadTable>(&m68k_unmapped_read);
M68kReadTable m68k_page_read_word   = filled<M68kReadTable>(&m68k_unmapped_read);
M68kReadTable m68k_page_read_long   = filled<M68kReadTable>(&m68k_unmapped_read);
M68kWriteTable m68k_page_write_byte = filled<M68kWriteTable>(&m68k_unmapped_write);
M68kWriteTable m68k_page_write_word = filled<M68kWriteTable>(&m68k_unmapped_write);
M68kWriteTable m68k_page_write_long = filled<M68kWriteTable>(&m68k_unmapped_write);

S68kReadTable s68k_page_read_byte   = filled<S68kReadTable>(&m68k_unmapped_read);
S68kReadTable s68k_page_read_word   = filled<S68kReadTable>(&m68k_unmapped_read);
S68kReadTable s68k_page_read_long   = filled<S68kReadTable>(&m68k_unmapped_read);
S68kWriteTable s68k_page_write_byte = filled<S68kWriteTable>(&m68k_unmapped_write);
S68kWriteTable s68k_page_write_word = filled<S68kWriteTable>(&m68k_unmapped_write);
S68kWriteTable s68k_page_write_long = filled<S68kWriteTable>(&m68k_unmapped_write);

namespace {
// This mask is used to fold addresses, which makes the RAM repeat through every page these
// handlers serve.
constexpr u32 kRamMask = kWorkRamSize - 1;
}  // namespace

u32 m68k_work_ram_read_byte(u32 a) { return m68k_ram[a & kRamMask]; }
u32 m68k_work_ram_read_word(u32 a) {
    a &= kRamMask;
    // Both bytes lie inside the RAM unless `a` is its last byte. At that byte (0xFFFF for 64 KB)
    // the low byte comes from RAM[0].
    if (a < kRamMask) return load_be16(&m68k_ram[a]);
    return u32{m68k_ram[a]} << 8 | m68k_ram[0];
}
u32 m68k_work_ram_read_long(u32 a) {
    a &= kRamMask;
    // Otherwise the read is split into two word reads, each masked afresh: at 0xFFFE the second
    // word's address 0x10000 masks to 0.
    if (a <= kRamMask - 3) return load_be32(&m68k_ram[a]);
    return m68k_work_ram_read_word(a) << 16 | m68k_work_ram_read_word(a + 2);
}
void m68k_work_ram_write_byte(u32 a, u32 v) { m68k_ram[a & kRamMask] = static_cast<u8>(v); }
void m68k_work_ram_write_word(u32 a, u32 v) {
    a &= kRamMask;
    if (a < kRamMask) {
        store_be16(&m68k_ram[a], static_cast<u16>(v));
    } else {
        m68k_ram[a] = static_cast<u8>(v >> 8);
        // The low byte goes to the first RAM byte, keeping big-endian order across the wrap.
        m68k_ram[0] = static_cast<u8>(v);
    }
}
void m68k_work_ram_write_long(u32 a, u32 v) {
    a &= kRamMask;
    if (a <= kRamMask - 3) {
        store_be32(&m68k_ram[a], v);
    } else {
        m68k_work_ram_write_word(a, v >> 16);
        m68k_work_ram_write_word(a + 2, v);
    }
}

bool (*m68k_steady_read)(u32 addr, u32 size) = nullptr;

void m68k_bus_clear() {
    m68k_steady_read = nullptr;
    for (auto* t : {&m68k_page_read_byte, &m68k_page_read_word, &m68k_page_read_long})
        t->fill(&m68k_unmapped_read);
    for (auto* t : {&m68k_page_write_byte, &m68k_page_write_word, &m68k_page_write_long})
        t->fill(&m68k_unmapped_write);
    for (auto* t : {&s68k_page_read_byte, &s68k_page_read_word, &s68k_page_read_long})
        t->fill(&m68k_unmapped_read);
    for (auto* t : {&s68k_page_write_byte, &s68k_page_write_word, &s68k_page_write_long})
        t->fill(&m68k_unmapped_write);
}

}  // namespace varn
