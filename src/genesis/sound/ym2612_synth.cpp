// YM2612 synthesis: operator steps, envelopes, the eight algorithms and the output mix.
// Integer arithmetic over the start-up tables only; nothing here uses floating point.

#include <algorithm>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "genesis/sound/ym2612.h"
#include "genesis/sound/ym2612_tables.h"
#include "runtime/sound_options.h"

namespace varn {

namespace {

constexpr u32 kSignFlag = 0x20000;
constexpr u32 kEnvStart = 0x80000000u;
constexpr u32 kEnvEnd   = 0xFF000000u;

// Phase that follows the one whose counter reached the end.
constexpr std::array<u8, 5> ym2612_next_phase_table = {kYmPhaseOff, kYmPhaseDecay, kYmPhaseSustain,
                                                       kYmPhaseOff, kYmPhaseOff};

// 16-bit signed addition with saturation.
inline s16 add_sat(s32 a, s32 b) {
    const s32 v = a + b;
    return static_cast<s16>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

inline s16 slot_value(u32 slot) { return static_cast<s16>(static_cast<u16>(slot)); }

inline u32 to_slot(s16 v) { return static_cast<u16>(v); }

// One sample of one operator. Inlined into every channel routine: this runs up to 24 times a
// sample, so it must cost no call and, for an operator that is off, one test.
inline s16 operator_step(Ym2612State& ym, int n, s16 mod) {
    auto& o = ym.op[static_cast<std::size_t>(n)];
    if (o.env_phase == kYmPhaseOff) return 0;

    // One sine period is 2^28 of the accumulator; a full-scale modulator moves the phase
    // by up to four periods.
    o.phase_acc += o.phase_inc;
    const u32 index = ((o.phase_acc >> 16) + static_cast<u32>(mod >> 1)) & (kYmSineSize - 1);
    const u32 s     = ym2612_sine_table[index];

    o.env_counter += o.env_rate;
    if (o.env_counter >= kEnvEnd) ym2612_envelope_next_phase(n);
    const u32 e = ym2612_env_curve[(o.env_counter - o.env_base) >> 14];

    // Sine, total level and envelope add up in the log domain; an over-attenuated
    // operator keeps its sign and gives the smallest value of its half wave: the sum is
    // held at the last entry of the sine value's own half (0x1FFFF, or 0x3FFFF with the
    // sign flag).
    const u32 a     = s + ym.level[static_cast<std::size_t>(n)][kYmPhaseAttack] + e;
    const u32 limit = s | (kSignFlag - 1);
    return ym2612_level_table[a < limit ? a : limit];
}

// op1 = slot +0, op2 = +8, op3 = +4, op4 = +0xC; op1 is never modulated. One instance per
// channel and algorithm, so that every operator's fields sit at fixed addresses.
template <int Ch, int Alg>
s16 render_algorithm() {
    Ym2612State& ym = ym2612_state;
    auto step       = [](int op, s16 mod) { return operator_step(ym2612_state, Ch * 4 + op, mod); };
    s16 out         = 0;
    if constexpr (Alg == 0) {
        const s16 o1 = step(kYmOp1, 0);
        const s16 o2 = step(kYmOp2, o1);
        const s16 o3 = step(kYmOp3, o2);
        out          = step(kYmOp4, o3);
    } else if constexpr (Alg == 1) {
        const s16 o1 = step(kYmOp1, 0);
        const s16 o2 = step(kYmOp2, 0);
        const s16 o3 = step(kYmOp3, add_sat(o1, o2));
        out          = step(kYmOp4, o3);
    } else if constexpr (Alg == 2) {
        const s16 o1 = step(kYmOp1, 0);
        const s16 o2 = step(kYmOp2, 0);
        const s16 o3 = step(kYmOp3, o2);
        out          = step(kYmOp4, add_sat(o1, o3));
    } else if constexpr (Alg == 3) {
        const s16 o1 = step(kYmOp1, 0);
        const s16 o2 = step(kYmOp2, o1);
        const s16 o3 = step(kYmOp3, 0);
        out          = step(kYmOp4, add_sat(o2, o3));
    } else if constexpr (Alg == 4) {
        const s16 o1 = step(kYmOp1, 0);
        const s16 o2 = step(kYmOp2, o1);
        const s16 o3 = step(kYmOp3, 0);
        const s16 o4 = step(kYmOp4, o3);
        out          = add_sat(o2, o4);
    } else if constexpr (Alg == 5) {
        const s16 o1 = step(kYmOp1, 0);
        const s16 o3 = step(kYmOp3, o1);
        const s16 o2 = step(kYmOp2, o1);
        const s16 o4 = step(kYmOp4, o1);
        out          = add_sat(add_sat(o3, o2), o4);
    } else if constexpr (Alg == 6) {
        const s16 o1 = step(kYmOp1, 0);
        const s16 o2 = step(kYmOp2, o1);
        const s16 o3 = step(kYmOp3, 0);
        const s16 o4 = step(kYmOp4, 0);
        out          = add_sat(add_sat(o2, o3), o4);
    } else {
        const s16 o1 = step(kYmOp1, 0);
        const s16 o3 = step(kYmOp3, 0);
        const s16 o2 = step(kYmOp2, 0);
        const s16 o4 = step(kYmOp4, 0);
        out          = add_sat(add_sat(add_sat(o1, o3), o2), o4);
    }
    ym.channel_output[Ch] = to_slot(out);
    return out;
}

using ChannelRoutine = s16 (*)();

template <int Ch, std::size_t... A>
constexpr std::array<ChannelRoutine, 8> algorithm_table(std::index_sequence<A...>) {
    return {&render_algorithm<Ch, static_cast<int>(A)>...};
}
template <std::size_t... C>
constexpr std::array<std::array<ChannelRoutine, 8>, kYmChannels> channel_tables(
    std::index_sequence<C...>) {
    return {algorithm_table<static_cast<int>(C)>(std::make_index_sequence<8>{})...};
}

// Channel routines by channel and algorithm number.
constexpr auto ym2612_algorithm_table = channel_tables(std::make_index_sequence<kYmChannels>{});

// Runs a channel and returns its output, or, while all four of its operators are off
// (most channels of most frames), stores 0 at once: every step would return 0 without
// advancing anything.
inline s16 render_channel(Ym2612State& ym, int ch) {
    const auto c = static_cast<std::size_t>(ch);
    if (((ym.sounding_ops >> (ch * 4)) & 0xF) == 0) {
        ym.channel_output[c] = 0;
        return 0;
    }
    return ym2612_algorithm_table[c][ym.channel[c].algorithm & 7]();
}

// Channels 1-5 in order, unrolled so that each channel's test is a constant mask.
template <std::size_t... C>
s32 render_channels_1_to_5(Ym2612State& ym, std::index_sequence<C...>) {
    s32 sum = 0;
    ((sum += render_channel(ym, static_cast<int>(C))), ...);
    return sum;
}

// --- Runs of samples ----------------------------------------------------------------------
// Between two register writes nothing but the samples themselves moves the chip on, and a
// channel's operators depend on nothing outside the channel. A run of samples is therefore
// made channel by channel and, inside a channel, operator by operator over the whole run,
// each operator's running state held in registers: the same steps in another order, so the
// same samples and the same state as one sample at a time.

constexpr int kRunMax = kYmDeferMax;  // samples a run takes at most; longer spans go in pieces

// out[i] = add_sat(a[i], b[i]) for the n samples of a run (out may be a or b).
inline void mix_sat(const s16* a, const s16* b, s16* out, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_adds_epi16(x, y));
    }
#endif
    for (; i < n; ++i) out[i] = add_sat(a[i], b[i]);
}

// sum[i] += v[i] for the n samples of a run.
inline void add_to_sum(s32* sum, const s16* v, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const __m128i x  = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
        auto* s          = reinterpret_cast<__m128i*>(sum + i);
        _mm_storeu_si128(s, _mm_add_epi32(_mm_loadu_si128(s), lo));
        _mm_storeu_si128(s + 1, _mm_add_epi32(_mm_loadu_si128(s + 1), hi));
    }
#endif
    for (; i < n; ++i) sum[i] += v[i];
}

