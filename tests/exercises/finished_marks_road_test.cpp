// Finished exercises in the running program, in both interface languages
// and at both page sizes: every tab finished as a student finishes it (its
// Finish button, the dictation sentence by sentence, the hidden word typed
// right), then looked at: its mark stands clear of every button and text of
// the tab, its instruction line is empty (nothing is left to do), and its
// score line reads in the middle of its band. Each tab is shown again after
// the others (laid out afresh), and the screen read back from the history,
// and must look the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "app/main_frame.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "exercises/dictation.h"
#include "exercises/exercise_base.h"
#include "exercises/exercise_screen.h"
#include "exercises/hidden_word.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/covered.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"
#include "tests/support/shown_words.h"

namespace kestrova::test {
namespace {

constexpr UINT kInstructions = 1290, kFinish = 1292, kSolvedMark = 1293, kSolutionMark = 1294, kScoreLine = 1295;
constexpr UINT kListen = 1402;

// The exercise screen's tabs, in their column's order.
constexpr int kTypes[] = {1, 2, 3, 4, 5, 7, 9, 11};

std::string Instructions(CTypeBase* tab) {
    return LaidOutWords(ShownWindow(tab->GetTextWindows(), kInstructions), " ");
}

// The finished tab's mark: the solved one in state 6, the solution's in 5.
CSprite* Mark(CTypeBase* tab) { return tab->FindSprite(tab->GetState() == 6 ? kSolvedMark : kSolutionMark); }

// How far the middle of the score line's ink lies from the middle of its
// band, in pixels of the screenshot; a large number when it shows no ink.
int ScoreInkOffCentre(ProgramRun& run, CTypeBase* tab) {
    CFenTexte* line = ShownWindow(tab->GetTextWindows(), kScoreLine);
    if (!line) return 1000;
    CRect band = line->GetRectInParent();
    tab->ClientToScreen(&band);
    const display::RgbFrame shot = run.probe().screenshot();
    int top = -1, bottom = -1;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x) {
            const uint32_t c = shot.at(x, y);
            if ((c >> 16 & 255) + (c >> 8 & 255) + (c & 255) < 300) {
                if (top < 0) top = y;
                bottom = y + 1;
                break;
            }
        }
    if (top < 0) return 1000;
    return std::abs((top + bottom) - (band.top + band.bottom)) / 2;
}

// The dictation heard once whole, then every sentence given up with Finish.
void FinishTheDictation(ProgramRun& run, CType5* dictation) {
    ASSERT_TRUE(ClickButton(run, dictation, kListen));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetPhase() == CType5::kAllHeard; }, 60000));
    // The end of the first listening puts its own instruction there.
    ASSERT_NE(Instructions(dictation), "");
    ASSERT_TRUE(ClickButton(run, dictation, kListen));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetCurrentSentence() == 0; }, 60000));
    while (!dictation->IsFinished()) {
        const int before = dictation->GetCurrentSentence();
        ASSERT_TRUE(ClickButton(run, dictation, kFinish));
        ASSERT_TRUE(run.advance_until(
            [&] { return dictation->IsFinished() || dictation->GetCurrentSentence() > before; }, 60000))
            << "sentence " << before;
    }
}

// The tab of this type, its button in the screen's column clicked; null,
// with the step that failed said, otherwise.
CTypeBase* ShowTab(ProgramRun& run, CExercice* screen, int type) {
    if (!ClickButton(run, screen, 3797 + static_cast<UINT>(type))) {
        ADD_FAILURE() << "the tab's button was not clicked";
        return nullptr;
    }
    CTypeBase* tab = CurrentExercise<CTypeBase>(run);
    if (!tab || tab->GetTypeNumber() != type) {
        ADD_FAILURE() << "the tab of type " << type << " is not shown";
        return nullptr;
    }
    return tab;
}

// The hidden word's letters typed, each once: solved.
void SolveTheHiddenWord(ProgramRun& run, CType4* word) {
    std::string letters;
    for (char c : std::string(word->Game().m_answer.GetString()))
        if (word->KeyForChar(c) >= 0 && letters.find(c) == std::string::npos) letters += c;
    ASSERT_TRUE(run.probe().type_text(letters));
    ASSERT_EQ(word->GetState(), 6) << "typed " << letters;
}

class FinishedExercises : public ::testing::TestWithParam<LanguageAndSize> {};

TEST_P(FinishedExercises, MarksStandClearTheInstructionIsClearedTheScoreLineIsCentred) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseIn(GetParam()));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(ID_FRAME_EXERCISES);
    ASSERT_TRUE(run.probe().wait_idle());
    auto* screen = run.top<CExercice>();
    ASSERT_NE(screen, nullptr);
    // The bands scale with the page: a pixel of the 640 page is 1.6 at 1024.
    const int slack = *std::get<1>(GetParam()) ? 5 : 3;

    auto look = [&](CTypeBase* tab) {
        CSprite* mark = Mark(tab);
        ASSERT_NE(mark, nullptr) << "no mark";
        EXPECT_TRUE(mark->m_bVisible);
        EXPECT_EQ(CoveredBy(tab, mark), "") << "the mark lies over these";
        EXPECT_EQ(Instructions(tab), "") << "a finished tab still asks for an answer";
        const std::string score = Squeezed(ShownWindow(tab->GetTextWindows(), kScoreLine));
        EXPECT_TRUE(std::regex_match(score, std::regex("[0-9]+(/[0-9]+)?"))) << "score line \"" << score << "\"";
        EXPECT_LE(ScoreInkOffCentre(run, tab), slack) << "the score line is not in the middle of its band";
    };

    for (int type : kTypes) {
        SCOPED_TRACE(type);
        CTypeBase* tab = ShowTab(run, screen, type);
        ASSERT_NE(tab, nullptr);
        ASSERT_NE(Instructions(tab), "") << "the tab says nothing to do";
        if (auto* dictation = dynamic_cast<CType5*>(tab)) {
            FinishTheDictation(run, dictation);
        } else if (auto* word = dynamic_cast<CType4*>(tab)) {
            SolveTheHiddenWord(run, word);
        } else {
            ASSERT_TRUE(ClickButton(run, tab, kFinish));
        }
        if (HasFatalFailure()) return;
        ASSERT_TRUE(tab->IsFinished());
        look(tab);
    }
    // Each finished tab shown again, laid out afresh: the layout writes the
    // screen file's instruction before the finished state clears it again.
    for (int type : kTypes) {
        SCOPED_TRACE(type);
        CTypeBase* tab = ShowTab(run, screen, type);
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(tab->IsFinished());
        look(tab);
    }
    // And the screen read back from the history, on its last tab.
    run.probe().post_command(ID_FRAME_STATISTICS);
    ASSERT_TRUE(run.probe().wait_idle());
    run.probe().post_command(ID_FRAME_BACK);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_EQ(run.top_screen(), "CExercice");
    CTypeBase* restored = CurrentExercise<CTypeBase>(run);
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->GetTypeNumber(), kTypes[std::size(kTypes) - 1]);
    ASSERT_TRUE(restored->IsFinished());
    look(restored);
    EXPECT_EQ(HomeThenClose(run), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesBothSizes, FinishedExercises, BothLanguagesBothSizes(), LanguageAndSizeName);

}  // namespace
}  // namespace kestrova::test
