#include "genesis/sound/sound_render.h"

#include "genesis/sound/psg.h"
#include "genesis/sound/ym2612.h"

namespace varn {

void genesis_sound_render_samples(std::span<s16> out) {
    // The chips do not hear each other: the PSG's samples first, then the FM's added in runs.
    for (s16& sample : out) psg_render_sample(sample);
    ym2612_output_samples(out);
}

}  // namespace varn