// sum[i] += the signed low half of dac[i], for the n samples of a run.
inline void add_dac_to_sum(s32* sum, const u32* dac, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dac + i));
        auto* s         = reinterpret_cast<__m128i*>(sum + i);
        _mm_storeu_si128(
            s, _mm_add_epi32(_mm_loadu_si128(s), _mm_srai_epi32(_mm_slli_epi32(x, 16), 16)));
    }
#endif
    for (; i < n; ++i) sum[i] += slot_value(dac[i]);
}

// samples[i] = (sum[i] >> 1) + samples[i], held to 16 bits, for the n samples of a run.
inline void mix_out(s16* samples, const s32* sum, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        auto* p          = reinterpret_cast<__m128i*>(samples + i);
        const __m128i x  = _mm_loadu_si128(p);
        const auto* s    = reinterpret_cast<const __m128i*>(sum + i);
        const __m128i lo = _mm_add_epi32(_mm_srai_epi32(_mm_loadu_si128(s), 1),
                                         _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
        const __m128i hi = _mm_add_epi32(_mm_srai_epi32(_mm_loadu_si128(s + 1), 1),
                                         _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16));
        _mm_storeu_si128(p, _mm_packs_epi32(lo, hi));
    }
#endif
    for (; i < n; ++i) samples[i] = add_sat(sum[i] >> 1, samples[i]);
}

