// The video questions' marks in the running program, in both interface
// languages and at both page sizes: after a wrong check, a right check and
// the solution of every question, the mark stands clear of every button
// and text of the page and the question and its instruction are emptied;
// a change of the choice brings them back, whole in their place.
#include <gtest/gtest.h>

#include <string>

#include "display/screens/sprite.h"
#include "display/text/text_window.h"
#include "lessons/register_lessons.h"
#include "lessons/video_exercise.h"
#include "tests/lessons/road/support/video_questions.h"
#include "tests/support/covered.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"
#include "tests/support/shown_words.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

std::string Words(CVueVideoEx* screen, UINT id) {
    return LaidOutWords(dynamic_cast<CFenTexte*>(screen->GetControl(id)), " ");
}

class VideoQuestionMarks : public ::testing::TestWithParam<LanguageAndSize> {};

TEST_P(VideoQuestionMarks, ACheckOrTheSolutionEmptiesTheQuestionTheMarkStandsClear) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseIn(GetParam()));
    CVueVideoEx* screen = StartOnVideoQuestions(run);
    ASSERT_NE(screen, nullptr);
    ASSERT_GT(screen->GetQuestionCount(), 1);

    // Presses a second apart, so that none is a double click.
    auto press = [&](const CRect& r) {
        ASSERT_FALSE(r.IsRectEmpty());
        ASSERT_TRUE(run.probe().click(r.CenterPoint().x, r.CenterPoint().y));
        ASSERT_TRUE(run.probe().advance(1000));
    };
    auto answer = [&](int number) {
        const auto& q = screen->Questions()[static_cast<size_t>(screen->GetCurrentQuestion())];
        for (int k = 0; k < q.AnswerCount(); ++k)
            if (q.AnswerIn(k) == number) {
                CRect r;
                screen->GetControl(CVueVideoEx::kFirstAnswerText + static_cast<UINT>(k))->GetWindowRect(&r);
                return r;
            }
        return CRect();
    };
    // The page with the mark `mark` on it: the question and its instruction
    // emptied.
    auto look = [&](UINT mark) {
        CSprite* shown = screen->FindSprite(mark);
        ASSERT_NE(shown, nullptr) << "no mark " << mark;
        EXPECT_EQ(screen->FindSprite(mark == CVueVideoEx::kRightPicture ? CVueVideoEx::kWrongPicture
                                                                        : CVueVideoEx::kRightPicture),
                  nullptr);
        EXPECT_EQ(CoveredBy(screen, shown), "") << "the mark lies over these";
        EXPECT_EQ(Words(screen, CVueVideoEx::kQuestionText), "");
        EXPECT_EQ(Words(screen, CVueVideoEx::kInstructionText), "");
    };
    // The question open again: its texts as they were, the question whole.
    auto open = [&](const std::string& question, const std::string& instruction) {
        EXPECT_EQ(Words(screen, CVueVideoEx::kQuestionText), question);
        EXPECT_EQ(Words(screen, CVueVideoEx::kInstructionText), instruction);
        auto* text = dynamic_cast<CFenTexte*>(screen->GetControl(CVueVideoEx::kQuestionText));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->m_nFit, CFenTexte::kFits) << "the question does not fit its place";
    };

    const std::string instruction = Words(screen, CVueVideoEx::kInstructionText);
    ASSERT_NE(instruction, "");
    for (int n = 1; n <= screen->GetQuestionCount(); ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(screen->GetCurrentQuestion(), n);
        const std::string question = Words(screen, CVueVideoEx::kQuestionText);
        ASSERT_NE(question, "");
        const auto& q = screen->Questions()[static_cast<size_t>(n)];
        if (n == 1) {
            // A bad answer checked, then taken back, every good one checked.
            const int bad = static_cast<int>(q.good) + 1;
            ASSERT_LE(bad, q.AnswerCount());
            press(answer(bad));
            press(ButtonOnScreen(screen, CVueVideoEx::kCheckButton));
            look(CVueVideoEx::kWrongPicture);
            press(answer(bad));
            EXPECT_EQ(screen->FindSprite(CVueVideoEx::kWrongPicture), nullptr);
            open(question, instruction);
            for (int good = 1; good <= static_cast<int>(q.good); ++good) press(answer(good));
            press(ButtonOnScreen(screen, CVueVideoEx::kCheckButton));
            look(CVueVideoEx::kRightPicture);
        } else {
            open(question, instruction);
            press(ButtonOnScreen(screen, CVueVideoEx::kSolutionButton));
            look(CVueVideoEx::kWrongPicture);
        }
        if (HasFatalFailure()) return;
        if (n < screen->GetQuestionCount()) press(ButtonOnScreen(screen, CVueVideoEx::kNextButton));
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesBothSizes, VideoQuestionMarks, BothLanguagesBothSizes(), LanguageAndSizeName);

}  // namespace
}  // namespace kestrova::test
