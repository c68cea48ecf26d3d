#include "media/image_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/config.h"
#include "cddrive/cd_requests.h"
#include "media/cue_sheet.h"
#include "media/load_detect.h"
#include "media/machine_boot.h"
#include "media/media_file.h"
#include "media/media_ui.h"
#include "media/optional_libs.h"
#include "memory/memory.h"
#include "settings/config_paths.h"
#include "settings/lang_texts.h"

namespace varn {

ImageLoader image_loader;
void (*cue_parse_slot)() = cue_parse;

namespace {

// Bytes read from a plain file at a time by the layouts decoded on the way.
constexpr std::size_t kFileChunkBytes = 0x10000;

void show(lang::Slot slot) { media_ui().message_box(lang_text(slot)); }

// "Load type and/or Load mode could not be determined." for a file whose extension no
// machine takes under the chosen filter, with the filter and the extension on a second line:
// the filter, not the extension alone, decides the machine.
void show_kind_unknown() {
    const auto& l               = image_loader;
    const std::string extension = l.extension.empty() ? std::string("a file without an extension")
                                                      : "a ." + l.extension + " file";
    media_ui().message_box(std::string(lang_text(lang::ERM_FIO_LMT)) + "\nThe filter \"" +
                           lang_filter_description(l.filter_index) + "\" does not take " +
                           extension + ": choose the filter of the file's machine.");
}

// "Couldn't open file." and, on a second line, the file and why it could not be opened.
void show_not_opened(const std::string& path, const std::string& reason) {
    media_ui().message_box(std::string(lang_text(lang::ERM_FIO_COF)) + "\n" + path + ": " + reason);
}

// Why a name could not be opened as a file: the system's error, or what the name is when it
// is not a plain file. Empty when it opens as a plain file.
std::string open_failure(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a plain file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

LoadKind load_kind() { return {image_loader.load_type, image_loader.load_mode}; }
LoadKind probe_kind() { return {image_loader.probe_type, image_loader.probe_mode}; }
void set_probe(const LoadKind& kind) {
    image_loader.probe_type = kind.type;
    image_loader.probe_mode = kind.mode;
}

// The header test against the extension's decision (the validity warning, at most once a
// load): the extension wins.
void check_probe() {
    if (!load_kind().agrees_with(probe_kind())) {
        if (cfg(cfg_error_msg_rvf) != 0) show(lang::ERM_FIO_RVF);
        set_probe(load_kind());
    }
}

bool ready_to_boot() { return load_kind().known() && load_kind().agrees_with(probe_kind()); }

// Decodes a plain file through the decoder (the layouts that are not copied as they lie),
// reading just the parts of the file the window needs. 0 when the file cannot be read or
// ends before the window is in (a file cut short since the load).
u32 decode_plain_file(std::span<u8> destination, u64 offset) {
    auto& d = image_loader.decoder;
    d.start(image_loader.load_type, image_loader.image_file_size, destination, offset,
            image_loader.load_type == kLoadInterleaved);
    std::vector<u8> chunk(kFileChunkBytes);
    for (const SourceRange& range : d.ranges()) {
        for (u64 at = range.begin; at < range.end;) {
            const auto want = static_cast<std::size_t>(std::min<u64>(chunk.size(), range.end - at));
            const std::span<u8> part(chunk.data(), want);
            if (file_read_at(image_loader.image_file, part, at) != static_cast<s64>(want)) return 0;
            d.place(at, part);
            at += want;
        }
    }
    return 1;
}

// A plain image read as it lies. 0 when the file cannot be read or ends before
// `destination` is full.
u32 read_plain_file(std::span<u8> destination, u64 offset) {
    if (image_loader.image_file < 0) return 0;
    return file_read_at(image_loader.image_file, destination, offset) ==
                   static_cast<s64>(destination.size())
               ? 1
               : 0;
}

// The last banks read from a source whose reads cost more than a plain file's (an archive
// entry is unpacked from its start, a copier layout decoded byte by byte): a program that
// alternates among a few banks reads each once. Never the whole image: at most four banks.
class BankCache {
  public:
    // The bytes kept of the bank at image offset `offset`; null when none are.
    const std::vector<u8>* find(u64 offset) {
        for (Entry& e : entries_) {
            if (e.used != 0 && e.offset == offset) {
                e.used = ++clock_;
                return &e.bytes;
            }
        }
        return nullptr;
    }
    void keep(u64 offset, std::span<const u8> bytes) {
        Entry* oldest = &entries_[0];
        for (Entry& e : entries_) {
            if (e.used < oldest->used) oldest = &e;
        }
        oldest->offset = offset;
        oldest->bytes.assign(bytes.begin(), bytes.end());
        oldest->used = ++clock_;
    }
    void clear() {
        for (Entry& e : entries_) {
            e.used  = 0;
            e.bytes = {};
        }
    }

  private:
    struct Entry {
        u64 offset = 0;
        u64 used   = 0;  // 0: empty
        std::vector<u8> bytes;
    };
    std::array<Entry, 4> entries_;
    u64 clock_ = 0;
};
BankCache bank_cache;

LoadResult boot_if_ready() {
    if (!ready_to_boot()) {
        image_loader.image_file_name.clear();
        return LoadResult::kRejected;
    }
    if (image_loader.load_type == kLoadCueSheet && cue_parse_slot != nullptr) {
        cue_parse_slot();
        // The sheet's first file must be there and agree with the sheet.
        if (!ready_to_boot()) {
            image_loader.image_file_name.clear();
            return LoadResult::kRejected;
        }
    }
    return boot_current_image() ? LoadResult::kBooted : LoadResult::kBootFailed;
}

LoadResult load_plain(const std::string& path, u32 filter_index) {
    image_loader.image_source = kSourceFile;
    const int fd              = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        image_loader.image_source = kSourceNone;
        const std::string reason  = open_failure(path);
        show_not_opened(path, !reason.empty() ? reason : std::strerror(err));
        return LoadResult::kRejected;
    }
    image_loader.image_file      = fd;
    image_loader.image_file_size = static_cast<u64>(st.st_size);
    image_loader.image_file_name = std::string(file_base_name(path));
    image_loader.image_folder = path.substr(0, path.size() - image_loader.image_file_name.size());
    const auto extension      = file_extension(path);
    rom_detect_load_type(extension, filter_index);
    if (!load_kind().known()) {
        show_kind_unknown();
        image_loader.image_file_name.clear();
        return LoadResult::kRejected;
    }
    if (image_loader.image_file_size == 0) {
        // Nothing to run: an empty file is refused rather than booted as a blank cartridge,
        // and it has no header to warn about.
        show_not_opened(path, "the file is empty");
        image_loader.image_file_name.clear();
        return LoadResult::kRejected;
    }
    if (equal_nocase(extension, "CUE")) {
        set_probe(load_kind());
    } else {
        set_probe(probe_all(FileProbeSource(fd, image_loader.image_file_size)));
    }
    check_probe();
    if (ready_to_boot()) {
        errno = 0;
        if (rom_stream_file(cart_rom, 0) == 0) {
            show_not_opened(path, errno != 0 ? std::strerror(errno) : "the file cannot be read");
            image_loader.image_file_name.clear();
            return LoadResult::kRejected;
        }
    }
    return boot_if_ready();
}

// The archive at `path`, opened and its entries listed, or null when it cannot be read.
std::unique_ptr<ImageArchive> open_listed_archive(const std::string& path, bool rar,
                                                  std::vector<std::string>& entries) {
    auto archive = rar ? open_rar_archive(path) : open_zip_archive(path);
    if (archive == nullptr || !archive->list(entries)) return nullptr;
    return archive;
}

LoadResult load_archive(const std::string& path, u32 filter_index, u8 source) {
    // A typed name can reach an archive whose library is not bound: refuse it with the
    // library's message instead of calling what is not there.
    const bool rar = source == kSourceRar;
    if ((rar ? unrar_available : zlib_available) == 0) {
        show(rar ? lang::ERM_FIO_UNR : lang::ERM_FIO_ZLB);
        return LoadResult::kRejected;
    }
    std::vector<std::string> entries;
    image_loader.image_source = source;
    image_loader.archive      = open_listed_archive(path, rar, entries);
    if (image_loader.archive == nullptr) {
        rom_release_source();
        const std::string reason = open_failure(path);
        show_not_opened(path, !reason.empty() ? reason
                              : rar           ? "not a RAR archive that can be read"
                                              : "not a ZIP archive that can be read");
        return LoadResult::kRejected;
    }
    std::vector<std::string> matching;
    const char* patterns = lang_filter_pattern(filter_index);
    for (const auto& entry : entries) {
        if (entry_matches_filter(entry, patterns)) matching.push_back(entry);
    }
    std::optional<std::string> chosen;
    // One image is taken without asking, unless the choice was made before the load.
    if (matching.size() == 1 && !media_ui().entry_chosen_beforehand()) {
        chosen = matching.front();
    } else if (!matching.empty()) {
        chosen = media_ui().choose_entry(lang_filter_description(filter_index), matching);
        if (chosen && std::find(matching.begin(), matching.end(), *chosen) == matching.end()) {
            chosen.reset();  // only an offered entry can be chosen
        }
        if (!chosen) {
            rom_release_source();
            return LoadResult::kCancelled;
        }
    }
    if (!chosen) {
        rom_release_source();
        show_not_opened(
            path, std::string("no entry in it is a ") + lang_filter_description(filter_index));
        return LoadResult::kRejected;
    }
    if (!image_loader.archive->select(*chosen)) {
        rom_release_source();
        show_not_opened(path, *chosen + " cannot be read: the archive is damaged");
        return LoadResult::kRejected;
    }
    image_loader.archive_entry_size = image_loader.archive->entry_size();
    // Only the entry's own name counts: folders inside the archive never reach a path.
    image_loader.image_file_name = std::string(file_base_name(*chosen));
    rom_detect_load_type(file_extension(*chosen), filter_index);
    image_loader.stream_failed = false;
    // The first read after the selection checks the entry whole (archive.h): it unpacks on
    // past the cartridge area to the entry's end and compares the recorded CRC-32, so damage
    // in the banks that later reads take from the entry refuses the image here, once.
    const u32 streamed = rom_stream_file(cart_rom, 0);
    if (image_loader.stream_failed) {
        // The sink refused the stream and said why.
        image_loader.image_file_name.clear();
        return LoadResult::kRejected;
    }
    if (streamed == 0 || image_loader.image_size == 0 || !image_loader.decoder.done()) {
        show_not_opened(path, image_loader.image_size == 0
                                  ? *chosen + " is empty"
                                  : *chosen + " cannot be read whole: the archive is damaged");
        image_loader.image_file_name.clear();
        return LoadResult::kRejected;
    }
    return boot_if_ready();
}

// An archive's filter: the first whose patterns name one of its entries. Genesis when the
// archive cannot be listed; the load then says why.
u32 archive_filter(const std::string& path, bool rar) {
    std::vector<std::string> entries;
    if ((rar ? unrar_available : zlib_available) == 0 ||
        open_listed_archive(path, rar, entries) == nullptr) {
        return lang::kFilterGenesis;
    }
    for (u32 i = 1; i <= lang::kFilterCount; ++i) {
        for (const auto& entry : entries) {
            if (entry_matches_filter(entry, lang_filter_pattern(i))) return i;
        }
    }
    return lang::kFilterGenesis;
}

}  // namespace

void rom_take_probe(const LoadKind& probe) {
    set_probe(probe);
    if (!load_kind().known()) {
        show(lang::ERM_FIO_LMT);
    } else {
        check_probe();
    }
}

void rom_detect_load_type(std::string_view extension, u32 filter_index) {
    const LoadKind kind       = detect_load_kind(extension, filter_index);
    image_loader.extension    = std::string(extension);
    image_loader.filter_index = filter_index;
    image_loader.load_type    = kind.type;
    image_loader.load_mode    = kind.mode;
    image_loader.probe_type   = 0;
    image_loader.probe_mode   = 0;
}

bool entry_matches_filter(std::string_view entry_name, std::string_view patterns) {
    const auto extension = file_extension(entry_name);
    if (extension.empty()) return false;
    while (!patterns.empty()) {
        const auto semi          = patterns.find(';');
        const std::string_view p = patterns.substr(0, semi);
        if (p.size() > 2 && p.substr(0, 2) == "*." && equal_nocase(p.substr(2), extension)) {
            return true;
        }
        if (semi == std::string_view::npos) break;
        patterns.remove_prefix(semi + 1);
    }
    return false;
}

u32 image_filter_for_file(const std::string& path) {
    const auto extension = file_extension(path);
    const bool rar       = equal_nocase(extension, "RAR");
    if (rar || equal_nocase(extension, "ZIP")) return archive_filter(path, rar);
    std::vector<u32> candidates;
    for (u32 i = 1; i <= lang::kFilterCount; ++i) {
        if (entry_matches_filter(path, lang_filter_pattern(i))) candidates.push_back(i);
    }
    if (candidates.empty()) return lang::kFilterGenesis;
    if (candidates.size() > 1) {
        // Only a regular file is opened: opening a FIFO would wait for a writer.
        LoadKind probe;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
                probe = probe_all(FileProbeSource(fd, static_cast<u64>(st.st_size)));
                ::close(fd);
            }
        }
        for (const u32 i : candidates) {
            if (probe.known() && detect_load_kind(extension, i).agrees_with(probe)) return i;
        }
    }
    return candidates.front();
}