// Envelope rates from which the curve position moves on to another entry within a few
// samples: there each sample looks its entry up. Below it, the samples that share one entry
// are made as a stretch with one attenuation.
constexpr u32 kStretchRate = 0x800;

// The sine-table index of each sample of a run, as the operator step forms it: the
// accumulator advanced by one increment, its top 12 bits of the period, plus half the
// modulation input, wrapped to one period. The phase moves on alone, whatever the envelope
// does, so the indices of the whole run come first, eight at a time where the processor has
// the vector unit: only the low 12 bits count, so 16-bit lanes hold them.
template <bool kMod>
void sine_indices(u32 acc, u32 inc, const s16* mod, u16* idx, int n) {
    int i = 0;
#if defined(__SSE2__)
    if (n >= 8) {
        // The accumulator after samples i+1..i+4 and i+5..i+8; the arithmetic shift keeps
        // the top 16 bits inside a 16-bit lane's range, so the narrowing loses none of them.
        const auto s32      = [](u32 v) { return static_cast<int>(v); };
        __m128i lo          = _mm_setr_epi32(s32(acc + inc), s32(acc + 2 * inc), s32(acc + 3 * inc),
                                             s32(acc + 4 * inc));
        const __m128i step4 = _mm_set1_epi32(s32(4 * inc));
        const __m128i step8 = _mm_set1_epi32(s32(8 * inc));
        __m128i hi          = _mm_add_epi32(lo, step4);
        const __m128i mask  = _mm_set1_epi16(static_cast<short>(kYmSineSize - 1));
        for (; i + 8 <= n; i += 8) {
            __m128i w = _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
            if constexpr (kMod) {
                const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mod + i));
                w               = _mm_add_epi16(w, _mm_srai_epi16(m, 1));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(idx + i), _mm_and_si128(w, mask));
            lo = _mm_add_epi32(lo, step8);
            hi = _mm_add_epi32(hi, step8);
        }
        acc += static_cast<u32>(i) * inc;
    }
#endif
    for (; i < n; ++i) {
        acc += inc;
        u32 index = acc >> 16;
        if constexpr (kMod) index += static_cast<u32>(mod[i] >> 1);
        idx[i] = static_cast<u16>(index & (kYmSineSize - 1));
    }
}

