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

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

constexpr UINT kTabOrdering = 3799;
constexpr UINT kTabGapFilling = 3804;
constexpr UINT kTabPictureWord = 3806;
// A voice kept apart from the calibration, at the recogniser's rate.
constexpr const char* kVoice = "en-gb-scotland";
constexpr uint32_t kRate = 11025;
// Program time a student waits for one answer to be taken.
constexpr int kAnswerMs = 20000;

void WriteSaid(const fs::path& file, const std::string& text) {
    const std::vector<int16_t> samples = spoken(text, kVoice, kRate);
    ASSERT_FALSE(samples.empty()) << text;
    std::string wav(44, '\0');
    CReco2::WriteWaveHeader(reinterpret_cast<BYTE*>(wav.data()), static_cast<DWORD>(samples.size() * 2));
    wav.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    std::ofstream(file, std::ios::binary) << wav;
}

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

TEST(VoiceAnswersRoad, AWordOrderSaidInThreePiecesPlacesEachPiece) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!speech_tools_present()) GTEST_SKIP() << "espeak-ng and sox are needed to speak the answers";
    const std::vector<std::string> pieces = {"A cup of tea,", "with milk,", "please."};
    ProgramRun run(SaidInTurn(pieces));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(OpenExerciseTab(run, kTabOrdering));
    CType2* order = CurrentExercise<CType2>(run);
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->GetExercisePath().Right(9), CString("Type2.001"));
    const auto placed = [&] {
        std::vector<std::string> texts;
        for (int k : order->Zones().Selection())
            if (k >= 0 && static_cast<size_t>(k) < order->Parts().size())
                texts.emplace_back(order->Parts()[static_cast<size_t>(k)].GetString());
        return texts;
    };
    for (size_t n = 1; n <= pieces.size(); ++n) {
        SCOPED_TRACE("piece " + std::to_string(n) + ": " + pieces[n - 1]);
        ASSERT_TRUE(run.advance_until([&] { return placed().size() >= n; }, kAnswerMs))
            << "the piece said was not taken; placed: " << placed().size();
        EXPECT_EQ(placed(), std::vector<std::string>(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(n)));
    }
    EXPECT_EQ(order->GetState(), 6);
    EXPECT_FLOAT_EQ(order->GetScore(), 1.0f);

    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.close(), 0);
}

TEST(VoiceAnswersRoad, AGapFilledWithTwoWrongWordsThenTheRightOne) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!speech_tools_present()) GTEST_SKIP() << "espeak-ng and sox are needed to speak the answers";
    // Type7.002, "A return _ to London, please.": ticket, train, platform.
    const std::vector<std::string> words = {"platform", "train", "ticket"};
    ProgramRun run(SaidInTurn(words));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(OpenExerciseTab(run, kTabGapFilling));
    CType7* gap = CurrentExercise<CType7>(run);
    ASSERT_NE(gap, nullptr);
    ASSERT_EQ(gap->GetExercisePath().Right(9), CString("Type7.002"));
    ASSERT_TRUE(gap->IsAnsweredByVoice());
    const auto selected = [&] {
        const int s = gap->GetSelected();
        return s < 0 ? std::string() : std::string(gap->Choices()[static_cast<size_t>(s)].text.GetString());
    };
    for (size_t n = 0; n < words.size(); ++n) {
        SCOPED_TRACE("word " + std::to_string(n + 1) + ": " + words[n]);
        ASSERT_TRUE(run.advance_until([&] { return gap->GetChecks() > static_cast<int>(n); }, kAnswerMs))
            << "the word said was not taken; selected: \"" << selected() << "\"";
        EXPECT_EQ(selected(), words[n]);
        EXPECT_EQ(gap->GetChecks(), static_cast<int>(n + 1));
        EXPECT_EQ(gap->GetState(), n + 1 < words.size() ? 3 : 6);
    }
    EXPECT_FLOAT_EQ(gap->GetScore(), 1.0f);

    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.close(), 0);
}

TEST(VoiceAnswersRoad, APictureNamedWithTwoWrongWordsThenTheRightOne) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!speech_tools_present()) GTEST_SKIP() << "espeak-ng and sox are needed to speak the answers";
    // Type9.001, the station: train is right; all four words shown, a wrong
    // one said is marked.
    const std::vector<std::string> words = {"platform", "ticket", "train"};
    ProgramRun run(PictureWordsSaidInTurn(words, TRUE));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(OpenExerciseTab(run, kTabPictureWord));
    CType9* picture = CurrentExercise<CType9>(run);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->Shown().size(), 4u);
    // The words' numbers: train 1, ticket 2, platform 3, bag 4.
    const std::vector<int> numbers = {3, 2, 1};
    const auto selected = [&] { return SelectedNumber(picture); };
    for (size_t n = 0; n < words.size(); ++n) {
        SCOPED_TRACE("word " + std::to_string(n + 1) + ": " + words[n]);
        ASSERT_TRUE(run.advance_until([&] { return selected() == numbers[n]; }, kAnswerMs))
            << "the word said was not taken; selected: " << selected();
        EXPECT_EQ(picture->GetState(), n + 1 < words.size() ? 3 : 6);
    }
    EXPECT_FLOAT_EQ(picture->GetScore(), 1.0f);

    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.close(), 0);
}

// The words hidden (mode 2): each word said is shown alone in the spoken
// word's window (50099) in place of the previous one, nothing is judged
// until Finish, and Finish judges the last one.
TEST(VoiceAnswersRoad, APictureWithHiddenWordsShowsEachWordSaidAndFinishJudgesTheLast) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!speech_tools_present()) GTEST_SKIP() << "espeak-ng and sox are needed to speak the answers";
    const std::vector<std::string> words = {"platform", "ticket", "train"};
    ProgramRun run(PictureWordsSaidInTurn(words, FALSE));
    ASSERT_TRUE(StartOnExerciseTab(run, kTabPictureWord));
    CType9* picture = CurrentExercise<CType9>(run);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetMode(), 2);
    ASSERT_EQ(picture->Shown().size(), 4u);
    const std::vector<int> numbers = {3, 2, 1};
    const auto selected = [&] { return SelectedNumber(picture); };
    for (size_t n = 0; n < words.size(); ++n) {
        SCOPED_TRACE("word " + std::to_string(n + 1) + ": " + words[n]);
        ASSERT_TRUE(run.advance_until([&] { return selected() == numbers[n]; }, kAnswerMs))
            << "the word said was not taken; selected: " << selected();
        ASSERT_TRUE(run.probe().wait_idle());
        CFenTexte* spoken = ShownWindow(picture->GetTextWindows(), 50099);
        ASSERT_NE(spoken, nullptr);
        EXPECT_TRUE(spoken->IsWindowVisible());
        EXPECT_EQ(LaidOutWords(spoken, " "), words[n]);
        EXPECT_EQ(picture->GetState(), 3);
        EXPECT_EQ(picture->GetChecks(), 0) << "judged before Finish";
        for (size_t i = 0; i < picture->Shown().size(); ++i)
            EXPECT_FALSE(picture->WordWindow(static_cast<int>(i))->IsWindowVisible()) << "word row " << i << " shown";
    }

    run.probe().post_command(1292);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(picture->GetState(), 6);
    EXPECT_FLOAT_EQ(picture->GetScore(), 1.0f);
    EXPECT_EQ(picture->WordText(picture->GetSelected()), "a train");
    EXPECT_TRUE(picture->WordWindow(picture->GetSelected())->IsWindowVisible());

    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
