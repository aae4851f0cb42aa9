/*
 * Gives each test a headless 640 by 480 screen of 8-bit colour and a manual clock, and takes them
 * down afterwards. Windows from make are tied to a palette index, which paint_proc fills into the
 * shared surface when a paint arrives, after logging the message if it is one of interest. A test
 * pumps the queue, then reads the log or a pixel. The log, paint counts and colours are static
 * because a window procedure has no test object, so setup has to clear them.
 */
#include "ui_fixture.h"

namespace kestrova::test {

namespace {
// Messages outside this list, such as WM_CREATE, stay out of the log, so tests can compare whole
// lists. The test against WM_USER also lets in registered messages, which start at 0xC000.
bool interesting(UINT m) {
    return m == WM_PAINT || m == WM_TIMER || m == WM_ERASEBKGND || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
           (m >= WM_KEYFIRST && m <= WM_KEYLAST) || m >= WM_USER || m == WM_DISPLAYCHANGE || m == WM_COMMAND ||
           m == WM_CONTEXTMENU || m == WM_MEASUREITEM || m == WM_DRAWITEM;
}
}  // namespace

std::map<HWND, int>& UiTest::colours() {
    static std::map<HWND, int> m;
    return m;
}
std::map<HWND, int>& UiTest::paints() {
    static std::map<HWND, int> m;
    return m;
}
std::vector<Logged>& UiTest::log() {
    static std::vector<Logged> l;
    return l;
}

LRESULT UiTest::paint_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (interesting(msg)) log().push_back(Logged{hwnd, msg, wparam, lparam});
    if (msg == WM_PAINT) {
        ++paints()[hwnd];
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        // A window without an entry counts as -1 and paints nothing, as happens for one created
        // without make.
        int colour = colours().count(hwnd) ? colours()[hwnd] : -1;
        if (colour >= 0) {
            ui::RectRegion clip = ui::paint_clip_region(hwnd);
            display::SurfaceLock lock;
            for (const RECT& r : clip.rects()) lock.fill(r, static_cast<uint32_t>(colour));
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

void UiTest::SetUp() {
    clock::use_manual(1'000'000'000'000LL);
    display::ScreenSurface::instance().set_format({640, 480, 8});
    display::SystemPalette::instance().reset();
    ASSERT_NE(ui::start_display({"headless"}), nullptr);
    ASSERT_NE(ui::headless_display(), nullptr);
    for (const char* name : {"KsPaint", "KsDbl", "KsSave"}) {
        WNDCLASSA wc{};
        wc.style = std::string(name) == "KsDbl" ? CS_DBLCLKS : std::string(name) == "KsSave" ? CS_SAVEBITS : 0;
        wc.lpfnWndProc = paint_proc;
        wc.lpszClassName = name;
        RegisterClassA(&wc);  // fails harmlessly after the first test
    }
    {
        display::SurfaceLock lock;
        lock.fill(RECT{0, 0, 640, 480}, 0);
    }
    log().clear();
    paints().clear();
    colours().clear();
}

void UiTest::TearDown() {
    // Newest first, so windows made later go before the parents they were given; IsWindow passes
    // over those already destroyed by the test or along with an owner.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        if (IsWindow(*it)) DestroyWindow(*it);
    pump();
    ReleaseCapture();
    ClipCursor(nullptr);
    ui::stop_display();
    clock::use_real();
}

HWND UiTest::make(DWORD style, int x, int y, int w, int h, HWND parent, int colour, const char* cls) {
    HWND hwnd = CreateWindowExA(0, cls, "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    colours()[hwnd] = colour;
    made_.push_back(hwnd);
    return hwnd;
}

void UiTest::pump() {
    MSG m;
    // A window that never validates its area would be sent paints without end, so the count stops
    // the loop.
    for (int guard = 0; guard < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
        if (m.message == WM_QUIT) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

uint32_t UiTest::pixel(int x, int y) {
    display::SurfaceLock lock;
    return lock.pixel(x, y);
}

display::HeadlessBackend& UiTest::screen() { return *ui::headless_display(); }

std::vector<UINT> UiTest::messages_of(HWND hwnd) const {
    std::vector<UINT> out;
    for (const Logged& l : log())
        if (l.hwnd == hwnd) out.push_back(l.msg);
    return out;
}

void UiTest::clear_log() { log().clear(); }

}  // namespace kestrova::test
