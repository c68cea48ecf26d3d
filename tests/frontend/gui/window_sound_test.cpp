// The window program's sound on a real device, checked by what it holds rather than by how
// it sounds: SDL's disk driver plays a cartridge whose sound never repeats into a file, and
// everything that reached the device is the headless runner's own samples of that cartridge,
// in their order, none twice. The device plays silence where the emulation thread had not
// written in time, and the frame hand-over drops what it wrote too far ahead, so gaps and
// missing pieces are allowed; nothing is timed, and a busy machine only makes them more.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/types.h"

namespace varn {
namespace {

namespace fs = std::filesystem;

std::vector<s16> read_samples(const fs::path& file, std::size_t skip_bytes) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<s16> samples;
    for (std::size_t i = skip_bytes; i + 1 < bytes.size(); i += 2) {
        samples.push_back(
            static_cast<s16>(static_cast<u8>(bytes[i]) | (static_cast<u8>(bytes[i + 1]) << 8)));
    }
    return samples;
}

// Runs `argv` with extra environment words; returns its pid.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Samples in a row that tell their place in the cartridge's sound.
constexpr std::size_t kKey = 24;

u64 key_of(const s16* s) {
    u64 h = 1469598103934665603ull;
    for (std::size_t i = 0; i < kKey; ++i) h = (h ^ static_cast<u16>(s[i])) * 1099511628211ull;
    return h;
}

// What the device played, laid against what the runner made.
struct Match {
    std::string error;           // empty: every sample accounted for
    std::size_t heard      = 0;  // samples that came from the runner's sound
    std::size_t pieces     = 0;  // runs of them between gaps and drops
    std::size_t silent     = 0;
    std::size_t runner_end = 0;  // where in the runner's sound the last piece ended
};

// Walks the device's samples: silence is skipped; every other run must be the runner's
// samples from a place after the previous run's end. A run is found by its first kKey
// samples. What is left between two such runs (the head of a frame that the next one cut
// short) must be pieces of the runner's sound between them, in order.
Match match(std::span<const s16> device, std::span<const s16> runner) {
    Match m;
    std::unordered_map<u64, std::size_t> where;
    for (std::size_t p = 0; p + kKey <= runner.size(); ++p) where.emplace(key_of(&runner[p]), p);
    // The runner's place of the kKey samples at device index i, if it has them.
    auto place = [&](std::size_t i) -> std::optional<std::size_t> {
        if (i + kKey > device.size()) return std::nullopt;
        const auto found = where.find(key_of(&device[i]));
        if (found == where.end() ||
            !std::equal(&device[i], &device[i] + kKey, &runner[found->second]))
            return std::nullopt;
        return found->second;
    };
    auto fail = [&](std::size_t i, const std::string& what) {
        m.error = "device sample " + std::to_string(i) + " " + what + " (the runner's sound " +
                  "was taken up to its sample " + std::to_string(m.runner_end) + ")";
        return m;
    };
    std::size_t i = 0;
    while (i < device.size()) {
        if (device[i] == 0) {
            ++m.silent, ++i;
            continue;
        }
        if (const auto at = place(i)) {
            if (*at < m.runner_end) return fail(i, "repeats the runner's " + std::to_string(*at));
            std::size_t n = kKey;
            while (i + n < device.size() && *at + n < runner.size() &&
                   device[i + n] == runner[*at + n])
                ++n;
            m.heard += n, ++m.pieces;
            i += n;
            m.runner_end = *at + n;
            continue;
        }
        // A short run: up to the next silence or the next run found by its samples.
        std::size_t j     = i + 1;
        std::size_t limit = std::min(runner.size(), m.runner_end + 2 * 44100);
        while (j < device.size() && device[j] != 0 && j - i <= 4 * kKey) {
            if (const auto at = place(j); at && *at >= m.runner_end) {
                limit = *at;
                break;
            }
            ++j;
        }
        if (j - i > 4 * kKey) return fail(i, "starts a run that is not the runner's sound");
        // Its pieces, the longest first, each after the one before.
        while (i < j) {
            std::size_t len = j - i, at = 0;
            for (; len > 0; --len) {
                const auto from = runner.begin() + static_cast<std::ptrdiff_t>(m.runner_end);
                const auto to   = runner.begin() + static_cast<std::ptrdiff_t>(limit);
                const auto it = std::search(from, to, device.begin() + i, device.begin() + i + len);
                if (it != to) {
                    at = static_cast<std::size_t>(it - runner.begin());
                    break;
                }
            }
            if (len == 0) return fail(i, "is not the runner's sound in its order");
            m.heard += len, ++m.pieces;
            i += len;
            m.runner_end = at + len;
        }
    }
    return m;
}

TEST(WindowSound, WhatReachesTheDeviceIsTheRunnersSoundInItsOrder) {
    const fs::path image = fs::path(VARN_TESTPROG_DIR) / "sound_psg_levels.bin";
    ASSERT_TRUE(fs::exists(image));
    const fs::path work = fs::temp_directory_path() / ("varn_sound_" + std::to_string(getpid()));
    fs::create_directories(work / "config");

    // The disk device sleeps 12 ms per 512-sample piece, a little slower than sound plays,
    // so the frame hand-over has both to wait for it and to drop what runs ahead.
    const std::string raw = (work / "device.raw").string();
    const pid_t window =
        spawn({WINVARN_PATH, image.string()},
              {"QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw,
               "SDL_DISKAUDIODELAY=12", "XDG_CONFIG_HOME=" + (work / "config").string()});
    // Until two seconds of sound have reached the device, however long the machine's load
    // makes that take (the bound only keeps a broken program from hanging the test).
    constexpr std::size_t kWanted = 2 * 44100;
    std::size_t heard             = 0;
    for (int poll = 0; poll < 6000 && heard < kWanted; ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::vector<s16> now = read_samples(raw, 0);
        heard                      = static_cast<std::size_t>(
            std::count_if(now.begin(), now.end(), [](s16 v) { return v != 0; }));
        int status = 0;
        ASSERT_EQ(waitpid(window, &status, WNOHANG), 0) << "the window ended early: " << status;
    }
    kill(window, SIGTERM);
    ASSERT_EQ(wait_for(window), 0);
    ASSERT_GE(heard, kWanted) << "the device received too little sound";
    const std::vector<s16> device = read_samples(raw, 0);

    // The runner's sound: as many frames as the device's length, twice over, so that a
    // device that ran slower than the emulation is still covered; more if the match runs
    // up to its end.
    std::size_t frames = device.size() / 735 * 2 + 600;
    Match m;
    for (int round = 0; round < 4; ++round, frames *= 2) {
        const fs::path wav = work / "runner.wav";
        const pid_t runner = spawn({VARN_RUN_PATH, "--frames", std::to_string(frames),
                                    "--fake-clock", "--wav", wav.string(), image.string()},
                                   {});
        ASSERT_EQ(wait_for(runner), 0);
        const std::vector<s16> samples = read_samples(wav, 44);
        ASSERT_GT(samples.size(), 44100u);
        m = match(device, samples);
        if (m.error.empty() || m.runner_end + 88200 < samples.size()) break;
    }
    EXPECT_TRUE(m.error.empty()) << m.error;
    EXPECT_GE(m.heard, kWanted);
    std::printf("device: %zu samples, %zu of the runner's in %zu pieces, %zu silent\n",
                device.size(), m.heard, m.pieces, m.silent);
    fs::remove_all(work);
}

}  // namespace
}  // namespace varn
