// The SDL window on an X server of the test's own (Xvfb): it shows exactly
// what the headless screen holds (the X server's own picture of it, and the
// window's surface read back, also scaled to a larger window), a program's
// input pushed into SDL's queue reaches the window system as the headless
// display's does, the machine's own pointer is left out once the display is
// driven, and no GL driver is loaded for any of it.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/backend/screen_surface.h"
#include "platform/backend/sdl_backend.h"
#include "platform/backend/system_palette.h"
#include "platform/ui/display.h"
#include "platform/ui/input.h"
#include "platform/ui/message.h"
#include "scene.h"
#include "tests/support/real_time.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/x_window_watch.h"

extern char** environ;

namespace kestrova::test {
namespace {

// The pixels of an X window dump (ZPixmap, 24 or 32 bits per pixel).
bool read_xwd(const std::string& bytes, display::RgbFrame& out) {
    if (bytes.size() < 100) return false;
    auto be = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
    };
    uint32_t header = be(0), format = be(8), w = be(16), h = be(20), order = be(28), bpp = be(44), line = be(48);
    uint32_t rmask = be(56), gmask = be(60), bmask = be(64), ncolors = be(76);
    if (format != 2 || (bpp != 32 && bpp != 24) || w == 0 || h == 0 || w > 8192 || h > 8192) return false;
    size_t data = static_cast<size_t>(header) + static_cast<size_t>(ncolors) * 12;
    if (data + static_cast<size_t>(line) * h > bytes.size() || line < w * (bpp / 8)) return false;
    auto shift_of = [](uint32_t m) {
        int s = 0;
        while (m && !(m & 1)) {
            m >>= 1;
            ++s;
        }
        return s;
    };
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.pixels.resize(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + data + y * line + x * (bpp / 8));
            uint32_t v = 0;
            for (uint32_t i = 0; i < bpp / 8; ++i) v |= uint32_t(p[i]) << (order == 0 ? 8 * i : 8 * (bpp / 8 - 1 - i));
            uint32_t r = (v & rmask) >> shift_of(rmask), g = (v & gmask) >> shift_of(gmask), b = (v & bmask) >> shift_of(bmask);
            out.pixels[y * w + x] = (r << 16) | (g << 8) | b;
        }
    return true;
}

// The X server's picture of its whole screen, through xwd.
bool x_screen(const std::string& xwd, const std::string& display_name, const TempFolder& folder,
              display::RgbFrame& out) {
    const std::string dump = folder.str() + "root.xwd";
    std::vector<std::string> args{xwd, "-root", "-silent", "-display", display_name};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, dump.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::ifstream f(dump, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return read_xwd(s.str(), out);
}

// How many pixels of the screen's size differ (the first few said).
int differing(const display::RgbFrame& shown, const display::RgbFrame& expected, const char* what) {
    int wrong = 0;
    if (shown.width < expected.width || shown.height < expected.height) return expected.width * expected.height;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (shown.at(x, y) != expected.at(x, y) && ++wrong <= 5)
                ADD_FAILURE() << what << " pixel " << x << "," << y << ": " << std::hex << shown.at(x, y)
                              << ", headless " << expected.at(x, y);
    return wrong;
}

// Input messages as a window receives them: what, where, which key or
// character.
struct Heard {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool operator==(const Heard&) const = default;
};
std::vector<Heard> g_heard;

LRESULT hearing_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    const bool mouse = msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK;
    const bool keys = msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
    // A key's flags hold its repeat and state bits, which say nothing here.
    if (mouse || keys) g_heard.push_back(Heard{msg, wparam, mouse ? lparam : 0});
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

void pump_translating() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Pumps until `done` holds, however long a loaded machine takes (see
// HoldsWithin).
bool pump_until(const std::function<bool()>& done) {
    return HoldsWithin(
        [&] {
            if (done()) return true;
            pump_translating();
            ui::present_display();
            return false;
        },
        "the display's answer");
}

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!VirtualDisplay::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
        ASSERT_TRUE(server_.start(800, 600, folder_.str() + "xvfb.log")) << server_.failure();
        setenv("DISPLAY", server_.name().c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("KESTROVA_BACKEND");
        display::ScreenSurface::instance().set_format({640, 480, 8});
        display::SystemPalette::instance().reset();
        display::SurfaceLock().fill(RECT{0, 0, 640, 480}, 0);
    }
    void TearDown() override {
        for (HWND h : windows_) DestroyWindow(h);
        pump_messages();
        ui::stop_display();
    }
    display::Backend* open(bool exact_size) {
        ui::DisplayOptions options;
        options.backend = "sdl";
        options.exact_size = exact_size;
        display::Backend* backend = ui::start_display(options);
        EXPECT_TRUE(backend && backend->kind() == display::BackendKind::sdl);
        return backend && backend->kind() == display::BackendKind::sdl ? backend : nullptr;
    }
    // A window over the whole screen that hears every input message. With
    // `painted` it paints its background, as the program's windows do: the
    // backend's window maps with its first frame, and only a mapped window
    // hears the server's pointer.
    HWND hearing_window(bool painted = false) {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        if (painted) wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpfnWndProc = hearing_proc;
        wc.lpszClassName = painted ? "KsHearingPainted" : "KsHearing";
        RegisterClassA(&wc);
        HWND h = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                 nullptr);
        windows_.push_back(h);
        SetActiveWindow(h);
        SetFocus(h);
        pump_translating();
        g_heard.clear();
        return h;
    }
    TempFolder folder_;
    VirtualDisplay server_;
    std::vector<HWND> windows_;
};

