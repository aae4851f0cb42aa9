// The parts of an answer the student has said, in the running program in
// test mode, in both interface languages and at both screen sizes: the part
// said last on its highlight and the parts said before it read at 4.5:1 or
// more (magenta on bright green read at 2.3:1, magenta on the panel 2.3:1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/app.h"
#include "core/course/course_file.h"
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

TEST_P(DialogueColours, ThePartsSaidReadOnTheirGround) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    setenv("KESTROVA_ASR", "scripted", 1);
    lessons::RegisterLessonClasses();
    ProgramOptions options = InInterface(GetParam());
    options.one_course = true;
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    // Answer 2 of question 1 has two parts ("A cup of tea," then "with
    // milk, please."): the student says both.
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    ASSERT_NE(course, nullptr);
    ASSERT_EQ(course->GetPartCount(1, 2), 2);
    speech::script_outcome(Said("00121"));
    speech::script_outcome(Said("00122"));
    run.probe().post_command(kCommandDialogue);
    CDialogue* dialogue = DialogueAwaitingAnswer(run);
    ASSERT_NE(dialogue, nullptr);

    // The first part said (on its highlight), the second expected.
    ASSERT_TRUE(run.advance_until([&] { return dialogue->Flow().m_answer == 2 && dialogue->Flow().m_part == 2; }));
    EXPECT_EQ(UnreadableTexts(run), "");
    // Both said: the second on its highlight, the first as said before it.
    ASSERT_TRUE(run.advance_until([&] { return dialogue->Flow().m_part == 3; }));
    EXPECT_EQ(UnreadableTexts(run), "");
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesBothSizes, DialogueColours, EveryInterface(), InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
