// Header tests and decoders on any bytes. The same bytes go through the file form (an
// in-memory file read by the plain-file readers), the bank form (the loader's bank read of a
// cartridge slot, twice: the second time a copier layout's bank comes from what the reader
// keeps) and the stream form (the chunk decoder fed in chunks of a size the input chooses);
// all must place the same bytes, and the header tests must give the same answer on the file
// and on its first chunk.
//
// Input: byte 0 the layout (1-4), byte 1 the chunk size (1-256 x 64 bytes), bytes 2-4 the
// decoded offset of the window (big-endian), byte 5 the file's length (0: the bytes as they
// are; n: the bytes repeated to n x 36 KB, so that windows reach past the 4 MB the load puts
// in place, up to the 8 MB the bank registers reach and beyond); the rest is the file.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/image_decoder.h"
#include "media/image_loader.h"
#include "media/load_detect.h"

namespace {

using namespace varn;

constexpr std::size_t kWindow     = 0x10000;
constexpr std::size_t kLengthStep = 0x9000;  // 255 steps: a little over 9 MB

// Kept from input to input, so that a file of megabytes is not allocated and faulted in anew
// each time.
std::vector<u8> file;
int file_fd = -1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const u32 type          = 1 + data[0] % 4;
    const std::size_t chunk = (1 + data[1]) * 64u;
    const u64 offset        = u64{data[2]} << 16 | u64{data[3]} << 8 | data[4];
    const std::span<const u8> input(data + 6, size - 6);
    file.assign(input.begin(), input.end());
    if (data[5] != 0 && !input.empty()) {
        // Doubling what is there: the filled part stays a whole number of repeats.
        file.resize(data[5] * kLengthStep);
        for (std::size_t filled = input.size(); filled < file.size();) {
            const std::size_t n = std::min(filled, file.size() - filled);
            std::memcpy(file.data() + filled, file.data(), n);
            filled += n;
        }
    }

    if (file_fd < 0) file_fd = memfd_create("image", 0);
    const int fd = file_fd;
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(file.size())) != 0) std::abort();
    if (!file.empty() &&
        ::pwrite(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size())) {
        std::abort();
    }

    // Header tests: the file and its bytes in memory agree.
    const LoadKind from_file = probe_all(FileProbeSource(fd, file.size()));
    if (!(from_file == probe_all(SpanProbeSource(file)))) std::abort();

    // File form.
    std::vector<u8> by_file(kWindow, 0xA5), by_stream(kWindow, 0xA5);
    auto& l              = image_loader;
    l.image_source       = kSourceFile;
    l.image_file         = fd;
    l.image_file_size    = file.size();
    l.load_type          = type;
    l.load_mode          = kModeGenesis;
    const u32 file_ok    = rom_stream_file(by_file, offset);
    const u64 image_size = l.image_size;

    // Bank form, twice, for the cartridge layouts (a raw CD image is no cartridge): as many
    // bytes as the image holds from the offset on, the file form's bytes, or -1 when the
    // file form could not read them.
    if (type != kLoadRawCd) {
        const s64 expected =
            offset >= image_size
                ? 0
                : (file_ok != 0 ? static_cast<s64>(std::min<u64>(kWindow, image_size - offset))
                                : -1);
        for (int round = 0; round < 2; ++round) {
            std::vector<u8> bank(kWindow, 0xA5);
            const s64 placed = rom_stream_bank(bank, offset);
            if (placed != expected) std::abort();
            if (placed > 0 && !std::equal(bank.begin(), bank.begin() + placed, by_file.begin()))
                std::abort();
        }
    }
    l.image_file = -1;     // the file stays for the next input
    rom_release_source();  // forgets the banks kept

    // Stream form of the same window.
    ImageDecoder decoder;
    const u64 window = offset <= image_size ? std::min<u64>(kWindow, image_size - offset) : 0;
    decoder.start(type, file.size(), std::span(by_stream).first(window), offset);
    const std::span<const u8> whole(file);
    for (std::size_t at = 0;
         at < whole.size() && decoder.feed(whole.subspan(at, std::min(chunk, whole.size() - at)));
         at += chunk) {
    }
    if (decoder.consumed() > decoder.needed() || decoder.needed() > file.size()) std::abort();

    // The plain-file reader of the copier layout leaves a last, partial block out; the
    // stream places it. Everything else is the same.
    const bool partial_block =
        type == kLoadInterleaved && decoded_image_size(type, file.size()) % kInterleavedBlock != 0;
    if (file_ok != 0 && !partial_block && by_file != by_stream) std::abort();
    return 0;
}
