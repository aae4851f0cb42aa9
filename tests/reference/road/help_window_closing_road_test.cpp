// The help windows as a student dismisses them, on the pronunciation choice
// screen: the topic the task bar's Help opens (the topic window) and the
// popup F1 opens over Practise. The window takes every click and key while
// it is up; the one that closes it does nothing else; it goes with its
// screen; and once it is gone the screen answers as before. A click on
// Practise went through to it (Training opened) and the window stayed over
// every later screen; a right click opened the screen's menu under it;
// Alt+F4 destroyed the window behind the viewer's back.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/main_frame.h"
#include "display/screens/sprite_screen.h"
#include "lessons/register_lessons.h"
#include "platform/afx/help.h"
#include "platform/backend/driven_display.h"
#include "platform/ui/display.h"
#include "platform/ui/hooks.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "reference/help_viewer.h"
#include "reference/help_window.h"
#include "reference/register_options.h"
#include "reference/register_reference.h"
#include "tests/support/program_driver.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

constexpr UINT kHome = 3785, kPronunciation = 3790, kPractise = 1187, kCourseChoice = 3786;

enum class Opened { TopicWindow, Popup };
enum class Act { Escape, Space, AltF4, ClickTheButton, RightClickAside, ClickInside, ScreenChanges };

// Where each window is opened: the screen, the button a click goes to
// (under the popup, which opens at the mouse) and the screen it opens, and
// a frame command that changes the screen by itself.
struct Place {
    const char* screen;
    UINT button;
    const char* opens;
    UINT command;
    const char* commandOpens;
};
// The task bar's Help on the pronunciation choice; F1 over the home
// screen's course choice button, whose topic is a popup.
const Place kTopicPlace{"CVueChoixPronon", kPractise, "CEntraineDlg", kHome, "CPravettoView"};
const Place kPopupPlace{"CPravettoView", kCourseChoice, "CVueXCours", kPronunciation, "CVueChoixPronon"};

struct Closing {
    const char* name;
    Opened opened;
    Act act;
    bool closes;
};

const Closing kClosings[] = {
    {"the topic window, Escape", Opened::TopicWindow, Act::Escape, true},
    {"the topic window, Alt+F4", Opened::TopicWindow, Act::AltF4, true},
    {"the topic window, a click on Practise", Opened::TopicWindow, Act::ClickTheButton, true},
    {"the topic window, a right click aside", Opened::TopicWindow, Act::RightClickAside, true},
    {"the topic window, a click inside it", Opened::TopicWindow, Act::ClickInside, false},
    {"the topic window, Space", Opened::TopicWindow, Act::Space, false},
    {"the topic window, Home posted", Opened::TopicWindow, Act::ScreenChanges, true},
    {"the popup, Space", Opened::Popup, Act::Space, true},
    {"the popup, Alt+F4", Opened::Popup, Act::AltF4, true},
    {"the popup, a click on it over the course choice", Opened::Popup, Act::ClickTheButton, true},
    {"the popup, a right click aside", Opened::Popup, Act::RightClickAside, true},
    {"the popup, Pronunciation posted", Opened::Popup, Act::ScreenChanges, true},
};

void RegisterScreens() {
    lessons::RegisterLessonClasses();
    reference::RegisterOptionsClasses();
    reference::RegisterReferenceClasses();
}

bool GoTo(ProgramRun& run, const Place& place) {
    run.probe().post_command(kHome);
    if (std::string(place.screen) != "CPravettoView") run.probe().post_command(kPronunciation);
    return run.top_screen() == place.screen;
}

CPoint ButtonOf(ProgramRun& run, const Place& place) {
    return ButtonOnScreen(run.top<CVueSprite>(), place.button).CenterPoint();
}

// Near the top left: on no button, and clear of either window.
CPoint Aside(HWND main) {
    RECT client{};
    ::GetClientRect(main, &client);
    return CPoint(client.right / 12, client.bottom / 8);
}

// A second click soon after the first would be a double click.
bool ClickLater(ProgramRun& run, CPoint p) { return run.probe().advance(1000) && run.probe().click(p.x, p.y); }

