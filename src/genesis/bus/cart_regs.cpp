#include "genesis/bus/cart_regs.h"

#include <algorithm>

#include "genesis/bus/bus_pages.h"
#include "genesis/bus/save_ram.h"
#include "memory/memory.h"
#include "memory/store_marks.h"

namespace varn {

std::array<u8, 8> cart_bank_regs{0, 1, 2, 3, 4, 5, 6, 7};
bool (*cart_is_32x_image)()                              = nullptr;
bool (*cart_bank_stream)(std::span<u8> slot, u64 offset) = nullptr;

namespace {

// Slots a switch left holding another bank than their own (bit k: slot k).
u8 slots_switched = 0;

std::span<u8> bank_slot(u32 k) {
    return cart_rom.subspan(cart_bank_slot_offset(k), kCartBankBytes);
}

constexpr u32 kMarsOffset = 0x0C;
constexpr u32 kMarsId     = 0x4D415253;  // "MARS"

u32 mars_id() { return cart_is_32x_image && cart_is_32x_image() ? kMarsId : 0xFFFFFFFF; }

// Registers sit on the odd bytes 0x11-0x1F of each 32-byte block; a word or long at the even
// address before one reaches it, as the 68000 can only write words to even addresses.
bool bank_register(u32 a, u32& k) {
    const u32 off = (a | 1) & 0x1F;
    if (off < 0x11) return false;
    k = (off - 0x11) >> 1;
    return true;
}

void store_register(u32 k, u32 v) {
    cart_bank_regs[k] = static_cast<u8>(v);
    if (k == 0) cart_sram_enable = (v & 1) ? 0xFFFFFFFF : 0;
}

// A byte written to bank register k (1-7) also brings the bank it names into the slot. The
// CPUs read the slot as it stands; of what the speed paths keep, only the SH-2 waiting loops
// take code or reads of the cartridge as holding without looking (the 68000's wait loops and
// the SH-2's generated code compare their bytes, the Z80 runs code from its own RAM), and the
// slot's store mark tells them.
void switch_bank(u32 k, u32 v) {
    store_register(k, v);
    if (k == 0 || cart_bank_stream == nullptr) return;
    if (!cart_bank_stream(bank_slot(k), cart_bank_image_offset(v))) return;
    mark_cart_slot_switched(k);
    if ((v & 0xF) == k) {
        slots_switched = static_cast<u8>(slots_switched & ~(1u << k));
    } else {
        slots_switched = static_cast<u8>(slots_switched | 1u << k);
    }
}

u32 regs_read_byte(u32 a) {
    if ((a & 0x1F) == kMarsOffset) return mars_id() & 0xFF;
    u32 k;
    if ((a & 1) == 0 || !bank_register(a, k)) return a;
    return cart_bank_regs[k];
}

u32 regs_read_word(u32 a) {
    if ((a & 0x1F) == kMarsOffset) return mars_id() & 0xFFFF;
    u32 k;
    return bank_register(a, k) ? cart_bank_regs[k] : a;
}

u32 regs_read_long(u32 a) {
    if ((a & 0x1F) == kMarsOffset) return mars_id();
    return a;
}

void regs_write_byte(u32 a, u32 v) {
    u32 k;
    if ((a & 1) == 0 || !bank_register(a, k)) return;
    switch_bank(k, v);
}

// Words and longs only store: the bank follows a byte write alone.
void regs_write_word(u32 a, u32 v) {
    u32 k;
    if (bank_register(a, k)) store_register(k, v);
}

void regs_write_long(u32 a, u32 v) {
    // Covers two registers: bits 16-23 into the first, bits 0-7 into the second.
    u32 k;
    if (!bank_register(a, k)) return;
    store_register(k, v >> 16);
    if (k + 1 < cart_bank_regs.size()) store_register(k + 1, v);
}

}  // namespace

// A reset brings each slot's own bank back where a switch left another: the slot as the load
// left it, the image's bytes and zeros past the image's end.
void cart_bank_regs_power_on() {
    cart_bank_regs = {0, 1, 2, 3, 4, 5, 6, 7};
    for (u32 k = 1; k < cart_bank_regs.size(); ++k) {
        if ((slots_switched >> k & 1) == 0 || cart_bank_stream == nullptr) continue;
        const std::span<u8> slot = bank_slot(k);
        std::fill(slot.begin(), slot.end(), u8{0});
        cart_bank_stream(slot, cart_bank_image_offset(k));
        mark_cart_slot_switched(k);
    }
    slots_switched = 0;
}

void cart_bank_slots_forget() { slots_switched = 0; }

const M68kHandlerSet m68k_cart_register_set{regs_read_byte,  regs_read_word,  regs_read_long,
                                            regs_write_byte, regs_write_word, regs_write_long};

}  // namespace varn
