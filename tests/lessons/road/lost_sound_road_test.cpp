// The machine's sound going away while the dialogue listens (its sound
// server stopped): the listening ends at once, the wave input's failure is
// told once in the box with its error number, and the screen goes home, as
// after any listening that cannot go on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/widgets/information.h"
#include "lessons/register_lessons.h"
#include "media/reco_front.h"
#include "media/reco_wrapper.h"
#include "platform/media/audio_engine.h"
#include "platform/speech/asr_api.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"

namespace kestrova::test {
namespace {

bool Listens() {
    CReco2* wrapper = g_pReco ? g_pReco->GetWrapper() : nullptr;
    return wrapper && wrapper->IsRunning();
}

TEST(LostSound, TheListeningEndsItsFailureIsToldOnceByNumberAndTheScreenGoesHome) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    // The scripted engine, which hears nothing and listens on.
    ProgramRun run(OneCourseHeardByScript());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    // Heard nothing, for every utterance the screen begins.
    speech::ScriptedOutcome quiet;
    quiet.kind = speech::ScriptedOutcome::Kind::silence;
    for (int i = 0; i < 10; ++i) speech::script_outcome(quiet);
    run.probe().post_command(3812);
    ASSERT_EQ(run.top_screen(), "CDialogue");
    for (int t = 0; t < 30000 && !Listens(); t += 100) ASSERT_TRUE(run.probe().advance(100));
    ASSERT_TRUE(Listens()) << "the screen never listened";
    ASSERT_EQ(ids_without_new_student(run), std::vector<UINT>{});

    media::lose_audio_devices();
    for (int t = 0; t < 3000 && Listens(); t += 100) ASSERT_TRUE(run.probe().advance(100));
    ASSERT_FALSE(Listens()) << "the listening went on without a microphone";
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(ids_without_new_student(run), std::vector<UINT>{kTextErrorNumber});
    // The number is the wave input's failure (category 21, the device gone).
    for (const MessageBoxRequest& box : run.boxes())
        if (box.text_id == kTextErrorNumber) {
            const unsigned long code = std::stoul(box.text);
            EXPECT_EQ(code >> 24, 21u) << box.text;
            EXPECT_EQ((code >> 16) & 0xFF, unsigned{MMSYSERR_NODRIVER}) << box.text;
        }
    // Nothing is left waiting: the home screen takes the next command.
    run.probe().post_command(3794);
    EXPECT_EQ(run.top_screen(), "CDialogueStatistiques");
    EXPECT_EQ(ids_without_new_student(run), std::vector<UINT>{kTextErrorNumber});
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