// Opens the window on its place's screen: the task bar's Help, or F1 with
// the mouse over the place's button.
void OpenHelp(ProgramRun& run, reference::HelpViewer& viewer, Opened opened, const Place& place) {
    if (opened == Opened::TopicWindow) {
        const HWND bar = ::GetDlgItem(run.probe().main_window(), kTaskBarId);
        const HWND help = bar ? ::GetDlgItem(bar, ID_FRAME_HELP) : nullptr;
        ASSERT_NE(help, nullptr);
        RECT r;
        ::GetWindowRect(help, &r);
        ASSERT_TRUE(ClickLater(run, CRect(r).CenterPoint()));
        ASSERT_EQ(viewer.page().kind, reference::HelpPageKind::Window);
    } else {
        const CPoint over = ButtonOf(run, place);
        ASSERT_TRUE(run.probe().move(over.x, over.y) && run.probe().advance(100));
        ASSERT_TRUE(run.probe().press_key(VK_F1));
        ASSERT_EQ(viewer.page().kind, reference::HelpPageKind::Popup);
    }
    ASSERT_TRUE(viewer.window() && viewer.window()->IsShown());
}

TEST(HelpWindowClosing, TheClickOrKeyThatClosesItDoesNothingElse) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    RegisterScreens();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost());
    ASSERT_NE(viewer, nullptr) << "start-up installs the help viewer";
    const HWND main = run.probe().main_window();
    auto shown = [&] { return viewer->window() && viewer->window()->IsShown(); };
    auto goTo = [&](const Place& place) { return GoTo(run, place); };
    auto button = [&](const Place& place) { return ButtonOf(run, place); };
    auto aside = [&] { return Aside(main); };
    auto click = [&](CPoint p) { return ClickLater(run, p); };

    // Without help, a right click aside opens the screen's menu.
    for (const Place* place : {&kTopicPlace, &kPopupPlace}) {
        ASSERT_TRUE(goTo(*place)) << run.top_screen();
        ASSERT_TRUE(run.probe().right_click(aside().x, aside().y));
        ASSERT_NE(ui::tracked_popup_menu(main), nullptr) << "the right click's menu on " << place->screen;
        ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
        ASSERT_EQ(ui::tracked_popup_menu(main), nullptr);
    }

    for (const Closing& c : kClosings) {
        SCOPED_TRACE(c.name);
        const Place& place = c.opened == Opened::TopicWindow ? kTopicPlace : kPopupPlace;
        ASSERT_TRUE(goTo(place)) << run.top_screen();
        ASSERT_NO_FATAL_FAILURE(OpenHelp(run, *viewer, c.opened, place));
        RECT window;
        ::GetWindowRect(viewer->window()->m_hWnd, &window);
        ASSERT_FALSE(CRect(window).PtInRect(aside())) << "the point aside is under the help window";
        switch (c.act) {
            case Act::Escape: ASSERT_TRUE(run.probe().press_key(VK_ESCAPE)); break;
            case Act::Space: ASSERT_TRUE(run.probe().press_key(VK_SPACE)); break;
            case Act::AltF4: ASSERT_TRUE(run.probe().press_key(VK_F4, {VK_MENU})); break;
            case Act::ClickTheButton: ASSERT_TRUE(click(button(place))); break;
            case Act::RightClickAside: ASSERT_TRUE(run.probe().right_click(aside().x, aside().y)); break;
            case Act::ClickInside: ASSERT_TRUE(click(CPoint(window.right - 20, window.bottom - 20))); break;
            case Act::ScreenChanges: run.probe().post_command(place.command); break;
        }
        EXPECT_EQ(run.top_screen(), c.act == Act::ScreenChanges ? place.commandOpens : place.screen);
        EXPECT_EQ(ui::tracked_popup_menu(main), nullptr) << "a menu opened under the help window";
        EXPECT_EQ(shown(), !c.closes);
        EXPECT_EQ(viewer->page().kind == reference::HelpPageKind::None, c.closes);
        if (!c.closes) {
            ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
            EXPECT_FALSE(shown());
        }
        if (run.top_screen() != place.screen) continue;
        // Nothing is left in the way: the button opens its screen.
        ASSERT_TRUE(click(button(place)));
        EXPECT_EQ(run.top_screen(), place.opens);
    }
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test

