#pragma once
// RAR files of stored (uncompressed) entries, written byte by byte as the formats lay them
// out: the signature, the main header, one file header and its data per entry, the end
// header; every header carries its own check, every file header its data's CRC-32. No tool
// that writes RAR files is at hand, so tests that need an image inside one make it here.
// An entry marked split is flagged as continued from or in another volume (the main header
// then says the file is a volume), its data all here.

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
    std::vector<u8> out = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
    // A header: its CRC-32 over the size field and the fields themselves.
    auto header = [&](const std::vector<u8>& fields) {
        std::vector<u8> sized;
        vint(sized, fields.size());
        sized.insert(sized.end(), fields.begin(), fields.end());
        put32(out, crc32(sized));
        out.insert(out.end(), sized.begin(), sized.end());
    };
    bool volume = false;
    for (const auto& e : entries) volume = volume || e.split != 0;
    header({1, 0, volume ? u8{1} : u8{0}});  // main header: type 1, no flags, archive flags
    for (const auto& e : entries) {
        std::vector<u8> f;
        vint(f, 2);  // file header
        // A data area follows; split before (0x08) and after (0x10).
        vint(f, 0x02 | ((e.split & kSplitBefore) != 0 ? 0x08 : 0) |
                    ((e.split & kSplitAfter) != 0 ? 0x10 : 0));
        vint(f, e.data.size());
        vint(f, 0x04);  // the data's CRC-32 is recorded
        vint(f, e.declared_size.value_or(static_cast<u32>(e.data.size())));
        vint(f, 0x20);  // attributes
        put32(f, e.declared_crc.value_or(crc32(e.data)));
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

// RAR 1.5 to 4: blocks {CRC-16 (the low half of the CRC-32 of the rest of the header), type,
// flags, header size}, a file block's data after its header.
inline std::vector<u8> build_rar4(const std::vector<ZipEntry>& entries) {
    std::vector<u8> out = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
    // A block: its check, then the type and flags, the header's size and `rest`.
    auto block = [&](u8 type, u32 flags, const std::vector<u8>& rest) {
        std::vector<u8> h = {type};
        put16(h, flags);
        put16(h, static_cast<u32>(2 + 1 + 2 + 2 + rest.size()));
        h.insert(h.end(), rest.begin(), rest.end());
        put16(out, crc32(h) & 0xFFFF);
        out.insert(out.end(), h.begin(), h.end());
    };
    bool volume = false;
    for (const auto& e : entries) volume = volume || e.split != 0;
    block(0x73, volume ? 0x0001 : 0, std::vector<u8>(6, 0));  // main header: reserved fields
    for (const auto& e : entries) {
        std::vector<u8> f;
        put32(f, static_cast<u32>(e.data.size()));  // packed size
        put32(f, e.declared_size.value_or(static_cast<u32>(e.data.size())));
        f.push_back(2);  // host: Windows
        put32(f, e.declared_crc.value_or(crc32(e.data)));
        put32(f, 0x00210000);  // time and date
        f.push_back(20);       // version needed to unpack
        f.push_back(0x30);     // stored
        put16(f, static_cast<u32>(e.name.size()));
        put32(f, 0x20);  // attributes
        f.insert(f.end(), e.name.begin(), e.name.end());
        // The data's size follows the header (0x8000); split before (0x01) and after (0x02).
        block(0x74, 0x8000 | e.split, f);
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    block(0x7B, 0x4000, {});  // end of archive
    return out;
}

}  // namespace varn::test
