// A thread that waits for another thread, while that one activates its own
// window or sends to the waiter's windows: neither may end up waiting on the
// other. A start-up's splash thread does both while the interface thread
// waits for it.
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/base/sync.h"
#include "platform/base/tick.h"
#include "platform/base/thread.h"
#include "tests/support/thread_stacks.h"
#include "ui_fixture.h"

namespace kestrova::test {
namespace {

constexpr UINT kAsk = WM_USER + 40;
constexpr DWORD kGiveUpMs = 120000;  // real time: far beyond any loaded machine's delay

std::atomic<int> g_deactivated{0};

LRESULT waiter_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_ACTIVATE && LOWORD(wparam) == WA_INACTIVE) ++g_deactivated;
    if (msg == kAsk) return 7;
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Where each side stood, said when a wait gives up.
struct Stages {
    std::atomic<const char*> worker{"not started"};
    std::atomic<const char*> waiter{"not waiting yet"};
    std::string said() const {
        return std::string("worker thread: ") + worker.load() + "; waiting thread: " + waiter.load();
    }
};

class CrossThreadWait : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        clock::use_real();
        WNDCLASSA wc{};
        wc.lpfnWndProc = waiter_proc;
        wc.lpszClassName = "KsWaiter";
        RegisterClassA(&wc);
        g_deactivated = 0;
        mine_ = make(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, -1, "KsWaiter");
        SetActiveWindow(mine_);
        ASSERT_EQ(GetActiveWindow(), mine_);
    }
    // Once a wait gave up, answer the worker so that it ends and the test
    // can tear down.
    void release(HANDLE thread) {
        while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
            MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_SENDMESSAGE);
        }
    }
    HWND mine_ = nullptr;
    Stages stages_;
};

// The worker makes and shows its window, which becomes active and takes the
// activation away from this thread's window. This thread waits for the
// worker without looking at its queue, as a wait for a thread's end does.
TEST_F(CrossThreadWait, AThreadActivatingItsWindowDoesNotWaitForAThreadThatWaitsForIt) {
    HANDLE thread = start_worker([&]() -> DWORD {
        stages_.worker = "making and showing its window";
        HWND w = CreateWindowExA(0, "KsWaiter", "", WS_POPUP, 50, 50, 40, 40, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(w, SW_SHOW);
        SetFocus(w);
        stages_.worker = "its window shown and active";
        DestroyWindow(w);
        stages_.worker = "ending";
        return 0;
    });
    ASSERT_NE(thread, nullptr);
    stages_.waiter = "WaitForSingleObject on the worker";
    DWORD r = WaitForSingleObject(thread, kGiveUpMs);
    const std::string stood = stages_.said() + (r != WAIT_OBJECT_0 ? "\n" + thread_stacks(::getpid()) : "");
    if (r != WAIT_OBJECT_0) release(thread);
    EXPECT_EQ(r, WAIT_OBJECT_0) << "the wait gave up: " << stood;
    // This thread hears of its window's deactivation when it looks at its queue.
    pump();
    EXPECT_GE(g_deactivated.load(), 1);
    CloseHandle(thread);
}

// A wait that answers sends: the worker's send is answered while this thread
// waits for its end, also with a posted message left in the queue.
TEST_F(CrossThreadWait, AWaitThatAnswersSendsLetsTheWorkerEnd) {
    PostMessageA(mine_, WM_USER + 41, 0, 0);
    std::atomic<LRESULT> answer{0};
    HANDLE thread = start_worker([&]() -> DWORD {
        stages_.worker = "sending to the waiting thread's window";
        answer = SendMessageA(mine_, kAsk, 0, 0);
        stages_.worker = "ending";
        return 0;
    });
    ASSERT_NE(thread, nullptr);
    stages_.waiter = "MsgWaitForMultipleObjects(QS_SENDMESSAGE) on the worker";
    DWORD r = WAIT_TIMEOUT;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kGiveUpMs) {
        r = MsgWaitForMultipleObjects(1, &thread, FALSE, kGiveUpMs, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) break;
    }
    const std::string stood = stages_.said() + (r != WAIT_OBJECT_0 ? "\n" + thread_stacks(::getpid()) : "");
    if (r != WAIT_OBJECT_0) release(thread);
    EXPECT_EQ(r, WAIT_OBJECT_0) << "the wait gave up: " << stood;
    EXPECT_EQ(answer.load(), 7);
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, mine_, WM_USER + 41, WM_USER + 41, PM_REMOVE)) << "the posted message stays for the loop";
    CloseHandle(thread);
}

}  // namespace
}  // namespace kestrova::test
