#pragma once
// What the machine is heard to make, for the differential check (machine_compare.h): every
// sample split into the part each sound chip gave it (PSG, YM2612, the Sega CD's PCM and the
// 32X's PWM where the machine has them) beside the mixed sample, digested as they are made.
//
// The chips are listened to as they make each sample: the PSG through its sample watch (it
// stores the sample, the first part of it), the PCM and PWM through their sample slots,
// wrapped for the run (each adds its part to the sample; the wrapper sees it before and
// after). The YM2612's part is what the mixed sample holds beyond the PSG's before the add-on
// chips add theirs, read once the sample is made.
//
// With the speed paths on, the YM2612's samples may be held back until a register write that
// changes what the synthesis reads (ym2612_defer_sample): the held samples are the latest ones,
// and the ear takes a sample in only once it is made. A run that holds none has taken more at
// the same slice end; the check compares the digests at the count the run with the paths on
// had made, from the history the other run keeps of its digest after each sample.

#include <array>
#include <string>
#include <vector>

#include "base/types.h"

namespace varn::test {

enum SoundStream : u32 { kHearPsg, kHearFm, kHearPcm, kHearPwm, kHearMix, kSoundStreams };
const char* sound_stream_name(u32 stream);

// One sample as heard: each stream's value, and where it was made.
struct HeardSample {
    std::array<s32, kSoundStreams> part{};
    u64 frame = 0;  // frames run before it
    u32 slot  = 0;  // its place in the frame's samples
};

// Where and how two runs' sounds first differ, stream by stream ("" where they agree), over the
// samples both had made.
std::string sound_difference(const std::vector<HeardSample>& on,
                             const std::vector<HeardSample>& off, u64 count);

class SoundEar {
  public:
    // Starts a run: nothing heard. `history` keeps the digest after every sample (for the run
    // compared at another run's count), `values` every sample heard (for naming a difference).
    void reset(u64 first_sample, bool history, bool values);

    // The watches, as sample `sample` (the machine's count of samples made, run_stats.samples,
    // before this one) is made in slot `slot` of the frame's sample area during frame `frame`.
    void psg_made(u64 sample, u64 frame, u32 slot, s16 value);
    // An add-on chip (kHearPcm or kHearPwm) added its part: the sample before and after.
    void addon_made(u32 stream, u64 sample, s16 before, s16 after);

    // Takes in the samples made up to `made` (the machine's count, exclusive), reading each
    // mixed sample from `area`, the frame's sample area, where it was made.
    void take(u64 made, const s16* area);

    u64 taken() const { return taken_; }
    // The digest of the samples taken, and, with the history, of the first `count` of them
    // (~0 where fewer were taken).
    u64 digest() const { return hash_; }
    u64 digest_at(u64 count) const;
    const std::vector<HeardSample>& values() const { return values_; }

  private:
    // What the watches saw of a sample being made, by its number (a ring: a sample is taken in
    // long before the ring comes round to it again).
    static constexpr u32 kRing = 4096;
    struct Making {
        u64 sample = ~u64{0};
        u64 frame  = 0;
        u32 slot   = 0;
        s16 psg    = 0;
        u8 addons  = 0;                        // bit s: the add-on stream s added its part
        std::array<s16, 2> before{}, after{};  // PCM, PWM
    };
    std::array<Making, kRing> making_{};
    u64 first_         = 0;
    u64 taken_         = 0;
    u64 hash_          = 0;
    bool keep_history_ = false;
    bool keep_values_  = false;
    std::vector<u64> history_;
    std::vector<HeardSample> values_;
    HeardSample last_;  // the sample taken last
};

}  // namespace varn::test