// One operator over a run of n samples; `mod` is its modulation input (null: none). Writes
// its outputs to `out` and returns the last. The steps are those of operator_step, sample by
// sample: the phase, then the envelope, whose counter moves on to the next phase when it
// reaches the end, then the output, and nothing at all once the operator is off. The samples
// before the counter reaches the end are made without looking for it.
template <bool kMod>
s16 operator_run(Ym2612State& ym, int n_op, const s16* mod, s16* out, int n) {
    auto& o = ym.op[static_cast<std::size_t>(n_op)];
    int i   = 0;
    if (o.env_phase != kYmPhaseOff) {
        const u32 tl = ym.level[static_cast<std::size_t>(n_op)][kYmPhaseAttack];
        u16 idx[kRunMax];
        sine_indices<kMod>(o.phase_acc, o.phase_inc, mod, idx, n);
        u32 cnt          = o.env_counter;
        u32 rate         = o.env_rate;
        u32 base         = o.env_base;
        auto attenuation = [&](u32 position) { return tl + ym2612_env_curve[position >> 14]; };
        // Sine, total level and envelope add up in the log domain, held at the last entry of
        // the sine value's own half (as operator_step does), so that every over-attenuated
        // sample reads the same entry.
        auto level_at = [](u32 s, u32 att) {
            const u32 a     = s + att;
            const u32 limit = s | (kSignFlag - 1);
            return ym2612_level_table[a < limit ? a : limit];
        };
        bool off = false;
        while (i < n && !off) {
            if (cnt < kEnvEnd) {
                // No rate can carry the counter past 2^32 from below the end in one sample.
                const u32 below = rate == 0 ? ~0u : (kEnvEnd - 1 - cnt) / rate;
                const int stop  = i + static_cast<int>(std::min(static_cast<u32>(n - i), below));
                if (rate < kStretchRate) {
                    while (i < stop) {
                        u32 steps = static_cast<u32>(stop - i);
                        if (rate != 0) {
                            const u32 next = cnt + rate - base;  // the next sample's position
                            steps          = std::min(steps, 1 + ((next | 0x3FFF) - next) / rate);
                        }
                        const u32 att = attenuation(cnt + rate - base);
                        const int end = i + static_cast<int>(steps);
#pragma GCC unroll 4
                        for (; i < end; ++i) out[i] = level_at(ym2612_sine_table[idx[i]], att);
                        cnt += steps * rate;
                    }
                } else {
#pragma GCC unroll 2
                    for (; i < stop; ++i) {
                        cnt += rate;
                        out[i] = level_at(ym2612_sine_table[idx[i]], attenuation(cnt - base));
                    }
                }
                if (i == n) break;
            }
            // The sample at which the counter reaches the end moves on to the next phase.
            const u32 s = ym2612_sine_table[idx[i]];
            cnt += rate;
            if (cnt >= kEnvEnd) {
                o.env_counter = cnt;
                ym2612_envelope_next_phase(n_op);
                cnt  = o.env_counter;
                rate = o.env_rate;
                base = o.env_base;
                off  = o.env_phase == kYmPhaseOff;  // this sample still sounds
            }
            out[i++] = level_at(s, attenuation(cnt - base));
        }
        o.phase_acc += static_cast<u32>(i) * o.phase_inc;  // one increment a sample sounded
        o.env_counter = cnt;
    }
    if (i == n) return out[n - 1];
    for (; i < n; ++i) out[i] = 0;
    return 0;  // off before the run's last sample
}

