// The right-click menu on a word of an exercise, in the running program
// (the probe's right click on the headless display): the word is selected,
// the menu offers the glossary (4891, command 3789, with the word's neutral
// form) and the word's pronunciation (4889, command 3790, with the word),
// and the chosen entry opens the reference screen on the word's glossary
// entry or pronunciation training.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "core/config/context.h"
#include "core/config/interface_texts.h"
#include "core/course/glossary.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "exercises/association.h"
#include "exercises/dictation.h"
#include "exercises/ordering.h"
#include "lessons/register_lessons.h"
#include "platform/ui/menu.h"
#include "reference/glossary_screen.h"
#include "reference/reference_screen.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/tracked_menu.h"

namespace kestrova::test {
namespace {

std::string UiText(UINT id) {
    CString t;
    g_TexteLangue.GetText(id, &t);
    return t.GetString();
}

// The menu on the word `wanted` of the window, opened by a right click on
// its centre; the window then has that word selected.
std::vector<MenuItem> MenuOnWord(ProgramRun& run, CFenTexte* window, const std::string& wanted) {
    for (INT_PTR l = 0; l < window->m_Lignes.GetSize(); ++l)
        for (INT_PTR k = 0; k < window->m_Lignes[l].m_Mots.GetSize(); ++k) {
            const auto& w = window->m_Lignes[l].m_Mots[k];
            if (std::string(w.m_strText.GetString()) != wanted) continue;
            const CPoint p = WordCentre(window, l, k);
            if (!run.probe().right_click(p.x, p.y)) return {};
            return TrackedMenuItems(run);
        }
    ADD_FAILURE() << "no word \"" << wanted << "\" in the window";
    return {};
}

// The glossary item names the word's neutral form, the pronunciation item
// the word itself.
void ExpectWordItems(const std::vector<MenuItem>& items, const std::string& word) {
    const MenuItem* glossary = FindMenuItem(items, 3789);
    ASSERT_NE(glossary, nullptr) << "no glossary entry for " << word;
    EXPECT_EQ(glossary->text, UiText(4891));
    EXPECT_EQ(glossary->inserted, word);
    const MenuItem* pronunciation = FindMenuItem(items, 3790);
    ASSERT_NE(pronunciation, nullptr) << "no pronunciation entry for " << word;
    EXPECT_EQ(pronunciation->text, UiText(4889));
    EXPECT_EQ(pronunciation->inserted, word);
}

// The neutral form the reference screen's glossary tab has selected.
std::string SelectedGlossaryEntry(ProgramRun& run) {
    auto* corner = run.top<CVueGramDico>();
    if (!corner || corner->GetCurrentTab() < 0) return "(no reference screen)";
    auto* glossary = dynamic_cast<CVueGlossaire*>(corner->GetTab(corner->GetCurrentTab()));
    if (!glossary) return "(another tab)";
    if (glossary->m_nSelected < 0) return "(nothing selected)";
    return g_Glossaire.GetFormeNeutreText(glossary->m_nSelected).GetString();
}

// The shown window of the tab that has this word; null for none.
CFenTexte* WindowWithWord(CTypeBase* view, const std::string& word) {
    const CListeFenTexte& list = view->GetTextWindows();
    for (INT_PTR i = 0; i < list.GetCount(); ++i) {
        CFenTexte* w = list.GetAt(i);
        if (!w || !w->m_hWnd || !w->IsWindowVisible()) continue;
        for (INT_PTR l = 0; l < w->m_Lignes.GetSize(); ++l)
            for (INT_PTR k = 0; k < w->m_Lignes[l].m_Mots.GetSize(); ++k)
                if (std::string(w->m_Lignes[l].m_Mots[k].m_strText.GetString()) == word) return w;
    }
    return nullptr;
}

// Finish: the solution.
bool Finish(ProgramRun& run, CTypeBase* view) {
    run.probe().post_command(1292);
    return run.probe().wait_idle() && view->IsFinished();
}

// The dictation heard whole, then its first sentence given up: its result
// row is shown.
bool DictateTheFirstSentence(ProgramRun& run, CTypeBase* view) {
    auto* dictation = dynamic_cast<CType5*>(view);
    return dictation && ClickButton(run, dictation, 1402) &&
           run.advance_until([&] { return dictation->GetPhase() == CType5::kAllHeard; }, 60000) &&
           ClickButton(run, dictation, 1402) &&
           run.advance_until([&] { return dictation->GetCurrentSentence() == 0; }, 60000) &&
           ClickButton(run, dictation, 1292) &&
           run.advance_until([&] { return dictation->GetCurrentSentence() > 0; }, 60000);
}

// A word of a tab and what its menu offers: before the answer (`before`:
// nothing when the word is not shown yet, the pronunciation alone where the
// tab keeps the reference screen for a finished exercise) and after it
// (both), then the entry chosen.
struct MenuCase {
    const char* name;
    UINT tab;
    const char* word;
    enum { kNotShown, kPronunciationOnly } before;
    bool (*answer)(ProgramRun&, CTypeBase*);
    UINT chosen;
};
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

class ExerciseTypeMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(ExerciseTypeMenu, AWordOfTheTabOpensTheReferenceOrPronunciationOnIt) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    const MenuCase& c = GetParam();
    ProgramRun run(OneCourseWithoutVoice());
    CTypeBase* view = StartOnExercise<CTypeBase>(run, c.tab);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetTypeNumber(), static_cast<int>(c.tab) - 3797);
    if (c.before == MenuCase::kNotShown) {
        EXPECT_EQ(WindowWithWord(view, c.word), nullptr) << "the answer is shown before the end";
    } else {
        CFenTexte* window = WindowWithWord(view, c.word);
        ASSERT_NE(window, nullptr) << "no window shows \"" << c.word << "\"";
        const std::vector<MenuItem> items = MenuOnWord(run, window, c.word);
        EXPECT_EQ(FindMenuItem(items, 3789), nullptr) << "the reference screen is offered before the end";
        const MenuItem* pronunciation = FindMenuItem(items, 3790);
        ASSERT_NE(pronunciation, nullptr);
        EXPECT_EQ(pronunciation->inserted, c.word);
        ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
        ASSERT_TRUE(run.probe().wait_idle());
    }

