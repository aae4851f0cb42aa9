// The bounded pump of the waits: at most 11 messages, the waiting window's
// own messages kept for later, WM_QUIT kept for the main loop.
#include "core/config/pump_messages.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/clock.h"
#include "platform/ui/display.h"

namespace {

// Runs PumpMessages on a real message queue with two windows: the waiting one passed to the pump,
// and another whose messages it may dispatch. The window procedure notes application messages in
// one list that outlives each test, so set-up has to empty both queue and list before a test posts
// anything. Each test then compares what was dispatched, from the list, with what is still queued.
std::vector<std::pair<HWND, UINT>>& seen() {
    static std::vector<std::pair<HWND, UINT>> s;
    return s;
}

LRESULT recording_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Messages below WM_USER, such as paints and activation, would upset the exact counts, so they
    // are passed on unrecorded.
    if (m >= WM_USER) seen().emplace_back(h, m);
    return DefWindowProcA(h, m, w, l);
}

class Pump : public ::testing::Test {
protected:
    void SetUp() override {
        kestrova::clock::use_manual(1'000'000'000'000LL);
        ASSERT_NE(kestrova::ui::start_display({"headless"}), nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = recording_proc;
        wc.lpszClassName = "KsPumpTest";
        RegisterClassA(&wc);
        waiting = CreateWindowExA(0, "KsPumpTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        other = CreateWindowExA(0, "KsPumpTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        // Cleared last, since dispatching the leftovers of window creation could itself add
        // entries.
        seen().clear();
    }
    void TearDown() override {
        DestroyWindow(waiting);
        DestroyWindow(other);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        kestrova::ui::stop_display();
        kestrova::clock::use_real();
    }
    int pending_for(HWND h) {
        int n = 0;
        // Counting removes the messages, so a second call would give 0.
        MSG m;
        while (PeekMessageA(&m, h, 0, 0, PM_REMOVE)) ++n;
        return n;
    }
    HWND waiting = nullptr, other = nullptr;
};

TEST_F(Pump, HandlesAtMostElevenAndLeavesTheRest) {
    // Of 15 messages, 11 are dispatched and 4 stay queued.
    for (int i = 0; i < 15; ++i) PostMessageA(other, WM_USER + 1, static_cast<WPARAM>(i), 0);
    PumpMessages(waiting);
    EXPECT_EQ(seen().size(), 11u);
    EXPECT_EQ(pending_for(other), 4);
}

TEST_F(Pump, TheWaitingWindowsMessagesWaitUntilAfterThePump) {
    // Posted first, so finding only the other window's message recorded shows that this one was
    // passed over, not merely not reached.
    PostMessageA(waiting, WM_USER + 2, 0, 0);
    PostMessageA(other, WM_USER + 3, 0, 0);
    PumpMessages(waiting);
    ASSERT_EQ(seen().size(), 1u);
    EXPECT_EQ(seen()[0].first, other);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, waiting, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
}

TEST_F(Pump, AQuitRequestStopsThePumpAndStillReachesTheMainLoop) {
    // Windows delivers WM_QUIT only once no posted messages remain, so the message posted after it
    // is still handled first.
    PostQuitMessage(4);
    PostMessageA(other, WM_USER + 1, 0, 0);
    PumpMessages(waiting);
    MSG m;
    // The posted message came first; the quit request is there again after it.
    EXPECT_EQ(seen().size(), 1u);
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
    // The exit code has to survive along with the quit request.
    EXPECT_EQ(m.wParam, 4u);
}

TEST_F(Pump, AnInvalidatedWaitingWindowDoesNotFillTheQueueWithPaints) {
    ShowWindow(waiting, SW_SHOWNA);
    // Windows keeps producing WM_PAINT while a window has an invalid area; taking the message off
    // the queue does not end it.
    InvalidateRect(waiting, nullptr, TRUE);
    PumpMessages(waiting);
    MSG m;
    int posted_paints = 0;
    while (PeekMessageA(&m, waiting, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        ++posted_paints;
        // Without validation this loop would not end.
        ValidateRect(waiting, nullptr);
    }
    EXPECT_LE(posted_paints, 1);
}

}  // namespace