namespace kestrova::test {
namespace {

// The mouse messages the program's threads take from their queues, with
// the window each went to.
class TakenButtons {
public:
    TakenButtons() {
        instance_ = this;
        hook_ = ::SetWindowsHookExA(WH_GETMESSAGE, &TakenButtons::Seen, nullptr, 0);
    }
    ~TakenButtons() {
        ::UnhookWindowsHookEx(hook_);
        instance_ = nullptr;
    }
    bool hooked() const { return hook_ != nullptr; }
    // The presses, releases, double clicks and menu requests taken since the
    // last call by a window other than `except`.
    std::vector<std::pair<HWND, UINT>> TakenOutside(HWND except) {
        std::lock_guard g(lock_);
        std::vector<std::pair<HWND, UINT>> out;
        for (const auto& taken : taken_)
            if (taken.first != except) out.push_back(taken);
        taken_.clear();
        return out;
    }

private:
    static LRESULT Seen(int code, WPARAM remove, LPARAM lp) {
        const auto* msg = reinterpret_cast<const MSG*>(lp);
        const bool button = msg->message >= WM_LBUTTONDOWN && msg->message <= WM_MBUTTONDBLCLK;
        if (code >= 0 && remove == PM_REMOVE && instance_ && (button || msg->message == WM_CONTEXTMENU)) {
            std::lock_guard g(instance_->lock_);
            instance_->taken_.emplace_back(msg->hwnd, msg->message);
        }
        return ::CallNextHookEx(nullptr, code, remove, lp);
    }
    static inline TakenButtons* instance_ = nullptr;
    HHOOK hook_ = nullptr;
    std::mutex lock_;
    std::vector<std::pair<HWND, UINT>> taken_;
};

// The press that closes a help window is taken by the program before its
// release reaches the window system (the order a loaded machine gives now
// and then), with each mouse button: the press and the release go to the
// help window only, no menu opens, and the screen then answers as before.
// The release went to the screen below, where a right one opened the
// screen's menu.
TEST(HelpWindowClosing, ThePressTakenBeforeItsReleaseStillClosesItAlone) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    RegisterScreens();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost());
    ASSERT_NE(viewer, nullptr);
    const HWND main = run.probe().main_window();
    display::DrivenDisplay* driven = ui::driven_display();
    ASSERT_NE(driven, nullptr);
    TakenButtons taken;
    ASSERT_TRUE(taken.hooked());

    struct Button {
        const char* name;
        display::MouseButton button;
        bool onTheButton;  // pressed on the place's button, else aside
    };
    const Button kButtons[] = {
        {"left, on the button", display::MouseButton::left, true},
        {"right, aside", display::MouseButton::right, false},
        {"right, on the button", display::MouseButton::right, true},
        {"middle, aside", display::MouseButton::middle, false},
    };
    for (const Opened opened : {Opened::TopicWindow, Opened::Popup}) {
        const Place& place = opened == Opened::TopicWindow ? kTopicPlace : kPopupPlace;
        for (const Button& b : kButtons) {
            SCOPED_TRACE(std::string(opened == Opened::TopicWindow ? "the topic window, " : "the popup, ") + b.name);
            ASSERT_TRUE(GoTo(run, place)) << run.top_screen();
            ASSERT_NO_FATAL_FAILURE(OpenHelp(run, *viewer, opened, place));
            const HWND help = viewer->window()->m_hWnd;
            // The popup opens over its button: pressed there, the press is
            // on the popup.
            RECT window{};
            ::GetWindowRect(help, &window);
            const CPoint at = !b.onTheButton                 ? Aside(main)
                              : opened == Opened::TopicWindow ? ButtonOf(run, place)
                                                              : CRect(window).CenterPoint();
            ASSERT_TRUE(run.probe().advance(1000));
            taken.TakenOutside(help);
            driven->press(b.button, at.x, at.y);
            ASSERT_TRUE(run.probe().wait_idle());
            driven->release(b.button, at.x, at.y);
            ASSERT_TRUE(run.probe().wait_idle());
            EXPECT_EQ(taken.TakenOutside(help), (std::vector<std::pair<HWND, UINT>>{}))
                << "the closing press or release reached another window";
            EXPECT_EQ(ui::tracked_popup_menu(main), nullptr) << "a menu opened under the help window";
            if (ui::tracked_popup_menu(main)) {
                ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
            }
            EXPECT_FALSE(viewer->window() && viewer->window()->IsShown());
            EXPECT_EQ(viewer->page().kind, reference::HelpPageKind::None);
            EXPECT_EQ(run.top_screen(), place.screen);
        }
        // Once it is gone the screen answers: a right click opens its menu.
        ASSERT_TRUE(run.probe().advance(1000));
        ASSERT_TRUE(run.probe().right_click(Aside(main).x, Aside(main).y));
        EXPECT_NE(ui::tracked_popup_menu(main), nullptr);
        ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    }
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
