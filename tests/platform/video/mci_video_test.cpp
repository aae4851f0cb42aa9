/*
 * Drives the video drivers through MCI command strings, as a program would, and checks replies,
 * error codes, notifications and the picture on a headless screen. The fixture makes the films
 * once for the suite, then gives each test a frozen clock, a fresh display, registered drivers and
 * a host window. Commands go out through send or mciSendStringA; notifications come back through
 * the message queue to host_proc, which stores them in notes() once pump has dispatched them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/media/audio_engine.h"
#include "platform/media/mmsystem.h"
#include "platform/ui/display.h"
#include "platform/ui/ui.h"
#include "platform/video/mci_video.h"
#include "tests/platform/video/film_fixture.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

// One list for the whole program, filled by host_proc. It outlives a single test, so SetUp empties
// it.
std::vector<MSG>& notes() {
    static std::vector<MSG> n;
    return n;
}
LRESULT host_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // wParam holds the outcome of the command that asked for the notification, which the tests
    // compare.
    if (msg == MM_MCINOTIFY) notes().push_back(MSG{hwnd, msg, wparam, lparam, 0, {}});
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class MciVideo : public ::testing::Test {
protected:
    // Films are costly to make, so the tests share them. bad.avi exists but holds one repeated
    // byte, which sets an invalid file apart from a missing one.
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        ASSERT_TRUE(make_film(folder_->str() + "001.avi", FilmSpec{320, 240, 15, 12, false}));
        ASSERT_TRUE(make_film(folder_->str() + "001.mpg", FilmSpec{352, 240, 25, 12, true}));
        folder_->write("bad.avi", std::string(30000, '\x11'));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        // Frozen before the display, audio and drivers start, so that they begin on the manual
        // clock. From here time moves by advance_ms alone, which lets the tests expect exact
        // positions.
        clock::use_manual(1'000'000'000'000LL);
        display::ScreenSurface::instance().set_format({640, 480, 8});
        display::SystemPalette::instance().reset();
        media::AudioSettings audio;
        audio.backend = "headless";
        media::configure_audio(audio);
        ASSERT_NE(ui::start_display({"headless"}), nullptr);
        video::register_video_mci_drivers();
        WNDCLASSA wc{};
        wc.lpfnWndProc = host_proc;
        wc.lpszClassName = "KsMciHost";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "KsMciHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                nullptr);
        notes().clear();
    }
    void TearDown() override {
        // Closes what a test left open, including after a failed assertion, while the drivers, the
        // host window and the display still exist.
        mciSendStringA("close all", nullptr, 0, nullptr);
        video::unregister_video_mci_drivers();
        DestroyWindow(host_);
        media::shutdown_audio();
        ui::stop_display();
        clock::use_real();
    }
    // The reply of a command, or "error N".
    std::string send(const std::string& command) {
        // Starts as "?" so that a reply of "" proves the command wrote an empty string and did not
        // just leave the buffer alone.
        char reply[260] = "?";
        // The host window goes along as the callback, so commands with "notify" report to
        // host_proc.
        MCIERROR r = mciSendStringA(command.c_str(), reply, sizeof reply, host_);
        return r ? "error " + std::to_string(r) : std::string(reply);
    }
    // Dispatches what is queued until nothing is left; posted messages reach host_proc no other
    // way here.
    void pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    // The path is quoted so that spaces in the folder's name do not split it, and the parent
    // window is passed as its handle in decimal.
    std::string open_command(const std::string& file) {
        return "open \"" + folder_->str() + file + "\" type AVIVIDEO alias Movies style child parent " +
               std::to_string(reinterpret_cast<uintptr_t>(host_)) + " wait";
    }
    // dest is in screen pixels. The screenshot's width serves as the pitch, and -1 comes back when
    // the blocks are covered or not drawn.
    int shown_at(const RECT& dest) {
        display::RgbFrame shot = ui::headless_display()->screenshot();
        return read_film_number(shot.pixels.data(), shot.width, dest);
    }
    static TempFolder* folder_;
    HWND host_ = nullptr;
};
TempFolder* MciVideo::folder_ = nullptr;

TEST_F(MciVideo, CommandStringsAndTheirReplies) {
    // rfind with position 0 gives 0 just when the reply starts with "error", so any other reply
    // passes.
    ASSERT_NE(send(open_command("001.avi")).rfind("error", 0), 0u);
    // The handle comes back as decimal text; a reply that is no number would make stoull throw.
    HWND window = reinterpret_cast<HWND>(std::stoull(send("status Movies window handle")));
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(GetParent(window), host_);
    EXPECT_FALSE(IsWindowVisible(window));
    // The rows run in order on one open device, each on the state the rows before it left:
    // "position" answers 4000 because of the cue above it, and the destination is back at 0 0 320
    // 240 once the window has been placed. Inserting or moving a row can change the replies
    // expected after it.
    const struct {
        const char* command;
        const char* reply;
    } table[] = {
        {"where Movies destination", "0 0 320 240"},  // natural size at the origin until placed
        {"where Movies window", "0 0 320 240"},
        {"capability Movies device type wait", "digitalvideo"},
        {"capability Movies can test", "true"},
        {"capability Movies compound device", "true"},
        {"capability Movies has audio", "true"},
        {"capability Movies has video", "true"},
        {"capability Movies uses files", "true"},
        {"capability Movies can record", "false"},
        {"set Movies time format milliseconds wait", ""},
        {"status Movies time format", "milliseconds"},
        {"put Movies destination at 64 48 512 384", ""},
        {"where Movies destination", "64 48 512 384"},
        {"set Movies speed 900", ""},
        {"set Movies speed 1000", ""},
        {"status Movies ready wait", "true"},
        {"setVideo Movies palette handle to 1234", ""},
        {"realize Movies background wait", ""},
        {"break Movies on", ""},
        {"status Movies length wait", "12000"},
        {"status Movies position start wait", "0"},
        {"cue Movies output to 4000 wait", ""},
        {"status Movies position", "4000"},
        {"status Movies mode wait", "paused"},
        {"window Movies state show", ""},
        {"play Movies", ""},
        {"status Movies mode wait", "playing"},
        {"pause Movies", ""},
        {"status Movies mode", "paused"},
        {"put Movies window at 10 20 320 240", ""},
        {"where Movies window", "10 20 320 240"},
        {"where Movies destination", "0 0 320 240"},
        {"put Movies destination at 1 2 3", "error 273"},       // missing parameter
        {"put Movies destination at 1 2 x 4", "error 270"},     // bad integer
        {"cue Movies output to 99999 wait", "error 282"},       // out of range
        {"set Movies time format frames", "error 293"},         // bad time format
        {"stop Movies wait", ""},
        {"status Movies mode", "stopped"},
        {"close Movies wait", ""},
        {"status Movies mode", "error 263"},  // no such device
    };
    for (const auto& row : table) EXPECT_EQ(send(row.command), row.reply) << row.command;
    // Closing the device must destroy its window too, not just free the alias.
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(MciVideo, ErrorsCarryTheirTexts) {
    char text[128];
    // The cases fail for different reasons: no such file, unreadable contents, an unknown type, an
    // unknown extension. 001.xyz does not exist either, yet the error expected is the extension's,
    // so the driver has to be chosen before the file is looked for.
    const struct {
        std::string command;
        MCIERROR error;
        const char* words;
    } cases[] = {
        {open_command("none.avi"), MCIERR_FILE_NOT_FOUND, "Cannot find the specified file"},
        {open_command("bad.avi"), MCIERR_INVALID_FILE, "file format"},
        {"open \"" + folder_->str() + "001.avi\" type NOSUCHVIDEO alias V", MCIERR_INVALID_DEVICE_NAME, "not open"},
        {"open \"" + folder_->str() + "001.xyz\" alias V", MCIERR_EXTENSION_NOT_FOUND, "extension"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // No reply buffer is passed: the code returned is all that counts here.
        EXPECT_EQ(mciSendStringA(c.command.c_str(), nullptr, 0, host_), c.error);
        ASSERT_TRUE(mciGetErrorStringA(c.error, text, sizeof text));
        // Looks for a telling fragment, so the rest of the wording may change.
        EXPECT_NE(std::string(text).find(c.words), std::string::npos) << text;
    }
    // Once open, the alias is taken; the file still opens under another.
    ASSERT_EQ(mciSendStringA(open_command("001.avi").c_str(), nullptr, 0, host_), 0u);
    EXPECT_EQ(mciSendStringA(open_command("001.avi").c_str(), nullptr, 0, host_), MCIERR_DUPLICATE_ALIAS);
    ASSERT_TRUE(mciGetErrorStringA(MCIERR_DUPLICATE_ALIAS, text, sizeof text));
    EXPECT_NE(std::string(text).find("alias is already"), std::string::npos);
    // A refused file leaves the alias free for the next open.
    EXPECT_EQ(send("close Movies"), "");
    EXPECT_EQ(mciSendStringA(open_command("bad.avi").c_str(), nullptr, 0, host_), MCIERR_INVALID_FILE);
    EXPECT_EQ(mciSendStringA(open_command("001.avi").c_str(), nullptr, 0, host_), 0u);
}

TEST_F(MciVideo, TheExtensionPicksTheDriverAndPlayShowsTheWindow) {
    // No type: ".mpg" goes to MPEGVIDEO; without a parent the window is a popup.
    ASSERT_EQ(send("open \"" + folder_->str() + "001.mpg\" alias Movies").rfind("error", 0), std::string::npos);
    HWND window = reinterpret_cast<HWND>(std::stoull(send("status Movies window handle")));
    EXPECT_EQ(GetParent(window), nullptr);
    EXPECT_EQ(send("where Movies destination"), "0 0 352 240");
    EXPECT_EQ(send("play Movies notify"), "");
    EXPECT_TRUE(IsWindowVisible(window));
    // One second at 25 frames a second makes frame 25 due.
    clock::advance_ms(1000);
    EXPECT_EQ(send("status Movies position"), "1000");
    EXPECT_EQ(shown_at(RECT{0, 0, 352, 240}), 25);
    // Full screen, and the end reported to the callback window.
    EXPECT_EQ(send("play Movies fullscreen notify"), "");
    // Starting from 1000 ms, this goes 1000 ms past the end of the 12000 ms film, so the position
    // below must be held at the length.
    clock::advance_ms(12000);
    // The notifications are read after this: until they are dispatched, notes() does not have
    // them.
    pump();
    // An ASSERT, because the next lines index both entries.
    ASSERT_EQ(notes().size(), 2u);
    // The second play takes the place of the first one's pending notification, so "superseded"
    // arrives before the success reported at the end.
    EXPECT_EQ(notes()[0].wParam, static_cast<WPARAM>(MCI_NOTIFY_SUPERSEDED));
    EXPECT_EQ(notes()[1].wParam, static_cast<WPARAM>(MCI_NOTIFY_SUCCESSFUL));
    EXPECT_EQ(send("status Movies position"), "12000");
    EXPECT_EQ(send("status Movies mode"), "stopped");
}

}  // namespace
}  // namespace kestrova::test
