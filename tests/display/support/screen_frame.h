#pragma once
// The screens under the headless display on a frozen clock: a small main
// frame owning the page's back buffer drives screens in the screen base's
// order (create, context, title strip, enter, layout, translation look,
// activate; then deactivate, leave, destroy) and records every command
// posted to it. Header only, so every display test program can use it:
//
//     class MyTest : public kestrova::test::ScreenTest {};
//     TEST_F(MyTest, ...) {
//         auto* s = new MyScreen;           // the frame's window destroys it
//         ASSERT_TRUE(frame().Show(s));
//         move_to(s, 120, 200);
//         advance(200);                     // the hover tick
//         EXPECT_EQ(pixel(120, 200), ...);  // what the screen shows
//     }
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/config/course_config.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/buffer_view.h"
#include "display/screens/display_host.h"
#include "platform/afx/afx.h"
#include "platform/backend/headless_backend.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/registry/registry.h"
#include "platform/ui/display.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {

class ScreenFrame : public CFrameWnd {
public:
    // The page: a borderless top-level window at (0, 0) whose client area is
    // the page, and a back buffer of that size and depth.
    BOOL CreatePage(int width, int height, int bitsPerPixel) {
        if (!buffer.Create(width, height, bitsPerPixel)) return FALSE;
        return Create(nullptr, "Kestrova", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, nullptr);
    }

    // Brings a new screen in as the main frame does: Create (style 0, child
    // id 0, this frame as parent), SetContext when a context is given,
    // AddControl with the title strip when given, Enter, Layout into `area`
    // (the whole page when null) at buffer origin (0, 0), IsTranslationShown,
    // Activate. The screen becomes current; false when Create or Enter
    // refuses (the screen is then deleted).
    bool Show(CVueBase* screen, CContexte* context = nullptr, CInterfaceControle* title = nullptr,
              const RECT* area = nullptr) {
        if (!screen->Create(nullptr, nullptr, 0, CRect(0, 0, 0, 0), this, 0, nullptr)) return false;
        if (context) screen->SetContext(context);
        if (title) screen->AddControl(title);
        if (!screen->Enter()) {
            screen->DestroyWindow();
            return false;
        }
        if (current) Leave();
        current = screen;
        const CRect page = area ? CRect(*area) : CRect(0, 0, buffer.m_pDib->GetWidth(), buffer.m_pDib->GetHeight());
        CRect out;
        screen->Layout(&out, &buffer, page.left, page.top, page.right, page.bottom, 0, 0);
        translation_shown = screen->IsTranslationShown();
        screen->Activate();
        return true;
    }

    // Leaves the current screen: Deactivate, Leave, its window destroyed
    // (which deletes it).
    void Leave() {
        if (!current) return;
        CVueBase* s = current;
        current = nullptr;
        s->Deactivate();
        s->Leave();
        if (s->m_hWnd) s->DestroyWindow();
    }

    CDibDC buffer;
    CVueBase* current = nullptr;
    BOOL translation_shown = FALSE;
    // Commands posted or sent to the frame (WM_COMMAND with lParam 0), in
    // arrival order; notifications of child controls are not commands.
    std::vector<UINT> commands;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam == 0) commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

// What the tests say about the application.
class FakeDisplayHost : public DisplayHost {
public:
    BOOL HasCurrentCourse() override { return course; }
    CString GetCurrentCourseTitle() override { return course ? title : CString(); }
    BOOL HasSeveralHomeImages() override { return several_home_images; }
    BOOL HasVideo() override { return video; }
    BOOL course = FALSE;
    CString title;
    BOOL several_home_images = FALSE;
    BOOL video = FALSE;
};

struct PageFormat {
    int width = 640;
    int height = 480;
    int bits = 8;
};

class ScreenTest : public ::testing::Test {
protected:
    // The page a test runs on; override to change it.
    virtual PageFormat page() const { return PageFormat{}; }