TEST_F(SdlWindow, TheXServerShowsExactlyTheHeadlessPixels) {
    const std::string xwd = find_program("xwd");
    if (xwd.empty()) GTEST_SKIP() << "xwd is not installed (scripts/packages/ui.txt)";
    ASSERT_NE(open(true), nullptr);
    windows_ = build_scene();
    const display::RgbFrame expected = headless_colours();
    // The window maps and shows its first frames when the server gets to
    // them: its picture is asked for until it is the screen's.
    display::RgbFrame root;
    const bool same = pump_until([&] {
        return x_screen(xwd, server_.name(), folder_, root) && root.width >= 640 && root.height >= 480 &&
               [&] {
                   for (int y = 0; y < 480; ++y)
                       for (int x = 0; x < 640; ++x)
                           if (root.at(x, y) != expected.at(x, y)) return false;
                   return true;
               }();
    });
    if (!same) {
        EXPECT_EQ(differing(root, expected, "X shows"), 0);
    }
}

// The window's surface read back is the screen at every depth, 1:1 and
// scaled into a window larger than the screen (full screen on 800x600).
TEST_F(SdlWindow, TheWindowsSurfaceReadsBackAsTheHeadlessScreenAtEveryDepthAndScale) {
    display::Backend* backend = open(true);
    ASSERT_NE(backend, nullptr);
    display::DrivenDisplay* driven = ui::driven_display();
    ASSERT_NE(driven, nullptr);
    windows_ = build_scene();
    EXPECT_EQ(differing(driven->screenshot(), headless_colours(), "8 bits, 1:1:"), 0);
    for (int bits : {16, 32}) {
        display::ScreenSurface::instance().set_format({640, 480, bits});
        for (HWND h : windows_) InvalidateRect(h, nullptr, TRUE);
        pump_messages();
        const std::string what = std::to_string(bits) + " bits, 1:1:";
        EXPECT_EQ(differing(driven->screenshot(), headless_colours(), what.c_str()), 0);
    }
    backend->set_fullscreen(true);
    // The size comes back from the server as an event.
    auto* sdl = static_cast<display::SdlBackend*>(backend);
    ASSERT_TRUE(pump_until([&] { return sdl->picture().width == 800; }))
        << "the window did not take the whole screen: the picture is " << sdl->picture().width << " wide";
    EXPECT_EQ(differing(driven->screenshot(), headless_colours(), "32 bits, scaled:"), 0);
}

// The same actions through the headless display and through SDL's queue:
// the window hears the same messages (where a key types a character,
// TranslateMessage makes the same one).
TEST_F(SdlWindow, DrivenInputReachesTheWindowAsTheHeadlessDisplaysDoes) {
    auto act = [](display::DrivenDisplay& d) {
        d.move_mouse(100, 50);
        d.click(120, 60);
        d.double_click(200, 100);
        d.click(300, 200, display::MouseButton::right);
        d.press(display::MouseButton::left, 10, 10);
        d.move_mouse(20, 20);
        d.release(display::MouseButton::left, 30, 30);
        d.type_text("Ab 1\xE9.\n\b\t");
        d.key_down(VK_F1);
        d.key_up(VK_F1);
        d.key_down(VK_LEFT);
        d.key_up(VK_LEFT);
    };
    ASSERT_NE(ui::start_display({"headless"}), nullptr);
    hearing_window();
    act(*ui::driven_display());
    pump_translating();
    const std::vector<Heard> headless = g_heard;
    ASSERT_GT(headless.size(), 20u);
    for (HWND h : windows_) DestroyWindow(h);
    windows_.clear();
    ui::stop_display();

    ASSERT_NE(open(true), nullptr);
    display::DrivenDisplay* driven = ui::driven_display();
    ASSERT_NE(driven, nullptr);
    hearing_window();
    act(*driven);
    EXPECT_TRUE(driven->input_pending()) << "the pushes wait in SDL's queue";
    ASSERT_TRUE(pump_until([&] { return g_heard.size() >= headless.size(); }))
        << "heard " << g_heard.size() << " of " << headless.size() << " messages";
    pump_translating();
    EXPECT_FALSE(driven->input_pending());
    ASSERT_EQ(g_heard.size(), headless.size());
    for (size_t i = 0; i < headless.size(); ++i)
        EXPECT_EQ(g_heard[i], headless[i]) << "message " << i << ": " << std::hex << g_heard[i].message << " "
                                           << g_heard[i].wparam << " " << g_heard[i].lparam << ", headless "
                                           << headless[i].message << " " << headless[i].wparam << " "
                                           << headless[i].lparam;
}

