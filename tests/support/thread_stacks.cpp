#include "tests/support/thread_stacks.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

namespace kestrova::test {

std::string thread_stacks(int pid) {
    // gdb runs as a child of this process; a child may trace its parent
    // only when the parent allows it (Yama's ptrace scope 1).
    if (pid == ::getpid()) ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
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
