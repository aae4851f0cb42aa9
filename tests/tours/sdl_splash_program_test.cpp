// Start-up as a student sees it on a real display: the real program under
// SDL on an X server of the test's own, on the real clock, its intro sound
// played in real time by SDL's silent audio driver. The window the program
// maps shows the splash, not whatever lay beneath it, and not the main
// window's first frame; the splash's texts lie whole on its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "tests/support/program_driver.h"
#include "tests/support/virtual_display.h"
#include "tests/support/x_window_watch.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// What no window of the program draws: an unpainted window shows it.
constexpr uint32_t kBeneath = 0xFF00FF;

// An 8-bit BMP in colours (0x00RRGGBB), top row first; empty when it is not one.
display::RgbFrame read_bmp8(const std::string& b) {
    display::RgbFrame f;
    auto u32 = [&b](size_t at) {
        return at + 4 > b.size() ? 0u
                                 : static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
                                       static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
                                       static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
                                       static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
    };
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (u32(28) & 0xFFFF) != 8) return f;
    const uint32_t data = u32(10), header = u32(14), used = u32(46) ? u32(46) : 256;
    const int width = static_cast<int>(u32(18)), height = static_cast<int>(u32(22));
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return f;
    const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
    if (data + stride * height > b.size() || 14 + header + used * 4 > b.size()) return f;
    f.width = width;
    f.height = height;
    f.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto index = static_cast<unsigned char>(b[data + (height - 1 - y) * stride + x]);
            f.pixels[static_cast<size_t>(y) * width + x] = index < used ? u32(14 + header + index * 4) & 0xFFFFFF : 0;
        }
    return f;
}

bool near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255)) > 24) return false;
    return true;
}

// The share of the picture's pixels that the window shows where the splash,
// centred on the 640 x 480 page, puts them (the texts on it cover a few).
double picture_shown(const display::RgbFrame& window, const display::RgbFrame& picture) {
    const int left = (640 - picture.width) / 2, top = (480 - picture.height) / 2;
    int same = 0, all = 0;
    for (int y = 0; y < picture.height; y += 3)
        for (int x = 0; x < picture.width; x += 3) {
            ++all;
            const int wx = left + x, wy = top + y;
            if (wx < window.width && wy < window.height && near(window.at(wx, wy), picture.at(x, y))) ++same;
        }
    return all ? static_cast<double>(same) / all : 0;
}

// The bands of rows of the picture, centred as above, where the window
// shows something else than the picture (the splash's texts), top to
// bottom, each with the leftmost and rightmost column of its ink in picture
// coordinates.
struct InkBand {
    int top, bottom, left, right;
};
std::vector<InkBand> ink_bands(const display::RgbFrame& window, const display::RgbFrame& picture) {
    const int left = (640 - picture.width) / 2, top = (480 - picture.height) / 2;
    std::vector<InkBand> bands;
    for (int y = 0; y < picture.height && top + y < window.height; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < picture.width && left + x < window.width; ++x)
            if (!near(window.at(left + x, top + y), picture.at(x, y))) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        // A glyph's rows may leave a gap of a row or two (an "i"'s dot).
        if (!bands.empty() && y - bands.back().bottom <= 3) {
            InkBand& b = bands.back();
            b.bottom = y;
            b.left = std::min(b.left, first);
            b.right = std::max(b.right, last);
        } else {
            bands.push_back({y, y, first, last});
        }
    }
    return bands;
}

