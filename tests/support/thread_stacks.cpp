#include "tests/support/thread_stacks.h"

#include <cstdio>

namespace kestrova::test {

std::string thread_stacks(int pid) {
    const std::string command = "gdb -p " + std::to_string(pid) +
                                " -batch -nx -ex 'set pagination off' -ex 'set print frame-arguments none' -ex 'thread apply all bt' </dev/null 2>&1";
    std::string text;
    if (std::FILE* in = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
        if (::pclose(in) != 0 && text.empty()) text = "(gdb could not be run)\n";
    }
    return text;
}

}  // namespace kestrova::test