// The algorithm of one channel over a run; adds its outputs to `sum` and leaves the last one
// in the channel's output slot. Every operator writes all n of its outputs before the next
// reads them, which GCC cannot follow through the early ends of operator_run.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <int Alg>
void channel_run(Ym2612State& ym, int ch, s32* sum, int n) {
    s16 o1[kRunMax], o2[kRunMax], o3[kRunMax], o4[kRunMax], m[kRunMax];
    const int base = ch * 4;
    auto plain     = [&](int op, s16* out) { operator_run<false>(ym, base + op, nullptr, out, n); };
    auto modded    = [&](int op, const s16* in, s16* out) {
        operator_run<true>(ym, base + op, in, out, n);
    };
    if constexpr (Alg == 0) {
        plain(kYmOp1, o1);
        modded(kYmOp2, o1, o2);
        modded(kYmOp3, o2, o3);
        modded(kYmOp4, o3, m);
    } else if constexpr (Alg == 1) {
        plain(kYmOp1, o1);
        plain(kYmOp2, o2);
        mix_sat(o1, o2, m, n);
        modded(kYmOp3, m, o3);
        modded(kYmOp4, o3, m);
    } else if constexpr (Alg == 2) {
        plain(kYmOp1, o1);
        plain(kYmOp2, o2);
        modded(kYmOp3, o2, o3);
        mix_sat(o1, o3, o4, n);
        modded(kYmOp4, o4, m);
    } else if constexpr (Alg == 3) {
        plain(kYmOp1, o1);
        modded(kYmOp2, o1, o2);
        plain(kYmOp3, o3);
        mix_sat(o2, o3, o4, n);
        modded(kYmOp4, o4, m);
    } else if constexpr (Alg == 4) {
        plain(kYmOp1, o1);
        modded(kYmOp2, o1, o2);
        plain(kYmOp3, o3);
        modded(kYmOp4, o3, o4);
        mix_sat(o2, o4, m, n);
    } else if constexpr (Alg == 5) {
        plain(kYmOp1, o1);
        modded(kYmOp3, o1, o3);
        modded(kYmOp2, o1, o2);
        modded(kYmOp4, o1, o4);
        mix_sat(o3, o2, m, n);
        mix_sat(m, o4, m, n);
    } else if constexpr (Alg == 6) {
        plain(kYmOp1, o1);
        modded(kYmOp2, o1, o2);
        plain(kYmOp3, o3);
        plain(kYmOp4, o4);
        mix_sat(o2, o3, m, n);
        mix_sat(m, o4, m, n);
    } else {
        plain(kYmOp1, o1);
        plain(kYmOp3, o3);
        plain(kYmOp2, o2);
        plain(kYmOp4, o4);
        mix_sat(o1, o3, m, n);
        mix_sat(m, o2, m, n);
        mix_sat(m, o4, m, n);
    }
    add_to_sum(sum, m, n);
    ym.channel_output[static_cast<std::size_t>(ch)] = to_slot(m[n - 1]);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

using ChannelRun                                        = void (*)(Ym2612State&, int, s32*, int);
constexpr std::array<ChannelRun, 8> ym2612_channel_runs = {
    &channel_run<0>, &channel_run<1>, &channel_run<2>, &channel_run<3>,
    &channel_run<4>, &channel_run<5>, &channel_run<6>, &channel_run<7>,
};

// Adds the FM and DAC output of n (1..kRunMax) samples to `samples`, the FM output enabled
// on every one of them; dac[i] is the DAC slot value sample i had (0 without the DAC).
void fm_run(s16* samples, const u32* dac, int n) {
    ym2612_deferred.quiet = false;
    Ym2612State& ym       = ym2612_state;
    s32 sum[kRunMax];
    for (int i = 0; i < n; ++i) sum[i] = 0;
    const int channels = ym.dac_enable_mask == 0 ? kYmChannels : kYmChannels - 1;
    for (int ch = 0; ch < channels; ++ch) {
        if (((ym.sounding_ops >> (ch * 4)) & 0xF) == 0) {
            ym.channel_output[static_cast<std::size_t>(ch)] = 0;
            continue;
        }
        ym2612_channel_runs[ym.channel[static_cast<std::size_t>(ch)].algorithm & 7](ym, ch, sum, n);
    }
    if (channels != kYmChannels) {
        add_dac_to_sum(sum, dac, n);
        ym.channel_output[5] = dac[n - 1];
    }
    mix_out(samples, sum, n);
}

}  // namespace

void ym2612_envelope_next_phase(int n) {
    Ym2612State& ym = ym2612_state;
    auto& o         = ym.op[static_cast<std::size_t>(n)];
    const u8 next   = ym2612_next_phase_table[o.env_phase < 5 ? o.env_phase : 0];
    o.env_phase     = next;
    o.env_counter -= o.env_base;
    o.env_base = kEnvEnd - ym.level[static_cast<std::size_t>(n)][next];
    if (next == kYmPhaseDecay) o.env_counter = kEnvStart;  // the overshoot is dropped
    o.env_counter += o.env_base;
    o.env_rate = ym.rate[static_cast<std::size_t>(n)][next];
    if (next == kYmPhaseOff) ym.sounding_ops &= ~(1u << n);
}

s16 ym2612_operator_step(int n, s16 mod) { return operator_step(ym2612_state, n, mod); }

void ym2612_render_channel(int ch) {
    ym2612_deferred.quiet = false;
    render_channel(ym2612_state, ch);
}