u32 rom_stream_file(std::span<u8> destination, u64 offset) {
    auto& l = image_loader;
    if (l.image_source == kSourceFile) {
        l.image_size = decoded_image_size(l.load_type, l.image_file_size);
        if (offset > l.image_size) return 0;
        destination = destination.first(
            static_cast<std::size_t>(std::min<u64>(destination.size(), l.image_size - offset)));
        switch (l.load_type) {
            case kLoadInterleaved:
            case kLoadHalfSplit:
                return decode_plain_file(destination, offset);
            case kLoadRawCd:
                // The decoded size of raw sectors is not known ahead: the file's end ends it.
                return cd_image_read_raw(destination, offset);
            default:
                return read_plain_file(destination, offset);
        }
    }
    if (l.archive == nullptr) return 0;
    l.image_size = decoded_image_size(l.load_type, l.archive_entry_size);
    if (offset > l.image_size) return 0;
    destination = destination.first(
        static_cast<std::size_t>(std::min<u64>(destination.size(), l.image_size - offset)));
    l.decoder.start(l.load_type, l.archive_entry_size, destination, offset);
    // An entry that ends before the window is in is as damaged as one that cannot be read.
    if (!l.archive->read(rom_stream_chunk) || !l.decoder.done()) return 0;
    return 1;
}

