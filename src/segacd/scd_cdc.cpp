// The CD controller: the 64 KB sector ring, its register file, the host-data register and
// the transfers into PRG-RAM and word RAM.

#include <algorithm>

#include "memory/memory.h"
#include "segacd/scd_cache.h"
#include "segacd/scd_drive.h"
#include "segacd/segacd.h"

namespace varn {

CdcState cdc;

namespace {

// Every ring index passes through this mask, so an offset past the end wraps to the start; this
// only works while the buffer size is a power of two.
constexpr u32 kRingMask = kScdCdcBufferSize - 1;

// abs_time holds packed BCD with one field per byte, so each cast keeps a single field: 0x00021503
// gives minute 0x02, second 0x15, frame 0x03.
u8 bcd_minute() { return static_cast<u8>(cdd.abs_time >> 16); }
u8 bcd_second() { return static_cast<u8>(cdd.abs_time >> 8); }
u8 bcd_frame() { return static_cast<u8>(cdd.abs_time); }

// The controller registers are written one byte at a time, low byte then high byte, as the pointer
// steps on; each helper replaces one byte and keeps the other.
void set_low(u16& r, u8 v) { r = static_cast<u16>((r & 0xFF00) | v); }
void set_high(u16& r, u8 v) { r = static_cast<u16>((r & 0x00FF) | v << 8); }

// The transfer's end: nothing left to count, the data no longer ready.
void transfer_done() {
    cdc.byte_count             = 0;
    scd_ga.cdc_data_ready      = 0;
    // The end flag stays set until the next trigger write (register 6) clears it.
    scd_ga.cdc_end_of_transfer = 1;
}

// Copies `words` ring words from the data address into `memory` at `offset` within
// [base, base + size): the destination wraps inside its memory or bank.
void copy_words(std::span<u8> memory, u32 base, u32 size, u32 offset, u32 words) {
    for (u32 w = 0; w < words; ++w) {
        // The offset is masked to the region's size, so size must be a power of two. Offsets start
        // at dma * 8 and rise by 2, so they stay even and at + 1 never leaves the region. In 1M
        // mode the size is half of word RAM and the base picks the half.
        const u32 at   = base + (offset & (size - 1));
        memory[at]     = scd_cdc_buffer[cdc.data_addr & kRingMask];
        memory[at + 1] = scd_cdc_buffer[(cdc.data_addr + 1u) & kRingMask];
        cdc.data_addr  = static_cast<u16>(cdc.data_addr + 2);
        offset += 2;
    }
}

}  // namespace

void cdd_cdc_reset_regs() {
    cdc                        = CdcState{};
    scd_ga.cdc_data_ready      = 0;
    scd_ga.cdc_end_of_transfer = 0;
    scd_ga.transfer_countdown  = 0;
}

u32 cdc_begin_sector() {
    scd_raise_irq(5);
    // header_ptr moves 12 bytes past the last write_addr, and write_addr moves 2340 bytes past the
    // header, so each sector takes 2352 ring bytes. From write_addr 0: header 12, write_addr 2352,
    // next header 2364. Both are u16 and also masked, so they wrap within the ring.
    cdc.header_ptr     = static_cast<u16>(cdc.write_addr + 12);
    cdc.write_addr     = static_cast<u16>(cdc.header_ptr + 2340);
    const u8 header[4] = {bcd_minute(), bcd_second(), bcd_frame(), 0x01};
    for (u32 i = 0; i < 4; ++i) scd_cdc_buffer[(cdc.header_ptr + i) & kRingMask] = header[i];
    // The 2048 user bytes start right after the 4-byte header.
    return cdc.header_ptr + 4u;
}

void cdc_store_user_data(u32 at, std::span<const u8, kCdUserDataBytes> user) {
    for (u32 i = 0; i < kCdUserDataBytes; ++i) scd_cdc_buffer[(at + i) & kRingMask] = user[i];
}

void cdc_load_sector() {
    const u32 data = cdc_begin_sector();
    // Frames before image sector 0 hold nothing of the image: they read as zeros.
    std::array<u8, kCdRawSectorBytes> raw{};
    const bool in_image = cdd.position >= kCdLeadInFrames;
    const u32 sector    = in_image ? cdd.position - kCdLeadInFrames : 0;
    // If the read fails, the header is already written and interrupt 5 already raised; the user
    // bytes are left as they were.
    if (in_image && !cd_read_sector_cached(sector, raw)) return;  // the machine is stopping
    cdc_store_user_data(data, std::span<const u8, kCdUserDataBytes>(raw.data() + kCdUserDataStart,
                                                                    kCdUserDataBytes));
    // Asks the cache for the sector three past this one, which keeps the three-sector lead that
    // read_ahead_cached sets up when a read starts.
    if (in_image) cd_request_sector(sector + 3);
}

void cdc_transfer_step() {
    // An odd byte count rounds up to a whole word (2047 bytes give 1024 words); a count of 0
    // copies nothing but still ends the transfer.
    const u32 words = (cdc.byte_count + 1u) >> 1;
    // The DMA address is in 8-byte units: 0x0100 becomes offset 0x800. It is masked to 16, 15 or
    // 14 bits to match the destination.
    const u32 dma   = u32{scd_ga.regs[0x0A]} << 8 | scd_ga.regs[0x0B];
    // The whole transfer happens in this one call; the low 3 bits of gate-array register 4 pick
    // the destination.
    switch (scd_ga.regs[0x04] & 7) {
        case 5:  // PRG-RAM
            copy_words(scd_prg_ram, 0, kScdPrgRamSize, (dma & 0xFFFF) * 8, words);
            break;
        case 7:  // word RAM: the whole 256 KB, or in 1M mode the sub-CPU's bank
            if (scd_ga.wram_1m == 0) {
                copy_words(scd_word_ram, 0, kScdWordRamSize, (dma & 0x7FFF) * 8, words);
            } else {
                const u32 bank = (scd_ga.return_bit ^ 1u) * (kScdWordRamSize / 2);
                copy_words(scd_word_ram, bank, kScdWordRamSize / 2, (dma & 0x3FFF) * 8, words);
            }
            break;
        case 4:  // PCM RAM: the data is consumed, nothing stored
            cdc.data_addr = static_cast<u16>(cdc.data_addr + words * 2);
            break;
        // Returns without transfer_done, so data-ready stays set and cdc_host_data_read empties
        // the data word by word.
        default:  // drained by the host-data register, or no destination
            return;
    }
    transfer_done();
}

void cdc_pointer_write(u8 v) { cdc.pointer = v & 0x0F; }

u8 cdc_register_read() {
    const u8 r  = cdc.pointer;
    // The pointer steps on after every access and wraps 15 to 0, so successive reads walk through
    // the registers in order.
    cdc.pointer = (cdc.pointer + 1) & 0x0F;
    switch (r) {
        case 0:
            return cdc.regs[0];
        case 1:
            return 0xFF;
        case 2:
            return static_cast<u8>(cdc.byte_count);
        case 3:
            // Only 12 bits of the byte count are shown.
            return (cdc.byte_count >> 8) & 0x0F;
        case 4:
            // Registers 4-6 give the current position's time, not the time stored in the last
            // header.
            return bcd_minute();
        case 5:
            return bcd_second();
        case 6:
            return bcd_frame();
        case 7:
            return 0x01;
        case 8:
            return static_cast<u8>(cdc.header_ptr);
        case 9:
            return static_cast<u8>(cdc.header_ptr >> 8);
        case 10:
            return static_cast<u8>(cdc.write_addr);
        case 11:
            return static_cast<u8>(cdc.write_addr >> 8);
        case 12:
            return 0x80;
        default:
            return 0;
    }
}

void cdc_register_write(u8 v) {
    const u8 r  = cdc.pointer;
    cdc.pointer = (cdc.pointer + 1) & 0x0F;
    switch (r) {
        case 2:
            set_low(cdc.byte_count, v);
            break;
        case 3:
            set_high(cdc.byte_count, v);
            break;
        case 4:
            set_low(cdc.data_addr, v);
            break;
        case 5:
            set_high(cdc.data_addr, v);
            break;
        case 6:  // transfer trigger
            scd_ga.cdc_data_ready      = 1;
            scd_ga.cdc_end_of_transfer = 0;
            // Arms the gate array's transfer countdown; cdc_transfer_step then moves the data
            // unless the destination is the host-data register.
            scd_ga.transfer_countdown  = 2;
            break;
        case 8:
            set_low(cdc.write_addr, v);
            break;
        case 9:
            set_high(cdc.write_addr, v);
            break;
        case 12:
            set_low(cdc.header_ptr, v);
            break;
        case 13:
            set_high(cdc.header_ptr, v);
            break;
        default:
            break;
    }
    // Every write is stored, including those that also set a pointer above; register 0 is read
    // back from this store.
    cdc.regs[r] = v;
}

u16 cdc_host_data_read() {
    // Reads a big-endian word at data_addr.
    const u16 word = static_cast<u16>(scd_cdc_buffer[cdc.data_addr & kRingMask] << 8 |
                                      scd_cdc_buffer[(cdc.data_addr + 1u) & kRingMask]);
    cdc.data_addr  = static_cast<u16>(cdc.data_addr + 2);
    // Clamped at zero: a count of 1 becomes 0 and ends the transfer. A read made after the count
    // reaches 0 still returns ring data and sets the end flag again.
    cdc.byte_count = cdc.byte_count >= 2 ? static_cast<u16>(cdc.byte_count - 2) : 0;
    if (cdc.byte_count == 0) {
        scd_ga.cdc_data_ready      = 0;
        scd_ga.cdc_end_of_transfer = 1;
    }
    return word;
}

}  // namespace varn
