// The headless screen: screenshots of the presented colours, palette changes
// that recolour what is drawn, and the backend choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/backend/backend.h"
#include "platform/backend/png_writer.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/ui/display.h"
#include "scene.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

// Each test starts on a 640x480 screen at 8 bits, so pixels are palette indices until a test sets
// another depth. A test puts its windows in `windows`, and TearDown destroys them and drains the
// queue while the display still runs.
class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        // Surface and palette are process-wide singletons, so the format or entries an earlier
        // test left behind are replaced here.
        display::ScreenSurface::instance().set_format({640, 480, 8});
        display::SystemPalette::instance().reset();
        ASSERT_NE(ui::start_display({"headless"}), nullptr);
    }
    void TearDown() override {
        for (HWND h : windows) DestroyWindow(h);
        pump_messages();
        ui::stop_display();
    }
    std::vector<HWND> windows;
};

int paints = 0;
LRESULT counting_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_PAINT) {
        ++paints;
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        // The last 100 is a palette index, not a size. The lock is a temporary, so it ends with
        // this statement.
        display::SurfaceLock().fill(RECT{0, 0, 100, 100}, 100);  // let go before EndPaint
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

TEST_F(Headless, APaletteChangeRecoloursDrawnPixelsWithoutAnyPaint) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = counting_proc;
    wc.lpszClassName = "KsCounting";
    RegisterClassA(&wc);
    PALETTEENTRY first{10, 20, 30, 0}, second{200, 100, 0, 0};
    // Entry 100 gets its colour before the window first paints with that index.
    display::SystemPalette::instance().set_entries(100, 1, &first);
    windows.push_back(CreateWindowExA(0, "KsCounting", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                      nullptr, nullptr));
    pump_messages();
    ASSERT_EQ(paints, 1);
    display::HeadlessBackend& screen = *ui::headless_display();
    // The pixel still holds index 100; the screenshot looks it up as 10, 20, 30, which is 0x0A,
    // 0x14, 0x1E.
    EXPECT_EQ(screen.screenshot().at(50, 50), 0x0A141Eu);
    EXPECT_EQ(display::SystemPalette::instance().animate_entries(100, 1, &second), 1u);
    // No message is pumped since the animation, so the new colour (200 is 0xC8, 100 is 0x64) can
    // only come from converting the same index again.
    EXPECT_EQ(screen.screenshot().at(50, 50), 0xC86400u);
    // Delivers any WM_PAINT the animation might have queued; without this the count below would
    // prove nothing.
    pump_messages();
    EXPECT_EQ(paints, 1) << "the colours changed at presentation, nothing repainted";
}

TEST_F(Headless, StaticColoursStayUnlessStaticUseIsOff) {
    auto& pal = display::SystemPalette::instance();
    PALETTEENTRY grey{1, 2, 3, 0}, out;
    EXPECT_EQ(pal.set_entries(5, 1, &grey), 0u);
    pal.get_entries(5, 1, &out);
    EXPECT_EQ(out.peRed, 128);  // entry 5 is the static dark magenta
    // The call returns the use that was in force before it.
    EXPECT_EQ(pal.set_static_use(SYSPAL_NOSTATIC), static_cast<UINT>(SYSPAL_STATIC));
    EXPECT_EQ(pal.set_entries(5, 1, &grey), 1u);
    EXPECT_EQ(pal.set_entries(0, 1, &grey), 0u) << "black stays with no static colours";
    pal.set_static_use(SYSPAL_STATIC);
    pal.get_entries(5, 1, &out);
    EXPECT_EQ(out.peRed, 128) << "static use restores the static colours";
}

TEST_F(Headless, ScreenshotFileHoldsThePresentedColours) {
    windows = build_scene();
    TempFolder folder;
    std::string path = folder.str() + "shot.png";
    ASSERT_TRUE(ui::headless_display()->save_screenshot(path));
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    display::RgbFrame png = decode_png(s.str());
    display::RgbFrame now = headless_colours();
    // decode_png gives an empty frame on error, so the size is asserted before single pixels are
    // read.
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 480);
    EXPECT_EQ(png.pixels, now.pixels);
    // Worked out by hand from the scene: window A's own colour, its children,
    // the static red inside B, the black desktop.
    EXPECT_EQ(png.at(25, 25), 0xC81E28u);
    // Child 11 starts at 20+20, so it covers 40 to 159 across and 40 to 139 down; 25,25 above lies
    // in A but left of it.
    EXPECT_EQ(png.at(45, 45), 0x14B43Cu);
    EXPECT_EQ(png.at(120, 100), 0xFADC0Au) << "the upper child over the lower";
    // This point lies in A, in B and in B's child, which starts at 250+30, 150+30.
    EXPECT_EQ(png.at(300, 190), 0xFF0000u);
    EXPECT_EQ(png.at(600, 10), 0x000000u);
    EXPECT_FALSE(display::write_png(folder.str() + "missing/x.png", now));
}

TEST_F(Headless, OtherDepthsPresentTheirOwnColours) {
    display::ScreenSurface::instance().set_format({640, 480, 16});
    {
        display::SurfaceLock lock;
        lock.fill(RECT{0, 0, 2, 1}, 0xF800);  // 5-6-5 red
    }
    // Reads the second pixel, so a wrong pixel width would show; five full red bits must widen to
    // 0xFF, not 0xF8.
    EXPECT_EQ(headless_colours().at(1, 0), 0xFF0000u);
    display::ScreenSurface::instance().set_format({640, 480, 32});
    {
        display::SurfaceLock lock;
        lock.fill(RECT{0, 0, 2, 1}, 0x123456);
    }
    EXPECT_EQ(headless_colours().at(1, 0), 0x123456u);
}

TEST(BackendChoice, HeadlessWhenAskedOrWithoutADisplay) {
    const char* saved = std::getenv("DISPLAY");
    // Copied because the setenv calls below may invalidate the pointer getenv gave; afterwards
    // `saved` only tells whether there was a value.
    std::string keep = saved ? saved : "";
    setenv("DISPLAY", ":42", 1);
    unsetenv("KESTROVA_BACKEND");
    EXPECT_EQ(display::choose_backend_kind(""), display::BackendKind::sdl);
    EXPECT_EQ(display::choose_backend_kind("headless"), display::BackendKind::headless);
    setenv("KESTROVA_BACKEND", "headless", 1);
    EXPECT_EQ(display::choose_backend_kind(""), display::BackendKind::headless);
    unsetenv("KESTROVA_BACKEND");
    unsetenv("DISPLAY");
    // Both display variables must be gone before the choice falls back to headless.
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(display::choose_backend_kind(""), display::BackendKind::headless);
    // A window asked for is tried (and its start says why it cannot show).
    EXPECT_EQ(display::choose_backend_kind("sdl"), display::BackendKind::sdl);
    setenv("KESTROVA_BACKEND", "sdl", 1);
    EXPECT_EQ(display::choose_backend_kind(""), display::BackendKind::sdl);
    // The argument wins over the environment variable, which still says sdl here.
    EXPECT_EQ(display::choose_backend_kind("headless"), display::BackendKind::headless);
    unsetenv("KESTROVA_BACKEND");
    if (saved) setenv("DISPLAY", keep.c_str(), 1);
}

}  // namespace
}  // namespace kestrova::test
