#include "media/archive.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "base/byte_io.h"
#include "base/crc32.h"
#include "media/load_detect.h"
#include "media/optional_libs.h"

namespace varn {

namespace {

class ZipArchive final : public ImageArchive {
  public:
    explicit ZipArchive(unzFile handle) : handle_(handle) {}
    ~ZipArchive() override { zlib_lib.unzClose(handle_); }

    bool list(std::vector<std::string>& names) override {
        names.clear();
        int rc = zlib_lib.unzGoToFirstFile(handle_);
        while (rc == UNZ_OK) {
            std::string name;
            if (!current_name(name)) return false;
            names.push_back(std::move(name));
            rc = zlib_lib.unzGoToNextFile(handle_);
        }
        return rc == UNZ_END_OF_LIST_OF_FILE;
    }

    // Walks the directory comparing whole names: the library's own look-up refuses names
    // of 256 characters or more.
    bool select(const std::string& wanted) override {
        selected_ = false;
        for (int rc = zlib_lib.unzGoToFirstFile(handle_); rc == UNZ_OK;
             rc     = zlib_lib.unzGoToNextFile(handle_)) {
            std::string name;
            if (!current_name(name)) return false;
            if (equal_nocase(name, wanted)) {
                unz_file_info info{};
                if (zlib_lib.unzGetCurrentFileInfo(handle_, &info, nullptr, 0, nullptr, 0, nullptr,
                                                   0) != UNZ_OK) {
                    return false;
                }
                size_        = info.uncompressed_size;
                selected_    = true;
                check_whole_ = true;
                return true;
            }
        }
        return false;
    }

    u64 entry_size() const override { return selected_ ? size_ : 0; }

    bool read(const ChunkSink& sink) override {
        const bool whole = check_whole_;
        check_whole_     = false;
        if (!selected_ || zlib_lib.unzOpenCurrentFile(handle_) != UNZ_OK) return false;
        std::vector<u8> buffer(kZipChunkBytes);
        bool ok     = true;
        bool wanted = true;   // the sink takes more
        bool ended  = false;  // the entry's data was read to its end
        u64 total   = 0;
        for (;;) {
            const int n = zlib_lib.unzReadCurrentFile(handle_, buffer.data(),
                                                      static_cast<unsigned>(buffer.size()));
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) {
                ended = true;
                break;
            }
            total += static_cast<u64>(n);
            if (wanted)
                wanted = sink(std::span<const u8>(buffer.data(), static_cast<std::size_t>(n)));
            if (!wanted && !whole) break;
        }
        // An entry read to its end is checked against its CRC-32 here (only then: a read that
        // stopped early closes unchecked), and a deflated stream that ends before the recorded
        // size, which the library does not count as an error, is short of data.
        const int closed = zlib_lib.unzCloseCurrentFile(handle_);
        if (ended && total != size_) ok = false;
        return ok && closed == UNZ_OK;
    }

