#pragma once
// What every thread of a process is doing, for a test that gives up waiting.
#include <string>

namespace kestrova::test {

// Every thread's stack of a running process (this one too), from gdb.
std::string thread_stacks(int pid);

}  // namespace kestrova::test
