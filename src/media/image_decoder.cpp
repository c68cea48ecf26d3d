#include "media/image_decoder.h"

#include <algorithm>
#include <cstring>

#include "media/load_detect.h"

namespace varn {

u64 decoded_image_size(u32 type, u64 source_size) {
    switch (type) {
        case kLoadInterleaved:
            // The limit applies to the image, after its header: a full 8 MB image in the
            // copier layout is 8 MB + 512 bytes long.
            return std::min<u64>(
                source_size > kInterleavedHeader ? source_size - kInterleavedHeader : 0,
                kCartBankedImageLimit);
        case kLoadHalfSplit:
            return std::min<u64>(source_size, kCartBankedImageLimit);
        default:
            return source_size;
    }
}

void ImageDecoder::start(u32 type, u64 source_size, std::span<u8> dest, u64 offset,
                         bool whole_blocks_only) {
    type_        = type;
    source_size_ = source_size;
    dest_        = dest;
    offset_      = offset;
    consumed_    = 0;
    data_size_   = decoded_image_size(type, source_size);
    if (type == kLoadInterleaved && whole_blocks_only) {
        data_size_ -= data_size_ % kInterleavedBlock;
    }
    compute_ranges();
}

void ImageDecoder::add_range(u64 begin, u64 end) {
    end = std::min(end, source_size_);
    if (begin < end) ranges_[range_count_++] = {begin, end};
}

void ImageDecoder::compute_ranges() {
    range_count_ = 0;
    needed_      = 0;
    if (dest_.empty()) return;
    const u64 last = offset_ + dest_.size() - 1;  // last decoded byte wanted
    switch (type_) {
        case kLoadInterleaved:
            // Whole blocks: each holds its odd bytes in its first half, its even ones in the
            // second.
            if (offset_ >= data_size_) return;
            add_range(kInterleavedHeader + offset_ / kInterleavedBlock * kInterleavedBlock,
                      kInterleavedHeader +
                          std::min(data_size_, (last / kInterleavedBlock + 1) * kInterleavedBlock));
            break;
        case kLoadHalfSplit:
            // Image byte n is byte n / 2 of the first half (odd n) or of the second (even n).
            if (offset_ >= data_size_) return;
            add_range(offset_ / 2, std::min(half(), last / 2 + 1));
            add_range(half() + offset_ / 2, half() + last / 2 + 1);
            break;
        case kLoadRawCd:
            add_range((offset_ / kCdSectorBytes) * kRawSectorBytes + kRawSectorDataStart +
                          offset_ % kCdSectorBytes,
                      (last / kCdSectorBytes) * kRawSectorBytes + kRawSectorDataStart +
                          last % kCdSectorBytes + 1);
            break;
        default:
            add_range(offset_, last + 1);
            break;
    }
    if (range_count_ != 0) needed_ = ranges_[range_count_ - 1].end;
}

void ImageDecoder::place(u64 position, std::span<const u8> bytes) {
    const u64 window_end = offset_ + dest_.size();
    // Stores decoded byte `at` of the image when the window holds it.
    const auto put = [&](u64 at, u8 value) {
        if (at >= offset_ && at < window_end) dest_[static_cast<std::size_t>(at - offset_)] = value;
    };
    const u64 end = position + bytes.size();
    switch (type_) {
        case kLoadInterleaved: {
            // Block by block, the block's split taken once: a last, partial block is split
            // at its middle like a whole one.
            u64 pos = std::max<u64>(position, kInterleavedHeader);
            while (pos < end) {
                const u64 data = pos - kInterleavedHeader;
                if (data >= data_size_) break;
                const u64 base  = data - data % kInterleavedBlock;
                const u64 block = std::min<u64>(kInterleavedBlock, data_size_ - base);
                const u64 split = block / 2;
                const u64 stop  = std::min(end, kInterleavedHeader + base + block);
                for (u64 q = data - base; pos < stop; ++pos, ++q) {
                    put(q < split ? base + 2 * q + 1 : base + 2 * (q - split),
                        bytes[pos - position]);
                }
            }
            break;
        }
        case kLoadHalfSplit:
            for (u64 pos = position; pos < end; ++pos) {
                const u64 at = pos < half() ? 2 * pos + 1 : 2 * (pos - half());
                if (at < data_size_) put(at, bytes[pos - position]);
            }
            break;
        case kLoadRawCd:
            for (u64 pos = position; pos < end; ++pos) {
                const u64 within = pos % kRawSectorBytes;
                if (within < kRawSectorDataStart || within >= kRawSectorDataStart + kCdSectorBytes)
                    continue;
                put((pos / kRawSectorBytes) * kCdSectorBytes + within - kRawSectorDataStart,
                    bytes[pos - position]);
            }
            break;
        default: {
            // One copy of the part that falls in the window.
            const u64 from = std::max(position, offset_);
            const u64 to   = std::min(end, window_end);
            if (from < to) {
                std::memcpy(dest_.data() + (from - offset_), bytes.data() + (from - position),
                            static_cast<std::size_t>(to - from));
            }
            break;
        }
    }
}

bool ImageDecoder::feed(std::span<const u8> chunk) {
    if (done()) return false;
    const u64 take = std::min<u64>(chunk.size(), needed_ - consumed_);
    for (const SourceRange& r : ranges()) {
        const u64 from = std::max(r.begin, consumed_);
        const u64 to   = std::min(r.end, consumed_ + take);
        if (from < to) {
            place(from, chunk.subspan(static_cast<std::size_t>(from - consumed_),
                                      static_cast<std::size_t>(to - from)));
        }
    }
    consumed_ += take;
    return !done();
}

}  // namespace varn
