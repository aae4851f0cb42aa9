// Delivery order, timers and sends across threads.
#include <atomic>
#include <thread>

#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "ui_fixture.h"

namespace kestrova::test {
namespace {

// WM_USER and up is the range free for a window class's own messages, so the default procedure
// gives this one no meaning.
constexpr UINT kPosted = WM_USER + 1;

// Keeps the order and the repeats of the first list, so comparing the result checks both sequence
// and count: paint, erase, posted filtered by {posted, paint} gives paint, posted. A value listed
// twice in keep would be copied twice.
std::vector<UINT> only(const std::vector<UINT>& all, std::initializer_list<UINT> keep) {
    std::vector<UINT> out;
    for (UINT m : all)
        for (UINT k : keep)
            if (m == k) out.push_back(m);
    return out;
}

TEST_F(UiTest, PostedMessageThenPaintThenTimerWhateverTheOrderTheyCameIn) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, 7);
    pump();
    // The first pump delivers the paint that a new visible window is due; clearing the log leaves
    // just the messages caused below.
    clear_log();
    SetTimer(w, 1, 50, nullptr);
    clock::advance_ms(60);  // the timer is due first
    InvalidateRect(w, nullptr, TRUE);
    // Posted last but expected first. The timer was due before the window was invalidated, so the
    // order in the log comes from the queue's own ranking and not from arrival.
    PostMessageA(w, kPosted, 0, 0);
    pump();
    EXPECT_EQ(only(messages_of(w), {kPosted, WM_PAINT, WM_TIMER}), (std::vector<UINT>{kPosted, WM_PAINT, WM_TIMER}));
    KillTimer(w, 1);
}

TEST_F(UiTest, OneTimerMessageHoweverLateAndANewPeriodFromThen) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10, nullptr, -1);
    SetTimer(w, 3, 50, nullptr);
    // 1000 ms spans twenty periods of 50 ms, yet one message is expected. The next period counts
    // from the delivery at 1000, so nothing comes at 1049 and the second message comes at 1050.
    clock::advance_ms(1000);
    pump();
    EXPECT_EQ(only(messages_of(w), {WM_TIMER}).size(), 1u);
    clock::advance_ms(49);
    pump();
    EXPECT_EQ(only(messages_of(w), {WM_TIMER}).size(), 1u);
    clock::advance_ms(1);
    pump();
    EXPECT_EQ(only(messages_of(w), {WM_TIMER}).size(), 2u);
}

TEST_F(UiTest, SettingATimerIdAgainReplacesItAndKillStopsIt) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10, nullptr, -1);
    EXPECT_EQ(SetTimer(w, 9, 50, nullptr), 9u);
    EXPECT_EQ(SetTimer(w, 9, 500, nullptr), 9u);
    // 100 ms is past the first period of 50 but short of the second of 500, so an empty log shows
    // that the earlier timer no longer exists. The further 400 ms reach 500 exactly.
    clock::advance_ms(100);
    pump();
    EXPECT_TRUE(messages_of(w).empty());
    clock::advance_ms(400);
    pump();
    // This has to stop the test on failure, because calling back() on an empty log is undefined.
    ASSERT_EQ(messages_of(w).size(), 1u);
    EXPECT_EQ(log().back().wparam, 9u);
    EXPECT_TRUE(KillTimer(w, 9));
    EXPECT_FALSE(KillTimer(w, 9));
    clock::advance_ms(1000);
    pump();
    EXPECT_EQ(messages_of(w).size(), 1u);
}

TEST_F(UiTest, TimersOfADestroyedWindowStop) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10, nullptr, -1);
    SetTimer(w, 1, 10, nullptr);
    PostMessageA(w, kPosted, 0, 0);
    DestroyWindow(w);
    // Makes the timer due, so the empty peek proves that both the timer and the message posted
    // before the window was destroyed are gone.
    clock::advance_ms(100);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(PostMessageA(w, kPosted, 0, 0));
}

// A handler that waits for its timer in its own loop, as the busy-wait
// loops of the screens do.
LRESULT local_pump_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // Static because the timer message comes through a nested call of this same function, which
    // has to reach the flag the outer call is watching. Each kPosted resets it.
    static bool ticked;
    if (msg == kPosted) {
        ticked = false;
        SetTimer(hwnd, 5, 100, nullptr);
        // The count bounds the wait: 100 turns of 10 ms make 1000 ms on the manual clock, ten
        // times the timer's period, so a timer that never fires ends in a result of 0 instead of a
        // hang.
        for (int i = 0; i < 100 && !ticked; ++i) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            if (!ticked) clock::advance_ms(10);
        }
        KillTimer(hwnd, 5);
        return ticked ? 1 : 0;
    }
    if (msg == WM_TIMER && wparam == 5) ticked = true;
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

TEST_F(UiTest, TimerFiresInsideALocalMessagePump) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = local_pump_proc;
    wc.lpszClassName = "KsLocalPump";
    RegisterClassA(&wc);
    HWND w = make(WS_POPUP, 0, 0, 10, 10, nullptr, -1, "KsLocalPump");
    // Sent and not posted, so the procedure's return value comes back here; 1 means the timer
    // fired within the nested loop.
    EXPECT_EQ(SendMessageA(w, kPosted, 0, 0), 1);
}

