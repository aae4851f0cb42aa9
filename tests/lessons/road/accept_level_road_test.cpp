// The acceptance level through the running program with the scripted
// speech engine: the first part of answer 1 of question 1 heard at levels 3,
// 4 and 7 against AcceptLevel 4. A rejected part sends nothing, records
// nothing and is asked again; an accepted one is recorded and its score
// (57 at level 4, 99 at 7) is the question's best in the "Dialogue" stream
// of the student's tracking file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/main_frame.h"
#include "core/storage/storage_stack.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/registry/app_profile.h"
#include "platform/speech/asr_api.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"
#include "tracking/spoken_records.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct Heard {
    const char* name;
    WORD score;        // the engine's score, chosen inside a level's band
    int sent;          // the score sent, -1 when rejected
};

class AcceptLevelRoad : public ::testing::TestWithParam<Heard> {};

TEST_P(AcceptLevelRoad, APartIsAcceptedFromTheLevelSet) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const Heard heard = GetParam();
    setenv("KESTROVA_ASR", "scripted", 1);
    lessons::RegisterLessonClasses();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\MAIN", "AcceptLevel", 4); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    speech::script_outcome(Said("00111", heard.score));
    run.probe().post_command(3812);
    CDialogue* dialogue = run.top<CDialogue>();
    ASSERT_NE(dialogue, nullptr);
    ASSERT_TRUE(dialogue->Flow().m_recognition);
    const auto& flow = dialogue->Flow();
    // The question sound ends, the part is heard 0.4 s into listening; 3 s
    // more leave time for everything that follows.
    int t = 0;
    for (; t < 30000 && !(flow.m_step == lessons::kStepAnswer && !flow.m_answerClosed); t += 50)
        ASSERT_TRUE(run.probe().advance(50));
    ASSERT_LT(t, 30000) << "never listened";
    for (t = 0; t < 3000 && flow.m_part == 1; t += 50) ASSERT_TRUE(run.probe().advance(50));
    const bool accepted = heard.sent >= 0;
    EXPECT_EQ(flow.m_part, accepted ? 2 : 1);
    EXPECT_EQ(flow.m_answer, accepted ? 1 : 0);
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);

    int recordings = 0;
    fs::path fup;
    for (const std::string& f : ProgramRun::files_below(run.writable())) {
        if (f.find("/wav/Q1R") != std::string::npos) ++recordings;
        if (f.ends_with("/course.fup")) fup = run.writable() / f;
    }
    EXPECT_EQ(recordings, accepted ? 1 : 0);
    ASSERT_FALSE(fup.empty());
    EXPECT_EQ(StoredBestScore(fup, 1), accepted ? heard.sent : -1);
}

INSTANTIATE_TEST_SUITE_P(Levels, AcceptLevelRoad,
                         ::testing::Values(Heard{"Level3", 1000, -1}, Heard{"Level4", 4000, 57},
                                           Heard{"Level7", 59999, 99}),
                         [](const ::testing::TestParamInfo<Heard>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
