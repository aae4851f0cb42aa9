// Answers said one after the other in the exercises answered by voice,
// through the running program with the real decoder. An exercise listens
// without a break from one answer to the next; the student says each answer
// once the program has taken the one before (one file of the headless
// microphone each), and every one of them is taken: the word order said in
// three pieces, a gap filled with two wrong words and then the right one,
// a picture named with two wrong words and then the right one, with its
// words listed or hidden.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "exercises/gap_filling.h"
#include "exercises/ordering.h"
#include "exercises/picture_word.h"
#include "media/reco_wrapper.h"
#include "platform/registry/app_profile.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/platform/speech/spoken_fixtures.h"
#include "tests/support/program_driver.h"
#include "tests/support/said_answers.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

constexpr UINT kTabOrdering = 3799;
constexpr UINT kTabGapFilling = 3804;
constexpr UINT kTabPictureWord = 3806;
// Program time a student waits for one answer to be taken.
constexpr int kAnswerMs = 20000;

// Recognition on, the real decoder, and the answers the student will say,
// one microphone file each in the order said.
ProgramOptions SaidInTurn(const std::vector<std::string>& answers) {
    unsetenv("KESTROVA_ASR");
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [answers](ProgramRun& r) {
        profile_write_int("Ver40\\MAIN", "RecoEnable", 1);
        profile_write_int("Ver40\\PRO", "TrackingMode", 2);
        for (size_t i = 0; i < answers.size(); ++i)
            WriteSaid(r.root() / "mic" / (std::to_string(i + 1) + ".wav"), answers[i]);
    };
    return options;
}

// The picture and word with all four words shown, listed or hidden, and
// the words said in turn.
ProgramOptions PictureWordsSaidInTurn(const std::vector<std::string>& words, BOOL listed) {
    ProgramOptions options = SaidInTurn(words);
    options.prepare = [prepare = options.prepare, listed](ProgramRun& r) {
        prepare(r);
        profile_write_int("Ver40\\EXERCISES", "ImageWordNbActif", 4);
        profile_write_int("Ver40\\EXERCISES", "ImageWordMode", listed ? 1 : 0);
    };
    return options;
}

// The number of the word selected (train 1, ticket 2, platform 3, bag 4);
// 0 for none.
int SelectedNumber(const CType9* picture) {
    const int s = picture->GetSelected();
    return s < 0 ? 0 : picture->Shown()[static_cast<size_t>(s)].number;
}

// Type9.001, the station: the words said in turn (two wrong, then train,
// the right one) and the numbers of the words they select.
const std::vector<std::string> kStationWords = {"platform", "ticket", "train"};
const std::vector<int> kStationNumbers = {3, 2, 1};

// The program started on the picture and word tab, its four words shown;
// null, with the step that failed said, when a step fails.
CType9* StartOnThePictureOfFourWords(ProgramRun& run) {
    CType9* picture = StartOnExercise<CType9>(run, kTabPictureWord);
    if (!picture) return nullptr;
    if (picture->Shown().size() == 4u) return picture;
    ADD_FAILURE() << picture->Shown().size() << " words shown, not 4";
    return nullptr;
}

// The answers said in turn, each taken (`taken(n)`: the n first taken)
// within the time a student waits, `shown` saying what the exercise holds
// when one is not; `then(n)` checks the exercise after the n-th (from 0).
void TakeInTurn(ProgramRun& run, const std::vector<std::string>& said, const std::function<bool(size_t)>& taken,
                const std::function<std::string()>& shown, const std::function<void(size_t)>& then) {
    for (size_t n = 0; n < said.size(); ++n) {
        SCOPED_TRACE("answer " + std::to_string(n + 1) + ": " + said[n]);
        ASSERT_TRUE(run.advance_until([&] { return taken(n + 1); }, kAnswerMs))
            << "the answer said was not taken; the exercise holds " << shown();
        then(n);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The station's words said in turn to the picture: each selects its word.
void NameTheStationInTurn(ProgramRun& run, CType9* picture, const std::function<void(size_t)>& then) {
    TakeInTurn(
        run, kStationWords, [&](size_t n) { return SelectedNumber(picture) == kStationNumbers[n - 1]; },
        [&] { return "word " + std::to_string(SelectedNumber(picture)) + " selected"; }, then);
}

TEST(VoiceAnswersRoad, AWordOrderSaidInThreePiecesPlacesEachPiece) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!speech_tools_present()) GTEST_SKIP() << "espeak-ng and sox are needed to speak the answers";
    const std::vector<std::string> pieces = {"A cup of tea,", "with milk,", "please."};
    ProgramRun run(SaidInTurn(pieces));
    CType2* order = StartOnExercise<CType2>(run, kTabOrdering);
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->GetExercisePath().Right(9), CString("Type2.001"));
    const auto placed = [&] { return PlacedPieces(order); };
    const auto placedInOrder = [&](size_t n) {
        EXPECT_EQ(placed(), std::vector<std::string>(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(n + 1)));
    };
    const auto taken = [&](size_t n) { return placed().size() >= n; };
    const auto shown = [&] { return std::to_string(placed().size()) + " pieces placed"; };
    ASSERT_NO_FATAL_FAILURE(TakeInTurn(run, pieces, taken, shown, placedInOrder));
    EXPECT_EQ(order->GetState(), 6);
    EXPECT_FLOAT_EQ(order->GetScore(), 1.0f);
    EXPECT_EQ(HomeThenClose(run), 0);
}

