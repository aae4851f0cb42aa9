/*
 * Exercises events, semaphores, mutexes, critical sections, the wait calls and the lock classes
 * built on them, mostly with real threads. Tests that need a thread to be blocked first ask the
 * program clock to confirm that it waits, and only then signal or move time. Timeout tests freeze
 * time with a manual clock and advance it by hand, so a deadline is the time at the start of the
 * wait plus its timeout. Three tests near the end of the wait group check the clock's own promise:
 * that woken threads get to react before time moves on.
 */
#include "platform/base/sync.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "tests/platform/base/clock_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::test::ManualClock;

// Until a thread waits with that deadline: it has armed it, so moving the
// clock past it ends the wait.
bool AwaitDeadline(uint64_t deadline) {
    // The match is exact, so a caller computes the deadline from a clock reading taken before the
    // wait and while the clock stands still. A wait without a timeout shows up as UINT64_MAX.
    return kestrova::clock::await_waiters([deadline](const std::vector<uint64_t>& deadlines) {
        return std::find(deadlines.begin(), deadlines.end(), deadline) != deadlines.end();
    });
}

// Closes the handle when the test ends.
struct Handle {
    // Owns the handle, so there should be one of these per handle: a copy would close it a second
    // time.
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h) CloseHandle(h);
    }
    operator HANDLE() const { return h; }
};

// Runs fn on a new thread and waits for it: the thread owns nothing after.
template <class F>
void on_other_thread(F fn) {
    // Because of the join, the thread has ended when this returns. Captured references therefore
    // stay valid, and a mutex the thread still holds counts as abandoned.
    std::thread(fn).join();
}

// Waits use a zero timeout, so they only poll and one thread can play a whole row. The second row
// also shows that an auto-reset event does not count: after two sets, one wait succeeds and the
// next times out.
TEST(Events, SetResetAndWaitTable) {
    struct Step {
        enum Op { set, reset, wait } op;
        DWORD expect;  // for waits
    };
    struct Case {
        BOOL manual, initial;
        std::vector<Step> steps;
    } cases[] = {
        // An auto-reset event lets one wait through and resets itself.
        {FALSE, TRUE, {{Step::wait, WAIT_OBJECT_0}, {Step::wait, WAIT_TIMEOUT}}},
        {FALSE, FALSE, {{Step::wait, WAIT_TIMEOUT}, {Step::set, 0}, {Step::set, 0}, {Step::wait, WAIT_OBJECT_0}, {Step::wait, WAIT_TIMEOUT}}},
        // A manual-reset event stays signalled until reset.
        {TRUE, TRUE, {{Step::wait, WAIT_OBJECT_0}, {Step::wait, WAIT_OBJECT_0}, {Step::reset, 0}, {Step::wait, WAIT_TIMEOUT}}},
        {TRUE, FALSE, {{Step::wait, WAIT_TIMEOUT}, {Step::set, 0}, {Step::wait, WAIT_OBJECT_0}, {Step::wait, WAIT_OBJECT_0}}},
    };
    // n and i serve only the failure message, which says which row and which step went wrong.
    int n = 0;
    for (const auto& c : cases) {
        Handle e(CreateEventA(nullptr, c.manual, c.initial, nullptr));
        ASSERT_NE(e.h, nullptr);
        int i = 0;
        for (const auto& s : c.steps) {
            switch (s.op) {
            case Step::set: EXPECT_TRUE(SetEvent(e)); break;
            case Step::reset: EXPECT_TRUE(ResetEvent(e)); break;
            case Step::wait: EXPECT_EQ(WaitForSingleObject(e, 0), s.expect) << "case " << n << " step " << i; break;
            }
            ++i;
        }
        ++n;
    }
}

TEST(Events, WakeAWaitingThread) {
    Handle e(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForSingleObject(e, INFINITE); });
    // Without this the event could be set before the thread waits, and the test would pass without
    // a blocked thread ever being woken.
    ASSERT_TRUE(kestrova::clock::await_waiters(1));
    SetEvent(e);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // the waiter took it
}