// The boxes a course root's "Configur.cfg" gives the splash's texts
// (PosX..., PosY..., PosW..., PosH... of each), in picture coordinates;
// only the boxes it gives all four of.
std::vector<RECT> text_boxes(const std::string& cfg) {
    std::map<std::string, int> value;
    size_t at = 0;
    while (at < cfg.size()) {
        size_t end = cfg.find('\n', at);
        if (end == std::string::npos) end = cfg.size();
        std::string line = cfg.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (const size_t eq = line.find('='); eq != std::string::npos)
            value[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        at = end + 1;
    }
    std::vector<RECT> boxes;
    for (const char* text : {"VersionIntro", "IntroText", "IntroMsg"}) {
        const std::string n = text;
        if (!value.count("PosX" + n) || !value.count("PosY" + n) || !value.count("PosW" + n) ||
            !value.count("PosH" + n))
            continue;
        const int x = value["PosX" + n], y = value["PosY" + n];
        boxes.push_back({x, y, x + value["PosW" + n], y + value["PosH" + n]});
    }
    return boxes;
}

bool painted(const display::RgbFrame& f) {
    return f.width > 0 && std::none_of(f.pixels.begin(), f.pixels.end(), [](uint32_t p) { return p == kBeneath; });
}

TEST(SdlSplash, TheWindowShowsTheSplashFromItsFirstMap) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!VirtualDisplay::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
    ProgramRun run;
    const display::RgbFrame picture = read_bmp8(read_all(run.program() / "INTRO1.BMP"));
    ASSERT_GT(picture.width, 0) << "the sample's splash picture";
    VirtualDisplay server;
    ASSERT_TRUE(server.start(800, 600, (run.root() / "xvfb.log").string())) << server.failure();
    XWindowWatch x;
    ASSERT_TRUE(x.open(server.name(), kBeneath));

    ChildProgram program(run.program() / "kestrova",
                         {"KESTROVA_HOME=" + run.home().string(), "KESTROVA_BACKEND=sdl", "SDL_VIDEODRIVER=x11",
                          "SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.name(),
                          sdl_leak_options(run.root().string())},
                         {"KESTROVA_STEPS", "KESTROVA_MIC", "WAYLAND_DISPLAY"}, run.root() / "program.out");
    ASSERT_TRUE(program.started()) << program.failure();
    constexpr int kLimitMs = 120000;
    const unsigned long window = x.await_map(kLimitMs);
    ASSERT_NE(window, 0u) << "no window was mapped\n"
                          << thread_stacks(program.pid()) << read_all(run.root() / "program.out");
    // Looked at until the splash is seen: a thread may show a frame while
    // the splash is still being drawn. From its map on the window shows a
    // frame of the program's own, however slow the program is to go on
    // after the map; until the splash, only the splash being drawn on the
    // empty (black) screen: neither what lies beneath nor the main window,
    // which covers the whole screen.
    const auto corners_empty = [](const display::RgbFrame& f) {
        return f.at(2, 2) == 0 && f.at(f.width - 3, 2) == 0 && f.at(2, f.height - 3) == 0 &&
               f.at(f.width - 3, f.height - 3) == 0;
    };
    display::RgbFrame frame;
    double shown = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    while (std::chrono::steady_clock::now() < until && !program.ended()) {
        frame = x.grab(window);
        if (frame.width == 0) continue;
        ASSERT_EQ(frame.width, 640);
        ASSERT_TRUE(painted(frame)) << "the mapped window showed what lies beneath it";
        ASSERT_TRUE(corners_empty(frame)) << "the window showed another frame before the splash";
        if ((shown = picture_shown(frame, picture)) > 0.9) break;
    }
    ASSERT_GT(shown, 0.9) << "the splash was never seen\n"
                          << (program.ended() ? "" : thread_stacks(program.pid()))
                          << read_all(run.root() / "program.out");

    // The texts are drawn after the picture: looked at until the splash shows
    // at least its version and intro texts, while it is still up.
    std::vector<InkBand> bands;
    while (std::chrono::steady_clock::now() < until && !program.ended()) {
        const display::RgbFrame now = x.grab(window);
        if (now.width == 0) continue;
        if (picture_shown(now, picture) <= 0.5) break;  // the splash has gone
        if ((bands = ink_bands(now, picture)).size() >= 2) break;
    }
    ASSERT_GE(bands.size(), 2u) << "the splash never showed its version and intro texts\n"
                                << (program.ended() ? "" : thread_stacks(program.pid()));
    // A text running past the picture's edge or its box's is cut there; a
    // whole one, centred in its box, keeps clear of the edges of both.
    const std::vector<RECT> boxes = text_boxes(read_all(run.courses() / "Configur.cfg"));
    for (const InkBand& b : bands) {
        SCOPED_TRACE("the text in rows " + std::to_string(b.top) + " to " + std::to_string(b.bottom));
        EXPECT_GE(b.left, 6) << "cut at the picture's left edge";
        EXPECT_LT(b.right, picture.width - 6) << "cut at the picture's right edge";
        for (const RECT& box : boxes)
            if (box.top <= b.top && b.bottom < box.bottom) {
                EXPECT_GE(b.left, box.left + 2) << "cut at its box's left edge";
                EXPECT_LT(b.right, box.right - 2) << "cut at its box's right edge";
            }
    }

    // The name box is up by now or soon: a signal ends the program as a close does.
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait_end(kLimitMs)) << thread_stacks(program.pid());
    EXPECT_TRUE(WIFEXITED(program.status()) && WEXITSTATUS(program.status()) == 0)
        << read_all(run.root() / "program.out");
}

}  // namespace
}  // namespace kestrova::test
