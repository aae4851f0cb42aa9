#pragma once
// What the real-program tests of start-up share: a file of the install
// damaged by one byte, the wait for a line of a child's step report, and
// the count of a file's opens (a program's retries).
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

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

// Waits (up to a minute of real time) until the child's step report holds `line`.
inline bool await_report_line(const std::filesystem::path& report, const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        if (read_all(report).find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
        while (!enough() && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            alignas(inotify_event) char buffer[4096];
            for (ssize_t got = ::read(fd_, buffer, sizeof buffer); got > 0; got = ::read(fd_, buffer, sizeof buffer))
                for (char* e = buffer; e < buffer + got; e += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(e)->len)
                    if (reinterpret_cast<inotify_event*>(e)->mask & IN_OPEN) ++opens_;
        }
        return opens_;
    }
    int opens() const { return opens_; }

private:
    int fd_;
    int opens_ = 0;
};

}  // namespace kestrova::test
