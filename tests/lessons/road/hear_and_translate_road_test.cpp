// Two commands a student meets in the dialogue, each named for what it does:
// the right-click menu's entry that plays the selected sentence (4894) and
// the task bar's Translate button, whose tooltip is its own text. Both
// interface languages; and a library made before the button's text, where
// the button has no tooltip (its text is one this program added).
#include <gtest/gtest.h>

#include <string>

#include "app/main_frame.h"
#include "app/task_bar.h"
#include "display/screens/bitmap_button.h"
#include "display/text/text_window.h"
#include "display/text/tooltip.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/registry/app_profile.h"
#include "platform/ui/window.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"
#include "tests/support/tracked_menu.h"

namespace kestrova::test {
namespace {

constexpr UINT kHearSentence = 4894, kTranslate = 3793;

struct Library {
    const char* name;
    const char* language;
    bool withoutAddedTexts;
    const char* hear;       // the menu's entry
    const char* translate;  // the Translate button's tooltip ("" none)
};
void PrintTo(const Library& l, std::ostream* os) { *os << l.name; }

const Library kLibraries[] = {
    {"English", "ANG", false, "Hear the sentence", "Translate"},
    {"French", "FRA", false, "Entendre la phrase", "Traduire"},
    {"EnglishWithoutAddedTexts", "ANG", true, "Hear the sentence", ""},
};

class HearAndTranslate : public ::testing::TestWithParam<Library> {};

TEST_P(HearAndTranslate, TheMenusSentenceEntryPlaysItAndTheTaskBarsTranslateButtonTranslates) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    const Library& library = GetParam();
    ProgramOptions options = library.withoutAddedTexts ? WithoutAddedTexts() : InInterfaceLanguage(library.language);
    options.one_course = true;
    options.prepare = [prepare = options.prepare](ProgramRun& run) {
        if (prepare) prepare(run);
        profile_write_int("Ver40\\EXERCISES", "DialogMode", 1);
    };
    ProgramRun run(options);
    CDialogue* dialogue = OpenDialogue(run);
    ASSERT_NE(dialogue, nullptr);

    // The menu on an answer part: its sentence entry says it plays the
    // sentence, and choosing it shows no translation.
    CRect part = dialogue->GetPartTexts().front()->GetRectInParent();
    dialogue->ClientToScreen(&part);
    ASSERT_TRUE(run.probe().right_click(part.CenterPoint().x, part.CenterPoint().y));
    const auto items = TrackedMenuItems(run);
    const MenuItem* hear = FindMenuItem(items, kHearSentence);
    ASSERT_NE(hear, nullptr) << "no sentence entry in the menu";
    EXPECT_EQ(hear->text, library.hear);
    ChooseMenuItem(run, items, kHearSentence);
    EXPECT_EQ(dialogue->GetTranslatedQuestionText(), nullptr);

    // The task bar's Translate button: its tip, then a click translates.
    auto* frame = dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(run.probe().main_window()));
    ASSERT_NE(frame, nullptr);
    CBarreDesTaches& bar = frame->GetTaskBar();
    CBouton256* translate = nullptr;
    for (INT_PTR i = 0; i < bar.m_buttons.GetSize(); ++i)
        if (bar.m_buttons[i]->GetDlgCtrlID() == static_cast<int>(kTranslate)) translate = bar.m_buttons[i];
    ASSERT_NE(translate, nullptr) << "no Translate button";
    CString tooltip;
    translate->GetToolTipText(&tooltip);
    EXPECT_EQ(std::string(tooltip.GetString()), library.translate);
    EXPECT_NE(std::string(tooltip.GetString()), hear->text);
    RECT r{};
    translate->GetWindowRect(&r);
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    ASSERT_TRUE(run.probe().move(x, y));
    ASSERT_TRUE(run.probe().advance(3000));
    ASSERT_NE(bar.m_pToolTip, nullptr);
    const HWND tip = bar.m_pToolTip->m_hWnd;
    if (*library.translate) {
        ASSERT_TRUE(::IsWindowVisible(tip)) << "no tip shows";
        char shown[256] = {};
        ::GetWindowTextA(tip, shown, sizeof shown);
        EXPECT_EQ(std::string(shown), library.translate);
    } else {
        EXPECT_FALSE(::IsWindowVisible(tip)) << "a tip shows for a text the library lacks";
    }
    // The sample's course translates into French only.
    if (dialogue->CanTranslate()) {
        ASSERT_TRUE(run.probe().click(x, y));
        EXPECT_NE(dialogue->GetTranslatedQuestionText(), nullptr) << "Translate did not translate";
    } else {
        EXPECT_FALSE(::IsWindowEnabled(translate->GetSafeHwnd()));
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, HearAndTranslate, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<Library>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