    ASSERT_TRUE(c.answer(run, view));
    CFenTexte* window = WindowWithWord(view, c.word);
    ASSERT_NE(window, nullptr) << "no window shows \"" << c.word << "\" after the answer";
    const std::vector<MenuItem> items = MenuOnWord(run, window, c.word);
    EXPECT_EQ(view->GetTextWindows().m_pSelected, window);
    ExpectWordItems(items, c.word);
    ChooseMenuItem(run, items, c.chosen);
    if (c.chosen == 3789) {
        EXPECT_EQ(run.top_screen(), "CVueGramDico");
        EXPECT_EQ(SelectedGlossaryEntry(run), c.word);
    } else {
        const std::string top = run.top_screen();
        EXPECT_TRUE(top == "CEntraineDlg" || top == "CVueChoixPronon") << top;
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ExerciseTypeMenu,
    ::testing::Values(MenuCase{"HiddenWordAnswer", 3801, "ticket", MenuCase::kNotShown, Finish, 3789},
                      MenuCase{"DictationResultRow", 3802, "coffee", MenuCase::kNotShown, DictateTheFirstSentence, 3790},
                      MenuCase{"GapFillingChoice", 3804, "name", MenuCase::kPronunciationOnly, Finish, 3789},
                      MenuCase{"PictureWord", 3806, "train", MenuCase::kPronunciationOnly, Finish, 3790}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExerciseMenuRoad, AssociationWordOpensTheReferenceScreenOnIt) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseWithoutVoice());
    auto* one = StartOnExercise<CType1>(run, 3798);
    ASSERT_NE(one, nullptr);
    // Before the end the members' words are not pressable: no word, no
    // glossary entries.
    // A left text that is a glossary headword.
    CFenTexte* member = nullptr;
    std::string word;
    for (const CMembreAssociation& m : one->Left())
        for (size_t f = 0; f < g_Glossaire.m_forms.size() && !member; ++f)
            if (g_Glossaire.GetFormeNeutreText(static_cast<int>(f)) == m.m_strText) {
                member = m.m_pWindow;
                word = m.m_strText.GetString();
            }
    ASSERT_NE(member, nullptr) << "no left text of the exercise is in the glossary";
    std::vector<MenuItem> items = MenuOnWord(run, member, word);
    EXPECT_EQ(FindMenuItem(items, 3789), nullptr);
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    ASSERT_TRUE(run.probe().wait_idle());

    run.probe().post_command(1292);  // Finish: the solution
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_TRUE(one->IsFinished());
    items = MenuOnWord(run, member, word);
    EXPECT_EQ(one->GetTextWindows().m_pSelected, member);
    ExpectWordItems(items, word);
    ChooseMenuItem(run, items, 3789);
    EXPECT_EQ(run.top_screen(), "CVueGramDico");
    EXPECT_EQ(SelectedGlossaryEntry(run), word);
    EXPECT_EQ(run.close(), 0);
}

TEST(ExerciseMenuRoad, LabelPlacingTextWordOpensPronunciationOnIt) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseWithoutVoice());
    const auto [three, text] = StartOnLabelPlacing(run);
    ASSERT_NE(text, nullptr);
    // The text's words are pressable while the student answers.
    std::vector<MenuItem> items = MenuOnWord(run, text, "platform");
    ExpectWordItems(items, "platform");
    std::unique_ptr<CContexte> context(three->GetContext());
    ASSERT_NE(context, nullptr);
    // "platform" is the fifth word of the text's second line (the gap's
    // word counts).
    EXPECT_EQ(context->GetExerciseType(), 3);
    EXPECT_EQ(context->GetColumn(), 0);
    EXPECT_EQ(context->GetSentence(), 2);
    EXPECT_EQ(context->GetWord(), 5);
    ChooseMenuItem(run, items, 3790);
    const std::string top = run.top_screen();
    EXPECT_TRUE(top == "CEntraineDlg" || top == "CVueChoixPronon") << top;
    EXPECT_EQ(run.close(), 0);
}

TEST(ExerciseMenuRoad, AnyOtherChoiceDropsTheKeptContext) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseWithoutVoice());
    const auto [three, text] = StartOnLabelPlacing(run);
    ASSERT_NE(text, nullptr);
    MenuOnWord(run, text, "return");
    // The menu closed without a choice: the screen's context is the selected
    // word's again, not the menu's.
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    ASSERT_TRUE(run.probe().wait_idle());
    three->GetTextWindows().ClearSelection(TRUE);
    std::unique_ptr<CContexte> context(three->GetContext());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetWord(), 0);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
