// The SDL window under Xvfb shows exactly what the headless screen holds:
// the X server's own picture of the window, pixel for pixel.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/ui/display.h"
#include "scene.h"
#include "tests/support/temp_folder.h"

// Draws one scene through the SDL backend into a private X server and compares the picture that
// server holds with the headless frame. The test finds Xvfb and xwd on PATH, starts the server,
// points DISPLAY at it, and only then starts the display. After some presented frames it dumps the
// root window, parses the dump into the same frame type as the headless picture and counts
// differing pixels. Without the programs or a server the test is skipped.
extern char** environ;

namespace kestrova::test {
namespace {

std::string find_program(const char* name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::filesystem::path p = std::filesystem::path(dir) / name;
        if (access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

// Runs args[0] without a PATH search, so callers pass the full path from find_program. Returns -1
// when the program cannot be started; otherwise the caller has to wait for the child.
pid_t spawn(const std::vector<std::string>& args, const std::string& out_file = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!out_file.empty()) posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// An X server of our own on a free display number, stopped at the end. The
// server picks the number itself and names it once it takes connections, so
// test programs that start at the same time never share one.
struct Xvfb {
    pid_t pid = -1;
    int display = 0;
    bool start(const std::string& program) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        // pipe2 marked both ends close-on-exec; the write end must survive the exec, while the
        // read end stays private to this process.
        fcntl(fds[1], F_SETFD, 0);  // the server writes the number here
        pid = spawn({program, "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        // With this copy closed, the server's death shows up as end of file in the read below
        // instead of a wait until the deadline.
        close(fds[1]);
        std::string said;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The number may arrive in pieces, so reading goes on until the newline. Each poll waits
        // at most 100 ms to keep the deadline checked.
        while (pid > 0 && said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[32];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;  // the server went away
            said.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (said.find('\n') == std::string::npos) {
            stop();
            return false;
        }
        display = std::atoi(said.c_str());
        return true;
    }
    void stop() {
        // Makes a second call harmless, and keeps kill from getting -1, which would signal every
        // process it may reach.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~Xvfb() { stop(); }
};

// The pixels of an X window dump (ZPixmap, 24 or 32 bits per pixel).
bool read_xwd(const std::string& bytes, display::RgbFrame& out) {
    if (bytes.size() < 100) return false;
    auto be = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
    };
    // Header fields are big-endian whatever the byte order of the pixels, which has its own field.
    uint32_t header = be(0), format = be(8), w = be(16), h = be(20), order = be(28), bpp = be(44), line = be(48);
    uint32_t rmask = be(56), gmask = be(60), bmask = be(64), ncolors = be(76);
    if (format != 2 || (bpp != 32 && bpp != 24) || w == 0 || h == 0 || w > 8192 || h > 8192) return false;
    // Pixels follow the header and a table of 12-byte colour entries: a 107-byte header with 256
    // colours puts them at 107 + 3072 = 3179.
    size_t data = static_cast<size_t>(header) + static_cast<size_t>(ncolors) * 12;
    // Rows can be padded, so the size check uses the stored row length, which must at least hold
    // the pixels: 800 at 32 bits need 3200 bytes.
    if (data + static_cast<size_t>(line) * h > bytes.size() || line < w * (bpp / 8)) return false;
    // Counts the zero bits below a mask: 0xFF0000 gives 16. A zero mask gives 0 rather than an
    // endless loop.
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
            // Order 0 means least significant byte first: bytes 33 22 11 00 become 0x00112233.
            // Otherwise the first byte is the highest.
            for (uint32_t i = 0; i < bpp / 8; ++i) v |= uint32_t(p[i]) << (order == 0 ? 8 * i : 8 * (bpp / 8 - 1 - i));
            uint32_t r = (v & rmask) >> shift_of(rmask), g = (v & gmask) >> shift_of(gmask), b = (v & bmask) >> shift_of(bmask);
            out.pixels[y * w + x] = (r << 16) | (g << 8) | b;
        }
    return true;
}

TEST(SdlUnderXvfb, TheWindowShowsExactlyTheHeadlessPixels) {
    std::string xvfb = find_program("Xvfb"), xwd = find_program("xwd");
    if (xvfb.empty() || xwd.empty()) GTEST_SKIP() << "Xvfb or xwd is not installed";
    Xvfb server;
    if (!server.start(xvfb)) GTEST_SKIP() << "no Xvfb display could start";
    std::string display_name = ":" + std::to_string(server.display);
    // Must come before start_display, as SDL reads the variable when it connects to the X server.
    setenv("DISPLAY", display_name.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("KESTROVA_BACKEND");

    display::ScreenSurface::instance().set_format({640, 480, 8});
    display::SystemPalette::instance().reset();
    {
        display::SurfaceLock lock;
        lock.fill(RECT{0, 0, 640, 480}, 0);
    }
    ui::DisplayOptions options;
    options.backend = "sdl";
    options.exact_size = true;
    display::Backend* backend = ui::start_display(options);
    ASSERT_NE(backend, nullptr);
    ASSERT_EQ(backend->kind(), display::BackendKind::sdl);
    std::vector<HWND> windows = build_scene();
    // Let the window map and present a few frames.
    for (int i = 0; i < 20; ++i) {
        pump_messages();
        ui::present_display();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Taken after the last present, with no messages pumped before the dump, so both pictures show
    // the same state.
    display::RgbFrame expected = headless_colours();

    TempFolder folder;
    std::string dump = folder.str() + "root.xwd";
    pid_t p = spawn({xwd, "-root", "-silent", "-display", display_name}, dump);
    ASSERT_GT(p, 0);
    int status = 0;
    waitpid(p, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream f(dump, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    display::RgbFrame root;
    ASSERT_TRUE(read_xwd(s.str(), root));
    // The root is the whole 800x600 screen; just its top-left 640x480 is compared, so the window
    // has to sit at the origin.
    ASSERT_GE(root.width, 640);
    ASSERT_GE(root.height, 480);
    int wrong = 0;
    // Each mismatch raises the count, but only the first five are printed.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (root.at(x, y) != expected.at(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": X shows " << std::hex << root.at(x, y) << ", headless "
                              << expected.at(x, y);
    EXPECT_EQ(wrong, 0);
    for (HWND h : windows) DestroyWindow(h);
    pump_messages();
    ui::stop_display();
}

}  // namespace
}  // namespace kestrova::test

// libdbus, opened by SDL, keeps one buffer it never frees; it is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
