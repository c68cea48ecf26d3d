#pragma once
// Running a real emulation thread in a test: waiting on it, and ending it as the program's
// shut-down does.

#include <gtest/gtest.h>

#include <thread>

#include "runtime/thread_link.h"

namespace varn::test {

// Yields until `done` holds.
template <typename Done>
void wait_until(Done done) {
    while (!done()) std::this_thread::yield();
}

// Stops the thread, hands it the exit entry and joins it.
inline void emu_thread_end(std::thread& thread) {
    emu_stop_and_wait();
    emu_thread_target.store(emu_thread_exit);
    thread.join();
    EXPECT_FALSE(emu_thread_alive());
}

}  // namespace varn::test
