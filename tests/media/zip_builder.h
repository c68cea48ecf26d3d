#pragma once
// A ZIP file of stored (uncompressed) or deflated entries, written byte by byte, so that tests
// can make archives with the names and sizes they need, hostile ones included.
// `declared_size` and `declared_crc` let an entry claim a size or CRC-32 other than its data's.

#include <optional>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/endian.h"
#include "base/types.h"
#include "media/optional_libs.h"

namespace varn::test {

// `data` as a raw deflate stream (a ZIP entry's method 8 data) at compression `level`, made
// with the bound zlib; empty when zlib is not bound or the stream cannot be made.
inline std::vector<u8> deflate_raw(const std::vector<u8>& data, int level = 6) {
    z_stream z{};
    if (zlib_lib.deflateInit2_ == nullptr || zlib_lib.deflateBound == nullptr ||
        zlib_lib.deflateInit2_(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                               static_cast<int>(sizeof z)) != Z_OK) {
        return {};
    }
    std::vector<u8> out(zlib_lib.deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in    = const_cast<u8*>(data.data());
    z.avail_in   = static_cast<uInt>(data.size());
    z.next_out   = out.data();
    z.avail_out  = static_cast<uInt>(out.size());
    const int rc = zlib_lib.deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    zlib_lib.deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::vector<u8>{};
}

struct ZipEntry {
    std::string name;
    std::vector<u8> data;
    std::optional<u32> declared_size = std::nullopt;  // what the headers say it holds
    std::optional<u32> declared_crc  = std::nullopt;  // what the headers say its CRC-32 is
    // ZIP: the data as a raw deflate stream the test made (method 8); stored when absent.
    std::optional<std::vector<u8>> deflated = std::nullopt;
    // RAR: the entry is continued from (kSplitBefore) or in (kSplitAfter) another volume.
    u8 split = 0;
};

inline constexpr u8 kSplitBefore = 1;
inline constexpr u8 kSplitAfter  = 2;

// Little-endian numbers appended to an archive being built.
inline void put16(std::vector<u8>& v, u32 x) {
    v.push_back(static_cast<u8>(x));
    v.push_back(static_cast<u8>(x >> 8));
}
inline void put32(std::vector<u8>& v, u32 x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

inline std::vector<u8> build_zip(const std::vector<ZipEntry>& entries) {
    std::vector<u8> out, central;
    for (const auto& e : entries) {
        const u32 offset      = static_cast<u32>(out.size());
        const u32 crc         = e.declared_crc.value_or(crc32(e.data));
        const u32 size        = e.declared_size.value_or(static_cast<u32>(e.data.size()));
        const auto& packed    = e.deflated ? *e.deflated : e.data;
        const u32 packed_size = e.deflated ? static_cast<u32>(packed.size()) : size;
        const u32 method      = e.deflated ? 8 : 0;
        const u32 version     = e.deflated ? 20 : 10;
        // Local header.
        put32(out, 0x04034B50);
        put16(out, version);  // version needed
        put16(out, 0);        // flags
        put16(out, method);
        put16(out, 0);     // time
        put16(out, 0x21);  // date
        put32(out, crc);
        put32(out, packed_size);
        put32(out, size);
        put16(out, static_cast<u32>(e.name.size()));
        put16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), packed.begin(), packed.end());
        // Central directory record.
        put32(central, 0x02014B50);
        put16(central, 20);
        put16(central, version);
        put16(central, 0);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, packed_size);
        put32(central, size);
        put16(central, static_cast<u32>(e.name.size()));
        put16(central, 0);  // extra
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    const u32 central_offset = static_cast<u32>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<u32>(entries.size()));
    put16(out, static_cast<u32>(entries.size()));
    put32(out, static_cast<u32>(central.size()));
    put32(out, central_offset);
    put16(out, 0);
    return out;
}

}  // namespace varn::test
