#pragma once
// Pieces shared by the VDP's own source files; not for other folders.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/types.h"
#include "genesis/vdp/vdp.h"

namespace varn::vdp_detail {

// Runs the DMA-mode action chosen by the access code and registers 1 and 23 (called by the
// DMA-mode access routines while DMA start is not blocked).
void dma_select(u8 code);

// Clears the control state as at power-on: status, address, code, command words, pending
// flags, fill kind, interlace, field, both interrupt-pending flags and the H counter.
void clear_control_state();

// Re-selects the access of a saved command (first and second word) without starting any
// DMA: DMA start must be blocked by the caller.
void restore_command(u16 first, u16 second);

// Recomputes every value derived from the registers, without interrupt or notice side
// effects (power-on).
void recompute_derived();

// The four forms of one CRAM colour: shadow, normal, normal, highlight.
void colour_forms(u16 cram_word, u16 out[4]);

// Console byte access to VRAM (byte A is the high byte of word A/2 when A is even).
inline u8 vram_byte(u32 a) {
    const u16 w = vdp_vram[(a & 0xFFFF) >> 1];
    return static_cast<u8>((a & 1) ? w : w >> 8);
}
inline void vram_set_byte(u32 a, u8 v) {
    u16& w        = vdp_vram[(a & 0xFFFF) >> 1];
    const u16 old = w;
    w = (a & 1) ? static_cast<u16>((w & 0xFF00) | v) : static_cast<u16>((w & 0x00FF) | v << 8);
    if (w != old) vdp_count_vram_change(a);
}

// Every store into colour_lut: a changed entry is counted.
inline void set_colour(u32 index, u16 host_pixel) {
    u16& entry = colour_lut[index];
    vdp_changes.colours += entry != host_pixel;
    entry = host_pixel;
}

// Fixed-size copies and comparisons of a line's worth of bytes, made in vector registers
// sixteen bytes at a time and written out move by move: at these sizes the call, or the string
// instruction, that a plain copy or comparison (or a loop, which the compiler turns back into
// one) becomes costs more than the work itself.
typedef u8 SixteenBytes __attribute__((vector_size(16)));
inline SixteenBytes load_sixteen(const u8* p) {
    SixteenBytes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <std::size_t kBytes, std::size_t... kGroup>
[[gnu::always_inline]] inline void copy_sixteens(u8* dst, const u8* src,
                                                 std::index_sequence<kGroup...>) {
    const auto copy = [&](std::size_t at) {
        const SixteenBytes v = load_sixteen(src + at);
        std::memcpy(dst + at, &v, sizeof v);
    };
    (copy(kGroup * sizeof(SixteenBytes)), ...);
}
template <std::size_t kBytes>
[[gnu::always_inline]] inline void copy_bytes(void* dst, const void* src) {
    static_assert(kBytes % sizeof(SixteenBytes) == 0);
    copy_sixteens<kBytes>(static_cast<u8*>(dst), static_cast<const u8*>(src),
                          std::make_index_sequence<kBytes / sizeof(SixteenBytes)>{});
}
// Equal bytes; a size that is not a multiple of sixteen compares its last sixteen again.
template <std::size_t kBytes, std::size_t... kGroup>
[[gnu::always_inline]] inline bool same_sixteens(const u8* a, const u8* b,
                                                 std::index_sequence<kGroup...>) {
    constexpr std::size_t n = sizeof(SixteenBytes);
    SixteenBytes diff       = (load_sixteen(a + (kBytes - n)) ^ load_sixteen(b + (kBytes - n)));
    ((diff |= load_sixteen(a + kGroup * n) ^ load_sixteen(b + kGroup * n)), ...);
    u64 lanes[2];
    std::memcpy(lanes, &diff, sizeof lanes);
    return (lanes[0] | lanes[1]) == 0;
}
template <std::size_t kBytes>
[[gnu::always_inline]] inline bool same_bytes(const void* a, const void* b) {
    static_assert(kBytes >= sizeof(SixteenBytes));
    return same_sixteens<kBytes>(static_cast<const u8*>(a), static_cast<const u8*>(b),
                                 std::make_index_sequence<kBytes / sizeof(SixteenBytes)>{});
}

// What a drawn line (or one plane of it) was drawn from, kept to tell whether drawing it
// again would give the same bytes: the VRAM blocks it read (by their change counts) and the
// renderers' settings (the control-state fields derived from the registers, from
// display_enabled on, by content). Whoever keeps one compares what else the drawing read
// (V-scroll words among them).
class DrawnInputs {
  public:
    bool current() const {
        if (!valid_) return false;
        if (vram_changes_ != vdp_changes.vram && !vram_current()) return false;
        return same_bytes<kSettingsSize>(settings_, settings());
    }
    // Takes the inputs now, for a drawing that read `reads`.
    void take(const VramReads& reads) {
        valid_        = true;
        vram_changes_ = vdp_changes.vram;
        reads_        = reads;
        std::memcpy(settings_, settings(), kSettingsSize);
    }
    void forget() { valid_ = false; }
    const VramReads& reads() const { return reads_; }

  private:
    // None of the VRAM read changed since the drawing (VRAM has changed somewhere): of a
    // name-table row's block, only its parts count.
    bool vram_current() const {
        for (u64 blocks = reads_.blocks; blocks != 0; blocks &= blocks - 1) {
            if (vdp_changes.vram_blocks[std::countr_zero(blocks)] > vram_changes_) return false;
        }
        return row_current(reads_.rows[0]) && row_current(reads_.rows[1]);
    }
    // A row none of whose parts changed (no row: no parts).
    bool row_current(u32 row) const {
        const u32 block = row >> 16;
        if (vdp_changes.vram_blocks[block] <= vram_changes_) return true;
        const u64* parts = &vdp_changes.vram_parts[block * kPartsPerBlock];
        for (u32 m = row & 0xFFFF; m != 0; m &= m - 1) {
            if (parts[std::countr_zero(m)] > vram_changes_) return false;
        }
        return true;
    }

    static constexpr std::size_t kSettingsOffset = offsetof(VdpControlState, display_enabled);
    static constexpr std::size_t kSettingsSize   = sizeof(VdpControlState) - kSettingsOffset;
    static const u8* settings() {
        return reinterpret_cast<const u8*>(&vdp_control_state) + kSettingsOffset;
    }

    bool valid_       = false;
    u64 vram_changes_ = 0;  // VRAM's count when it was drawn
    VramReads reads_{};
    u8 settings_[kSettingsSize]{};
};

// The guard of one place a plane's drawing is kept for (a plane's line or pixel row). Keeping
// costs a little beside the drawing (the inputs taken, the bytes copied) and pays where a later
// line is served from it, which saves a whole drawing: a drawing that changes before it serves
// a line was kept in vain, but one kept drawing in several serving pays for all of them. Only
// a run of kVainRun drawings kept in vain leaves the place alone: its next drawings (a line
// drawn there where nothing kept serves it, once a frame in a picture that changes) are made
// plainly, keeping nothing, their number doubling with each further drawing kept in vain up to
// kMaxSkip, and starting afresh after one that served.
//
// A plane row drawn whole (its dearer form: up to four lines' work, for a plane scrolled
// sideways) pays only once it served as many lines as it cost: one that changes before is
// drawn in vain, and the next times the row is found scrolled sideways it is drawn as the line
// alone again, for a number of times that doubles in the same way.
//
// The lines drawn are the same either way; a picture that changes everywhere every frame costs
// what plain drawing costs.
struct KeepGuard {
    static constexpr u32 kMaxSkip = 255;
    static constexpr u32 kVainRun = 8;
    u32 uses                      = 0;  // lines served from the kept drawing since it was drawn
    u8 vain_run                   = 0;  // drawings kept in vain since one served (at most kVainRun)
    u8 back_off                   = 0;  // the drawings the last run kept in vain put off
    u8 skip                       = 0;  // drawings still to make plainly
    u8 dear_back_off              = 0;  // the same for the dearer form
    u8 dear_skip                  = 0;
    bool kept                     = false;  // a drawing is kept whose use is still to be judged

    // A line was served from the kept drawing.
    void served() { ++uses; }
    // The kept drawing, if any, was found changed and a new one is to be made: true where it
    // is to be kept, false where it is to be made plainly (the caller then forgets what it
    // kept, so that the place's next lines come here again).
    bool keeps() {
        if (skip != 0) {
            --skip;
            ++vdp_keep_stats.refused;
            return false;
        }
        if (kept && uses == 0 && ++vain_run >= kVainRun) {
            vain_run = kVainRun;
            back_off = static_cast<u8>(std::min<u32>(2u * back_off + 1u, kMaxSkip));
            skip     = back_off;
            kept     = false;
            ++vdp_keep_stats.in_vain;
            return false;
        }
        if (kept && uses != 0) vain_run = back_off = 0;
        kept = true;
        uses = 0;
        return true;
    }
    // The kept drawing in its dearer form was found changed after serving `uses` lines, where
    // it cost `cost`.
    void dear_judged(u32 cost) {
        if (uses >= cost) {
            dear_back_off = 0;
            return;
        }
        dear_back_off = static_cast<u8>(std::min<u32>(2u * dear_back_off + 1u, kMaxSkip));
        dear_skip     = dear_back_off;
        ++vdp_keep_stats.in_vain;
    }
    // Whether the dearer form is to be left alone this time.
    bool dear_refused() {
        if (dear_skip == 0) return false;
        --dear_skip;
        ++vdp_keep_stats.refused;
        return true;
    }
    // The kept drawing was made again (in its dearer form, or at another H scroll).
    void redrawn() { uses = 0; }
};

// The plane lines' and rows' guards forgotten (power-on), with vdp_keep_stats.
void keep_guards_reset();

}  // namespace varn::vdp_detail