TEST(VoiceAnswersRoad, AGapFilledWithTwoWrongWordsThenTheRightOne) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!speech_tools_present()) GTEST_SKIP() << "espeak-ng and sox are needed to speak the answers";
    // Type7.002, "A return _ to London, please.": ticket, train, platform.
    const std::vector<std::string> words = {"platform", "train", "ticket"};
    ProgramRun run(SaidInTurn(words));
    CType7* gap = StartOnExercise<CType7>(run, kTabGapFilling);
    ASSERT_NE(gap, nullptr);
    ASSERT_EQ(gap->GetExercisePath().Right(9), CString("Type7.002"));
    ASSERT_TRUE(gap->IsAnsweredByVoice());
    const auto selected = [&] {
        const int s = gap->GetSelected();
        return s < 0 ? std::string() : std::string(gap->Choices()[static_cast<size_t>(s)].text.GetString());
    };
    const auto checked = [&](size_t n) {
        EXPECT_EQ(selected(), words[n]);
        EXPECT_EQ(gap->GetChecks(), static_cast<int>(n + 1));
        EXPECT_EQ(gap->GetState(), n + 1 < words.size() ? 3 : 6);
    };
    const auto taken = [&](size_t n) { return gap->GetChecks() >= static_cast<int>(n); };
    const auto shown = [&] { return "\"" + selected() + "\" selected"; };
    ASSERT_NO_FATAL_FAILURE(TakeInTurn(run, words, taken, shown, checked));
    EXPECT_FLOAT_EQ(gap->GetScore(), 1.0f);
    EXPECT_EQ(HomeThenClose(run), 0);
}

TEST(VoiceAnswersRoad, APictureNamedWithTwoWrongWordsThenTheRightOne) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!speech_tools_present()) GTEST_SKIP() << "espeak-ng and sox are needed to speak the answers";
    // All four words shown: a wrong one said is marked.
    ProgramRun run(PictureWordsSaidInTurn(kStationWords, TRUE));
    CType9* picture = StartOnThePictureOfFourWords(run);
    ASSERT_NE(picture, nullptr);
    const auto markedUntilTheRightOne = [&](size_t n) {
        EXPECT_EQ(picture->GetState(), n + 1 < kStationWords.size() ? 3 : 6);
    };
    ASSERT_NO_FATAL_FAILURE(NameTheStationInTurn(run, picture, markedUntilTheRightOne));
    EXPECT_FLOAT_EQ(picture->GetScore(), 1.0f);
    EXPECT_EQ(HomeThenClose(run), 0);
}

// The words hidden (mode 2): each word said is shown alone in the spoken
// word's window (50099) in place of the previous one, nothing is judged
// until Finish, and Finish judges the last one.
TEST(VoiceAnswersRoad, APictureWithHiddenWordsShowsEachWordSaidAndFinishJudgesTheLast) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!speech_tools_present()) GTEST_SKIP() << "espeak-ng and sox are needed to speak the answers";
    ProgramRun run(PictureWordsSaidInTurn(kStationWords, FALSE));
    CType9* picture = StartOnThePictureOfFourWords(run);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetMode(), 2);
    const auto shownAloneAndNotJudged = [&](size_t n) {
        ASSERT_TRUE(run.probe().wait_idle());
        CFenTexte* spoken = ShownWindow(picture->GetTextWindows(), 50099);
        ASSERT_NE(spoken, nullptr);
        EXPECT_TRUE(spoken->IsWindowVisible());
        EXPECT_EQ(LaidOutWords(spoken, " "), kStationWords[n]);
        EXPECT_EQ(picture->GetState(), 3);
        EXPECT_EQ(picture->GetChecks(), 0) << "judged before Finish";
        for (size_t i = 0; i < picture->Shown().size(); ++i)
            EXPECT_FALSE(picture->WordWindow(static_cast<int>(i))->IsWindowVisible()) << "word row " << i << " shown";
    };
    ASSERT_NO_FATAL_FAILURE(NameTheStationInTurn(run, picture, shownAloneAndNotJudged));

    run.probe().post_command(1292);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(picture->GetState(), 6);
    EXPECT_FLOAT_EQ(picture->GetScore(), 1.0f);
    EXPECT_EQ(picture->WordText(picture->GetSelected()), "a train");
    EXPECT_TRUE(picture->WordWindow(picture->GetSelected())->IsWindowVisible());
    EXPECT_EQ(HomeThenClose(run), 0);
}

}  // namespace
}  // namespace kestrova::test
