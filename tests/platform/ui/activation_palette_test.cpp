// A window coming forward on a palette screen is asked to realise its
// palette (WM_QUERYNEWPALETTE) before it hears that it is active; on a
// screen without a palette it is not asked.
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

}  // namespace
}  // namespace kestrova::test
