/*
 * Turns the sound, as it is made, into HeardSamples and digests. psg_made opens a record for a
 * sample in a ring slot chosen by the sample's number, addon_made puts the PCM or PWM chip's
 * before and after values in that record, and take, once the machine's count has passed the
 * sample, reads the mixed value from the frame's area and splits it into each chip's part. Each
 * part is folded into a running hash, and the hash after every sample can be kept so digest_at
 * answers for a count another run reached.
 */
#include "support/machine_compare_sound.h"

#include <algorithm>

namespace varn::test {

namespace {

// Multiplying by an odd constant and folding in the high bits spreads each word over the whole
// hash, so the order of the words counts.
u64 mix(u64 h, u64 w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

constexpr u64 kStart = 0x243F6A8885A308D3ull;

// The part of a sample the PSG did not store (none is made without it).
constexpr s32 kNotMade = 0x7FFFFFFF;

std::string part_text(s32 v) { return v == kNotMade ? "not made" : std::to_string(v); }

}  // namespace

const char* sound_stream_name(u32 stream) {
    static constexpr const char* kNames[kSoundStreams] = {
        "PSG sound", "YM2612 sound", "Sega CD PCM sound", "PWM sound", "sound (mixed)"};
    return stream < kSoundStreams ? kNames[stream] : "?";
}

std::string sound_difference(const std::vector<HeardSample>& on,
                             const std::vector<HeardSample>& off, u64 count) {
    std::string out;
    // Only samples both runs kept, up to `count`, are looked at; a shortfall in samples is named
    // only where no value differed.
    const u64 n = std::min<u64>(count, std::min(on.size(), off.size()));
    for (u32 s = 0; s < kSoundStreams; ++s) {
        for (u64 i = 0; i < n; ++i) {
            if (on[i].part[s] == off[i].part[s]) continue;
            out += std::string(out.empty() ? "" : ", ") + sound_stream_name(s) + " from sample " +
                   std::to_string(i) + " (frame " + std::to_string(on[i].frame) + ", sample " +
                   std::to_string(on[i].slot) + " of it: " + part_text(on[i].part[s]) +
                   " with the speed paths, " + part_text(off[i].part[s]) + " without)";
            // Only the first differing sample of each stream is named; the streams after it are
            // still checked.
            break;
        }
    }
    if (out.empty() && (on.size() < count || off.size() < count)) {
        out = "sound: " + std::to_string(on.size()) + " and " + std::to_string(off.size()) +
              " samples made where " + std::to_string(count) + " were due";
    }
    return out;
}

void SoundEar::reset(u64 first_sample, bool history, bool values) {
    making_.fill(Making{});
    first_        = first_sample;
    taken_        = 0;
    hash_         = kStart;
    last_         = HeardSample{};
    keep_history_ = history;
    keep_values_  = values;
    history_.assign(history ? 1 : 0, kStart);
    values_.clear();
}

void SoundEar::psg_made(u64 sample, u64 frame, u32 slot, s16 value) {
    Making& m = making_[sample % kRing];
    // Clearing the slot drops the add-on bits and values left by the sample kRing before, which
    // shared it.
    m         = Making{};
    m.sample  = sample;
    m.frame   = frame;
    m.slot    = slot;
    m.psg     = value;
}

void SoundEar::addon_made(u32 stream, u64 sample, s16 before, s16 after) {
    Making& m = making_[sample % kRing];
    // An add-on value for a sample whose PSG record is not in the slot is dropped.
    if (m.sample != sample || (stream != kHearPcm && stream != kHearPwm)) return;
    const u32 k = stream == kHearPcm ? 0 : 1;
    m.addons |= static_cast<u8>(1u << stream);
    m.before[k] = before;
    m.after[k]  = after;
}

void SoundEar::take(u64 made, const s16* area) {
    for (u64 n = first_ + taken_; n < made; ++n, ++taken_) {
        const Making& m = making_[n % kRing];
        HeardSample h;
        if (m.sample == n) {
            // The sample as the Genesis chips left it: before the first add-on chip added to it.
            const s32 mixed   = area[m.slot];
            const bool pcm    = (m.addons & (1u << kHearPcm)) != 0;
            const bool pwm    = (m.addons & (1u << kHearPwm)) != 0;
            // Where both add-ons added, PCM's "before" is taken as the Genesis value; e.g. PSG
            // 100, PCM before 250 after 270: FM 150, PCM 20.
            const s32 genesis = pcm ? m.before[0] : pwm ? m.before[1] : mixed;
            h.part[kHearPsg]  = m.psg;
            h.part[kHearFm]   = genesis - m.psg;
            h.part[kHearPcm]  = pcm ? m.after[0] - m.before[0] : 0;
            h.part[kHearPwm]  = pwm ? m.after[1] - m.before[1] : 0;
            h.part[kHearMix]  = mixed;
            h.frame           = m.frame;
            h.slot            = m.slot;
        } else {
            // A sample the PSG did not store: its part and the mix heard as not made, where
            // the sample after the one before would lie.
            h.part[kHearPsg] = h.part[kHearMix] = kNotMade;
            h.frame                             = last_.frame;
            h.slot                              = last_.slot + 1;
        }
        last_ = h;
        // The cast hashes a negative part as its 32-bit two's complement pattern.
        for (const s32 p : h.part) hash_ = mix(hash_, static_cast<u32>(p));
        // history_[k] is the digest after k samples; reset put kStart at index 0.
        if (keep_history_) history_.push_back(hash_);
        if (keep_values_) values_.push_back(h);
    }
}

u64 SoundEar::digest_at(u64 count) const {
    // The current count is answered from hash_ even without a history.
    if (count == taken_) return hash_;
    return count < history_.size() ? history_[count] : ~u64{0};
}

}  // namespace varn::test