    void SetUp() override {
        home_ = std::make_unique<TempHome>();
        // The profile of this test's home, not a hive an earlier test loaded.
        kestrova::registry_reset_for_tests();
        clock::use_manual(1'000'000'000'000LL);
        const PageFormat f = page();
        display::ScreenSurface::instance().set_format({f.width, f.height, f.bits});
        display::SystemPalette::instance().reset();
        ASSERT_NE(ui::start_display({"headless"}), nullptr);
        ASSERT_NE(ui::headless_display(), nullptr);
        // The display starts in its first mode: switch to the page's.
        if (GetSystemMetrics(SM_CXSCREEN) != f.width || GetSystemMetrics(SM_CYSCREEN) != f.height ||
            ui::screen_device_caps(BITSPIXEL) != f.bits) {
            DEVMODEA mode{};
            mode.dmSize = sizeof mode;
            mode.dmPelsWidth = static_cast<DWORD>(f.width);
            mode.dmPelsHeight = static_cast<DWORD>(f.height);
            mode.dmBitsPerPel = static_cast<DWORD>(f.bits);
            mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
            ASSERT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);
        }
        g_CourseConfig.SetScreenMetrics(f.width, f.height, static_cast<WORD>(f.bits));
        SetDisplayHost(&host_);
        app_ = std::make_unique<CWinApp>("ScreenTest");
        frame_ = new ScreenFrame;
        ASSERT_TRUE(frame_->CreatePage(f.width, f.height, f.bits));
        app_->m_pMainWnd = frame_;
        ::SetActiveWindow(frame_->m_hWnd);
        pump();
    }

    void TearDown() override {
        if (frame_ && frame_->m_hWnd) {
            frame_->Leave();
            frame_->DestroyWindow();
        }
        frame_ = nullptr;
        pump();
        if (app_) app_->m_pMainWnd = nullptr;
        app_.reset();
        ReleaseCapture();
        kestrova::afx::delete_temporary_windows();
        ChangeDisplaySettingsA(nullptr, 0);
        ui::stop_display();
        SetDisplayHost(nullptr);
        g_CourseConfig.SetScreenMetrics(640, 480, 8);
        clock::use_real();
        kestrova::registry_reset_for_tests();
        home_.reset();
    }

    // Takes and dispatches everything waiting, through the thread's
    // PreTranslateMessage chain (as the message loop does).
    void pump() {
        MSG m;
        for (int guard = 0; guard < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
            if (m.message == WM_QUIT) continue;
            if (!AfxPreTranslateMessage(&m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        }
    }
    // Moves the program clock on in steps of at most 10 ms, pumping after
    // each, so every timer due on the way fires.
    void advance(int ms) {
        pump();
        while (ms > 0) {
            const int step = ms < 10 ? ms : 10;
            clock::advance_ms(step);
            ms -= step;
            pump();
        }
    }

    display::HeadlessBackend& screen() { return *ui::headless_display(); }
    ScreenFrame& frame() { return *frame_; }
    FakeDisplayHost& host() { return host_; }

    // Client point of a window to screen coordinates.
    static POINT on_screen(CWnd* w, int x, int y) {
        POINT p{x, y};
        ::ClientToScreen(w->m_hWnd, &p);
        return p;
    }
    void move_to(CWnd* w, int x, int y) {
        const POINT p = on_screen(w, x, y);
        screen().move_mouse(p.x, p.y);
        pump();
    }
    void press(CWnd* w, int x, int y) {
        const POINT p = on_screen(w, x, y);
        screen().press(display::MouseButton::left, p.x, p.y);
        pump();
    }
    void release(CWnd* w, int x, int y) {
        const POINT p = on_screen(w, x, y);
        screen().release(display::MouseButton::left, p.x, p.y);
        pump();
    }
    void click(CWnd* w, int x, int y) {
        press(w, x, y);
        release(w, x, y);
    }

    // The value the screen shows at a point: a palette index at 8 bits, the
    // raw pixel at 16 and 32.
    static uint32_t pixel(int x, int y) {
        display::SurfaceLock lock(display::ScreenSurface::instance());
        return lock.pixel(x, y);
    }
    // The back buffer's byte at a buffer point (8-bit pages).
    uint8_t buffer_index(int x, int y) { return *frame_->buffer.m_pDib->GetPixelAddress(x, y); }

    std::unique_ptr<TempHome> home_;
    std::unique_ptr<CWinApp> app_;
    ScreenFrame* frame_ = nullptr;
    FakeDisplayHost host_;
};

}  // namespace kestrova::test
