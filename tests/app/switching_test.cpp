// Screen switching through the frame's commands, with test screens
// registered under the class names the frame asks for: the order of the
// screen operations, the history files, the same-class switch, the dropped
// commands, and an exception that escapes a switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/config/context.h"
#include "core/course/exercise_catalogue.h"
#include "tests/support/program_driver.h"

// Named (not anonymous) so that the serial classes' archive operators are
// not unused internal functions; the classes are found by their names.
namespace logged_screens {

std::mutex g_logLock;
std::vector<std::string> g_log;

void note(const std::string& line) {
    std::lock_guard g(g_logLock);
    g_log.push_back(line);
}

std::vector<std::string> take_log() {
    std::lock_guard g(g_logLock);
    std::vector<std::string> out;
    out.swap(g_log);
    return out;
}

// A screen that writes down every operation the frame calls.
class LoggedScreen : public CVueBase {
public:
    explicit LoggedScreen(const char* name) : CVueBase(name, IDD_SCREEN_FORM), m_name(name) {}
    // The class is known by its name here: a destructor sees the base's.
    ~LoggedScreen() override { note(m_name + " destroyed"); }
    std::string who() const { return GetRuntimeClass()->m_lpszClassName; }
    BOOL KeepInHistory() override {
        note(who() + " KeepInHistory");
        return TRUE;
    }
    BOOL HasTaskBar() override { return FALSE; }
    void AddControl(CInterfaceControle* c) override {
        note(who() + " AddControl");
        CVueBase::AddControl(c);
    }
    void Layout(CRect* out, CDibDC* b, int l, int t, int r, int bo, int x, int y) override {
        note(who() + " Layout");
        CVueBase::Layout(out, b, l, t, r, bo, x, y);
    }
    BOOL Enter() override {
        note(who() + " Enter");
        return TRUE;
    }
    BOOL Leave() override {
        note(who() + " Leave");
        return TRUE;
    }
    BOOL Activate() override {
        note(who() + " Activate");
        return TRUE;
    }
    BOOL Deactivate() override {
        note(who() + " Deactivate");
        return TRUE;
    }
    CContexte* GetContext() override {
        note(who() + " GetContext");
        return new CContexte(DWORD{0x300});
    }
    void SetContext(CContexte* context) override { note(who() + (context ? " SetContext" : " SetContext none")); }
    void Serialize(CArchive& ar) override {
        note(who() + (ar.IsStoring() ? " stored" : " loaded"));
        CVueBase::Serialize(ar);
    }

    std::string m_name;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        note(who() + " command " + std::to_string(LOWORD(wParam)));
        return CVueBase::OnCommand(wParam, lParam);
    }
};

