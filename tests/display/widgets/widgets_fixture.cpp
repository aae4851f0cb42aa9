/*
 * Sets up and takes down a headless desktop with a manual clock and an application object for each
 * widget test, and feeds it input. Clicks and keys go in through the headless display, and pump
 * delivers what is waiting. Steps meant for a modal loop wait in one static queue, which timers
 * empty from the front and TearDown clears.
 */
#include "widgets_fixture.h"

#include <deque>

#include "core/config/course_config.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"

namespace kestrova::test {

namespace {
// Static because a timer callback is a plain function pointer and cannot carry the step itself.
std::deque<std::function<void()>>& pending_steps() {
    static std::deque<std::function<void()>> steps;
    return steps;
}
}  // namespace

void WidgetsTest::SetUp() {
    home_ = std::make_unique<TempHome>();
    clock::use_manual(1'000'000'000'000LL);
    // No click of an earlier test pairs with this test's first one.
    clock::advance_ms(2000);
    display::ScreenSurface::instance().set_format({640, 480, 8});
    display::SystemPalette::instance().reset();
    ASSERT_NE(ui::start_display({"headless"}), nullptr);
    ASSERT_NE(ui::headless_display(), nullptr);
    app_ = std::make_unique<CWinApp>("WidgetsTest");
    set_page_width(640);
}

void WidgetsTest::TearDown() {
    // Cleared first, so that a timer still due during the pump below finds no step and does
    // nothing.
    pending_steps().clear();
    if (app_ && app_->m_pMainWnd && app_->m_pMainWnd->m_hWnd) app_->m_pMainWnd->DestroyWindow();
    // Delivers what destroying the main window left behind while the application object still
    // exists.
    pump();
    app_.reset();
    ReleaseCapture();
    kestrova::afx::delete_temporary_windows();
    ui::stop_display();
    clock::use_real();
    set_page_width(640);
    home_.reset();
}

void WidgetsTest::pump() {
    MSG m;
    // The bound stops a window that keeps posting messages to itself from hanging the test.
    for (int guard = 0; guard < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
        // A quit message is dropped, so it ends neither this loop nor a later one.
        if (m.message == WM_QUIT) continue;
        if (!AfxPreTranslateMessage(&m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
}

POINT WidgetsTest::centre(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void WidgetsTest::click(HWND hwnd) {
    const POINT p = centre(hwnd);
    ui::headless_display()->click(p.x, p.y);
}

void WidgetsTest::key(UINT vk, int ch) {
    ui::headless_display()->key_down(vk, ch);
    ui::headless_display()->key_up(vk);
}

void WidgetsTest::when_modal(std::function<void()> step, UINT delay) {
    pending_steps().push_back(std::move(step));
    SetTimer(nullptr, 0, delay, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (pending_steps().empty()) return;
        // Taken off the queue before it runs: a step may open another modal loop, whose timer must
        // find the next step at the front.
        auto next = std::move(pending_steps().front());
        pending_steps().pop_front();
        next();
    });
    // Moves past the due time, as the manual clock would not reach it by itself.
    clock::advance_ms(delay + 10);
}

void WidgetsTest::set_page_width(int width) {
    g_CourseConfig.SetScreenMetrics(width, width * 3 / 4, 8);
}

}  // namespace kestrova::test
