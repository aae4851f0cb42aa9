// The spoken dialogue through the running program with the scripted speech
// engine: each part of answer 1 of question 1 heard at the top level, the
// parts recorded into the student's "wav\", the path stored on Home; the
// recording kept of a part is what was said, however late the engine hears it.
#include <gtest/gtest.h>


#include "app/app.h"
#include "app/main_frame.h"
#include "core/course/course_file.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/speech/asr_api.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/kept_recording.h"
#include "tests/support/played_sound.h"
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

// On a loaded machine the engine may hear an answer seconds after the
// interface thread handed it on (its thread gets no time, or loads its
// model), so its "speech begins" comes when the samples handed on are far
// past the answer's start. Here it hears nothing until the answer and 2 s
// more have been handed on: each part's recording is still the answer
// whole, from before its start, sample for sample.
TEST(SpokenRoad, TheRecordingKeptIsTheAnswerHoweverLateTheEngineHearsIt) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    const std::vector<int16_t> said = LoudUnlikeItself(16538);
    // The microphone says it for every part (the answer has fewer than five).
    ProgramOptions options = OneCourseHeardByScript();
    options.prepare = [&said](ProgramRun& r) {
        for (int p = 1; p <= 5; ++p) WriteMonoWave(r.root() / "mic" / (std::to_string(p) + ".wav"), said);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    ASSERT_NE(course, nullptr);
    const WORD parts = course->GetPartCount(1, 1);
    ASSERT_LT(parts, 5);
    for (WORD p = 1; p <= parts; ++p) {
        // Each file follows the microphone's 1 s lead-in; the engine hears
        // speech 300 ms into it and its end 100 ms after it.
        speech::ScriptedOutcome o = Said("0011" + std::to_string(p));
        o.speech_after_ms = 1300;
        o.result_after_ms = 2600;
        speech::script_outcome(o);
    }
    struct LetGo {
        ~LetGo() { speech::hold_hearing(false); }
    } let_go;
    speech::hold_hearing(true);
    run.probe().post_command(kCommandDialogue);
    CDialogue* dialogue = DialogueAwaitingAnswer(run);
    ASSERT_NE(dialogue, nullptr);
    for (int t = 0; t < 4600; t += 100) ASSERT_TRUE(run.probe().advance(100));
    ASSERT_GT(speech::pending_sample_blocks(), 200u) << "the engine heard the answer as it was handed on";
    speech::hold_hearing(false);
    ASSERT_TRUE(run.advance_until([&] { return dialogue->Flow().m_path.size() == 1; }, 60000))
        << "the answer was never taken";
    EXPECT_EQ(dialogue->Flow().m_path.front(), (CInfoNoeud{1, 1}));
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
    std::vector<std::string> recordings;
    for (const std::string& f : ProgramRun::files_below(run.writable()))
        if (f.find("/wav/Q1R1P") != std::string::npos) recordings.push_back(f);
    ASSERT_EQ(recordings.size(), parts);
    for (const std::string& f : recordings) {
        SCOPED_TRACE(f);
        const std::vector<int16_t> kept = WaveSamplesOf(run.writable() / f);
        size_t at = 0;
        EXPECT_EQ(HoldsWhole(kept, said, &at), "");
        // Kept from before the answer's start: the trim leaves some 100 ms.
        EXPECT_GT(at, 0u);
    }
}

}  // namespace
}  // namespace kestrova::test
