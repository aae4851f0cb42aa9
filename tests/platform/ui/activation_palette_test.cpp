// A window coming forward on a palette screen is asked to realise its
// palette (WM_QUERYNEWPALETTE) before it hears that it is active; on a
// screen without a palette it is not asked. The program becoming or ceasing
// to be the active application (the backend's window taking or losing the
// focus) tells every top-level window (WM_ACTIVATEAPP). Sizing a window
// asks it for its tracking sizes first (WM_GETMINMAXINFO).
#include <algorithm>
#include <vector>

#include "ui_fixture.h"

namespace kestrova::test {
namespace {

std::vector<std::pair<HWND, UINT>>& activation_log() {
    static std::vector<std::pair<HWND, UINT>> l;
    return l;
}

LRESULT activation_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_QUERYNEWPALETTE || msg == WM_ACTIVATE || msg == WM_NCACTIVATE) activation_log().push_back({hwnd, msg});
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

TEST_F(UiTest, ActivationAsksTheNewWindowForItsPaletteOnPaletteScreens) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = activation_proc;
    wc.lpszClassName = "KsActivation";
    RegisterClassA(&wc);
    for (int bits : {8, 16}) {
        display::ScreenSurface::instance().set_format({640, 480, bits});
        HWND a = make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, -1, "KsActivation");
        HWND b = make(WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, nullptr, -1, "KsActivation");
        SetActiveWindow(a);
        activation_log().clear();
        SetActiveWindow(b);
        std::vector<std::pair<HWND, UINT>> expected = {{a, WM_NCACTIVATE}, {a, WM_ACTIVATE}};
        if (bits == 8) expected.push_back({b, WM_QUERYNEWPALETTE});
        expected.push_back({b, WM_NCACTIVATE});
        expected.push_back({b, WM_ACTIVATE});
        EXPECT_EQ(activation_log(), expected) << bits << " bits";
        DestroyWindow(b);
        DestroyWindow(a);
    }
}

struct AppLog {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    bool operator==(const AppLog&) const = default;
};
std::vector<AppLog>& app_log() {
    static std::vector<AppLog> l;
    return l;
}

LRESULT app_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_ACTIVATEAPP || msg == WM_QUERYNEWPALETTE) app_log().push_back({hwnd, msg, wparam});
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

TEST_F(UiTest, TheApplicationsFocusReachesEveryTopLevelWindowOnceAChange) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = app_proc;
    wc.lpszClassName = "KsAppActivation";
    RegisterClassA(&wc);
    display::ScreenSurface::instance().set_format({640, 480, 8});
    HWND a = make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, -1, "KsAppActivation");
    HWND hidden = make(WS_POPUP, 60, 0, 50, 50, nullptr, -1, "KsAppActivation");
    HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, -1, "KsAppActivation");
    SetActiveWindow(a);
    pump();
    app_log().clear();

    screen().set_focus(false);  // as the backend's window losing the focus
    pump();
    auto sorted = [] {
        auto l = app_log();
        std::sort(l.begin(), l.end(), [](const AppLog& x, const AppLog& y) { return x.hwnd < y.hwnd; });
        return l;
    };
    std::vector<AppLog> lost = {{a, WM_ACTIVATEAPP, FALSE}, {hidden, WM_ACTIVATEAPP, FALSE}};
    std::sort(lost.begin(), lost.end(), [](const AppLog& x, const AppLog& y) { return x.hwnd < y.hwnd; });
    EXPECT_EQ(sorted(), lost);  // top-level windows, shown or not; never a child
    EXPECT_FALSE(ui::is_application_active());

    app_log().clear();
    ui::set_application_active(false);  // no change: nothing said
    pump();
    EXPECT_TRUE(app_log().empty());

    ui::set_application_active(true);
    pump();
    ASSERT_EQ(app_log().size(), 3u);
    EXPECT_EQ(app_log().back(), (AppLog{a, WM_QUERYNEWPALETTE, 0}));  // the active one, on a palette screen
    EXPECT_TRUE(ui::is_application_active());
    (void)child;
}

struct Tracking {
    POINT minTrack{0, 0}, maxTrack{0, 0}, maxSize{0, 0}, maxPosition{0, 0};
    int asked = 0;
};
Tracking& tracking() {
    static Tracking t;
    return t;
}

LRESULT tracking_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        ++tracking().asked;
        if (tracking().minTrack.x) info->ptMinTrackSize = tracking().minTrack;
        if (tracking().maxTrack.x) info->ptMaxTrackSize = tracking().maxTrack;
        if (tracking().maxSize.x) {
            info->ptMaxSize = tracking().maxSize;
            info->ptMaxPosition = tracking().maxPosition;
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

TEST_F(UiTest, SizingKeepsWithinTheTrackingSizesTheWindowGives) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = tracking_proc;
    wc.lpszClassName = "KsTracking";
    RegisterClassA(&wc);
    tracking() = Tracking{{200, 150}, {400, 300}, {320, 240}, {10, 20}};
    auto size_of = [](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        return std::pair<LONG, LONG>{r.right - r.left, r.bottom - r.top};
    };
    struct Case {
        DWORD style;
        bool obeys;
    } cases[] = {
        {WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, true},  // neither popup nor child
        {WS_POPUP | WS_THICKFRAME | WS_VISIBLE, true},    // a sizing frame
        {WS_POPUP | WS_VISIBLE, false},
    };
    for (const Case& c : cases) {
        HWND h = make(c.style, 0, 0, 250, 200, nullptr, -1, "KsTracking");
        tracking().asked = 0;
        MoveWindow(h, 0, 0, 1000, 1000, TRUE);
        using Size = std::pair<LONG, LONG>;
        EXPECT_EQ(size_of(h), (c.obeys ? Size{400, 300} : Size{1000, 1000})) << c.style;
        SetWindowPos(h, nullptr, 0, 0, 10, 10, SWP_NOZORDER | SWP_NOMOVE);
        EXPECT_EQ(size_of(h), (c.obeys ? Size{200, 150} : Size{10, 10})) << c.style;
        EXPECT_EQ(tracking().asked > 0, c.obeys) << c.style;
        // Moving alone asks nothing.
        tracking().asked = 0;
        SetWindowPos(h, nullptr, 5, 5, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        EXPECT_EQ(tracking().asked, 0) << c.style;
        // Maximised: where and how big the window says, whatever its style.
        ShowWindow(h, SW_SHOWMAXIMIZED);
        RECT r{};
        GetWindowRect(h, &r);
        EXPECT_EQ(r.left, 10) << c.style;
        EXPECT_EQ(r.top, 20) << c.style;
        EXPECT_EQ(size_of(h), (std::pair<LONG, LONG>{320, 240})) << c.style;
        DestroyWindow(h);
    }
    // A child is never asked.
    HWND parent = make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, -1);
    HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, -1, "KsTracking");
    tracking().asked = 0;
    MoveWindow(child, 0, 0, 500, 5, TRUE);
    EXPECT_EQ(tracking().asked, 0);
    EXPECT_EQ(size_of(child), (std::pair<LONG, LONG>{500, 5}));
    tracking() = Tracking{};
}

}  // namespace
}  // namespace kestrova::test
