#pragma once
// Running a real emulation thread in a test: waiting on it, and ending it as the program's
// shut-down does.

#include <gtest/gtest.h>

#include <thread>

#include "base/host.h"
#include "runtime/thread_link.h"

namespace varn::test {

// Yields until `done` holds.
template <typename Done>
void wait_until(Done done) {
    while (!done()) std::this_thread::yield();
}

// Waits until the emulation thread has gone round its idle or pause loop `passes` more times,
// so that what it would do there has had its chance, however busy the machine. Each pass
// yields through the host, and a yield moves the recording host's clock by its step; the
// waiting side yields past the host, so only the emulation thread's passes count.
inline void wait_thread_passes(RecordingHost& host, u32 passes) {
    const u32 from = host.now_ms();
    wait_until([&] { return host.now_ms() - from >= passes; });
}

// Stops the thread, hands it the exit entry and joins it.
inline void emu_thread_end(std::thread& thread) {
    emu_stop_and_wait();
    emu_thread_target.store(emu_thread_exit);
    thread.join();
    EXPECT_FALSE(emu_thread_alive());
}

}  // namespace varn::test