void ym2612_output_sample(s16& sample) {
    ym2612_flush_samples();
    ym2612_deferred.quiet = false;
    Ym2612State& ym       = ym2612_state;
    auto& dac_slot        = ym.channel_output[5];  // shared by channel 6 and the DAC
    dac_slot              = 0;
    const u32 all         = cfg(sound_enable_all);
    const bool dac        = (all & cfg(sound_enable_dac)) != 0;
    if (dac) {
        const s32 v = (static_cast<s32>(ym.dac_data) - 0x80) * 256;
        dac_slot    = static_cast<u32>(v) & ym.dac_enable_mask;
    }
    s32 v = 0;
    if ((all & cfg(sound_enable_fm)) != 0) {
        if (ym.sounding_ops == 0) {
            // A silent chip: channels 1-5 output 0 and channel 6 leaves the DAC slot alone
            // or stores 0 over the 0 already there. Without the DAC it adds nothing.
            for (int ch = 0; ch < 5; ++ch) ym.channel_output[static_cast<std::size_t>(ch)] = 0;
            if (dac_slot == 0) {
                ym2612_deferred.quiet = true;
                return;
            }
            v = (slot_value(dac_slot) >> 1) + sample;
        } else {
            s32 sum = render_channels_1_to_5(ym, std::make_index_sequence<5>{});
            sum += ym.dac_enable_mask == 0 ? render_channel(ym, 5) : slot_value(dac_slot);
            v = (sum >> 1) + sample;
        }
    } else if (dac) {
        v = (slot_value(dac_slot) >> 1) + sample;
    } else {
        return;
    }
    sample = static_cast<s16>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

void ym2612_output_samples(std::span<s16> samples) {
    ym2612_flush_samples();
    std::array<u32, kRunMax> dac{};
    while (!samples.empty()) {
        const auto n  = std::min<std::size_t>(samples.size(), kRunMax);
        const u32 all = cfg(sound_enable_all);
        if ((all & cfg(sound_enable_fm)) == 0 || ym2612_state.sounding_ops == 0) {
            // Nothing to run: the FM part is off or silent, one sample costs a few tests.
            for (std::size_t i = 0; i < n; ++i) ym2612_output_sample(samples[i]);
        } else {
            std::fill_n(dac.begin(), n, ym2612_dac_slot_now(all));
            fm_run(samples.data(), dac.data(), static_cast<int>(n));
        }
        samples = samples.subspan(n);
    }
}

Ym2612Deferred ym2612_deferred{};

namespace {

// Gives the samples from dac_from to the last one held the DAC slot value they were taken with.
void close_dac_stretch(Ym2612Deferred& d) {
    u32 i = d.dac_from;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int>(d.dac_now));
    for (; i + 4 <= d.count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(&d.dac[i]), v);
#endif
    for (; i < d.count; ++i) d.dac[i] = d.dac_now;
    d.dac_from = d.count;
}

}  // namespace

void ym2612_hold_sample(s16& sample) {
    Ym2612Deferred& d = ym2612_deferred;
    const u32 all     = cfg(sound_enable_all);
    // A silent chip without the DAC is not held: one sample made now leaves its output slots
    // at 0, and the samples after it cost one test (ym2612_defer_sample). With the DAC on, the
    // samples are held as for sounding operators.
    const Ym2612State& ym = ym2612_state;
    if ((all & cfg(sound_enable_fm)) == 0 ||
        (d.count == 0 && (ym.sounding_ops | ym.dac_enable_mask) == 0)) {
        ym2612_output_sample(sample);  // after the samples held, if any
        return;
    }
    if (d.count != 0 && &sample != d.next) ym2612_run_deferred();
    if (d.count == 0) {
        d.start    = &sample;
        d.dac_from = 0;
    } else {
        close_dac_stretch(d);  // the options changed
    }
    d.option_all = all;
    d.option_fm  = cfg(sound_enable_fm);
    d.option_dac = cfg(sound_enable_dac);
    d.dac_now    = ym2612_dac_slot_now(all);
    d.next       = &sample + 1;
    if (++d.count == kYmDeferMax) ym2612_run_deferred();
}

void ym2612_deferred_dac_write(u8 data) {
    Ym2612Deferred& d = ym2612_deferred;
    close_dac_stretch(d);
    // The samples that follow take the new byte under the options of the run, or go the
    // long way.
    if ((d.option_all & d.option_dac) == 0) return;
    d.dac_now =
        static_cast<u32>((static_cast<s32>(data) - 0x80) * 256) & ym2612_state.dac_enable_mask;
}

void ym2612_run_deferred() {
    Ym2612Deferred& d = ym2612_deferred;
    const u32 n       = d.count;
    if (n == 0) return;
    // Without the DAC (which cannot come on while samples are held) no slot value is read.
    if (ym2612_state.dac_enable_mask != 0) close_dac_stretch(d);
    d.count = 0;
    d.next  = nullptr;
    fm_run(d.start, d.dac.data(), static_cast<int>(n));
}

}  // namespace varn