  private:
    // The current entry's name at its full length.
    bool current_name(std::string& name) {
        unz_file_info info{};
        if (zlib_lib.unzGetCurrentFileInfo(handle_, &info, nullptr, 0, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            return false;
        }
        std::vector<char> text(info.size_filename + 1, '\0');
        if (zlib_lib.unzGetCurrentFileInfo(handle_, &info, text.data(),
                                           static_cast<uLong>(text.size()), nullptr, 0, nullptr,
                                           0) != UNZ_OK) {
            return false;
        }
        // A NUL inside a stored name ends it, as it would for any file system.
        name.assign(text.data());
        return true;
    }

    unzFile handle_;
    bool selected_    = false;
    bool check_whole_ = false;  // the next read goes on to the entry's end
    u64 size_         = 0;
};

// What a RAR archive records of one entry to check its data against: libarchive unpacks
// stored entries without comparing their CRC-32, so the reader compares it itself.
struct RarEntryCheck {
    u64 size    = 0;
    u32 crc     = 0;
    bool usable = false;  // a CRC-32 of the whole entry is recorded here
    bool split  = false;  // the entry is continued from or in another volume
};

constexpr u8 kRar4Signature[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr u8 kRar5Signature[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
// A self-extracting archive puts its program before the signature.
constexpr std::size_t kRarSignatureSearchBytes = 0x100000;
// RAR 5 limits a header to 2 MB; RAR 4 headers are at most 64 KB by their size field.
constexpr u64 kRar5HeaderLimit = 0x200000;

bool read_at(std::ifstream& in, u64 position, std::span<u8> out) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(position));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return in.gcount() == static_cast<std::streamsize>(out.size());
}

// RAR 1.5 to 4: blocks {CRC16, type, flags, header size[, added data size]}. A file block
// (0x74) holds the packed and unpacked sizes and the CRC-32 of the unpacked data; an entry
// split across volumes has no CRC of its own part.
void rar4_entry_checks(std::ifstream& in, u64 position, u64 file_size,
                       std::vector<RarEntryCheck>& out) {
    constexpr u8 kFileBlock = 0x74, kEndBlock = 0x7B;
    constexpr u16 kSplitBefore = 0x01, kSplitAfter = 0x02, kLargeSizes = 0x100;
    constexpr u16 kAddedData = 0x8000;
    std::vector<u8> header;
    while (position + 7 <= file_size) {
        u8 base[7];
        if (!read_at(in, position, base)) return;
        const u8 type    = base[2];
        const u16 flags  = load_le16(&base[3]);
        const u16 length = load_le16(&base[5]);
        if (length < 7) return;
        header.resize(length);
        if (!read_at(in, position, header)) return;
        ByteReader r(header);
        u64 added = 0;
        if (type == kFileBlock) {
            u32 packed = 0, unpacked = 0, crc = 0;
            if (!r.seek(7) || !r.read_le32(packed) || !r.read_le32(unpacked) || !r.skip(1) ||
                !r.read_le32(crc))
                return;
            u64 packed_size = packed, unpacked_size = unpacked;
            if ((flags & kLargeSizes) != 0) {
                u32 packed_high = 0, unpacked_high = 0;
                if (!r.seek(32) || !r.read_le32(packed_high) || !r.read_le32(unpacked_high)) return;
                packed_size |= u64{packed_high} << 32;
                unpacked_size |= u64{unpacked_high} << 32;
            }
            added            = packed_size;
            const bool split = (flags & (kSplitBefore | kSplitAfter)) != 0;
            out.push_back({unpacked_size, crc, !split, split});
        } else if ((flags & kAddedData) != 0) {
            u32 size = 0;
            if (!r.seek(7) || !r.read_le32(size)) return;
            added = size;
        }
        if (type == kEndBlock) return;
        position += length + added;
    }
}

// A RAR 5 variable-length number: 7 bits a byte, low bits first.
bool read_vint(ByteReader& r, u64& out) {
    out = 0;
    for (u32 shift = 0; shift < 70; shift += 7) {
        u8 byte = 0;
        if (!r.read_u8(byte)) return false;
        if (shift < 64) out |= u64{static_cast<u8>(byte & 0x7F)} << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

// RAR 5: headers {CRC32, size, type, flags[, extra size][, data size], ...}. A file header
// (type 2) holds the unpacked size and, when its flags say so, the data's CRC-32.
void rar5_entry_checks(std::ifstream& in, u64 position, u64 file_size,
                       std::vector<RarEntryCheck>& out) {
    constexpr u64 kFileHeader = 2, kEncryptionHeader = 4, kEndHeader = 5;
    constexpr u64 kHasExtra = 0x01, kHasData = 0x02, kSplitBefore = 0x08, kSplitAfter = 0x10;
    constexpr u64 kHasCrc = 0x04, kHasTime = 0x02, kSizeUnknown = 0x08;
    std::vector<u8> header;
    while (position + 5 <= file_size) {
        u8 start[7]    = {};
        const u64 head = std::min<u64>(sizeof start, file_size - position);
        if (!read_at(in, position, std::span<u8>(start, static_cast<std::size_t>(head)))) return;
        ByteReader sizes(std::span<const u8>(start, static_cast<std::size_t>(head)));
        u64 length = 0;
        if (!sizes.skip(4) || !read_vint(sizes, length) || length == 0 || length > kRar5HeaderLimit)
            return;
        const u64 body = position + sizes.position();
        header.resize(static_cast<std::size_t>(length));
        if (body + length > file_size || !read_at(in, body, header)) return;
        ByteReader r(header);
        u64 type = 0, flags = 0, extra = 0, data = 0;
        if (!read_vint(r, type) || !read_vint(r, flags)) return;
        if ((flags & kHasExtra) != 0 && !read_vint(r, extra)) return;
        if ((flags & kHasData) != 0 && !read_vint(r, data)) return;
        if (type == kFileHeader) {
            u64 file_flags = 0, unpacked = 0, attributes = 0;
            u32 crc = 0;
            if (!read_vint(r, file_flags) || !read_vint(r, unpacked) || !read_vint(r, attributes))
                return;
            if ((file_flags & kHasTime) != 0 && !r.skip(4)) return;
            if ((file_flags & kHasCrc) != 0 && !r.read_le32(crc)) return;
            const bool split = (flags & (kSplitBefore | kSplitAfter)) != 0;
            out.push_back(
                {unpacked, crc,
                 !split && (file_flags & kHasCrc) != 0 && (file_flags & kSizeUnknown) == 0, split});
        }
        if (type == kEncryptionHeader || type == kEndHeader) return;
        if (data > file_size) return;
        position = body + length + data;
    }
}

// The checks of every entry, in the order libarchive hands the entries out; empty when the
// file's headers cannot be followed (libarchive then says what it makes of them).
std::vector<RarEntryCheck> rar_entry_checks(const std::string& path) {
    std::vector<RarEntryCheck> checks;
    std::ifstream in(path, std::ios::binary);
    if (!in) return checks;
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (end <= 0) return checks;
    const u64 file_size = static_cast<u64>(end);
    std::vector<u8> start(
        static_cast<std::size_t>(std::min<u64>(file_size, kRarSignatureSearchBytes)));
    if (!read_at(in, 0, start)) return checks;
    const auto found = std::search(start.begin(), start.end(), std::begin(kRar4Signature),
                                   std::end(kRar4Signature) - 1);
    if (start.end() - found < static_cast<std::ptrdiff_t>(sizeof kRar5Signature)) return checks;
    const u64 at = static_cast<u64>(found - start.begin());
    if (std::equal(std::begin(kRar5Signature), std::end(kRar5Signature), found)) {
        rar5_entry_checks(in, at + sizeof kRar5Signature, file_size, checks);
    } else if (found[6] == kRar4Signature[6]) {
        rar4_entry_checks(in, at + sizeof kRar4Signature, file_size, checks);
    }
    return checks;
}

// RAR archives are read through libarchive, which reads entries in order: listing and
// selection each start from the archive's beginning.
class RarArchive final : public ImageArchive {
  public:
    explicit RarArchive(std::string path) : path_(std::move(path)) {}
    ~RarArchive() override { close(); }

    bool open() {
        close();
        handle_ = archive_lib.archive_read_new();
        if (handle_ == nullptr) return false;
        archive_lib.archive_read_support_format_rar(handle_);
        archive_lib.archive_read_support_format_rar5(handle_);
        if (archive_lib.archive_read_open_filename(handle_, path_.c_str(), 0x10000) != ARCHIVE_OK) {
            close();
            return false;
        }
        return true;
    }

    bool list(std::vector<std::string>& names) override {
        names.clear();
        if (!open()) return false;
        archive_entry* entry = nullptr;
        int rc               = ARCHIVE_OK;
        while ((rc = archive_lib.archive_read_next_header(handle_, &entry)) == ARCHIVE_OK ||
               rc == ARCHIVE_WARN) {
            const char* name = archive_lib.archive_entry_pathname(entry);
            names.emplace_back(name != nullptr ? name : "");
        }
        close();
        return rc == ARCHIVE_EOF;
    }

    bool select(const std::string& wanted) override {
        check_whole_ = position(wanted);
        return check_whole_;
    }

    u64 entry_size() const override { return selected_ ? size_ : 0; }

    bool read(const ChunkSink& sink) override {
        const bool whole = check_whole_;
        check_whole_     = false;
        // An entry read before is selected again: libarchive reads an archive once through,
        // and a bank of a cartridge is read from the entry again and again.
        if (!selected_ && (selected_name_.empty() || !position(selected_name_))) return false;
        if (handle_ == nullptr) return false;
        // The entry is read once: the next read selects it again.
        selected_ = false;
        // Part of an entry continued from or in another volume is not the entry: only the
        // volumes together hold it, and this reader opens one file.
        if (check_.split) {
            close();
            return false;
        }
        std::vector<u8> buffer(0x10000);
        bool ok     = true;
        bool wanted = true;   // the sink takes more
        bool ended  = false;  // the entry's data was read to its end
        u64 total   = 0;
        u32 crc     = 0;
        for (;;) {
            // Whole buffers until the entry ends, so the first chunk holds the image's
            // header area whatever sizes the decompressor hands out.
            std::size_t filled = 0;
            while (filled < buffer.size()) {
                const la_ssize_t n = archive_lib.archive_read_data(handle_, buffer.data() + filled,
                                                                   buffer.size() - filled);
                if (n < 0) ok = false;
                if (n == 0) ended = true;
                if (n <= 0) break;
                filled += static_cast<std::size_t>(n);
            }
            if (!ok || filled == 0) break;
            const std::span<const u8> chunk(buffer.data(), filled);
            crc = crc32_update(crc, chunk);
            total += filled;
            // A read that stops early stops at the recorded size without asking for more; the
            // checking read asks on, so that the library's own end-of-entry checks run too.
            if (!whole && size_known_ && total >= size_) ended = true;
            if (wanted) wanted = sink(chunk);
            if (ended || (!wanted && !whole)) break;
        }
        // An entry read to its end is checked against its size and CRC-32 here: data that
        // does not match is a damaged archive, not an image.
        if (ok && ended && check_.usable && (total != check_.size || crc != check_.crc)) ok = false;
        if (ok && ended && whole && size_known_ && total != size_) ok = false;
        close();
        return ok;
    }

  private:
    // Opens the archive anew and reads on to the entry named `wanted`.
    bool position(const std::string& wanted) {
        selected_ = false;
        if (!open()) return false;
        archive_entry* entry = nullptr;
        int rc               = ARCHIVE_OK;
        for (std::size_t index = 0;
             (rc = archive_lib.archive_read_next_header(handle_, &entry)) == ARCHIVE_OK ||
             rc == ARCHIVE_WARN;
             ++index) {
            const char* name = archive_lib.archive_entry_pathname(entry);
            if (name != nullptr && equal_nocase(name, wanted)) {
                selected_name_        = wanted;
                size_known_           = archive_lib.archive_entry_size_is_set(entry) != 0;
                const la_int64_t size = archive_lib.archive_entry_size(entry);
                size_                 = size_known_ && size > 0 ? static_cast<u64>(size) : 0;
                check_                = entry_check(index);
                selected_             = true;
                return true;
            }
        }
        close();
        return false;
    }

    void close() {
        if (handle_ != nullptr) archive_lib.archive_read_free(handle_);
        handle_ = nullptr;
    }

    // The check of the entry libarchive handed out `index`-th. The archive's own headers are
    // read once; an entry whose recorded size is not the one libarchive reports is not the
    // same entry, and goes unchecked rather than refused.
    RarEntryCheck entry_check(std::size_t index) {
        if (!checks_read_) checks_ = rar_entry_checks(path_);
        checks_read_ = true;
        if (index >= checks_.size() || !size_known_ || checks_[index].size != size_) return {};
        return checks_[index];
    }

    std::string path_;
    std::string selected_name_;  // the entry last selected (read again, it is selected again)
    archive* handle_  = nullptr;
    bool selected_    = false;
    bool size_known_  = false;
    bool check_whole_ = false;  // the next read goes on to the entry's end
    u64 size_         = 0;
    std::vector<RarEntryCheck> checks_;
    bool checks_read_ = false;
    RarEntryCheck check_;
};

}  // namespace

std::unique_ptr<ImageArchive> open_zip_archive(const std::string& path) {
    if (zlib_available == 0) return nullptr;
    unzFile handle = zlib_lib.unzOpen(path.c_str());
    if (handle == nullptr) return nullptr;
    return std::make_unique<ZipArchive>(handle);
}

std::unique_ptr<ImageArchive> open_rar_archive(const std::string& path) {
    if (unrar_available == 0) return nullptr;
    auto rar = std::make_unique<RarArchive>(path);
    if (!rar->open()) return nullptr;
    return rar;
}

}  // namespace varn
