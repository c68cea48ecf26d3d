// MOVEM: register lists to memory and back, word and long, every addressing mode.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "m68k/m68k_bus.h"

#include "op_case.h"

namespace varn::test {
namespace {

using M68kMovem = M68kOpTest;

// Each case's list word maps registers to bits. In -(An) mode the order is reversed: bit 15 is D0
// and bit 0 is A7. So 0x4020 picks D1 (bit 14) and A2 (bit 5). A0 drops by 8 from kData+0x20 to
// kData+0x18, and D1 lands at the lower address. The d16(PC) displacement counts from its own
// word's address, kCodeAt+4. The abs.L case's 0x00FF8040 is kData+0x40.
TEST_F(M68kMovem, ListsToMemoryAndBack) {
    run_cases({
        {.name       = "MOVEM.W D0/D1,(A1) leaves A1 alone",
         .code       = {0x4891, 0x0003},
         .regs       = {D(0, 0xAAAA1111), D(1, 0xBBBB2222), A(1, kData)},
         .ccr        = 0xFF,
         .expect_mem = {W(kData, 0x1111), W(kData + 2, 0x2222), W(kData + 4, 0)},
         .expect_ccr = 0xFF,
         .cycles     = 8},
        {.name       = "MOVEM.L A3,-(A3) stores A3 minus 4",
         .code       = {0x48E3, 0x0010},
         .regs       = {A(3, kData + 0x10)},
         .expect     = {A(3, kData + 0x0C)},
         .expect_mem = {L(kData + 0x0C, kData + 0x0C)},
         .cycles     = 8},
        {.name       = "MOVEM.L D1/A2,-(A0): reversed list, ascending memory",
         .code       = {0x48E0, 0x4020},
         .regs       = {D(1, 0x11111111), A(2, 0x22222222), A(0, kData + 0x20)},
         .expect     = {A(0, kData + 0x18)},
         .expect_mem = {L(kData + 0x18, 0x11111111), L(kData + 0x1C, 0x22222222)}},
        {.name   = "MOVEM.W (A0)+,D0 sign-extends into all of D0",
         .code   = {0x4C98, 0x0001},
         .regs   = {D(0, 0x12345678), A(0, kData)},
         .mem    = {W(kData, 0x8001)},
         .expect = {D(0, 0xFFFF8001), A(0, kData + 2)},
         .cycles = 12},
        {.name   = "MOVEM.L (A0)+,D0/A0 ends A0 after the values",
         .code   = {0x4CD8, 0x0101},
         .regs   = {A(0, kData)},
         .mem    = {L(kData, 0x01020304), L(kData + 4, 0x05060708)},
         .expect = {D(0, 0x01020304), A(0, kData + 8)}},
        {.name   = "MOVEM.W d16(A2),A1 sign-extends an address register",
         .code   = {0x4CAA, 0x0200, 0x0010},
         .regs   = {A(2, kData)},
         .mem    = {W(kData + 0x10, 0x7FFE)},
         .expect = {A(1, 0x7FFE)},
         .cycles = 16},
        {.name   = "MOVEM.L d16(PC),D0 reads behind the list word",
         .code   = {0x4CFA, 0x0001, 0x0020},
         .mem    = {L(kCodeAt + 4 + 0x20, 0xCAFEF00D)},
         .expect = {D(0, 0xCAFEF00D)},
         .cycles = 16},
        {.name       = "MOVEM.L D0-D1,abs.L",
         .code       = {0x48F9, 0x0003, 0x00FF, 0x8040},
         .regs       = {D(0, 1), D(1, 2)},
         .expect_mem = {L(kData + 0x40, 1), L(kData + 0x44, 2)},
         .cycles     = 16},
        {.name   = "an empty list with -(An) leaves An",
         .code   = {0x48A4, 0x0000},
         .regs   = {A(4, kData + 8)},
         .cycles = 8},
        {.name   = "an empty list with (An)+ leaves An",
         .code   = {0x4CDC, 0x0000},
         .regs   = {A(4, kData + 8)},
         .cycles = 12},
    });
}

// The usual register save and restore around a subroutine, through the stack.
TEST_F(M68kMovem, SaveAndRestoreThroughTheStack) {
    // 0xFFFE in -(A7) mode selects D0 through A6 but not A7. 0x7FFF in (A7)+ mode selects the same
    // 15 registers, so the load undoes the store.
    start_at(kCodeAt, {0x48E7, 0xFFFE, 0x4CDF, 0x7FFF, 0xA000});
    auto& c = m68k_context;
    // Each register gets its own pattern, from 0x01010101 for D0 to 0x0F0F0F0F for A6, so a
    // swapped or shifted slot shows in the comparison.
    for (u32 i = 0; i < 15; ++i) c.regs[i] = 0x01010101u * (i + 1);
    const auto saved = c.regs;
    const u32 sp     = c.regs[15];
    EXPECT_EQ(step(), 8u);
    // 15 registers of 4 bytes each is 60 bytes below the old stack pointer.
    EXPECT_EQ(c.regs[15], sp - 60);
    EXPECT_EQ(peek(sp - 60, 4), saved[0]);  // D0 lowest
    EXPECT_EQ(peek(sp - 4, 4), saved[14]);  // A6 just below the old A7
    // The registers are zeroed so the values compared afterwards can only have come back from the
    // stack.
    for (u32 i = 0; i < 15; ++i) c.regs[i] = 0;
    EXPECT_EQ(step(), 12u);
    EXPECT_EQ(c.regs, saved);
}

// Both instructions are 4 bytes: the store (0x48D0) and the load (0x4CD0) with a zero list,
// through (A0). With nothing to move, the PC still has to pass both, ending at kCodeAt+8.
TEST_F(M68kMovem, EmptyListMakesNoBusAccess) {
    start_at(kCodeAt, {0x48D0, 0x0000, 0x4CD0, 0x0000, 0xA000});
    a(0)          = kData;
    bus_logging() = true;
    step();
    step();
    EXPECT_TRUE(bus_log().empty());
    EXPECT_EQ(m68k_context.pc, kCodeAt + 8);
}

// Work RAM pages served by the core's own handlers move a MOVEM run that lies in one page
// straight; a run across a page edge, the RAM's wrap or the address space's end, and a page
// whose handler stands in front of the RAM's, go access by access. Both must leave the same
// registers, memory and cycles.
namespace ram_pages {
// Counts the calls made through the wrappers below. The test zeroes it before each run.
u32 accesses = 0;
// The comma operator counts the call and then returns whatever the real work-RAM handler gives.
u32 rw(u32 a) { return ++accesses, m68k_work_ram_read_word(a); }
u32 rl(u32 a) { return ++accesses, m68k_work_ram_read_long(a); }
void ww(u32 a, u32 v) { ++accesses, m68k_work_ram_write_word(a, v); }
void wl(u32 a, u32 v) { ++accesses, m68k_work_ram_write_long(a, v); }

// The RAM's handlers on pages 0xE00-0xFFF, or stand-ins that count and call them.
void install(bool own) {
    // Pages 0xE00 to 0xFFF cover 0xE00000 to 0xFFFFFF in 4 KB pages. The page edges used by the
    // cases below, such as 0xFF9000, fall on these boundaries.
    for (u32 p = 0xE00; p < 0x1000; ++p) {
        // The wrappers reach the same RAM through different function addresses. That is what makes
        // the core take the per-access path while the memory effects stay comparable.
        m68k_page_read_word[p]  = own ? &m68k_work_ram_read_word : &rw;
        m68k_page_read_long[p]  = own ? &m68k_work_ram_read_long : &rl;
        m68k_page_write_word[p] = own ? &m68k_work_ram_write_word : &ww;
        m68k_page_write_long[p] = own ? &m68k_work_ram_write_long : &wl;
    }
}
}  // namespace ram_pages

TEST_F(M68kMovem, RunsInWorkRamPagesMatchAccessByAccess) {
    struct Case {
        const char* what;
        u16 op;
        u16 list;
        u32 an;  // A0's value
    };
    // Worked edges: 0xFF8FC4 plus 15 longs (60 bytes) ends on 0xFF8FFF, and starting at 0xFF8FC8
    // crosses by 4 bytes. 0xFFFFF8 plus 12 bytes wraps to 0x000000 through 0x000003, which is why
    // the low cartridge bytes are also compared. -(A0) from 0xFF9008 with four longs spans
    // 0xFF8FF8 to 0xFF9007.
    const Case cases[] = {
        {"MOVEM.L all,(A0) inside a page", 0x48D0, 0x7FFF, 0xFF8100},
        {"MOVEM.L all,(A0) ending on the page's last byte", 0x48D0, 0x7FFF, 0xFF8FC4},
        {"MOVEM.L all,(A0) across a page edge", 0x48D0, 0x7FFF, 0xFF8FC8},
        {"MOVEM.W D0-D3,(A0) ending on the page's last byte", 0x4890, 0x000F, 0xFF8FF8},
        {"MOVEM.W D0-D3,(A0) across a page edge", 0x4890, 0x000F, 0xFF8FFA},
        {"MOVEM.L D0-D2,(A0) across the RAM's end", 0x48D0, 0x0007, 0xFEFFF8},
        {"MOVEM.L D0-D2,(A0) across the address space's end", 0x48D0, 0x0007, 0xFFFFF8},
        {"MOVEM.L D0-D2,(A0) at an odd address", 0x48D0, 0x0007, 0xFF8101},
        {"MOVEM.L D1/A2-A4,-(A0) inside a page", 0x48E0, 0x4038, 0xFF8100},
        {"MOVEM.L D1/A2-A4,-(A0) from the page's start", 0x48E0, 0x4038, 0xFF9000},
        {"MOVEM.L D1/A2-A4,-(A0) across a page edge", 0x48E0, 0x4038, 0xFF9008},
        {"MOVEM.L A0/A1,-(A0) stores A0 stepped down", 0x48E0, 0x00C0, 0xFF8100},
        {"MOVEM.W D0-D7,-(A0) across the RAM's start", 0x48A0, 0x00FF, 0xFF0008},
        {"MOVEM.L (A0)+,all inside a page", 0x4CD8, 0x7FFF, 0xFF8100},
        {"MOVEM.L (A0)+,all across a page edge", 0x4CD8, 0x7FFF, 0xFF8FF0},
        {"MOVEM.W (A0)+,D0-D3/A5 sign-extends", 0x4C98, 0x200F, 0xFF8200},
        {"MOVEM.W (A0)+,D0-D3 across the RAM's end", 0x4C98, 0x000F, 0xFFFFFC},
        {"MOVEM.L (A0),D0-D3 ending on the page's last byte", 0x4CD0, 0x000F, 0xFF8FF0},
        {"MOVEM.L (A0)+,A0/D1 ends A0 after the values", 0x4CD8, 0x0102, 0xFF8300},
    };
    for (const Case& k : cases) {
        struct Result {
            std::array<u32, 16> regs;
            std::vector<u8> ram;
            std::vector<u8> rom;
            u32 cycles;
            u32 accesses;
        };
        auto run_with = [&](bool own) {
            memory_clear();
            // The fill varies from byte to byte and from one 256-byte block to the next, so a
            // value read from or written to the wrong offset changes the result.
            for (u32 i = 0; i < kWorkRamSize; ++i) m68k_ram[i] = static_cast<u8>(i * 13 + (i >> 8));
            // The first 16 bytes of the address space get the distinct values 0xC0 to 0xCF. Runs
            // that wrap past 0xFFFFFF read or overwrite them.
            for (u32 i = 0; i < 16; ++i) poke(i, 0xC0 + i, 1);
            start_at(kCodeAt, {k.op, k.list, 0xA000});
            // Each register gets a value with high bits set in both halves, so word loads must
            // sign-extend and word stores must take only the low half.
            for (u32 i = 0; i < 15; ++i) m68k_context.regs[i] = 0x80018001u * (i + 1) ^ 0x00F0F000;
            a(0) = k.an;
            ram_pages::install(own);
            ram_pages::accesses = 0;
            Result r;
            // step's return is kept as the run's cycle count, and the two paths must agree on it.
            r.cycles   = step();
            r.accesses = ram_pages::accesses;
            r.regs     = m68k_context.regs;
            r.ram.assign(m68k_ram.begin(), m68k_ram.end());
            r.rom.assign(cart_rom.begin(), cart_rom.begin() + 16);
            return r;
        };
        const Result fast = run_with(true);
        const Result each = run_with(false);
        // A nonzero count shows the per-access run really went through the wrappers. The fast
        // run's count stays 0 because the wrappers aren't installed.
        EXPECT_NE(each.accesses, 0u) << k.what;
        EXPECT_EQ(fast.regs, each.regs) << k.what;
        EXPECT_TRUE(fast.ram == each.ram) << k.what;
        EXPECT_TRUE(fast.rom == each.rom) << k.what;
        EXPECT_EQ(fast.cycles, each.cycles) << k.what;
    }
}

// These use a destination MOVEM can't take. For stores that is Dn, An, (An)+, d16(PC) or
// immediate; for loads it is Dn, -(An), immediate or mode 7 register 7.
TEST_F(M68kMovem, EncodingsWithoutAMemberHalt) {
    for (u16 op :
         {0x4888, 0x4898, 0x48BA, 0x48DF, 0x48FC, 0x4C80, 0x4CA0, 0x4CBC, 0x4CE7, 0x4CFF}) {
        EXPECT_TRUE(halts(op)) << std::hex << op;
    }
    // The same A7 modes in the direction MOVEM allows are valid and must run.
    EXPECT_FALSE(halts(0x48A7));  // -(A7)
    EXPECT_FALSE(halts(0x4CDF));  // (A7)+
}

}  // namespace
}  // namespace varn::test
