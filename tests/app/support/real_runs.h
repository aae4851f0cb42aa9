#pragma once
// What the real-program tests of start-up share: a file of the install
// damaged by one byte, the wait for a line of a child's step report, and
// the count of a file's opens (a program's retries) and its retries'
// pauses held until a close.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "app/close_requests.h"
#include "app/program_probe.h"
#include "platform/base/clock.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {

// The byte `from_end` bytes before the file's end changed.
inline void flip_byte(const std::filesystem::path& file, std::streamoff from_end) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(-from_end, std::ios::end);
    const char c = static_cast<char>(f.get());
    f.seekp(-from_end, std::ios::end);
    f.put(static_cast<char>(c ^ 0x5A));
}

// Waits until the child's step report holds `line`: up to three minutes of
// real time (a loaded machine running the sanitiser tree is slow to start
// the program), after which every thread's stack of process `pid` is
// printed.
inline bool await_report_line(const std::filesystem::path& report, const std::string& line, int pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (std::chrono::steady_clock::now() < deadline) {
        if (read_all(report).find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "=== no \"%s\" in the report within three minutes; every thread's stack:\n%s", line.c_str(),
                 thread_stacks(pid).c_str());
    return false;
}

// The opens of a file, counted through inotify.
class OpenCount {
public:
    explicit OpenCount(const std::filesystem::path& file) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        // Its closes too: successive identical events unread would count as one.
        if (fd_ >= 0) ::inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE);
    }
    ~OpenCount() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenCount(const OpenCount&) = delete;
    OpenCount& operator=(const OpenCount&) = delete;
    bool watching() const { return fd_ >= 0; }
    // The count once `enough` holds or `limit_ms` of real time went by.
    int until(const std::function<bool()>& enough, int limit_ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
        for (bool first = true; first || (!enough() && std::chrono::steady_clock::now() < end); first = false) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, first ? 0 : 50) <= 0) continue;
            alignas(inotify_event) char buffer[4096];
            for (ssize_t got = ::read(fd_, buffer, sizeof buffer); got > 0; got = ::read(fd_, buffer, sizeof buffer))
                for (char* e = buffer; e < buffer + got; e += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(e)->len)
                    if (reinterpret_cast<inotify_event*>(e)->mask & IN_OPEN) ++opens_;
        }
        return opens_;
    }
    // The count with every open made so far: the kernel queues an open's
    // event before the open returns, so none made before this call is left
    // out.
    int now() { return until([] { return false; }, 0); }
    int opens() const { return opens_; }

private:
    int fd_;
    int opens_ = 0;
};

// From the first move of the manual program clock at which `from` holds
// (a sleep moves the clock, which tells its listeners), every move waits
// in its thread until a close is asked for (app::CloseRequests moves on):
// a program pausing between its retries is held in the pause `from` names
// until the test closed it, however slow the machine. `held` is told once,
// from the thread held, when that pause waits. A pause held for three
// minutes gives up, printing every thread's stack. It outlives the
// program's run.
class PausesHeldUntilAClose {
public:
    PausesHeldUntilAClose(std::function<bool()> from, std::function<void()> held)
        : from_(std::move(from)),
          held_(std::move(held)),
          closes_(app::CloseRequests()),
          listener_(clock::add_advance_listener([this] { hold(); })) {}
    ~PausesHeldUntilAClose() { clock::remove_advance_listener(listener_); }
    PausesHeldUntilAClose(const PausesHeldUntilAClose&) = delete;
    PausesHeldUntilAClose& operator=(const PausesHeldUntilAClose&) = delete;

private:
    void hold() {
        if (app::CloseRequests() != closes_) return;
        if (!told_) {
            if (!from_()) return;
            told_ = true;
            held_();
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (app::CloseRequests() == closes_) {
            if (std::chrono::steady_clock::now() >= until) {
                app::ProgramProbe::dump_threads(stderr, "a pause held for a close saw none within three minutes");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::function<bool()> from_;
    std::function<void()> held_;
    const unsigned closes_;
    std::atomic<bool> told_{false};
    const int listener_;
};

}  // namespace kestrova::test
