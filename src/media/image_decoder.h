#pragma once
// Turning the bytes of an image file, in file order, into the image as the console sees it.
//
// Layouts:
// - plain: byte n of the file is byte n of the image;
// - interleaved (copier layout): a 512-byte header, then blocks of 16 KB whose first half
//   holds the block's odd image bytes and whose second half its even bytes;
// - half-split: the first half of the file holds the odd image bytes, the second half the
//   even ones;
// - raw CD sectors: 2352-byte sectors of which bytes 16-2063 are the 2048 user bytes.
//
// The same decoder serves archive entries (fed in chunks as they are unpacked) and plain
// files. The caller asks for a window of the decoded image (offset and length); the
// decoder says which parts of the source the window needs (a reader that can seek reads
// just those) and, fed a stream, when every byte of the window is in, so a reader can stop
// early.

#include <algorithm>
#include <array>
#include <span>

#include "base/types.h"

namespace varn {

inline constexpr u32 kCartImageLimit     = 0x400000;  // the 4 MB cartridge area
inline constexpr u32 kInterleavedHeader  = 512;
inline constexpr u32 kInterleavedBlock   = 0x4000;
inline constexpr u32 kRawSectorBytes     = 2352;
inline constexpr u32 kRawSectorDataStart = 16;
inline constexpr u32 kCdSectorBytes      = 2048;
// The part of a cartridge image the bank registers reach: 16 banks of 512 KB. The copier
// layouts are decoded up to it (a larger half-split file is still split at its middle).
inline constexpr u32 kCartBankedImageLimit = 0x800000;

// Source bytes [begin, end).
struct SourceRange {
    u64 begin = 0;
    u64 end   = 0;
};

class ImageDecoder {
  public:
    // `source_size` is the size of the file or entry as stored (header included). Decoded
    // byte `offset` lands at dest[0]; at most dest.size() bytes are stored. With
    // `whole_blocks_only` an interleaved image's last, partial block is left out (the plain
    // file reader reads whole blocks only).
    void start(u32 type, u64 source_size, std::span<u8> dest, u64 offset,
               bool whole_blocks_only = false);

    // Places the next bytes of the source, in order from its start: the bytes the window
    // does not need are passed over without decoding. Returns false once every wanted byte
    // is in (the caller stops reading); the rest of the chunk is then ignored.
    bool feed(std::span<const u8> chunk);
    // Places source bytes read from source position `position` on, in any order (a reader
    // that reads just the ranges the window needs).
    void place(u64 position, std::span<const u8> bytes);

    bool done() const { return consumed_ >= needed_; }
    // Source bytes the window needs in all (a stream is never read past them).
    u64 needed() const { return needed_; }
    u64 consumed() const { return consumed_; }
    // The parts of the source the window needs, in source order: one, or two for a
    // half-split image (the window's odd bytes in the first half, its even ones in the
    // second).
    std::span<const SourceRange> ranges() const { return {ranges_.data(), range_count_}; }

  private:
    void compute_ranges();
    void add_range(u64 begin, u64 end);
    // Half of a half-split file: where its even bytes start.
    u64 half() const { return source_size_ / 2; }

    u32 type_        = 0;
    u64 source_size_ = 0;
    u64 data_size_   = 0;  // the decoded image's size (interleaved: bytes after the header)
    std::span<u8> dest_;
    u64 offset_   = 0;
    u64 consumed_ = 0;
    u64 needed_   = 0;
    std::array<SourceRange, 2> ranges_{};
    std::size_t range_count_ = 0;
};

// The decoded size of an image (interleaved: the header taken off; the copier layouts no
// larger than the bank registers reach). The naming step and the load see at most the
// cartridge area of it.
u64 decoded_image_size(u32 type, u64 source_size);

}  // namespace varn
