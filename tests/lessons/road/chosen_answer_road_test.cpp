// A chosen answer in the video questions, through the running program at
// both page sizes: its button shows the chosen picture, which stands apart
// from an unchosen one at a glance (its main colour at least 3:1 against
// the unchosen one's, with a mark of its own in it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "display/screens/sprite_button.h"
#include "display/text/text_checks.h"
#include "lessons/register_lessons.h"
#include "lessons/video_exercise.h"
#include "tests/lessons/road/support/video_questions.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

// The colours of a rectangle of the shot with how many pixels each has.
std::map<uint32_t, int> Colours(const display::RgbFrame& shot, const CRect& r) {
    std::map<uint32_t, int> count;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) ++count[shot.at(x, y)];
    return count;
}
uint32_t MostOf(const std::map<uint32_t, int>& colours) {
    return std::max_element(colours.begin(), colours.end(), [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

class ChosenAnswer : public ::testing::TestWithParam<LanguageAndSize> {};

TEST_P(ChosenAnswer, ShowsPlainlyOnItsButton) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseIn(GetParam()));
    CVueVideoEx* screen = StartOnVideoQuestions(run);
    ASSERT_NE(screen, nullptr);
    const UINT first = CVueVideoEx::kFirstAnswerButton, second = first + 1;
    ASSERT_NE(screen->FindButton(second), nullptr) << "the first question has one answer";

    // The first answer chosen by its button, the cursor then away from both.
    const CRect chosen = ButtonOnScreen(screen, first), other = ButtonOnScreen(screen, second);
    ASSERT_TRUE(run.probe().click(chosen.CenterPoint().x, chosen.CenterPoint().y));
    CPoint away(2, 2);
    screen->ClientToScreen(&away);
    ASSERT_TRUE(run.probe().move(away.x, away.y));
    ASSERT_TRUE(run.probe().advance(300));
    ASSERT_EQ(screen->FindButton(first)->m_nVariant, 2);
    ASSERT_EQ(screen->FindButton(first)->GetState(), CBoutonDeSprite::kUp);
    ASSERT_EQ(screen->FindButton(second)->m_nVariant, 1);

    // Inside the buttons' raised edges.
    const display::RgbFrame shot = run.probe().screenshot();
    const int edge = chosen.Width() / 12;
    CRect inChosen = chosen, inOther = other;
    inChosen.DeflateRect(edge, edge);
    inOther.DeflateRect(edge, edge);
    const auto chosenColours = Colours(shot, inChosen), otherColours = Colours(shot, inOther);
    const uint32_t chosenFace = MostOf(chosenColours), otherFace = MostOf(otherColours);
    EXPECT_GE(display::contrast_ratio(chosenFace, otherFace), 3.0)
        << std::hex << "chosen 0x" << chosenFace << " against 0x" << otherFace;
    // Its mark: a colour standing out on the chosen face that the unchosen
    // button does not show.
    int mark = 0;
    for (const auto& [colour, n] : chosenColours)
        if (!otherColours.count(colour) && display::contrast_ratio(colour, chosenFace) >= 3.0) mark += n;
    EXPECT_GE(mark, inChosen.Width() * inChosen.Height() / 20) << "no mark on the chosen answer";
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, ChosenAnswer,
                         ::testing::Values(LanguageAndSize{"ANG", ""}, LanguageAndSize{"ANG", "1024x768x8"}),
                         LanguageAndSizeName);

}  // namespace
}  // namespace kestrova::test
