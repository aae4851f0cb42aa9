#pragma once
// Waiting on what the program clock does not rule: another process, a
// thread of the program that waits on its own, a step of the interface
// thread that waits on the clock itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/base/clock.h"
#include "tests/support/thread_stacks.h"

namespace kestrova::test {

// Polls a fact in real time: true once it holds; false, with `what` and
// every thread's stack said as a test failure, when it has not held within
// `limit_ms` (two minutes unless told: a loaded machine running the
// sanitiser tree may be slow to bring it).
inline bool HoldsWithin(const std::function<bool()>& fact, const std::string& what, int limit_ms = 120000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!fact()) {
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "gave up after " << limit_ms << " ms of real time waiting for " << what
                          << "; every thread's stack:\n"
                          << thread_stacks(::getpid());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Moves the manual program clock on 10 ms about every millisecond of real
// time for as long as it lives: for a step the interface thread answers
// only once the clock has moved (a click that plays a sound to its end),
// which the probe's own waits, needing that thread idle, cannot move.
class ClockKeptRunning {
public:
    ClockKeptRunning()
        : mover_([this] {
              while (!done_) {
                  clock::advance_ms(10);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~ClockKeptRunning() {
        done_ = true;
        mover_.join();
    }
    ClockKeptRunning(const ClockKeptRunning&) = delete;
    ClockKeptRunning& operator=(const ClockKeptRunning&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread mover_;
};

}  // namespace kestrova::test
