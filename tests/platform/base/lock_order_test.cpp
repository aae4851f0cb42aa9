// The ranked-lock record: takes in rank order pass, a take that breaks the
// order is reported naming both locks, and so is a wait for another thread
// while a ranked lock is held.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/lock_order.h"
#include "platform/base/sync.h"

namespace {

using kestrova::LockRank;
using kestrova::RankedPlainMutex;
using kestrova::RankedRecursiveMutex;
namespace lock_order = kestrova::lock_order;

std::vector<std::string>* g_reports = nullptr;
void collect(const char* message) { g_reports->push_back(message); }

class LockOrder : public ::testing::Test {
protected:
    void SetUp() override {
        if (!lock_order::checked) GTEST_SKIP() << "the lock order is checked only in builds without NDEBUG";
        g_reports = &reports;
        lock_order::set_reporter(collect);
    }
    void TearDown() override {
        lock_order::set_reporter(nullptr);
        g_reports = nullptr;
    }
    std::vector<std::string> reports;
    RankedRecursiveMutex gdi{LockRank::gdi, "test drawing"};
    RankedRecursiveMutex windows{LockRank::ui_windows, "test windows"};
    RankedPlainMutex surface{LockRank::screen_surface, "test surface"};
};

TEST_F(LockOrder, TakesInRankOrderAndRecursiveTakesPass) {
    {
        std::lock_guard a(gdi);
        std::lock_guard b(windows);
        std::lock_guard again(gdi);  // held already: never waits, so never out of order
        std::lock_guard c(surface);
        EXPECT_EQ(lock_order::held_count(), 4);
        // The record is per thread: another thread may take the first rank now.
        std::thread other([&] {
            RankedRecursiveMutex own{LockRank::gdi, "other thread's drawing"};
            std::lock_guard g(own);
            EXPECT_EQ(lock_order::held_count(), 1);
        });
        other.join();
    }
    EXPECT_EQ(lock_order::held_count(), 0);
    // Released in any order, the record stays right.
    gdi.lock();
    windows.lock();
    gdi.unlock();
    EXPECT_EQ(lock_order::held_count(), 1);
    windows.unlock();
    EXPECT_EQ(lock_order::held_count(), 0);
    {
        std::lock_guard b(windows);  // after the drawing lock was let go, it may be taken alone
    }
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(LockOrder, ATakeAgainstTheOrderIsReportedNamingBothLocks) {
    RankedRecursiveMutex second_windows{LockRank::ui_windows, "test second windows"};
    struct Case {
        const char* what;
        kestrova::RankedRecursiveMutex* held;
        kestrova::RankedRecursiveMutex* taken;
        const char* held_name;
        const char* taken_name;
    };
    const Case cases[] = {
        {"lower rank under a higher one", &windows, &gdi, "test windows", "test drawing"},
        {"two locks of one rank", &windows, &second_windows, "test windows", "test second windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        {
            std::lock_guard h(*c.held);
            std::lock_guard t(*c.taken);
        }
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(std::string("taking '") + c.taken_name + "'"), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find(std::string("while holding '") + c.held_name + "'"), std::string::npos) << reports[0];
        EXPECT_EQ(lock_order::held_count(), 0);
    }
    // Under the surface (the last rank) nothing else is taken.
    reports.clear();
    {
        std::lock_guard s(surface);
        std::lock_guard w(windows);
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("'test surface' (rank 500)"), std::string::npos) << reports[0];
}

TEST_F(LockOrder, ATryIsRecordedButNotChecked) {
    std::lock_guard w(windows);
    ASSERT_TRUE(gdi.try_lock());  // a try cannot wait, so it cannot close a cycle
    EXPECT_EQ(lock_order::held_count(), 2);
    gdi.unlock();
    EXPECT_TRUE(reports.empty());
}

TEST_F(LockOrder, WaitingForAnotherThreadWhileHoldingARankedLockIsReported) {
    HANDLE ready = CreateEventA(nullptr, TRUE, TRUE, nullptr);  // signalled: the wait itself returns at once
    EXPECT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(reports.empty());
    {
        std::lock_guard g(gdi);
        EXPECT_EQ(WaitForSingleObject(ready, 0), WAIT_OBJECT_0);  // a poll never waits
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("a wait on kernel objects while holding 'test drawing'"), std::string::npos) << reports[0];
    CloseHandle(ready);
}

void take_against_the_order() {
    RankedRecursiveMutex gdi{LockRank::gdi, "test drawing"};
    RankedRecursiveMutex windows{LockRank::ui_windows, "test windows"};
    std::lock_guard w(windows);
    std::lock_guard g(gdi);
}

TEST(LockOrderDeathTest, ByDefaultAViolationStopsTheProgramWithItsMessage) {
    if (!lock_order::checked) GTEST_SKIP() << "the lock order is checked only in builds without NDEBUG";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(take_against_the_order(),
                 "lock order violated: taking 'test drawing' \\(rank 200\\) while holding 'test windows' \\(rank 300\\)");
}

}  // namespace
