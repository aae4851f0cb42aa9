// The parts of an answer the student has said, in the running program in
// test mode, in both interface languages and at both screen sizes: the part
// said last in magenta on green, the parts said before it in magenta, the
// parts not expected in grey. Test mode names these the screen's own
// colours, apart from the faults, and every other text reads at 4.5:1.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "app/app.h"
#include "core/course/course_file.h"
#include "display/text/text_checks.h"
#include "display/text/text_window.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandDialogue = 3812;

class DialogueColours : public ::testing::TestWithParam<InterfaceCase> {};

// The texts of UnreadableTexts' lines ("<text> <ratio>:1").
std::set<std::string> TextsOf(const std::string& lines) {
    std::set<std::string> out;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) out.insert(line.substr(0, line.rfind(' ')));
    return out;
}

TEST_P(DialogueColours, ThePartsSaidShowTheScreensOwnColours) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseHeardByScript(InInterface(GetParam())));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    // Answer 2 of question 1 has two parts ("A cup of tea," then "with
    // milk, please."), between answers of one part: the student says both.
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    ASSERT_NE(course, nullptr);
    ASSERT_EQ(course->GetPartCount(1, 2), 2);
    speech::script_outcome(Said("00121"));
    speech::script_outcome(Said("00122"));
    run.probe().post_command(kCommandDialogue);
    CDialogue* dialogue = DialogueAwaitingAnswer(run);
    ASSERT_NE(dialogue, nullptr);
    const auto& parts = dialogue->GetPartTexts();
    ASSERT_EQ(parts.size(), 4u);
    const auto colours = [&](size_t i) { return std::make_pair(parts[i]->m_crText, parts[i]->m_crBackground); };
    constexpr COLORREF kNone = CFenTexte::kNoColor;
    const auto text = [&](size_t i) { return display::text_of(*parts[i]); };

    // The first part said (on its highlight), the second expected.
    ASSERT_TRUE(run.advance_until([&] { return dialogue->Flow().m_answer == 2 && dialogue->Flow().m_part == 2; }));
    EXPECT_EQ(colours(1), std::make_pair(COLORREF{0xFF00FF}, COLORREF{0x00FF00}));
    EXPECT_EQ(colours(2), std::make_pair(COLORREF{0x000000}, kNone));
    EXPECT_EQ(colours(0), std::make_pair(COLORREF{0xA0A0A0}, kNone));
    EXPECT_EQ(colours(3), std::make_pair(COLORREF{0xA0A0A0}, kNone));
    EXPECT_EQ(UnreadableTexts(run), "");
    EXPECT_EQ(TextsOf(UnreadableTexts(run, true)), (std::set{text(0), text(1), text(3)}));
    // Both said: the second on its highlight, the first as said before it.
    ASSERT_TRUE(run.advance_until([&] { return dialogue->Flow().m_part == 3; }));
    EXPECT_EQ(colours(2), std::make_pair(COLORREF{0xFF00FF}, COLORREF{0x00FF00}));
    EXPECT_EQ(colours(1), std::make_pair(COLORREF{0xFF00FF}, kNone));
    EXPECT_EQ(UnreadableTexts(run), "");
    EXPECT_EQ(TextsOf(UnreadableTexts(run, true)), (std::set{text(0), text(1), text(2), text(3)}));
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesBothSizes, DialogueColours, EveryInterface(), InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
