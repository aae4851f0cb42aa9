/*
 * Stands up what a framework test needs and takes it down again: a headless display on a frozen
 * clock, an application object and a host for strings. SetUp stops at a failed assertion if no
 * headless display starts, so app_ can still be empty when TearDown runs. Between the two, tests
 * inject input and call pump to carry the waiting messages to their windows. The free functions
 * measure fonts, describe a dialog and make a frame.
 */
#include "afx_fixture.h"

#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/resources/resource.h"

namespace kestrova::test {

void AfxTest::SetUp() {
    SetStringHost(&resource_string_host());
    clock::use_manual(1'000'000'000'000LL);
    display::ScreenSurface::instance().set_format({640, 480, 8});
    display::SystemPalette::instance().reset();
    ASSERT_NE(ui::start_display({"headless"}), nullptr);
    ASSERT_NE(ui::headless_display(), nullptr);
    app_ = make_app();
}

void AfxTest::TearDown() {
    // The main window is destroyed while the application object still exists, and the pump after
    // it handles what the destruction left in the queue before app_ goes.
    if (app_ && app_->m_pMainWnd && app_->m_pMainWnd->m_hWnd) app_->m_pMainWnd->DestroyWindow();
    pump();
    app_.reset();
    ReleaseCapture();
    kestrova::afx::delete_temporary_windows();
    ui::stop_display();
    clock::use_real();
    SetStringHost(nullptr);
}

void AfxTest::pump() {
    MSG m;
    // The guard ends the loop after 10000 messages, so windows that keep producing messages cannot
    // hang a test. WM_QUIT is taken out and dropped, and pumping goes on behind it.
    for (int guard = 0; guard < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
        if (m.message == WM_QUIT) continue;
        if (!AfxPreTranslateMessage(&m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
}

POINT AfxTest::centre(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void AfxTest::click(HWND hwnd) {
    const POINT p = centre(hwnd);
    screen().click(p.x, p.y);
}

TEXTMETRICA font_metrics(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // A font must not stay selected in a device context that is given back, so the old one returns
    // first.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm;
}

int text_width(HFONT font, const std::string& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

kestrova::afx::DialogTemplate small_dialog() {
    kestrova::afx::DialogTemplate t;
    t.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.x = 10;
    t.y = 10;
    t.cx = 120;
    t.cy = 60;
    t.point_size = 8;
    kestrova::afx::DialogItem ok;
    ok.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
    ok.x = 10;
    ok.y = 40;
    ok.cx = 40;
    ok.cy = 14;
    ok.id = IDOK;
    ok.class_name = "Button";
    ok.text = "OK";
    t.items.push_back(ok);
    return t;
}

CFrameWnd* new_frame(DWORD style) {
    auto* frame = new CFrameWnd;
    if (!frame->Create(nullptr, "Main", style, CRect(0, 0, 300, 200))) {
        delete frame;
        ADD_FAILURE() << "the frame window could not be made";
        return nullptr;
    }
    return frame;
}

}  // namespace kestrova::test
