// The runner loads every image form through the Load ROM road: the same picture, frame by
// frame, from the plain image, its copier layouts and its archives.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "rar_builder.h"
#include "support/test_files.h"
#include "support/varn_run.h"
#include "zip_builder.h"

namespace varn {
namespace {

using test::run_varn;
namespace fs = std::filesystem;

void write_bytes(const fs::path& path, const std::vector<u8>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own, removed after the test.
struct Scratch {
    explicit Scratch(const std::string& name) : path(test::temp_file("varn_run_media", name)) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Scratch() { fs::remove_all(path); }
    fs::path path;
};

std::string frame_crcs(const test::RunResult& r) {
    std::string crcs;
    std::size_t at = 0;
    while ((at = r.output.find("frame-crc ", at)) != std::string::npos) {
        crcs += r.output.substr(at + 10, 8) + " ";
        at += 18;
    }
    return crcs;
}

TEST(VarnRunMedia, EveryFormGivesThePlainImagesFrames) {
    const auto plain = test::testdata_file("roms/genesis/sgdk-joy-test.bin");
    if (plain.empty()) GTEST_SKIP() << "test data not found";
    const std::string args = "--frames 60 --fake-clock --frame-crc ";
    const auto expected    = run_varn(args + plain.string());
    ASSERT_EQ(expected.status, 0) << expected.output;
    ASSERT_FALSE(frame_crcs(expected).empty());
    for (const char* form : {"fixtures/derived/joy-test-bin.zip",
                             "fixtures/derived/joy-test-smd.zip", "fixtures/derived/joy-test.smd",
                             "fixtures/derived/joy-test.md", "fixtures/derived/a-bin-b-txt.zip"}) {
        const auto path = test::testdata_file(form);
        ASSERT_FALSE(path.empty()) << form;
        const auto r = run_varn(args + path.string());
        EXPECT_EQ(r.status, 0) << form << "\n" << r.output;
        EXPECT_EQ(frame_crcs(r), frame_crcs(expected)) << form;
        EXPECT_EQ(r.output.find("varn-run: "), std::string::npos) << form << "\n" << r.output;
    }
}

TEST(VarnRunMedia, ChoicesAndRefusalsExitWithAMessage) {
    const auto zip   = test::temp_file("varn_run_media", "two.zip");
    const auto bytes = test::build_zip(
        {{"A.BIN", std::vector<u8>(0x400, 0)}, {"B.GEN", std::vector<u8>(0x400, 0)}});
    std::ofstream(zip, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Two images and nobody to ask: the entries are listed and nothing runs.
    auto r = run_varn("--frames 1 --fake-clock " + zip.string());
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("B.GEN"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("pick one with --entry NAME"), std::string::npos) << r.output;
    // The option stands for the user's choice (an empty image runs into a halt or not; it
    // loads either way).
    r = run_varn("--frames 1 --fake-clock --entry B.GEN " + zip.string());
    EXPECT_NE(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("frames "), std::string::npos) << r.output;
    // An entry that fits nothing is refused, with the entries that fit, also when only one
    // fits; so is a ZIP without an image, named with the reason.
    const auto one = test::temp_file("varn_run_media", "one.zip");
    write_bytes(one, test::build_zip({{"A.BIN", std::vector<u8>(0x400, 0)},
                                      {"notes.txt", std::vector<u8>(4, 0)}}));
    for (const auto& archive : {zip, one}) {
        r = run_varn("--frames 1 --fake-clock --entry C.BIN " + archive.string());
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("varn-run: no entry named C.BIN\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("  A.BIN\n"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("notes.txt"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("frames "), std::string::npos) << r.output;
    }
    r = run_varn("--frames 1 --fake-clock --filter 5 " + one.string());
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("Couldn't open file.\n" + one.string() + ": no entry in it is a "),
              std::string::npos)
        << r.output;
    // An image whose data does not match the CRC-32 its RAR archive records for it.
    const auto rar = test::temp_file("varn_run_media", "damaged.rar");
    auto damaged   = test::build_rar5({{"A.BIN", std::vector<u8>(0x400, 0)}});
    damaged[damaged.size() - 8 - 1] ^= 1;  // the entry's last byte, before the end header
    write_bytes(rar, damaged);
    r = run_varn("--frames 1 --fake-clock " + rar.string());
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(rar.string() + ": A.BIN cannot be read whole: the archive is damaged"),
              std::string::npos)
        << r.output;
    std::filesystem::remove(rar);
    std::filesystem::remove(zip);
    std::filesystem::remove(one);

    struct Case {
        std::string args;
        std::string message;
    };
    const auto sms     = test::testdata_file("roms/sms/inlib_demo.sms");
    const Case cases[] = {
        {"--filter 6 x.bin", "filter out of range: 6"},
        {"--filter 2 " + sms.string(), "Load type and/or Load mode could not be determined."},
    };
    for (const auto& c : cases) {
        if (sms.empty() && &c != &cases[0]) continue;  // no shared test data
        r = run_varn(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST(VarnRunMedia, OutputsIntoAMissingFolderAreRefusedBeforeTheFrames) {
    const auto image = test::testdata_file("roms/genesis/sgdk-joy-test.bin");
    if (image.empty()) GTEST_SKIP() << "test data not found";
    Scratch scratch("outputs");
    const std::string missing = (scratch.path / "missing").string();
    write_bytes(scratch.path / "file", {1});
    for (const std::string& option :
         {"--screenshot " + missing + "/a.png", "--dump-frame " + missing + "/a.ppm",
          "--wav " + missing + "/a.wav", "--save-state " + missing + "/a.VK0",
          "--brm-path " + missing, "--save-state " + (scratch.path / "file/a.VK0").string(),
          "--brm-path " + (scratch.path / "file").string()}) {
        const auto r = run_varn("--frames 2 --fake-clock " + option + " " + image.string());
        EXPECT_EQ(r.status, 2) << option << "\n" << r.output;
        EXPECT_EQ(r.output.find("frames "), std::string::npos) << option << "\n" << r.output;
        EXPECT_NE(r.output.find(option.substr(option.find(' ') + 1)), std::string::npos)
            << option << "\n"
            << r.output;
    }
    // A loop of links where the state goes is refused with the system's error, the links kept.
    fs::create_symlink("b.VK0", scratch.path / "a.VK0");
    fs::create_symlink("a.VK0", scratch.path / "b.VK0");
    const auto r = run_varn("--frames 2 --fake-clock --save-state " +
                            (scratch.path / "a.VK0").string() + " " + image.string());
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(std::strerror(ELOOP)), std::string::npos) << r.output;
    EXPECT_EQ(fs::read_symlink(scratch.path / "a.VK0"), "b.VK0");
    EXPECT_EQ(fs::read_symlink(scratch.path / "b.VK0"), "a.VK0");
}

TEST(VarnRunMedia, AStopSignalEndsTheFramesAndTheSaveRamIsWritten) {
    // A cartridge with save RAM that loops in place for ever.
    std::vector<u8> cart(0x8000, 0);
    const u8 vectors[] = {0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02, 0x00};
    std::memcpy(cart.data(), vectors, sizeof vectors);
    std::memcpy(cart.data() + 0x100, "SEGA GENESIS    ", 16);
    const u8 sram[] = {'R', 'A', 0xF8, 0x20, 0x00, 0x20, 0x00, 0x01, 0x00, 0x20, 0x3F, 0xFF};
    std::memcpy(cart.data() + 0x1B0, sram, sizeof sram);
    cart[0x200] = 0x60;  // BRA.S to itself
    cart[0x201] = 0xFE;
    for (const int signal : {SIGTERM, SIGINT}) {
        Scratch scratch("signal" + std::to_string(signal));
        write_bytes(scratch.path / "LOOP.BIN", cart);
        const std::string brm = scratch.path.string(), image = (scratch.path / "LOOP.BIN").string();
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(VARN_RUN_PATH, VARN_RUN_PATH, "--fake-clock", "--frames", "100000000",
                    "--frame-crc", "--brm-path", brm.c_str(), image.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The runner takes the signals over before its first frame; once frames' lines come
        // through the pipe, frames are running. The bound only ends a runner that never
        // gets there.
        std::string seen;
        char buffer[4096];
        pollfd ready{out[0], POLLIN, 0};
        while (seen.find("frame-crc") == std::string::npos && ::poll(&ready, 1, 300000) > 0) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        EXPECT_NE(seen.find("frame-crc"), std::string::npos) << "no frame ran";
        ::kill(pid, signal);
        while (::read(out[0], buffer, sizeof buffer) > 0) {
        }
        ::close(out[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        ASSERT_TRUE(fs::exists(scratch.path / "LOOP.BRM")) << signal;
        EXPECT_GT(fs::file_size(scratch.path / "LOOP.BRM"), 0u);
    }
}

}  // namespace
}  // namespace varn