s64 rom_stream_bank(std::span<u8> bank, u64 offset) {
    auto& l = image_loader;
    if (l.load_mode != kModeGenesis && l.load_mode != kMode32x) return 0;
    if (l.image_source == kSourceNone) return 0;
    const u64 size = decoded_image_size(
        l.load_type, l.image_source == kSourceFile ? l.image_file_size : l.archive_entry_size);
    if (offset >= size) return 0;
    const auto placed = static_cast<std::size_t>(std::min<u64>(bank.size(), size - offset));
    if (const std::vector<u8>* kept = bank_cache.find(offset)) {
        std::copy(kept->begin(), kept->end(), bank.begin());  // kept as placed: `placed` bytes
        return static_cast<s64>(kept->size());
    }
    if (rom_stream_file(bank.first(placed), offset) == 0) return -1;
    if (l.image_source != kSourceFile || l.load_type == kLoadInterleaved ||
        l.load_type == kLoadHalfSplit) {
        bank_cache.keep(offset, bank.first(placed));
    }
    return static_cast<s64>(placed);
}

bool rom_stream_chunk(std::span<const u8> chunk) {
    auto& l = image_loader;
    if (l.decoder.consumed() == 0 && l.probe_type == 0 && l.probe_mode == 0) {
        // The header tests look at the start of the entry, which the first chunk holds
        // (archive readers hand over whole buffers of at least 64 KB until the entry ends).
        // Only a load runs them: a bank read later finds them made.
        if (l.load_type == kLoadCueSheet) {
            set_probe(load_kind());
        } else {
            set_probe(probe_all(SpanProbeSource(chunk)));
        }
        if (!load_kind().known()) {
            show_kind_unknown();
            l.stream_failed = true;
            return false;
        }
        check_probe();
    }
    return l.decoder.feed(chunk);
}