// The server's pointer moved over the window (as a person's hand, or the
// pointer a new window opens under) reaches the window system until a
// program drives the display, and not after.
TEST_F(SdlWindow, OnceDrivenTheMachinesPointerIsLeftOut) {
    ASSERT_NE(open(true), nullptr);
    hearing_window(true);
    auto moved_to = [](int x, int y) {
        for (const Heard& h : g_heard)
            if (h.message == WM_MOUSEMOVE && h.lparam == MAKELPARAM(x, y)) return true;
        return false;
    };
    SDL_WarpMouseGlobal(150, 150);
    ASSERT_TRUE(pump_until([&] { return moved_to(150, 150); })) << "the warp is the machine's input";
    display::DrivenDisplay* driven = ui::driven_display();
    ASSERT_NE(driven, nullptr);
    g_heard.clear();
    SDL_WarpMouseGlobal(250, 250);
    // The server's motion is in SDL's hands, and handed on, before the
    // program's (moves not yet taken would collapse into the last).
    SDL_PumpEvents();
    pump_translating();
    driven->move_mouse(320, 240);
    ASSERT_TRUE(pump_until([&] { return moved_to(320, 240); }));
    EXPECT_FALSE(moved_to(250, 250));
}

// A person's click where the pointer already is: SDL sends the buttons
// alone, and the window hears no move between press and release.
TEST_F(SdlWindow, AClickWhereThePointerRestsMovesItNoMore) {
    ASSERT_NE(open(true), nullptr);
    hearing_window();
    auto button = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = 40;
        e.button.y = 30;
        return e;
    };
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 40;
    motion.motion.y = 30;
    for (SDL_Event e : {motion, button(SDL_MOUSEBUTTONDOWN), button(SDL_MOUSEBUTTONUP)}) SDL_PushEvent(&e);
    ASSERT_TRUE(pump_until([] { return !g_heard.empty() && g_heard.back().message == WM_LBUTTONUP; }));
    std::vector<UINT> messages;
    for (const Heard& h : g_heard) messages.push_back(h.message);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// However long the thread that maps the window takes after the map to show
// the frame it maps with (descheduled on a busy machine), the server shows
// that frame from the map on, never what lay beneath the window.
TEST_F(SdlWindow, FromItsMapTheWindowShowsTheFrameItMapsWith) {
    constexpr uint32_t kBeneath = 0xFF00FF;  // no colour of the screen's
    XWindowWatch x;
    ASSERT_TRUE(x.open(server_.name(), kBeneath));
    display::Backend* backend = open(true);
    ASSERT_NE(backend, nullptr);
    display::RgbFrame at_map;
    static_cast<display::SdlBackend*>(backend)->set_after_map([&] { at_map = x.grab(x.await_map(120000)); });
    PALETTEENTRY pal[3] = {{200, 30, 40, 0}, {20, 180, 60, 0}, {30, 60, 230, 0}};
    display::SystemPalette::instance().set_entries(10, 3, pal);
    {
        display::SurfaceLock lock;
        for (int band = 0; band < 3; ++band) lock.fill(RECT{0, band * 160, 640, band * 160 + 160}, 10 + band);
    }
    ASSERT_TRUE(pump_until([&] { return at_map.width > 0; })) << "the window never mapped";
    EXPECT_EQ(differing(at_map, headless_colours(), "at the map:"), 0);
}

TEST_F(SdlWindow, NoGlDriverIsLoaded) {
    ASSERT_NE(open(false), nullptr);
    windows_ = build_scene();
    ASSERT_NE(ui::driven_display(), nullptr);
    ui::driven_display()->screenshot();
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        for (const char* library : {"libGL", "libEGL", "/dri/", "libLLVM", "libvulkan"})
            EXPECT_EQ(line.find(library), std::string::npos) << line;
}

}  // namespace
}  // namespace kestrova::test

// libdbus, opened by SDL, keeps one buffer it never frees; it is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