TEST_F(UiTest, GetMessageWaitsForTheTimerOnTheProgramClock) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10, nullptr, -1);
    SetTimer(w, 2, 200, nullptr);
    std::atomic<bool> done{false};
    // GetMessageA blocks this thread and the manual clock stands still, so another thread has to
    // move the time. At 50 ms a step the 200 ms timer falls due on the fourth step.
    std::thread mover([&] {
        while (!done) {
            clock::advance_ms(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    done = true;
    mover.join();
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(m.hwnd, w);
    KillTimer(w, 2);
}

TEST_F(UiTest, QuitComesAfterPostedMessagesAndEndsGetMessage) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10, nullptr, -1);
    // The quit request comes before the post, but WM_QUIT is handed out only once no posted
    // message is left. GetMessageA returns zero for it, and wParam carries the exit code 3.
    PostQuitMessage(3);
    PostMessageA(w, kPosted, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, kPosted);
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(UiTest, PeekFiltersByRangeAndLeavesMessagesWithNoRemove) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10, nullptr, -1);
    PostMessageA(w, WM_USER + 5, 0, 0);
    PostMessageA(w, WM_USER + 9, 0, 0);
    MSG m;
    // The range 8 to 10 skips the older message 5. PM_NOREMOVE leaves message 9 queued, so the
    // next peek finds it again and, having removed it, the one after finds nothing.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 8, WM_USER + 10, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 9u);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 8, WM_USER + 10, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER + 8, WM_USER + 10, PM_REMOVE));
    // Zero for both bounds turns the filter off, which brings out message 5, still waiting
    // although it was posted first.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 5u);
    EXPECT_EQ(m.time, static_cast<DWORD>(clock::monotonic_ms()));
}

// The course switch: a worker sends to a main-thread window while the main
// thread is itself inside a SendMessage to the worker's window.
constexpr UINT kAskWorker = WM_USER + 40, kAskMain = WM_USER + 24;

LRESULT main_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == kAskMain) return 42;
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// The window and thread fields are atomic because the worker writes them while the main thread
// reads them; main_window is set before the worker starts.
struct WorkerArgs {
    HWND main_window;
    std::atomic<HWND> window{nullptr};
    std::atomic<DWORD> thread{0};
};
// Points at a local of the test, so worker_proc may handle kAskWorker only while that test is
// running.
WorkerArgs* g_worker;

LRESULT worker_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // Runs on the worker's thread and blocks until the main thread answers, while the main thread
    // is itself blocked in its send to this window. Unless a waiting sender serves incoming sends,
    // both wait for ever.
    if (msg == kAskWorker) return SendMessageA(g_worker->main_window, kAskMain, 0, 0) + 1;
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

TEST_F(UiTest, ASendFromAWorkerIsServedWhileTheMainThreadWaitsInItsOwnSend) {
    clock::use_real();
    for (auto [name, proc] : {std::pair<const char*, WNDPROC>{"KsMain", main_proc}, std::pair<const char*, WNDPROC>{"KsWorker", worker_proc}}) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }
    WorkerArgs args;
    args.main_window = make(WS_POPUP, 0, 0, 10, 10, nullptr, -1, "KsMain");
    g_worker = &args;
    std::thread worker([&] {
        args.window = CreateWindowExA(0, "KsWorker", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // Stored after the window handle, so once the main thread sees a nonzero id the handle is
        // there to read too.
        args.thread = GetCurrentThreadId();
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    });
    while (!args.thread) std::this_thread::yield();
    // main_proc answers 42 and worker_proc adds 1, so 43 shows that both nested sends ran and
    // returned.
    EXPECT_EQ(SendMessageA(args.window, kAskWorker, 0, 0), 43);
    EXPECT_NE(GetWindowThreadProcessId(args.window, nullptr), GetCurrentThreadId());
    PostThreadMessageA(args.thread, WM_QUIT, 0, 0);
    worker.join();
    EXPECT_FALSE(IsWindow(args.window)) << "a thread's windows end with it";
    EXPECT_EQ(SendMessageA(args.window, kAskWorker, 0, 0), 0);
}

TEST_F(UiTest, PostThreadMessageReachesAThreadQueueWithoutAWindow) {
    MSG m;
    // On Windows a thread gets its message queue at its first call of this kind, and posting to a
    // thread without a queue fails.
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 3, 7, 8));
    // A window handle of -1 asks only for messages that belong to the thread and to no window.
    ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0u, WM_USER, 0, 0));
}

}  // namespace
}  // namespace kestrova::test

namespace kestrova::test {
namespace {

// A started thread's windows are gone by the time a wait on its handle
// returns: whoever waited may free what the windows stood for, so none may
// be destroyed later, when the thread's own storage goes.
TEST_F(UiTest, AStartedThreadsWindowsAreGoneWhenItsEndIsSeen) {
    clock::use_real();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "KsEnding";
    RegisterClassA(&wc);
    for (int round = 0; round < 20; ++round) {
        std::atomic<HWND> window{nullptr};
        HANDLE thread = start_worker([&]() -> DWORD {
            // The thread never destroys this window itself; its removal is left to the thread's
            // end, which is what the test observes.
            window = CreateWindowExA(0, "KsEnding", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            return 0;
        });
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        // Without this check a failed creation would pass unnoticed, since IsWindow is false for a
        // null handle as well.
        ASSERT_NE(window.load(), nullptr);
        EXPECT_FALSE(IsWindow(window.load())) << round;
        CloseHandle(thread);
    }
}

}  // namespace
}  // namespace kestrova::test