u32 cd_image_read(std::span<u8> destination, u64 offset) {
    if (image_loader.image_file < 0) return 0;
    return file_read_at(image_loader.image_file, destination, offset) < 0 ? 0 : 1;
}

u32 cd_image_read_raw(std::span<u8> destination, u64 offset) {
    if (image_loader.image_file < 0) return 0;
    u64 logical      = offset;
    std::size_t done = 0;
    while (done < destination.size()) {
        const u64 sector    = logical / kCdSectorBytes;
        const u64 within    = logical % kCdSectorBytes;
        const std::size_t n = static_cast<std::size_t>(
            std::min<u64>(kCdSectorBytes - within, destination.size() - done));
        const s64 got = file_read_at(image_loader.image_file, destination.subspan(done, n),
                                     sector * kRawSectorBytes + kRawSectorDataStart + within);
        if (got < 0) return 0;
        if (static_cast<std::size_t>(got) < n) break;  // the file ends here
        done += n;
        logical += n;
    }
    return 1;
}

bool cd_image_read_sector(u32 sector, std::span<u8, 2048> out) {
    auto& l = image_loader;
    std::fill(out.begin(), out.end(), u8{0});
    const u64 offset = u64{sector} * kCdSectorBytes;
    if (l.image_file >= 0) {
        return (l.load_type == kLoadRawCd ? cd_image_read_raw(out, offset)
                                          : cd_image_read(out, offset)) != 0;
    }
    // Unpacked images hold the user data only, whatever the layout was.
    std::span<const u8> memory = l.cd_memory_image;
    if (memory.empty() && l.archive != nullptr)
        memory = std::span<const u8>(cart_rom).first(
            static_cast<std::size_t>(std::min<u64>(l.image_size, cart_rom.size())));
    if (memory.empty()) return false;
    if (offset < memory.size()) {
        const auto n = static_cast<std::size_t>(std::min<u64>(out.size(), memory.size() - offset));
        std::copy_n(memory.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    }
    return true;
}

bool boot_current_image() { return machine_boot(0); }

void rom_release_source() {
    auto& l = image_loader;
    if (l.image_file >= 0) ::close(l.image_file);
    l.image_file      = -1;
    l.image_file_size = 0;
    l.archive.reset();
    l.cd_memory_image.clear();
    l.cd_memory_image.shrink_to_fit();
    l.archive_entry_size = 0;
    l.image_source       = kSourceNone;
    l.image_path.clear();
    bank_cache.clear();
}

LoadResult rom_load_file(const std::string& path, u32 filter_index) {
    machine_close();
    cd_drive_release();  // a loaded disc image, not a real drive, serves the CD requests
    rom_release_source();
    image_loader.image_file_name.clear();
    image_loader.image_path = path;
    const auto extension    = file_extension(path);
    if (equal_nocase(extension, "RAR")) return load_archive(path, filter_index, kSourceRar);
    if (equal_nocase(extension, "ZIP")) return load_archive(path, filter_index, kSourceZip);
    return load_plain(path, filter_index);
}

u32 rom_load_dialog() {
    machine_close();
    const auto choice = media_ui().open_file_dialog(config_host_path(cfg_rom_path),
                                                    rom_filter_text(), cfg(cfg_rom_filter_index));
    if (choice) {
        cfg_set(cfg_rom_filter_index, choice->filter_index);
        cfg_rom_path = stored_folder(choice->path);
        rom_load_file(choice->path, choice->filter_index);
    }
    media_ui().ini_write();
    return 1;
}

}  // namespace varn