#define LOGGED_SCREEN(name, base)                 \
    class name : public base {                    \
        DECLARE_SERIAL(name)                      \
    public:                                       \
        name() : base(#name) {}                   \
        explicit name(const char* n) : base(n) {} \
    };                                            \
    IMPLEMENT_SERIAL(name, base, 1)

LOGGED_SCREEN(CDialogue, LoggedScreen)
LOGGED_SCREEN(CDialogueCompre, CDialogue)
LOGGED_SCREEN(CVueChoixPronon, LoggedScreen)

class CExercice : public LoggedScreen {
    DECLARE_SERIAL(CExercice)
public:
    CExercice() : LoggedScreen("CExercice") {}
    BOOL Enter() override {
        const CListeExercice* catalogue = GetPravettoApp()->m_pListeExercice;
        note("CExercice Enter type " + std::to_string(catalogue ? catalogue->GetCurrentType() : 99));
        return TRUE;
    }
};
IMPLEMENT_SERIAL(CExercice, LoggedScreen, 1)

// Its layout fails after it became the active screen.
class CVueOptions : public LoggedScreen {
    DECLARE_SERIAL(CVueOptions)
public:
    CVueOptions() : LoggedScreen("CVueOptions") {}
    void Layout(CRect*, CDibDC*, int, int, int, int, int, int) override { AfxThrowUserException(); }
};
IMPLEMENT_SERIAL(CVueOptions, LoggedScreen, 1)

// Screens that wait in a message loop of their own, as a screen does while
// the recognizer finishes: the video screen when it is left, after frame
// commands and a close were posted; the video exercise when it is
// destroyed, after a frame command was posted.
void PumpAll() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

HWND MainWindow() {
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

class CVueVideo : public LoggedScreen {
    DECLARE_SERIAL(CVueVideo)
public:
    CVueVideo() : LoggedScreen("CVueVideo") {}
    BOOL Deactivate() override {
        LoggedScreen::Deactivate();
        ::PostMessageA(MainWindow(), WM_COMMAND, kCommandVideoExercise, 0);
        ::PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
        PumpAll();
        note("CVueVideo waited");
        return TRUE;
    }
};
IMPLEMENT_SERIAL(CVueVideo, LoggedScreen, 1)

class CVueVideoEx : public LoggedScreen {
    DECLARE_SERIAL(CVueVideoEx)
public:
    CVueVideoEx() : LoggedScreen("CVueVideoEx") {}
    ~CVueVideoEx() override {
        if (HWND main = MainWindow(); main && ::IsWindow(main)) ::PostMessageA(main, WM_COMMAND, ID_FRAME_LESSON, 0);
        PumpAll();
    }
};
IMPLEMENT_SERIAL(CVueVideoEx, LoggedScreen, 1)

}  // namespace logged_screens

using logged_screens::take_log;

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

TEST(Switching, ScreensComeAndGoInTheFramesOrderWithTheirHistory) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    ASSERT_EQ(run.top_screen(), "CPravettoView");
    take_log();

    // Lesson, without the multiple-choice option: the voice dialogue. The
    // home screen has no context to hand on.
    run.probe().post_command(ID_FRAME_LESSON);
    EXPECT_EQ(run.top_screen(), "CDialogue");
    EXPECT_EQ(take_log(), (std::vector<std::string>{"CDialogue SetContext none", "CDialogue AddControl",
                                                    "CDialogue Enter", "CDialogue Layout", "CDialogue Activate"}));
    EXPECT_TRUE(fs::exists(run.writable() / "undo.000"));

    run.probe().post_command(ID_FRAME_EXERCISES);
    EXPECT_EQ(run.top_screen(), "CExercice");
    EXPECT_EQ(take_log(),
              (std::vector<std::string>{"CDialogue Deactivate", "CDialogue Leave", "CDialogue KeepInHistory",
                                        "CDialogue stored", "CDialogue GetContext", "CExercice SetContext",
                                        "CExercice AddControl", "CExercice Enter type 0", "CDialogue destroyed",
                                        "CExercice Layout", "CExercice Activate"}));
    EXPECT_TRUE(fs::exists(run.writable() / "undo.001"));

    // An exercise type on the exercise screen: the catalogue's type is
    // id - 3798, and the screen replaced by one of its class is not kept.
    run.probe().post_command(3800);
    EXPECT_EQ(run.top_screen(), "CExercice");
    const std::vector<std::string> same = take_log();
    EXPECT_NE(std::find(same.begin(), same.end(), "CExercice Enter type 2"), same.end());
    EXPECT_FALSE(fs::exists(run.writable() / "undo.002"));
    EXPECT_TRUE(fs::exists(run.writable() / "undo.001"));

    // Back restores the dialogue from its file, without a context.
    run.probe().post_command(ID_FRAME_BACK);
    EXPECT_EQ(run.top_screen(), "CDialogue");
    const std::vector<std::string> back = take_log();
    EXPECT_NE(std::find(back.begin(), back.end(), "CDialogue loaded"), back.end());
    for (const std::string& line : back) EXPECT_EQ(line.find("CDialogue SetContext"), std::string::npos) << line;
    EXPECT_FALSE(fs::exists(run.writable() / "undo.001"));

    run.probe().post_command(ID_FRAME_BACK);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_FALSE(fs::exists(run.writable() / "undo.000"));
    // With the history empty, Back is dropped by its rule and 3811 does
    // nothing.
    run.probe().post_command(ID_FRAME_BACK);
    run.probe().post_command(kCommandBackAlways);
    EXPECT_EQ(run.top_screen(), "CPravettoView");

    // 3807 is pronunciation; without training for the place, its choice.
    run.probe().post_command(3807);
    EXPECT_EQ(run.top_screen(), "CVueChoixPronon");
    take_log();
    // Page Up, Page Down and Pause reach the screen as 50, 51 and 52.
    for (UINT key : {0x21u, 0x22u, 0x13u}) run.probe().press_key(key);
    const std::vector<std::string> keys = take_log();
    EXPECT_EQ(keys, (std::vector<std::string>{"CVueChoixPronon command 50", "CVueChoixPronon command 51",
                                              "CVueChoixPronon command 52"}));

    // A screen that fails once active: the exception ends in Home.
    run.probe().post_command(ID_FRAME_OPTIONS);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    for (const std::string& f : ProgramRun::files_below(run.writable())) EXPECT_NE(f.rfind("undo.", 0), 0u) << f;

    // A screen of another area, made by its class name.
    run.probe().post_command(kCommandVideoExercise);
    EXPECT_EQ(run.top_screen(), "CVueVideoEx");
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(ids_without_new_student(run), std::vector<UINT>{});
}

// Commands and a close reaching the frame from a screen's own message loop
// wait until the switch is over: the switch to the dialogue completes, then
// the video exercise, then the program closes; a command posted while the
// frame is being destroyed is dropped.
TEST(Switching, CommandsAndCloseFromAScreensWaitComeAfterTheSwitch) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    run.probe().post_command(ID_FRAME_VIDEO);
    ASSERT_EQ(run.top_screen(), "CVueVideo");
    take_log();

    ::PostMessageA(run.probe().main_window(), WM_COMMAND, ID_FRAME_LESSON, 0);
    EXPECT_EQ(run.wait_end(), 0);
    const std::vector<std::string> log = take_log();
    auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    const auto size = static_cast<std::ptrdiff_t>(log.size());
    ASSERT_LT(at("CVueVideo waited"), size);
    ASSERT_LT(at("CDialogue Activate"), size);
    ASSERT_LT(at("CVueVideoEx Activate"), size);
    ASSERT_LT(at("CVueVideoEx Leave"), size);
    EXPECT_LT(at("CVueVideo waited"), at("CDialogue Activate"));
    EXPECT_LT(at("CDialogue Activate"), at("CDialogue Deactivate"));
    EXPECT_LT(at("CDialogue Deactivate"), at("CVueVideoEx Activate"));
    EXPECT_LT(at("CVueVideoEx Activate"), at("CVueVideoEx Leave"));
    EXPECT_LT(at("CVueVideoEx Leave"), at("CVueVideoEx destroyed"));
    // Nothing was made after the close began.
    for (std::ptrdiff_t i = at("CVueVideoEx Leave"); i < size; ++i)
        EXPECT_EQ(log[static_cast<size_t>(i)].find("Enter"), std::string::npos) << log[static_cast<size_t>(i)];
}

}  // namespace
}  // namespace kestrova::test
