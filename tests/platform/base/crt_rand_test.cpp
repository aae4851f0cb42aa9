/*
 * Seeds the runtime's random generator and compares its draws with known sequences, with its value
 * range and with what a freshly started thread draws.
 */
#include "platform/base/crt_rand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> draws(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(crt_rand());
    return out;
}

// state = state * 214013 + 2531011 (mod 2^32); result = bits 16..30.
// Seed 0: 2531011 >> 16 = 38. Seed 1: 2745024 >> 16 = 41.
TEST(CrtRand, SequencesOfTheWindowsRuntime) {
    crt_srand(1);
    EXPECT_EQ(draws(10), (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));
    crt_srand(0);
    EXPECT_EQ(draws(3), (std::vector<int>{38, 7719, 21238}));
    // The state wraps at 2^32: 0xFFFFFFFF * 214013 + 2531011 = 2316998 (mod 2^32), >> 16 = 35.
    crt_srand(0xFFFFFFFFu);
    EXPECT_EQ(draws(3), (std::vector<int>{35, 29739, 3374}));
}

TEST(CrtRand, ValuesStayBelow32768) {
    crt_srand(12345);
    for (int v : draws(100000)) {
        ASSERT_GE(v, 0);
        ASSERT_LE(v, CRT_RAND_MAX);
    }
}

TEST(CrtRand, EachThreadStartsFromSeedOneAndKeepsItsOwnState) {
    crt_srand(777);
    const int main_first = crt_rand();
    std::vector<int> in_thread;
    // The new thread never seeds, so 41 shows it starts from seed 1; a state shared with the main
    // thread would continue the sequence of 777. The join comes before in_thread is read, so the
    // two threads never touch it at once.
    std::thread([&] { in_thread = draws(3); }).join();
    EXPECT_EQ(in_thread, (std::vector<int>{41, 18467, 6334}));
    crt_srand(777);
    EXPECT_EQ(crt_rand(), main_first);
}

}  // namespace
