#include "platform/base/crt_rand.h"

#include <cstdint>

namespace {
// The runtime's initial state: a thread that never seeds behaves as srand(1).
thread_local uint32_t t_state = 1;
}  // namespace

void crt_srand(unsigned seed) { t_state = seed; }

int crt_rand() {
    t_state = t_state * 214013u + 2531011u;
    return static_cast<int>((t_state >> 16) & 0x7FFF);
}
