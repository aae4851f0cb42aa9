// The help windows in the real window, dismissed with a person's mouse and
// keyboard: the program shows on SDL on an X server of the test's own, and
// every click and key comes from that server (its XTest extension), as a
// person's does, not pushed into the program. On the pronunciation choice
// the task bar's Help opens the topic window: Escape closes it; a click on
// Practise closes it and opens nothing; Alt+F4 closes it and not the
// program, whose keys answer after it. On the home screen F1 opens a popup
// over the course choice button: a click on it closes it and chooses
// nothing. Each fact is waited for; the next input, whose answer is seen,
// shows that nothing the last one did came after.
#include <gtest/gtest.h>

#include <string>

#include "app/main_frame.h"
#include "display/screens/sprite_screen.h"
#include "lessons/register_lessons.h"
#include "platform/afx/help.h"
#include "platform/ui/window.h"
#include "reference/help_viewer.h"
#include "reference/help_window.h"
#include "reference/register_options.h"
#include "reference/register_reference.h"
#include "tests/support/program_driver.h"
#include "tests/support/real_time.h"
#include "tests/support/sprite_buttons.h"
#include "tests/support/virtual_display.h"
#include "tests/support/x_input.h"

namespace kestrova::test {
namespace {

constexpr UINT kHome = 3785, kPronunciation = 3790, kPractise = 1187, kCourseChoice = 3786;
// Input through a server and an SDL queue on a loaded machine: a generous limit.
constexpr int kLimitMs = 120000;

TEST(SdlHelpWindow, TheServersClickOrKeyClosesItAndDoesNothingElse) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!VirtualDisplay::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
    lessons::RegisterLessonClasses();
    reference::RegisterOptionsClasses();
    reference::RegisterReferenceClasses();
    VirtualDisplay server;
    TempFolder logs;
    ASSERT_TRUE(server.start(800, 600, logs.str() + "xvfb.log")) << server.failure();
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ProgramOptions options;
    options.display = {"sdl"};
    options.display.exact_size = true;
    options.display.machine_input = true;
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_NE(ui::current_backend(), nullptr);
    ASSERT_EQ(ui::current_backend()->kind(), display::BackendKind::sdl);
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kPronunciation);
    ASSERT_EQ(run.top_screen(), "CVueChoixPronon");

    XInput x;
    ASSERT_TRUE(x.open(server.name())) << "the server has no XTest extension";
    int left = 0, top = 0;
    ASSERT_TRUE(HoldsWithin([&] { return x.window_origin("Kestrova", &left, &top); }, "the program's window", kLimitMs));
    auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost());
    ASSERT_NE(viewer, nullptr) << "start-up installs the help viewer";
    auto shown = [&] { return viewer->window() && viewer->window()->IsShown(); };
    auto showing = [&](bool on, const char* what) {
        return HoldsWithin([&] { return run.probe().wait_idle() && shown() == on; }, what, kLimitMs);
    };
    // A screen point of the program (its window shows the screen 1:1).
    auto point = [&](CPoint p) { x.move(left + p.x, top + p.y); };
    // A second click soon after the first would be a double click.
    auto click = [&](CPoint p) {
        ASSERT_TRUE(run.probe().advance(1000));
        point(p);
        x.click();
    };
    const CPoint help = [&] {
        RECT r{};
        const HWND bar = ::GetDlgItem(run.probe().main_window(), kTaskBarId);
        if (const HWND button = bar ? ::GetDlgItem(bar, ID_FRAME_HELP) : nullptr) ::GetWindowRect(button, &r);
        return CRect(r).CenterPoint();
    }();
    const CPoint practise = ButtonOnScreen(run.top<CVueSprite>(), kPractise).CenterPoint();

    click(help);
    ASSERT_TRUE(showing(true, "the topic window of the task bar's Help"));
    EXPECT_EQ(viewer->page().kind, reference::HelpPageKind::Window);
    x.key("Escape");
    ASSERT_TRUE(showing(false, "Escape to close the topic window"));

    click(help);
    ASSERT_TRUE(showing(true, "the topic window again"));
    click(practise);
    ASSERT_TRUE(showing(false, "a click on Practise to close the topic window"));
    // Its command would come before the next click's.
    click(help);
    ASSERT_TRUE(showing(true, "the topic window after the click on Practise"));
    EXPECT_EQ(run.top_screen(), "CVueChoixPronon") << "the click that closed the window went on to Practise";

    x.key("F4", {"Alt_L"});
    ASSERT_TRUE(showing(false, "Alt+F4 to close the topic window"));
    // F1 answers only with Alt up again.
    point(practise);
    x.key("F1");
    ASSERT_TRUE(showing(true, "F1's topic after Alt+F4"));
    EXPECT_EQ(run.top_screen(), "CVueChoixPronon");
    x.key("Escape");
    ASSERT_TRUE(showing(false, "Escape after F1"));
    click(practise);
    ASSERT_TRUE(HoldsWithin([&] { return run.top_screen() == "CEntraineDlg"; }, "Practise to open Training", kLimitMs))
        << "nothing is left over the screen";

    // The home screen: F1 over the course choice button, a popup there.
    run.probe().post_command(kHome);
    ASSERT_EQ(run.top_screen(), "CPravettoView");
    const CPoint choice = ButtonOnScreen(run.top<CVueSprite>(), kCourseChoice).CenterPoint();
    point(choice);
    x.key("F1");
    ASSERT_TRUE(showing(true, "the popup of F1 over the course choice"));
    EXPECT_EQ(viewer->page().kind, reference::HelpPageKind::Popup);
    click(choice);
    ASSERT_TRUE(showing(false, "a click on the popup to close it"));
    x.key("F1");
    ASSERT_TRUE(showing(true, "the popup again"));
    EXPECT_EQ(run.top_screen(), "CPravettoView") << "the click that closed the popup chose a course";
    x.key("space");
    ASSERT_TRUE(showing(false, "a key to close the popup"));
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test

// libdbus, opened by SDL, keeps one buffer it never frees, and SDL keeps
// what it made for the program's thread (not one of its own) after the
// thread ends, its video staying up for the process: neither is ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libSDL2\n"; }
