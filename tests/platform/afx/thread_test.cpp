// Framework threads: a user-interface thread with its own window runs its
// loop, ends when the window is destroyed and deletes its object; worker
// threads run their function and go away; a message handler can tell
// whether the loop's idle work is still to run.
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include "afx_fixture.h"
#include "tests/support/real_time.h"

namespace kestrova::test {
namespace {

std::atomic<int> g_destroyed{0};
std::promise<HWND>* g_window_made = nullptr;
std::promise<void>* g_thread_gone = nullptr;
std::atomic<DWORD> g_handled_on{0};

class SplashWindow : public CWnd {
protected:
    afx_msg LRESULT OnStatus(WPARAM, LPARAM) {
        g_handled_on = GetCurrentThreadId();
        return 1;
    }
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SplashWindow, CWnd)
    ON_MESSAGE(WM_USER + 23, OnStatus)
END_MESSAGE_MAP()

class SplashLikeThread : public CWinThread {
    DECLARE_DYNCREATE(SplashLikeThread)
public:
    ~SplashLikeThread() override {
        ++g_destroyed;
        if (g_thread_gone) g_thread_gone->set_value();
    }
    BOOL InitInstance() override {
        auto* w = new SplashWindow;
        if (!w->CreateEx(0, nullptr, "Splash", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr)) return FALSE;
        m_pMainWnd = w;
        g_window_made->set_value(w->m_hWnd);
        return TRUE;
    }
};
IMPLEMENT_DYNCREATE(SplashLikeThread, CWinThread)

class Threads : public AfxTest {};

// A future's value there, however long a loaded machine takes (see
// HoldsWithin).
template <class Future>
bool Ready(const Future& f, const char* what) {
    return HoldsWithin([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, what);
}

TEST_F(Threads, AUiThreadRunsItsLoopEndsWithItsWindowAndDeletesItself) {
    std::promise<HWND> made;
    std::promise<void> gone;
    g_window_made = &made;
    g_thread_gone = &gone;
    g_destroyed = 0;
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(SplashLikeThread));
    ASSERT_NE(thread, nullptr);
    const DWORD thread_id = thread->m_nThreadID;
    auto window = made.get_future();
    ASSERT_TRUE(Ready(window, "the thread's window"));
    const HWND hwnd = window.get();
    // A message sent from here is served by the thread's own loop.
    EXPECT_EQ(SendMessageA(hwnd, WM_USER + 23, 0, 0), 1);
    EXPECT_EQ(g_handled_on.load(), thread_id);
    EXPECT_EQ(g_destroyed.load(), 0);
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    auto ended = gone.get_future();
    ASSERT_TRUE(Ready(ended, "the thread's end"));
    EXPECT_EQ(g_destroyed.load(), 1);
    EXPECT_FALSE(IsWindow(hwnd));
    g_window_made = nullptr;
    g_thread_gone = nullptr;
}

UINT worker(LPVOID param) {
    auto* p = static_cast<std::promise<DWORD>*>(param);
    p->set_value(GetCurrentThreadId());
    return 9;
}

TEST_F(Threads, AWorkerRunsItsFunctionOnItsOwnThreadAndEndsWithItsCode) {
    std::promise<DWORD> ran;
    auto ran_on = ran.get_future();
    // Started suspended and kept, so its handle stays valid after it ends.
    CWinThread* thread = AfxBeginThread(worker, &ran, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    ASSERT_TRUE(Ready(ran_on, "the worker's run"));
    EXPECT_EQ(ran_on.get(), thread->m_nThreadID);
    EXPECT_NE(thread->m_nThreadID, GetCurrentThreadId());
    // Its end, however long a loaded machine takes to get there.
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(HoldsWithin([&] { return GetExitCodeThread(thread->m_hThread, &code) && code != STILL_ACTIVE; },
                            "the worker's end"));
    EXPECT_EQ(code, 9u);
    delete thread;
}

std::atomic<int> g_pings{0};
std::promise<void>* g_ping_thread_ready = nullptr;

class PingThread : public CWinThread {
    DECLARE_DYNCREATE(PingThread)
public:
    BOOL InitInstance() override {
        // A queue exists from the first call that touches it.
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
        g_ping_thread_ready->set_value();
        return TRUE;
    }
    ~PingThread() override {
        if (g_thread_gone) g_thread_gone->set_value();
    }

protected:
    afx_msg void OnPing(WPARAM w, LPARAM) { g_pings += static_cast<int>(w); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(PingThread, CWinThread)
BEGIN_MESSAGE_MAP(PingThread, CWinThread)
    ON_THREAD_MESSAGE(WM_USER + 50, OnPing)
END_MESSAGE_MAP()

TEST_F(Threads, ThreadMessagesReachTheThreadsMapAndQuitEndsItsLoop) {
    std::promise<void> ready, gone;
    g_ping_thread_ready = &ready;
    g_thread_gone = &gone;
    g_pings = 0;
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(PingThread));
    ASSERT_NE(thread, nullptr);
    const DWORD id = thread->m_nThreadID;
    ASSERT_TRUE(Ready(ready.get_future(), "the thread's queue"));
    PostThreadMessageA(id, WM_USER + 50, 4, 0);
    PostThreadMessageA(id, WM_USER + 50, 3, 0);
    PostThreadMessageA(id, WM_QUIT, 0, 0);
    ASSERT_TRUE(Ready(gone.get_future(), "the thread's end"));
    EXPECT_EQ(g_pings.load(), 7);
    g_thread_gone = nullptr;
    g_ping_thread_ready = nullptr;
}


// What handlers of an idle-watching thread saw of its loop's idle work,
// and how often that work has had its last call.
std::mutex g_seen_lock;
std::vector<BOOL> g_idle_work_seen;
std::atomic<int> g_idle_done{0};
std::promise<void>* g_held = nullptr;
std::shared_future<void> g_release;

constexpr UINT kHold = WM_USER + 61, kLook = WM_USER + 62, kNested = WM_USER + 63;

class IdleWatchWindow : public CWnd {
protected:
    // Keeps the thread in a handler until the test lets it go (at most
    // three minutes), so that what it posts meanwhile waits behind this
    // message.
    afx_msg LRESULT OnHold(WPARAM, LPARAM) {
        g_held->set_value();
        g_release.wait_for(std::chrono::minutes(3));
        return 0;
    }
    afx_msg LRESULT OnLook(WPARAM, LPARAM) {
        std::lock_guard g(g_seen_lock);
        g_idle_work_seen.push_back(AfxGetThread()->IdleWorkDue());
        return 0;
    }
    // A loop of the handler's own, as a wait that pumps runs one.
    afx_msg LRESULT OnNested(WPARAM, LPARAM) {
        MSG m;
        for (int i = 0; i < 10 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&m);
        return 0;
    }
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(IdleWatchWindow, CWnd)
    ON_MESSAGE(kHold, OnHold)
    ON_MESSAGE(kLook, OnLook)
    ON_MESSAGE(kNested, OnNested)
END_MESSAGE_MAP()

class IdleWatchThread : public CWinThread {
    DECLARE_DYNCREATE(IdleWatchThread)
public:
    ~IdleWatchThread() override {
        if (g_thread_gone) g_thread_gone->set_value();
    }
    BOOL InitInstance() override {
        auto* w = new IdleWatchWindow;
        if (!w->CreateEx(0, nullptr, "Idle", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr)) return FALSE;
        m_pMainWnd = w;
        g_window_made->set_value(w->m_hWnd);
        return TRUE;
    }
    BOOL OnIdle(LONG count) override {
        const BOOL more = CWinThread::OnIdle(count);
        if (!more) ++g_idle_done;
        return more;
    }
};
IMPLEMENT_DYNCREATE(IdleWatchThread, CWinThread)

// The loop's idle work is due for a message that waited behind another
// (the queue never emptied between them), done once OnIdle has had its last
// call, and never due for a message that a loop inside a handler took: the
// loop's idle work cannot run before that handler returns anyway.
TEST_F(Threads, AHandlerSeesWhetherItsLoopsIdleWorkIsStillToRun) {
    std::promise<HWND> made;
    std::promise<void> gone;
    g_window_made = &made;
    g_thread_gone = &gone;
    g_idle_done = 0;
    g_idle_work_seen.clear();
    ASSERT_NE(AfxBeginThread(RUNTIME_CLASS(IdleWatchThread)), nullptr);
    auto window = made.get_future();
    ASSERT_TRUE(Ready(window, "the thread's window"));
    const HWND hwnd = window.get();
    // Messages posted while the thread holds in a handler, then let go.
    auto behind_a_held_message = [&](const std::vector<UINT>& messages) {
        std::promise<void> held, release;
        g_held = &held;
        g_release = release.get_future().share();
        PostMessageA(hwnd, kHold, 0, 0);
        ASSERT_TRUE(Ready(held.get_future(), "the thread held in its handler"));
        for (UINT m : messages) PostMessageA(hwnd, m, 0, 0);
        const int idle_before = g_idle_done;
        release.set_value();
        HoldsWithin([&] { return g_idle_done > idle_before; }, "the idle work after the held message");
    };
    ASSERT_TRUE(HoldsWithin([] { return g_idle_done > 0; }, "the thread's first idle work"));
    behind_a_held_message({kLook});
    behind_a_held_message({kNested, kLook});
    // Once the idle work is done, a message that comes alone.
    const int idle_before = g_idle_done;
    PostMessageA(hwnd, kLook, 0, 0);
    ASSERT_TRUE(HoldsWithin([&] { return g_idle_done > idle_before; }, "the idle work after the lone message"));
    {
        std::lock_guard g(g_seen_lock);
        EXPECT_EQ(g_idle_work_seen, (std::vector<BOOL>{TRUE, FALSE, FALSE}));
    }
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Ready(gone.get_future(), "the thread's end"));
    g_window_made = nullptr;
    g_thread_gone = nullptr;
    g_held = nullptr;
}

}  // namespace
}  // namespace kestrova::test
