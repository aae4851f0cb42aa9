#pragma once
// What the real-program tests of start-up share: a file of the install
// damaged by one byte, and the wait for a line of a child's step report.
#include <chrono>
#include <filesystem>
#include <fstream>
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

}  // namespace kestrova::test