// The event is manual-reset, so after SetEvent the last wait would succeed; after a pulse it times
// out, because the signal is withdrawn once the waiter has been released.
TEST(Events, PulseReleasesTheWaiterAndLeavesTheEventUnsignalled) {
    Handle e(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
        done = true;
    });
    ASSERT_TRUE(kestrova::clock::await_waiters(1));  // a pulse only counts once the waiter waits
    PulseEvent(e);
    waiter.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
}

// The count starts at 2 of at most 3. Two waits bring it to 0 and the third times out; releasing 2
// makes it 2 and reports 0 as the previous count.
TEST(Semaphores, CountsAndMaximum) {
    Handle s(CreateSemaphoreA(nullptr, 2, 3, nullptr));
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 2, &previous));  // 2 + 2 > 3: refused whole
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    // The previous count of 2 proves that the refused release added nothing. The count is now at
    // its maximum of 3.
    EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(previous, 2);
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));

    // An initial count above the maximum is refused, and so is a maximum of zero.
    EXPECT_EQ(CreateSemaphoreA(nullptr, 4, 3, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateSemaphoreA(nullptr, 0, 0, nullptr), nullptr);
}

// Ownership is counted per thread, so the checks for "someone else" need a second thread. Creation
// takes the mutex once and the first wait takes it again; two releases are needed to free it, and
// a third fails because nothing is held any more.
TEST(Mutexes, OwnerRecursionAndRelease) {
    Handle m(CreateMutexA(nullptr, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // the owner takes it again
    DWORD other = 0;
    on_other_thread([&] { other = WaitForSingleObject(m, 0); });
    EXPECT_EQ(other, WAIT_TIMEOUT);
    on_other_thread([&] {
        EXPECT_FALSE(ReleaseMutex(m));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    });
    EXPECT_TRUE(ReleaseMutex(m));
    on_other_thread([&] { other = WaitForSingleObject(m, 0); });
    EXPECT_EQ(other, WAIT_TIMEOUT);  // still held once
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
}

TEST(Mutexes, AnOwnerThatEndsAbandonsItsMutex) {
    Handle m(CreateMutexA(nullptr, FALSE, nullptr));
    on_other_thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
    // The wait reports that the previous owner ended without releasing, but it still grants
    // ownership, so a release is due. The report comes once: the next wait returns plain
    // WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(m));  // the new owner holds it normally
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
}

TEST(Mutexes, NamedInThisProcess) {
    // The process id keeps test programs that run at the same time from sharing the mutex.
    const std::string name = "kestrova-test-local-" + std::to_string(::getpid());
    kestrova::test::TempHome home;
    HANDLE a = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE b = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(ReleaseMutex(b));  // initial ownership is ignored for an existing mutex
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    DWORD other = 0;
    on_other_thread([&] { other = WaitForSingleObject(b, 0); });
    EXPECT_EQ(other, WAIT_TIMEOUT);  // one object behind both handles
    EXPECT_TRUE(ReleaseMutex(b));
    // OpenMutexA only finds an existing mutex and adds a third handle to it. The name lives until
    // the last handle is closed, so all three must go before the final open can fail.
    HANDLE c = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    EXPECT_NE(c, nullptr);
    // A name of another kind of object is refused.
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, name.c_str()), nullptr);
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(c);
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The events are auto-reset, so a successful wait uses up what it took, and the results below
// depend on the order of the sets and waits.
TEST(Waits, ForAnyAndForAll) {
    Handle e1(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    Handle e2(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    const HANDLE both[] = {e1, e2};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(e2);
    // Waiting for all takes nothing while one is missing.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    // Index 1 comes back although e2 was set before the failed wait for all, which proves that the
    // failed wait did not use it up.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    SetEvent(e1);
    SetEvent(e2);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);  // lowest index first
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    SetEvent(e1);
    SetEvent(e2);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);  // both taken

    // Wait for all across threads: the waiter wakes only when the last one comes.
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, TRUE, INFINITE); });
    SetEvent(e1);
    // e1 is already set here, so a thread that still waits shows that one event of the two is not
    // enough to wake it.
    ASSERT_TRUE(kestrova::clock::await_waiters(1));
    SetEvent(e2);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
}

