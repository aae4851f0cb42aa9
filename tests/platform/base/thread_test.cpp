/*
 * Runs threads through Win32-style handles and checks exit codes, the signalled state, suspended
 * starts and a mutex left locked by a finished thread. Each test joins its thread with an infinite
 * wait before it reads what the thread wrote or closes the handles.
 */
#include "platform/base/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/sync.h"

namespace {

// The parameter is the event handle itself, so the thread cannot end before the test sets that
// event; the 42 returned becomes its exit code.
DWORD wait_then_answer(LPVOID param) {
    WaitForSingleObject(static_cast<HANDLE>(param), INFINITE);
    return 42;
}

TEST(Threads, HandleIsSignalledWithTheExitCodeWhenTheThreadEnds) {
    // Starts unsignalled and holds the thread back, so the STILL_ACTIVE and WAIT_TIMEOUT checks
    // below cannot race with its end.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, wait_then_answer, go, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
    CloseHandle(t);
    CloseHandle(go);
}

TEST(Threads, SuspendedThreadRunsAfterResume) {
    std::atomic<int> ran{0};
    DWORD seen_id = 0;
    DWORD id = 0;
    // The lambda writes to locals by reference. The wait must therefore succeed before they are
    // read, as seen_id is a plain DWORD.
    HANDLE t = kestrova::start_worker(
        [&] {
            ran = 1;
            seen_id = GetCurrentThreadId();
            return DWORD{7};
        },
        &id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(seen_id, id);  // the id given at creation is the thread's own
    CloseHandle(t);

    std::atomic<int> counter{0};
    HANDLE s = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            ++*static_cast<std::atomic<int>*>(p);
            return 0;
        },
        &counter, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(counter.load(), 0);
    // ResumeThread returns the previous suspend count: 1 here, so it drops to 0 and the thread
    // runs.
    EXPECT_EQ(ResumeThread(s), 1u);
    EXPECT_EQ(WaitForSingleObject(s, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(counter.load(), 1);
    CloseHandle(s);
}

TEST(Threads, AWaiterWokenByTheThreadsEndFindsItsMutexFree) {
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    // The worker takes the mutex and returns still owning it, which abandons it.
    HANDLE t = kestrova::start_worker([&] {
        WaitForSingleObject(m, 0);
        return DWORD{0};
    });
    const HANDLE both[] = {t, m};
    // Waiting for all keeps this thread from taking m ahead of the worker, since t must have ended
    // too. The + 1 is the index of m in the array.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(t);
    CloseHandle(m);
}

}  // namespace
