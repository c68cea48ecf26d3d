// Writes the archive target's seeds into a folder: a Genesis image in a stored ZIP entry, in a
// deflated one that unpacks past the 4 MB the load puts in place (a few KB of input whose
// windows sit past it), and in stored RAR 4 and RAR 5 entries beside a second entry. Each
// starts with the target's two window bytes (archive_fuzzer.cpp). Mutations of them reach
// the unpackers' data paths and the checks at an entry's end, which the fuzzer seldom
// frames from nothing.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "media/optional_libs.h"
#include "media/rar_builder.h"
#include "media/zip_builder.h"

namespace {

using namespace varn;

std::vector<u8> genesis_image(std::size_t size, bool sparse) {
    std::vector<u8> image(size);
    for (std::size_t i = 0; i < size; ++i) {
        // A sparse image is zeros but for a mark every 4 KB: it deflates to a few KB.
        image[i] =
            sparse ? static_cast<u8>(i % 0x1000 == 0 ? i >> 12 : 0) : static_cast<u8>(i ^ (i >> 8));
    }
    std::memcpy(image.data() + 0x100, "SEGA GENESIS    ", 16);
    return image;
}

// The seed: ZIP or RAR, windows A and B in 64 KB steps, then the archive.
bool write_seed(const std::string& path, bool rar, u8 window_a, u8 window_b,
                const std::vector<u8>& archive) {
    std::ofstream out(path, std::ios::binary);
    out.put(static_cast<char>((window_a << 1) | (rar ? 1 : 0)));
    out.put(static_cast<char>(window_b));
    out.write(reinterpret_cast<const char*>(archive.data()),
              static_cast<std::streamsize>(archive.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
        return 2;
    }
    dll_bind_optional(LibraryBindOptions{});
    if (zlib_available == 0) return 1;
    const std::string folder = argv[1];
    const auto small         = genesis_image(0x11000, false);  // a window and a bit
    const test::ZipEntry notes{"README.TXT", {'h', 'i', '\n'}};

    test::ZipEntry big{"BIG.BIN", genesis_image(0x420000, true)};
    big.deflated = test::deflate_raw(big.data, 9);
    if (big.deflated->empty()) return 1;
    // The builder takes the CRC-32 and size from these: the unpacked data need not be kept.
    big.declared_crc  = crc32(big.data);
    big.declared_size = static_cast<u32>(big.data.size());
    big.data.clear();

    bool ok = write_seed(folder + "/zip_stored", false, 0, 1,
                         test::build_zip({{"GAME.BIN", small}, notes}));
    ok      = ok && write_seed(folder + "/zip_deflated", false, 0x40, 0x41, test::build_zip({big}));
    ok      = ok && write_seed(folder + "/rar4_stored", true, 1, 0,
                               test::build_rar4({{"GAME.BIN", small}, notes}));
    ok      = ok && write_seed(folder + "/rar5_stored", true, 1, 0,
                               test::build_rar5({{"GAME.BIN", small}, notes}));
    return ok ? 0 : 1;
}