// The same handle twice is an error only when waiting for all; waiting for any accepts it and
// reports the first index. A count of zero fails, and a closed handle is reported as invalid both
// by a wait and by a second close.
TEST(Waits, BadArgumentsFail) {
    Handle e(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    const HANDLE twice[] = {e, e};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
    HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(closed);
    EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(closed));
}

TEST(Waits, ExtraConditionEndsTheWait) {
    Handle e(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    std::atomic<bool> input{false};
    const HANDLE one[] = {e};
    DWORD result = 0;
    // The extra condition acts like one more object after the handles: with one handle, its index
    // is 1, so the result is WAIT_OBJECT_0 + 1.
    std::thread waiter([&] { result = kestrova::wait_handles(1, one, false, INFINITE, [&] { return input.load(); }); });
    ASSERT_TRUE(kestrova::clock::await_waiters(1));
    input = true;
    // Setting the flag signals nothing by itself; this call makes waiting threads look at their
    // condition again. The flag has to be set first, or that look could still find it false.
    kestrova::wake_waiters();
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
}

TEST(Waits, TimeoutsRunOnTheManualClock) {
    ManualClock clock(kestrova::test::unix_utc(2024, 1, 1));
    Handle e(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    // The start value is a marker that is neither a timeout nor a signal, so it shows that the
    // wait has not returned.
    std::atomic<DWORD> result{0xABCD};
    const uint64_t start = kestrova::clock::monotonic_ms();
    std::thread waiter([&] { result = WaitForSingleObject(e, 500); });
    // The wait must be armed before the clock moves; armed later, its deadline would be counted
    // from the new time and the steps below would fall short of it.
    ASSERT_TRUE(AwaitDeadline(start + 500));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(result.load(), 0xABCDu);  // frozen time: still waiting
    // 499 ms leaves the deadline 1 ms away, and the 2 ms that follow take the clock to 501, just
    // past it. The real sleeps in between give a thread that wakes too early time to show itself.
    kestrova::clock::advance_ms(499);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(result.load(), 0xABCDu);
    kestrova::clock::advance_ms(2);
    waiter.join();
    EXPECT_EQ(result.load(), static_cast<DWORD>(WAIT_TIMEOUT));
}

// A thread the clock wakes late (its turn held by the hook): an advance's
// await ends only once it has done what it does on waking and waits again,
// settles on its own queue or ends; not for one whose wait is not due, and
// never for one that blocks elsewhere.
TEST(Waits, AnAdvanceAwaitsTheThreadsItWokeUntilTheyAnswered) {
    // What the thread does after its timed wait; answered says whether the await should then
    // report success.
    enum class After { waits_again, settles, ends, blocks_elsewhere, not_due };
    const struct {
        After after;
        bool answered;
    } cases[] = {{After::waits_again, true},
                 {After::settles, true},
                 {After::ends, true},
                 {After::blocks_elsewhere, false},
                 {After::not_due, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.after));
        ManualClock clock(kestrova::test::unix_utc(2024, 1, 1));
        // The hook is global, so it is removed when the block is left, even when an ASSERT returns
        // early.
        struct Unhook {
            ~Unhook() { kestrova::clock::set_due_wake_hook({}); }
        } unhook;
        kestrova::clock::set_due_wake_hook([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
        Handle e(CreateEventA(nullptr, FALSE, FALSE, nullptr));
        Handle quit(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        std::mutex m;
        std::condition_variable elsewhere;
        bool let_go = false;
        std::atomic<uint64_t> seen{0};
        const uint64_t start = kestrova::clock::monotonic_ms();
        // The clock advances by 500 ms, so a timeout of 5000 is not due and the await has nothing
        // to wait for.
        const DWORD timeout = c.after == After::not_due ? 5000 : 500;
        std::thread waiter([&] {
            if (WaitForSingleObject(e, timeout) != WAIT_TIMEOUT) return;
            seen = kestrova::clock::monotonic_ms();
            if (c.after == After::waits_again) WaitForSingleObject(quit, INFINITE);
            // Tells the clock that this thread has finished reacting. It then blocks on the same
            // condition variable as blocks_elsewhere, which skips this call; the clock cannot see
            // such a wait, and this is the only difference between the two cases.
            if (c.after == After::settles) kestrova::clock::settle_thread();
            if (c.after == After::settles || c.after == After::blocks_elsewhere) {
                std::unique_lock lock(m);
                elsewhere.wait_for(lock, std::chrono::minutes(1), [&] { return let_go; });
            }
        });
        ASSERT_TRUE(AwaitDeadline(start + timeout));
        kestrova::clock::advance_ms(500);
        // The limits are in real time. Where success is expected, a minute leaves room for a slow
        // machine; where the await must fail, it runs to its limit, so that is kept to 300 ms.
        const bool answered = kestrova::clock::await_due_waiters(std::chrono::milliseconds(c.answered ? 60000 : 300));
        EXPECT_EQ(answered, c.answered);
        // Woken, it stored the time it woke at; not due, it still waits.
        const uint64_t expected = c.after == After::not_due ? 0 : start + 500;
        // Without an answer nothing guarantees that the thread has stored its time yet, so seen is
        // checked only after a successful await.
        if (c.answered) {
            EXPECT_EQ(seen.load(), expected);
        }
        {
            // Set under the mutex, so that the thread cannot miss the change between checking
            // let_go and going to sleep.
            std::lock_guard g(m);
            let_go = true;
        }
        elsewhere.notify_all();
        // Each kind of wait needs its own release before the join: quit for the thread that waits
        // again, the condition variable for the two that block on it, and e for the one that is
        // not due.
        SetEvent(quit);
        if (c.after == After::not_due) SetEvent(e);
        waiter.join();
    }
}

// A thread a step starts, resumes or lets go by an event takes its first
// turn late (a busy machine): await still ends only once it has armed its
// next timed wait, so that wait ends at the time the step left the clock at
// plus its timeout, not at a time that depends on how soon it ran.
TEST(Waits, AThreadAStepStartsOrLetsGoArmsItsWaitBeforeTheClockMovesOn) {
    enum class Comes { started, resumed, event_set };
    for (Comes comes : {Comes::started, Comes::resumed, Comes::event_set}) {
        SCOPED_TRACE(static_cast<int>(comes));
        ManualClock clock(kestrova::test::unix_utc(2024, 1, 1));
        Handle go(CreateEventA(nullptr, FALSE, FALSE, nullptr));
        Handle quit(CreateEventA(nullptr, TRUE, FALSE, nullptr));
        std::atomic<uint64_t> seen{0};
        // The real 50 ms sleep stands for the late first turn; only after it is the 300 ms wait
        // armed. The program clock does not move meanwhile, provided the await below holds the
        // test back.
        auto body = [&] {
            if (comes == Comes::event_set && WaitForSingleObject(go, INFINITE) != WAIT_OBJECT_0) return DWORD{1};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (WaitForSingleObject(quit, 300) == WAIT_TIMEOUT) seen = kestrova::clock::monotonic_ms();
            return DWORD{0};
        };
        // CreateThread takes a plain function and one pointer, so the body is wrapped in an object
        // whose address is passed along. That object must outlive the thread, which is why the
        // thread is waited for before the iteration ends.
        std::function<DWORD()> run = body;
        HANDLE thread = nullptr;
        std::thread waiter;
        if (comes == Comes::event_set) {
            waiter = std::thread(body);
            ASSERT_TRUE(AwaitDeadline(UINT64_MAX));
        } else if (comes == Comes::resumed) {
            thread = CreateThread(
                nullptr, 0, [](LPVOID p) { return (*static_cast<std::function<DWORD()>*>(p))(); }, &run, CREATE_SUSPENDED,
                nullptr);
            // A suspended thread is listed like one that waits without a timeout, so the same
            // check works for both.
            ASSERT_TRUE(AwaitDeadline(UINT64_MAX));
        }
        const uint64_t start = kestrova::clock::monotonic_ms();
        if (comes == Comes::started) thread = kestrova::start_worker(body);
        if (comes == Comes::resumed) ResumeThread(thread);
        if (comes == Comes::event_set) SetEvent(go);
        // Returns once the 300 ms wait is armed at start + 300. If the clock moved first, the wait
        // would be armed at start + 600, a time this test never reaches, and seen would stay 0.
        ASSERT_TRUE(kestrova::clock::await_due_waiters(std::chrono::minutes(1)));
        kestrova::clock::advance_ms(300);
        // The second await gives the thread time to store the clock value before it is compared.
        ASSERT_TRUE(kestrova::clock::await_due_waiters(std::chrono::minutes(1)));
        EXPECT_EQ(seen.load(), start + 300);
        // Normally the wait on quit is already over. If it is not, this ends it, so that the joins
        // below do not hang.
        SetEvent(quit);
        if (waiter.joinable()) waiter.join();
        if (thread) {
            EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
            CloseHandle(thread);
        }
    }
}

// While a script drives the clock, a sleep goes on only once each thread it
// woke has answered: a worker that times out during the sleep and gets its
// turn late still sees what the sleeper left before sleeping.
TEST(Waits, ASleepOnAScriptsClockGoesOnOnceTheThreadsItWokeHaveAnswered) {
    ManualClock clock(kestrova::test::unix_utc(2024, 1, 1));
    // Both settings are global; putting them back here also covers an early return from an ASSERT.
    struct Unhook {
        ~Unhook() {
            kestrova::clock::set_due_wake_hook({});
            kestrova::clock::set_driven_by_script(std::chrono::milliseconds(0));
        }
    } unhook;
    kestrova::clock::set_driven_by_script(std::chrono::minutes(1));
    kestrova::clock::set_due_wake_hook([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    Handle stop(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    // A seen of -1 would mean that the worker's wait did not time out, which keeps that apart from
    // any value of state.
    std::atomic<int> state{0}, seen{-1};
    const uint64_t start = kestrova::clock::monotonic_ms();
    std::thread worker([&] {
        if (WaitForSingleObject(stop, 300) == WAIT_TIMEOUT) seen = state.load();
    });
    ASSERT_TRUE(AwaitDeadline(start + 300));
    state = 1;
    // The sleep itself moves the manual clock by 500 ms and so passes the worker's deadline at
    // 300. The hook delays the worker by 50 real ms; if the sleep returned without waiting for it,
    // state could already be 2 when the worker reads it.
    kestrova::clock::sleep_ms(500);
    state = 2;
    EXPECT_EQ(kestrova::clock::monotonic_ms(), start + 500);
    worker.join();
    EXPECT_EQ(seen.load(), 1);
}

// Lock returns false both to say that time ran out and to say that nothing is held, so IsLocked
// must agree with it in both halves.
TEST(SingleLock, TellsATimeoutFromASignal) {
    ManualClock clock(kestrova::test::unix_utc(2024, 1, 1));
    CEvent event;  // auto reset, not signalled
    BOOL timed_out_result = TRUE;
    const uint64_t start = kestrova::clock::monotonic_ms();
    std::thread a([&] {
        CSingleLock lock(&event);
        timed_out_result = lock.Lock(1000);
        EXPECT_FALSE(lock.IsLocked());
    });
    ASSERT_TRUE(AwaitDeadline(start + 1000));
    kestrova::clock::advance_ms(1001);
    a.join();
    EXPECT_FALSE(timed_out_result);

    BOOL signalled_result = FALSE;
    std::thread b([&] {
        CSingleLock lock(&event);
        signalled_result = lock.Lock(1000);
        EXPECT_TRUE(lock.IsLocked());
    });
    // The first thread has been joined, so the one waiter is b. The clock stands still from here
    // on, so its 1000 ms cannot run out and only the event can end the wait.
    ASSERT_TRUE(kestrova::clock::await_waiters(1));
    event.SetEvent();
    b.join();
    EXPECT_TRUE(signalled_result);
}

TEST(SingleLock, ReleasesWhatItTookWhenItEnds) {
    CSemaphore sem(1, 1);
    {
        // TRUE takes the semaphore in the constructor. Its only count is then gone, so second
        // fails at once; leaving the block gives the count back, which the next lock relies on.
        CSingleLock lock(&sem, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        CSingleLock second(&sem);
        EXPECT_FALSE(second.Lock(0));
    }
    CSingleLock again(&sem);
    EXPECT_TRUE(again.Lock(0));
    EXPECT_TRUE(again.Unlock());
    EXPECT_FALSE(again.IsLocked());

    // The locks are declared after the objects they hold, so they are destroyed first and release
    // objects that still exist.
    CMutex mutex;
    CCriticalSection section;
    CSingleLock m(&mutex, TRUE);
    CSingleLock c(&section, TRUE);
    EXPECT_TRUE(m.IsLocked());
    EXPECT_TRUE(c.IsLocked());
}

// Both events start unsignalled and reset themselves when taken. The result is the index of the
// object that ended the wait, and IsLocked tells for each object whether this lock holds it.
TEST(MultiLock, AnyAndAll) {
    CEvent a, b;
    CSyncObject* objects[] = {&a, &b};
    CMultiLock lock(objects, 2);
    b.SetEvent();
    EXPECT_EQ(lock.Lock(0, FALSE), WAIT_OBJECT_0 + 1);
    EXPECT_FALSE(lock.IsLocked(0));
    EXPECT_TRUE(lock.IsLocked(1));
    lock.Unlock();
    EXPECT_FALSE(lock.IsLocked(1));
    a.SetEvent();
    // Times out because b was used up by the first lock, and Unlock does not set an event again.
    // The failed wait leaves a signalled, so setting b alone is enough for the next one.
    EXPECT_EQ(lock.Lock(0, TRUE), static_cast<DWORD>(WAIT_TIMEOUT));
    b.SetEvent();
    EXPECT_EQ(lock.Lock(0, TRUE), WAIT_OBJECT_0);
    EXPECT_TRUE(lock.IsLocked(0) && lock.IsLocked(1));
}

// The owner enters twice, so it must leave twice before another thread can get in. That thread
// leaves on its own, since the section belongs to the thread that entered, and nobody is inside
// when it is deleted.
TEST(CriticalSections, RecursiveForTheOwnerExclusiveForOthers) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    BOOL other = TRUE;
    on_other_thread([&] { other = TryEnterCriticalSection(&cs); });
    EXPECT_FALSE(other);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    on_other_thread([&] {
        other = TryEnterCriticalSection(&cs);
        if (other) LeaveCriticalSection(&cs);
    });
    EXPECT_TRUE(other);
    DeleteCriticalSection(&cs);
}

// Four threads with 10000 steps each give 40000 only if no increment is lost between them.
// InterlockedDecrement returns the new value, InterlockedExchange the one it replaced.
TEST(Interlocked, CountsFromManyThreads) {
    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(InterlockedDecrement(&counter), 39999);
    EXPECT_EQ(InterlockedExchange(&counter, 7), 39999);
    EXPECT_EQ(counter, 7);
}

}  // namespace
