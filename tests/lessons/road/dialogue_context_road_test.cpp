// What the dialogue hands on to the screen the student opens from it,
// through the running program (scripted engine): a word of an answer
// pressed with the mouse, then the task bar's glossary or pronunciation
// button: the reference screen opens on that word's neutral form, and
// pronunciation training on that word.
#include <gtest/gtest.h>

#include "app/main_frame.h"
#include "core/config/context.h"
#include "core/course/glossary.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "lessons/dialogue.h"
#include "lessons/pron_training.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "reference/glossary_screen.h"
#include "reference/reference_screen.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "lessons/pron_rules.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandDialogue = 3812;

struct PressedWord {
    CFenTexte* text = nullptr;
    INT_PTR line = -1, index = -1;  // the word's line and place in it
    int form = -1, word = -1;       // neutral form, playable glossary word
    CString shown;
};

// The first word of the answer parts whose neutral form the glossary holds
// (and, for pronunciation, that the glossary can play).
PressedWord GlossaryWordOfTheAnswers(CDialogue* dialogue, bool playable) {
    for (CFenTexte* part : dialogue->GetPartTexts())
        for (INT_PTR l = 0; l < part->m_Lignes.GetSize(); ++l)
            for (INT_PTR k = 0; k < part->m_Lignes[l].m_Mots.GetSize(); ++k) {
                CContexte context(static_cast<DWORD>(part->m_nId));
                const auto& w = part->m_Lignes[l].m_Mots[k];
                context.SetWord(w.m_nId + 1);
                context.SetText(w.m_strText);
                int form = -1;
                if (!g_Glossaire.IsFormAvailable(&context, &form) || form < 0) continue;
                int word = -1;
                if (playable && !g_Glossaire.IsWordAvailable(&context, &word)) continue;
                return {part, l, k, form, word, w.m_strText};
            }
    return {};
}

// Where the student clicks the word, in display coordinates.
CPoint WordCentre(const PressedWord& p) {
    const auto& l = p.text->m_Lignes[p.line];
    const auto& w = l.m_Mots[p.index];
    CPoint at(w.m_nX + w.m_nWidth / 2, l.m_nTop + p.text->GetLineHeight() / 2);
    p.text->ClientToScreen(&at);
    return at;
}

class DialogueContextRoad : public ::testing::TestWithParam<UINT> {};

TEST_P(DialogueContextRoad, APressedWordOfAnAnswerIsHandedOn) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseHeardByScript());
    CDialogue* dialogue = OpenDialogue(run, 50);
    ASSERT_NE(dialogue, nullptr);
    const bool pronunciation = GetParam() == ID_FRAME_PRONUNCIATION;
    const PressedWord pressed = GlossaryWordOfTheAnswers(dialogue, pronunciation);
    ASSERT_NE(pressed.text, nullptr) << "no word of the answers is in the glossary";
    const CPoint at = WordCentre(pressed);
    ASSERT_TRUE(run.probe().click(at.x, at.y));
    ASSERT_EQ(dialogue->GetTextWindows().m_pSelected, pressed.text) << "the click selects the word";

    run.probe().post_command(GetParam());
    if (!pronunciation) {
        ASSERT_EQ(run.top_screen(), "CVueGramDico");
        auto* corner = run.top<CVueGramDico>();
        ASSERT_NE(corner, nullptr);
        auto* glossary = corner->GetCurrentTab() >= 0
                             ? dynamic_cast<CVueGlossaire*>(corner->GetTab(corner->GetCurrentTab()))
                             : nullptr;
        ASSERT_NE(glossary, nullptr) << "the glossary tab opens on a glossary word";
        EXPECT_EQ(glossary->m_nSelected, pressed.form) << pressed.shown.GetString();
    } else {
        ASSERT_EQ(run.top_screen(), "CEntraineDlg");
        auto* training = run.top<CEntraineDlg>();
        ASSERT_NE(training, nullptr);
        EXPECT_EQ(training->GetMode(), lessons::kPronPhraseWord) << "training takes the pressed word";
        EXPECT_EQ(training->State().glossaryIndex, pressed.word) << pressed.shown.GetString();
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, DialogueContextRoad, ::testing::Values(ID_FRAME_REFERENCE, ID_FRAME_PRONUNCIATION),
                         [](const ::testing::TestParamInfo<UINT>& info) {
                             return info.param == ID_FRAME_REFERENCE ? std::string("Glossary")
                                                                     : std::string("Pronunciation");
                         });

}  // namespace
}  // namespace kestrova::test
