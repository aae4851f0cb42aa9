// Help on every screen of the sample with a task bar, as a student asks for
// it: the bar's Help button, then F1 with the mouse still on that button.
// Help asks the frame's active view: a screen with tabs stays the active
// view until a click inside its tab makes the tab the active view. Each
// screen opens a topic of its own in the help window, in either interface
// language and at either page size; the reference corner's tabs open the
// corner's topic, and each its own once clicked inside. (The home screen
// has no task bar: its F1 is tests/app/help_test.cpp's.)
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "display/screens/tab_screen.h"
#include "lessons/register_lessons.h"
#include "platform/afx/help.h"
#include "platform/ui/window.h"
#include "reference/dictionary.h"
#include "reference/help_file.h"
#include "reference/help_viewer.h"
#include "reference/register_options.h"
#include "reference/register_reference.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"

namespace kestrova::test {
namespace {

constexpr UINT kHome = 3785;

// A screen, the frame commands that lead there from home, and the topic its
// help opens (the sample's help map of its screen file).
struct ScreenHelp {
    const char* screen;
    std::vector<UINT> commands;
    unsigned topic;
    bool dictionary = false;  // there only with the dictionary of the languages (French for English)
    bool inTab = false;       // after a click inside the tab shown, on a part of it that does nothing
};
void PrintTo(const ScreenHelp& s, std::ostream* out) {
    *out << s.screen << " " << s.topic << (s.inTab ? " in its tab" : "");
}

// Clicks the ground of the tab a screen shows, near its bottom left corner
// (below the reference corner's pages, left of their buttons): the tab
// becomes the frame's active view.
bool ClickInsideTheTab(ProgramRun& run) {
    auto* container = run.top<CVueAOnglet>();
    if (!container || container->GetCurrentTab() < 0) return false;
    CWnd* tab = container->GetTab(container->GetCurrentTab());
    CRect r;
    tab->GetWindowRect(&r);
    if (!run.probe().advance(1000) || !run.probe().click(r.left + r.Width() / 20, r.bottom - r.Height() / 12))
        return false;
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return frame && frame->GetActiveView() == tab;
}

const ScreenHelp kScreens[] = {
    {"CVueXCours", {3786}, 900},
    {"CDialogue", {3787}, 1605},
    {"CDiaporama", {3787, 3787}, 950},
    {"CVueChoixPronon", {3790}, 910},
    {"CEntraineDlg", {3790, 1187}, 920},
    {"CVueVideo", {3792}, 930},
    {"CVueVideoEx", {3792, 3902}, 940},
    {"CExercice", {3791}, 800},
    {"CDialogueStatistiques", {3794}, 19800},
    // The reference corner opens on its grammar tab; the tab buttons.
    {"CVueGramDico", {3789}, 300},
    {"CVueGramDico", {3789}, 2300, false, true},
    {"CVueGramDico", {3789, 2100}, 300},
    {"CVueGramDico", {3789, 2100}, 2100, false, true},
    {"CVueGramDico", {3789, 2102}, 300, true},
    {"CVueGramDico", {3789, 2102}, 2000, true, true},
    {"CVueOptions", {3795}, 20005},
    {"CVueOptions", {3795, 10286}, 20005},

    {"CMarketing", {3797}, 19900},
    {"CVueHelp", {5010}, 600},
    {"CVueCredit", {5026}, 400},
};

struct Setting {
    const char* language;
    const char* mode;  // the display's mode ("" for 640x480)
};
void PrintTo(const Setting& s, std::ostream* out) { *out << s.language << " " << (*s.mode ? s.mode : "640x480"); }

class HelpTopics : public ::testing::TestWithParam<Setting> {};

TEST_P(HelpTopics, EveryScreenOpensATopicOfItsOwn) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    reference::RegisterOptionsClasses();
    reference::RegisterReferenceClasses();
    const auto [language, mode] = GetParam();
    ProgramOptions options = InInterfaceLanguage(language);
    options.display_mode = mode;
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost());
    ASSERT_NE(viewer, nullptr) << "start-up installs the help viewer";
    reference::HelpFile file;
    {
        std::ifstream in(run.program() / (std::string(language) + ".HLP"), std::ios::binary);
        ASSERT_TRUE(file.Parse(std::string(std::istreambuf_iterator<char>(in), {})));
    }
    std::map<std::string, std::string> shownBy;  // topic title -> the screen that showed it
    for (const ScreenHelp& s : kScreens) {
        SCOPED_TRACE(::testing::PrintToString(s));
        if (s.dictionary && !IsDictionaryLoaded()) continue;
        run.probe().post_command(kHome);
        for (UINT command : s.commands) run.probe().post_command(command);
        ASSERT_EQ(run.top_screen(), s.screen);
        if (s.inTab) {
            ASSERT_TRUE(ClickInsideTheTab(run)) << "the tab is not the active view";
        }
        const reference::HelpTopic* topic = file.Find(std::to_string(s.topic));
        ASSERT_NE(topic, nullptr) << "no such topic in the help file";

        // The bar's Help button, where the student finds it on this page.
        const HWND bar = ::GetDlgItem(run.probe().main_window(), kTaskBarId);
        const HWND helpButton = bar ? ::GetDlgItem(bar, ID_FRAME_HELP) : nullptr;
        ASSERT_NE(helpButton, nullptr);
        RECT button;
        ::GetWindowRect(helpButton, &button);
        // A second click there at once would be a double click.
        ASSERT_TRUE(run.probe().advance(1000));
        ASSERT_TRUE(run.probe().click((button.left + button.right) / 2, (button.top + button.bottom) / 2));
        EXPECT_EQ(viewer->page().kind, reference::HelpPageKind::Window);
        EXPECT_EQ(viewer->page().title, topic->title) << "the task bar's Help";
        ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
        ASSERT_TRUE(run.probe().press_key(VK_F1));
        EXPECT_EQ(viewer->page().kind, reference::HelpPageKind::Window);
        EXPECT_EQ(viewer->page().title, topic->title) << "F1 over the Help button";
        ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));

        const auto [at, fresh] = shownBy.emplace(topic->title, s.screen);
        if (!fresh && at->second != s.screen)
            ADD_FAILURE() << "\"" << topic->title << "\" is also " << at->second << "'s topic";
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, HelpTopics,
                         ::testing::Values(Setting{"ANG", ""}, Setting{"FRA", "1024x768x8"}),
                         [](const auto& info) {
                             return std::string(info.param.language) + (*info.param.mode ? "1024" : "640");
                         });

}  // namespace
}  // namespace kestrova::test
