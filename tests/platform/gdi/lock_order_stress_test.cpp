// Threads drawing at once in the pattern of a course switch: a worker makes
// and releases screen DCs and fonts while the interface thread paints its
// window through the framework's DC objects. Handle lookups and object
// destruction once took two locks in opposite orders and deadlocked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/afx_dc.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/paint.h"
#include "platform/ui/ui.h"
#include "tests/support/drawing_host.h"
#include "tests/support/thread_stacks.h"

namespace {

constexpr int kRounds = 4000;
// Generous: the sanitiser build on a loaded machine is slow; a deadlock
// never does another round.
constexpr auto kStillFor = std::chrono::minutes(1);

struct Progress {
    std::mutex m;
    std::condition_variable cv;
    int finished = 0;
    std::vector<std::atomic<int>> rounds;
    explicit Progress(int threads) : rounds(threads) {}
    void done() {
        {
            std::lock_guard g(m);
            ++finished;
        }
        cv.notify_all();
    }
    long all_rounds() const {
        long n = 0;
        for (const auto& r : rounds) n += r.load();
        return n;
    }
};

// Waits until every thread finished, for as long as they keep going; when
// none did a round for a minute (a deadlock never lets them), the test
// stops the program (the stuck threads cannot be joined) saying where each
// thread stood, with every thread's stack.
void await_all(Progress& p, int threads, const std::vector<const char*>& names) {
    std::unique_lock lk(p.m);
    for (long seen = -1; !p.cv.wait_for(lk, kStillFor, [&] { return p.finished == threads; });) {
        const long now = p.all_rounds();
        if (now != seen) {
            seen = now;
            continue;
        }
        std::string where;
        for (int i = 0; i < threads; ++i)
            where += std::string("  ") + names[static_cast<size_t>(i)] + ": round " +
                     std::to_string(p.rounds[static_cast<size_t>(i)].load()) + " of " + std::to_string(kRounds) + "\n";
        std::fprintf(stderr, "no drawing thread did a round for a minute: a lock-order deadlock\n%s%s", where.c_str(),
                     kestrova::test::thread_stacks(::getpid()).c_str());
        std::abort();
    }
}

LRESULT plain_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

TEST(GdiLocking, AWorkerReleasingDcsBesideTheInterfacePaintingNeverDeadlocks) {
    kestrova::test::InstalledDrawingHost host;
    WNDCLASSA wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "KsLockStress";
    RegisterClassA(&wc);

    const std::vector<const char*> names = {"interface", "worker (screen DCs and fonts)", "worker (memory DCs)"};
    Progress p(3);

    // The interface thread owns a window and paints it through CDC objects,
    // moving it so that every DC asks the window system for its region again.
    std::thread interface_thread([&] {
        HWND hwnd = CreateWindowExA(0, "KsLockStress", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                                    nullptr, nullptr);
        for (int i = 0; i < kRounds; ++i) {
            HDC hdc = GetDC(hwnd);
            CDC* dc = CDC::FromHandle(hdc);
            CBrush* brush = CBrush::FromHandle(static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
            RECT r{0, 0, 20, 20};
            FillRect(dc->m_hDC, &r, static_cast<HBRUSH>(brush->m_hObject));
            InvalidateRect(hwnd, &r, FALSE);
            ReleaseDC(hwnd, hdc);
            if (i % 64 == 0) MoveWindow(hwnd, i % 7, i % 5, 200, 150, FALSE);
            p.rounds[0] = i + 1;
        }
        DestroyWindow(hwnd);
        p.done();
    });
    // The course switch's worker: the screen's resolution through a screen
    // DC, then the course's fonts.
    std::thread fonts([&] {
        for (int i = 0; i < kRounds; ++i) {
            HDC screen = GetDC(nullptr);
            CDC::FromHandle(screen);
            GetDeviceCaps(screen, LOGPIXELSY);
            ReleaseDC(nullptr, screen);
            HFONT f = CreateFontA(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
            CFont::FromHandle(f);
            DeleteObject(f);
            p.rounds[1] = i + 1;
        }
        p.done();
    });
    std::thread memory([&] {
        for (int i = 0; i < kRounds; ++i) {
            HDC mem = CreateCompatibleDC(nullptr);
            CDC* dc = CDC::FromHandle(mem);
            dc->GetCurrentPen();
            DeleteDC(mem);
            p.rounds[2] = i + 1;
        }
        p.done();
    });
    await_all(p, 3, names);
    interface_thread.join();
    fonts.join();
    memory.join();
    UnregisterClassA("KsLockStress", nullptr);
}

}  // namespace
