#include "genesis/bus/cart_regs.h"

#include <algorithm>
#include <vector>

#include "genesis/bus/bus_pages.h"
#include "genesis/bus/save_ram.h"
#include "memory/memory.h"
#include "memory/store_marks.h"

namespace varn {

std::array<u8, 8> cart_bank_regs{0, 1, 2, 3, 4, 5, 6, 7};
u32 cart_bank_read_failures                             = 0;
bool (*cart_is_32x_image)()                             = nullptr;
s64 (*cart_bank_stream)(std::span<u8> bank, u64 offset) = nullptr;

namespace {

constexpr std::array<u8, 8> kOwnBanks{0, 1, 2, 3, 4, 5, 6, 7};

// The image bank each slot holds since the image was loaded: its own until a switch reads
// another. A switch to the bank a slot holds reads nothing.
std::array<u8, 8> slot_banks = kOwnBanks;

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

// Brings bank `bank` into slot k. The image's bytes are read aside, over zeros for a slot
// brought back as the load left it, and reach the slot only when the read went through: a
// source gone, cut short or damaged leaves the slot whole and is counted. Where the image
// does not reach, a switch leaves the slot's bytes and a slot brought back gets zeros.
//
// The CPUs read the slot as it stands; of what the speed paths keep, only the SH-2 waiting
// loops take code or reads of the cartridge as holding without looking (the 68000's wait
// loops and the SH-2's generated code compare their bytes, the Z80 runs code from its own
// RAM), and the slot's store mark tells them.
void read_into_slot(u32 k, u32 bank, bool as_loaded) {
    if (cart_bank_stream == nullptr) return;
    static std::vector<u8> aside(kCartBankBytes);
    const s64 placed = cart_bank_stream(aside, cart_bank_image_offset(bank));
    if (placed < 0) {
        ++cart_bank_read_failures;
        return;
    }
    if (placed == 0 && !as_loaded) return;  // nothing of the image there
    const auto n             = static_cast<std::ptrdiff_t>(placed);
    const std::span<u8> slot = bank_slot(k);
    std::copy(aside.begin(), aside.begin() + n, slot.begin());
    if (as_loaded) std::fill(slot.begin() + n, slot.end(), u8{0});
    slot_banks[k] = static_cast<u8>(bank);
    mark_cart_slot_switched(k);
}

// A byte written to bank register k (1-7) also brings the bank it names into the slot,
// unless the slot holds it already.
void switch_bank(u32 k, u32 v) {
    store_register(k, v);
    if (k != 0 && slot_banks[k] != (v & 0xF)) read_into_slot(k, v & 0xF, false);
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

void cart_bank_slots_restore() {
    for (u32 k = 1; k < slot_banks.size(); ++k) {
        if (slot_banks[k] != k) read_into_slot(k, k, true);
    }
}

// A reset brings each slot's own bank back where a switch left another.
void cart_bank_regs_power_on() {
    cart_bank_regs = kOwnBanks;
    cart_bank_slots_restore();
}

void cart_bank_regs_restore(std::span<const u8, 8> regs) {
    std::copy(regs.begin(), regs.end(), cart_bank_regs.begin());
    for (u32 k = 1; k < cart_bank_regs.size(); ++k) {
        const u32 bank = cart_bank_regs[k] & 0xFu;
        if (slot_banks[k] != bank) read_into_slot(k, bank, false);
    }
}

void cart_bank_slots_forget() { slot_banks = kOwnBanks; }

const M68kHandlerSet m68k_cart_register_set{regs_read_byte,  regs_read_word,  regs_read_long,
                                            regs_write_byte, regs_write_word, regs_write_long};

}  // namespace varn
