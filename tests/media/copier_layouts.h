#pragma once
// The copier layouts of a cartridge image, made from the image as the console sees it: what
// the decoders are checked against.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/types.h"
#include "media/image_decoder.h"

namespace varn::test {

// The interleaved layout of `image` (whole or partial last block), with a 512-byte header:
// each 16 KB block's odd bytes, then its even ones.
inline std::vector<u8> interleave(const std::vector<u8>& image) {
    std::vector<u8> out(kInterleavedHeader, 0xEE);
    for (std::size_t base = 0; base < image.size(); base += kInterleavedBlock) {
        const std::size_t n     = std::min<std::size_t>(kInterleavedBlock, image.size() - base);
        const std::size_t split = n / 2;
        for (std::size_t q = 0; q < split; ++q) out.push_back(image[base + 2 * q + 1]);
        for (std::size_t q = 0; q < n - split; ++q) out.push_back(image[base + 2 * q]);
    }
    return out;
}

// The half-split layout of `image`: its odd bytes, then its even ones.
inline std::vector<u8> half_split(const std::vector<u8>& image) {
    std::vector<u8> out;
    out.reserve(image.size());
    for (std::size_t i = 1; i < image.size(); i += 2) out.push_back(image[i]);
    for (std::size_t i = 0; i < image.size(); i += 2) out.push_back(image[i]);
    return out;
}

}  // namespace varn::test
