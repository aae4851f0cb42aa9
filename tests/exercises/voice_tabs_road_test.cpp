// Exercises answered by voice on two tabs, through the running program with
// the real decoder: a tab left pauses its listening and keeps its
// vocabulary, the next tab answered by voice loads its own in its place.
// Back on the first tab its exercise must listen in its own vocabulary
// again, or the student's answer is heard among the other exercise's words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exercises/ordering.h"
#include "exercises/picture_word.h"
#include "platform/registry/app_profile.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/platform/speech/spoken_fixtures.h"
#include "tests/support/program_driver.h"
#include "tests/support/said_answers.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

constexpr UINT kTabOrdering = 3799;
constexpr UINT kTabPictureWord = 3806;

// One recording of the headless microphone: the text said, or nothing
// readable (heard as the room's floor) when empty.
void WriteRecording(const fs::path& file, const std::string& text) {
    if (text.empty())
        std::ofstream(file, std::ios::binary) << "not a wave";
    else
        WriteSaid(file, text);
}

// The ordering (Type2.001), the picture (Type9.001, all four words listed)
// and the ordering again; each start of listening takes the next
// recording: nothing on the first two visits, the first piece said on the
// third. Heard among the picture's words it would place another piece or
// none.
TEST(VoiceTabsRoad, BackOnTheOrderingAfterThePictureItHearsItsOwnPieces) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!speech_tools_present()) GTEST_SKIP() << "espeak-ng and sox are needed to speak the answers";
    unsetenv("KESTROVA_ASR");
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun& r) {
        profile_write_int("Ver40\\MAIN", "RecoEnable", 1);
        profile_write_int("Ver40\\EXERCISES", "ImageWordNbActif", 4);
        profile_write_int("Ver40\\EXERCISES", "ImageWordMode", 1);
        WriteRecording(r.root() / "mic" / "1.wav", "");
        WriteRecording(r.root() / "mic" / "2.wav", "");
        WriteRecording(r.root() / "mic" / "3.wav", "A cup of tea,");
    };
    ProgramRun run(options);
    ASSERT_TRUE(StartOnExerciseTab(run, kTabOrdering));
    CType2* order = CurrentExercise<CType2>(run);
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->GetExercisePath().Right(9), CString("Type2.001"));
    run.probe().post_command(kTabPictureWord);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_NE(CurrentExercise<CType9>(run), nullptr);
    const size_t greeted = run.boxes().size();
    run.probe().post_command(kTabOrdering);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_EQ(CurrentExercise<CType2>(run), order);

    run.advance_until([&] { return !PlacedPieces(order).empty(); }, 20000);
    EXPECT_EQ(PlacedPieces(order), std::vector<std::string>{"A cup of tea,"});
    EXPECT_EQ(run.boxes().size(), greeted);
    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
