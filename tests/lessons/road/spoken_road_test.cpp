// The spoken dialogue through the running program with the scripted speech
// engine: each part of answer 1 of question 1 heard at the top level, the
// parts recorded into the student's "wav\", the path stored on Home.
#include <gtest/gtest.h>


#include "app/app.h"
#include "app/main_frame.h"
#include "core/course/course_file.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/speech/asr_api.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
constexpr UINT kCommandDialogue = 3812;

TEST(SpokenRoad, EachPartHeardIsRecordedAndTheAnswerStored) {
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseHeardByScript());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(speech::is_scripted());
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    ASSERT_NE(course, nullptr);
    const WORD parts = course->GetPartCount(1, 1);
    ASSERT_GE(parts, 1);
    for (WORD p = 1; p <= parts; ++p) {
        // The sentence names of question 1: "001", the answer, the part.
        speech::script_outcome(Said("0011" + std::to_string(p), 59999));
    }
    run.probe().post_command(kCommandDialogue);
    CDialogue* dialogue = run.top<CDialogue>();
    ASSERT_NE(dialogue, nullptr);
    EXPECT_TRUE(dialogue->Flow().m_recognition);
    for (int t = 0; t < 60000 && dialogue->Flow().m_question <= 1; t += 100) ASSERT_TRUE(run.probe().advance(100));
    EXPECT_NE(dialogue->Flow().m_question, 1);
    ASSERT_EQ(dialogue->Flow().m_path.size(), 1u);
    EXPECT_EQ(dialogue->Flow().m_path.front(), (CInfoNoeud{1, 1}));
    EXPECT_EQ(dialogue->Flow().m_recordingCount, parts);
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
    std::vector<std::string> recordings;
    for (const std::string& f : ProgramRun::files_below(run.writable()))
        if (f.find("/wav/Q1R1P") != std::string::npos) recordings.push_back(f);
    EXPECT_EQ(recordings.size(), parts);
}

}  // namespace
}  // namespace kestrova::test
