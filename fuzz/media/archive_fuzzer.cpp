// Archive listing and entry reads on any bytes, through the bound zlib/unzip and libarchive
// libraries, as the Load ROM command and the cartridge bank switches reach them: list the
// entries, select each name the list gave, and read the first one as a load and its banks
// do. Selected once, it is read three times: window A (the load's read, which unpacks on to
// the entry's end to check it whole), window B, and window A again (bank reads, which stop
// at their window). Then the loader's bank read takes window A from the entry twice (the
// second time from the banks it keeps). What the reads deliver must agree:
// - a window read again delivers the same bytes (as far as both reads got);
// - an entry that checked whole reads any part of itself again without an error, windows A
//   and B agree where they overlap, and a window holds what the entry's size says it can;
// - the loader's bank read, after an entry that checked whole, places window A's bytes.
//
// Input: byte 0 bit 0 picks ZIP (0) or RAR (1), bits 1-7 window A's offset in 64 KB steps;
// byte 1 window B's offset in 64 KB steps; the rest is the archive file. A deflated entry
// of a few KB unpacks past the 4 MB the load puts in place, where the windows reach.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/archive.h"
#include "media/image_loader.h"
#include "media/load_detect.h"
#include "media/optional_libs.h"

namespace {

using namespace varn;

constexpr u64 kWindowStep  = 0x10000;
constexpr u64 kWindowBytes = 0x10000;

bool bound = [] {
    dll_bind_optional(LibraryBindOptions{});
    return zlib_available != 0 && unrar_available != 0;
}();

// One read of the selected entry, keeping the bytes of [offset, offset + kWindowBytes).
struct Window {
    explicit Window(u64 at) : offset(at) {}

    u64 offset = 0;
    std::vector<u8> bytes;
    bool ok = false;

    void read(ImageArchive& archive) {
        bytes.clear();
        u64 at = 0;  // entry bytes handed over before this chunk
        ok     = archive.read([&](std::span<const u8> chunk) {
            const u64 end = at + chunk.size();
            if (end > offset) {
                const u64 from = std::max(at, offset) - at;
                const u64 to   = std::min(end, offset + kWindowBytes) - at;
                bytes.insert(bytes.end(), chunk.begin() + static_cast<std::ptrdiff_t>(from),
                                 chunk.begin() + static_cast<std::ptrdiff_t>(to));
            }
            at = end;
            return at < offset + kWindowBytes;
        });
    }
};

// The two windows' bytes agree where both hold them.
bool overlap_agrees(const Window& a, const Window& b) {
    const u64 from = std::max(a.offset, b.offset);
    const u64 to   = std::min(a.offset + a.bytes.size(), b.offset + b.bytes.size());
    for (u64 i = from; i < to; ++i) {
        if (a.bytes[i - a.offset] != b.bytes[i - b.offset]) return false;
    }
    return true;
}

// Reads the selected entry as the load and its bank switches do and checks that the reads
// agree; then hands the archive to the loader for its bank reads.
void read_like_banks(std::unique_ptr<ImageArchive> archive, bool rar, u64 a, u64 b) {
    const u64 size = archive->entry_size();  // 0 when a RAR entry does not record it
    Window first(a), other(b), again(a);
    first.read(*archive);
    other.read(*archive);
    again.read(*archive);
    const std::size_t common = std::min(first.bytes.size(), again.bytes.size());
    if (!std::equal(first.bytes.begin(), first.bytes.begin() + common, again.bytes.begin()))
        std::abort();
    if (!first.ok) return;
    if (!again.ok || !other.ok || again.bytes.size() != first.bytes.size()) std::abort();
    if (!overlap_agrees(first, other)) std::abort();
    if (size != 0) {
        const u64 held = a < size ? std::min(kWindowBytes, size - a) : 0;
        if (first.bytes.size() != held) std::abort();
    }

    // The loader's bank read of window A, twice: from the entry, then from what it keeps.
    auto& l              = image_loader;
    l.image_source       = rar ? kSourceRar : kSourceZip;
    l.archive            = std::move(archive);
    l.archive_entry_size = size;
    l.load_type          = kLoadPlain;
    l.load_mode          = kModeGenesis;
    l.probe_type         = kLoadPlain;  // the load's header tests made
    l.probe_mode         = kModeGenesis;
    for (int round = 0; round < 2 && size != 0; ++round) {
        std::vector<u8> bank(kWindowBytes, 0xA5);
        const s64 placed = rom_stream_bank(bank, a);
        if (placed != static_cast<s64>(first.bytes.size()) ||
            !std::equal(first.bytes.begin(), first.bytes.end(), bank.begin())) {
            std::abort();
        }
    }
    rom_release_source();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!bound) std::abort();  // the libraries are needed to fuzz them
    if (size < 2) return 0;
    const bool rar = (data[0] & 1) != 0;
    const u64 a    = u64{static_cast<u8>(data[0] >> 1)} * kWindowStep;
    const u64 b    = u64{data[1]} * kWindowStep;
    const int fd   = memfd_create("archive", 0);
    if (fd < 0) std::abort();
    if (size > 2 && ::write(fd, data + 2, size - 2) != static_cast<ssize_t>(size - 2)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    auto archive = rar ? open_rar_archive(path) : open_zip_archive(path);
    if (archive != nullptr) {
        std::vector<std::string> names;
        if (archive->list(names) && !names.empty()) {
            // Every name the list gave selects, unless the archive is damaged past its
            // directory; the first is then read.
            for (std::size_t i = 1; i < names.size() && i < 8; ++i) archive->select(names[i]);
            if (archive->select(names[0])) read_like_banks(std::move(archive), rar, a, b);
        }
    }
    ::close(fd);
    return 0;
}
