#pragma once
// A RAR 5 file of stored (uncompressed) entries, written byte by byte as the format lays it
// out: the signature, the main header, one file header and its data per entry, the end
// header; every header carries its own CRC-32, every file header its data's CRC-32. No tool
// that writes RAR files is at hand, so tests that need an image inside one make it here.

#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/types.h"
#include "zip_builder.h"

namespace varn::test {

inline std::vector<u8> build_rar5(const std::vector<ZipEntry>& entries) {
    auto vint = [](std::vector<u8>& v, u64 x) {
        while (x >= 0x80) {
            v.push_back(static_cast<u8>(x | 0x80));
            x >>= 7;
        }
        v.push_back(static_cast<u8>(x));
    };
    auto put32 = [](std::vector<u8>& v, u32 x) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<u8>(x >> (8 * i)));
    };
    std::vector<u8> out = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
    // A header: its CRC-32 over the size field and the fields themselves.
    auto header = [&](const std::vector<u8>& fields) {
        std::vector<u8> sized;
        vint(sized, fields.size());
        sized.insert(sized.end(), fields.begin(), fields.end());
        put32(out, crc32(sized));
        out.insert(out.end(), sized.begin(), sized.end());
    };
    header({1, 0, 0});  // main header: type 1, no flags, no archive flags
    for (const auto& e : entries) {
        std::vector<u8> f;
        vint(f, 2);     // file header
        vint(f, 0x02);  // a data area follows
        vint(f, e.data.size());
        vint(f, 0x04);  // the data's CRC-32 is recorded
        vint(f, e.declared_size.value_or(static_cast<u32>(e.data.size())));
        vint(f, 0x20);  // attributes
        put32(f, crc32(e.data));
        vint(f, 0);  // stored
        vint(f, 0);  // host: Windows
        vint(f, e.name.size());
        f.insert(f.end(), e.name.begin(), e.name.end());
        header(f);
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    header({5, 0, 0});  // end of archive
    return out;
}

}  // namespace varn::test
