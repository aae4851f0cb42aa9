// Picture and word in the running program: Type9.001 answered by clicks
// without recognition (a wrong word, then the right one), and by voice in
// mode 1 with the scripted engine (a wrong word marked, a word outside the
// shown ones rejected, the right one solving); the results recorded. Back
// from the tabs of other exercises answered by voice, the picture listens
// for its own words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/config/context.h"
#include "core/course/exercise_catalogue.h"
#include "display/text/text_window.h"
#include "exercises/picture_word.h"
#include "platform/registry/app_profile.h"
#include "platform/speech/asr_api.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"
#include "tracking/tracking_host.h"

namespace kestrova::test {
namespace {

constexpr UINT kPictureWordTab = 3806;

int IndexOfNumber(CType9* view, int number) {
    for (size_t i = 0; i < view->Shown().size(); ++i)
        if (view->Shown()[i].number == number) return static_cast<int>(i);
    return -1;
}

void ExpectRecorded(ProgramRun& run) {
    CListeExercice* catalogue = GetTrackingHost().GetCatalogue();
    ASSERT_NE(catalogue, nullptr);
    for (BOOL second : {FALSE, TRUE}) {
        const ExoRecord& record = catalogue->Group(second)[8].records.at(0);
        ASSERT_FALSE(record.results.empty());
        EXPECT_EQ(record.results.front().state, 6u);
        EXPECT_GT(record.last, 0.0f);
    }
    EXPECT_EQ(run.close(), 0);
    const std::string fup = CourseTrackingFile(run);
    ASSERT_FALSE(fup.empty());
    EXPECT_NE(fup.find(std::string("E\0x\0e\0r\0c\0i\0c\0e\0" "0\0" "9\0", 20)), std::string::npos);
}

// The picture answered by voice through the scripted engine, SHOWN words
// in MODE, the records kept when TRACKED.
ProgramOptions PictureByVoice(int shown, int mode, bool tracked) {
    setenv("KESTROVA_ASR", "scripted", 1);
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [=](ProgramRun&) {
        ProgramRun::write_setting("MAIN", "RecoEnable", "1");
        if (tracked) ProgramRun::write_setting("PRO", "TrackingMode", "2");
        profile_write_int("Ver40\\EXERCISES", "ImageWordNbActif", shown);
        profile_write_int("Ver40\\EXERCISES", "ImageWordMode", mode);
    };
    return options;
}

TEST(PictureWordRoad, AWrongWordClickedThenTheRightOne) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\MAIN", "RecoEnable", 0);
        ProgramRun::write_setting("PRO", "TrackingMode", "2");
        profile_write_int("Ver40\\EXERCISES", "ImageWordNbActif", 4);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(OpenExerciseTab(run, kPictureWordTab));
    CType9* view = CurrentExercise<CType9>(run);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetMode(), 0);
    // Four words shown, each in its window with its comment.
    ASSERT_EQ(view->Shown().size(), 4u);
    const int right = IndexOfNumber(view, 1);
    ASSERT_GE(right, 0);
    EXPECT_EQ(view->WordText(right), "a train");
    const int wrong = right == 0 ? 1 : 0;
    for (int i = 0; i < 4; ++i) ASSERT_NE(view->WordWindow(i), nullptr);
    // Each word's window names its place: type 9, column 1 (with the comment), line = its number.
    const CContexte place(static_cast<DWORD>(view->WordWindow(right)->m_nId));
    EXPECT_EQ(place.GetExerciseType(), 9);
    EXPECT_EQ(place.GetColumn(), 1);
    EXPECT_EQ(place.GetSentence(), 1);

    CRect r;
    view->WordWindow(wrong)->GetWindowRect(&r);
    ASSERT_TRUE(run.probe().click(r.CenterPoint().x, r.CenterPoint().y));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(view->GetSelected(), wrong);
    EXPECT_EQ(view->GetChecks(), 1);
    EXPECT_EQ(view->GetState(), 3);
    EXPECT_EQ(view->WordColour(wrong), CType9::kWrong);
    EXPECT_EQ(view->WordWindow(wrong)->m_crText, CType9::kWrong);

    ASSERT_TRUE(run.probe().advance(1000));
    view->WordWindow(right)->GetWindowRect(&r);
    ASSERT_TRUE(run.probe().click(r.CenterPoint().x, r.CenterPoint().y));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(view->GetChecks(), 2);
    EXPECT_EQ(view->GetState(), 6);
    EXPECT_FLOAT_EQ(view->GetScore(), 1.0f);
    EXPECT_EQ(view->GetPhase(), 2);
    EXPECT_EQ(view->WordColour(right), CType9::kRight);
    // Once shown, no other word can be chosen.
    view->WordWindow(wrong)->GetWindowRect(&r);
    ASSERT_TRUE(run.probe().advance(1000));
    ASSERT_TRUE(run.probe().click(r.CenterPoint().x, r.CenterPoint().y));
    EXPECT_EQ(view->GetSelected(), right);

    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_TRUE(run.boxes().empty()) << run.boxes().front().text;
    ExpectRecorded(run);
}

TEST(PictureWordRoad, ByVoiceAWrongWordIsMarkedAndTheRightOneSolves) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(PictureByVoice(2, 1, true));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(speech::is_scripted());
    ASSERT_TRUE(OpenExerciseTab(run, kPictureWordTab));
    CType9* view = CurrentExercise<CType9>(run);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetMode(), 1);
    ASSERT_EQ(view->Shown().size(), 2u);
    const int right = IndexOfNumber(view, 1);
    ASSERT_GE(right, 0);
    const int wrong = 1 - right;
    // Listed without comments while playing.
    EXPECT_EQ(view->WordText(right), "train");

    // A shown wrong word, a word that is not shown, then the right one.
    const int notShown = view->Shown()[static_cast<size_t>(wrong)].number == 2 ? 3 : 2;
    speech::script_outcome(Said(std::to_string(view->Shown()[static_cast<size_t>(wrong)].number)));
    for (int t = 0; t < 30000 && view->GetSelected() != wrong; t += 100) ASSERT_TRUE(run.probe().advance(100));
    EXPECT_EQ(view->GetSelected(), wrong);
    EXPECT_EQ(view->GetState(), 3);
    EXPECT_EQ(view->WordColour(wrong), CType9::kSelected);
    EXPECT_EQ(view->GetChecks(), 0);
    const size_t heard = speech::scripted_call_log().size();
    speech::script_outcome(Said(std::to_string(notShown)));
    for (int t = 0; t < 30000 && speech::scripted_call_log().size() == heard; t += 100)
        ASSERT_TRUE(run.probe().advance(100));
    ASSERT_TRUE(run.probe().advance(2000));
    EXPECT_EQ(view->GetSelected(), wrong);
    speech::script_outcome(Said("1"));
    for (int t = 0; t < 60000 && !view->IsFinished(); t += 100) ASSERT_TRUE(run.probe().advance(100));
    EXPECT_EQ(view->GetSelected(), right);
    EXPECT_EQ(view->GetState(), 6);
    EXPECT_FLOAT_EQ(view->GetScore(), 1.0f);
    EXPECT_EQ(view->GetChecks(), 1);

    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    ExpectRecorded(run);
}

// Mode 2: the words are hidden and the last word said is shown until
// Finish judges it.
TEST(PictureWordRoad, InModeTwoTheLastWordSaidIsJudgedAtFinish) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(PictureByVoice(2, 0, false));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(OpenExerciseTab(run, kPictureWordTab));
    CType9* view = CurrentExercise<CType9>(run);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetMode(), 2);
    const int right = IndexOfNumber(view, 1);
    ASSERT_GE(right, 0);
    const int wrong = 1 - right;
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(view->WordWindow(i)->IsWindowVisible()) << i;

    speech::script_outcome(Said(std::to_string(view->Shown()[static_cast<size_t>(wrong)].number)));
    for (int t = 0; t < 30000 && view->GetSelected() != wrong; t += 100) ASSERT_TRUE(run.probe().advance(100));
    EXPECT_EQ(view->GetSelected(), wrong);
    speech::script_outcome(Said("1"));
    for (int t = 0; t < 30000 && view->GetSelected() != right; t += 100) ASSERT_TRUE(run.probe().advance(100));
    EXPECT_EQ(view->GetSelected(), right);
    // Said, not judged: the rows stay hidden.
    EXPECT_EQ(view->GetState(), 3);
    EXPECT_EQ(view->GetChecks(), 0);
    EXPECT_FALSE(view->WordWindow(right)->IsWindowVisible());

    run.probe().post_command(1292);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(view->GetState(), 6);
    EXPECT_FLOAT_EQ(view->GetScore(), 1.0f);
    EXPECT_TRUE(view->WordWindow(right)->IsWindowVisible());
    EXPECT_EQ(view->WordText(right), "a train");
    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    ExpectRecorded(run);
}

// Mode 2, Finish with no word said: the result shows as after a word said,
// the rows with the right word in red, and neither the spoken word's
// picture (3080) nor its window stays.
TEST(PictureWordRoad, InModeTwoFinishWithNoWordSaidShowsTheRows) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(PictureByVoice(2, 0, false));
    ASSERT_TRUE(StartOnExerciseTab(run, kPictureWordTab));
    CType9* view = CurrentExercise<CType9>(run);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetMode(), 2);
    ASSERT_NE(view->FindSprite(3080), nullptr);
    EXPECT_TRUE(view->FindSprite(3080)->m_bVisible);
    const int right = IndexOfNumber(view, 1);
    ASSERT_GE(right, 0);

    ASSERT_TRUE(ClickButton(run, view, 1292));
    EXPECT_EQ(view->GetState(), 5);
    EXPECT_EQ(view->GetPhase(), 2);
    for (int i = 0; i < static_cast<int>(view->Shown().size()); ++i)
        EXPECT_TRUE(view->WordWindow(i)->IsWindowVisible()) << "row " << i << " stays hidden";
    EXPECT_EQ(view->WordWindow(right)->m_crText, CType9::kWrong);
    ASSERT_NE(view->FindSprite(3080), nullptr);
    EXPECT_FALSE(view->FindSprite(3080)->m_bVisible) << "the spoken word's picture stays";
    CFenTexte* spoken = ShownWindow(view->GetTextWindows(), 50099);
    ASSERT_NE(spoken, nullptr);
    EXPECT_FALSE(spoken->IsWindowVisible());
    EXPECT_EQ(run.close(), 0);
}

// The ordering (Type2.001: phrases 1, 2, 3 and 123) and the gap filling
// (Type7.002: phrases 1, 2, 3) answered by voice in turn between two visits
// of the picture, which shows its four words: each tab left pauses its
// listening and keeps its vocabulary, the next tab loads its own in its
// place. Back on the picture, its words 1 to 4 are listened for in its own
// vocabulary: no engine error box, and the right word said solves it.
TEST(PictureWordRoad, BackFromOtherTabsAnsweredByVoiceItListensForItsOwnWords) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(PictureByVoice(4, 1, false));
    ASSERT_TRUE(StartOnExerciseTab(run, kPictureWordTab));
    ASSERT_TRUE(speech::is_scripted());
    CType9* view = CurrentExercise<CType9>(run);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Shown().size(), 4u);
    // The boxes shown since the picture first listened (the new student's
    // question comes before).
    const size_t greeted = run.boxes().size();
    const auto boxes = [&] {
        std::string texts;
        const auto all = run.boxes();
        for (size_t i = greeted; i < all.size(); ++i)
            texts += "[" + std::to_string(all[i].text_id) + " \"" + all[i].text + "\"] ";
        return texts;
    };
    struct Detour {
        UINT tab;
        const char* exercise;
    };
    for (const Detour& detour : {Detour{3799, "Type2.001"}, Detour{3804, "Type7.002"}}) {
        SCOPED_TRACE(detour.exercise);
        run.probe().post_command(detour.tab);
        ASSERT_TRUE(run.probe().wait_idle());
        CTypeBase* other = CurrentExercise<CTypeBase>(run);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(other->GetExercisePath().Right(9), CString(detour.exercise));
        run.probe().post_command(kPictureWordTab);
        ASSERT_TRUE(run.probe().wait_idle());
        EXPECT_EQ(boxes(), "");
        ASSERT_EQ(CurrentExercise<CType9>(run), view) << "the picture's tab is not shown";
    }
    speech::script_outcome(Said("1"));
    ASSERT_TRUE(run.advance_until([&] { return view->IsFinished(); }, 30000))
        << "the right word said was not taken; selected: " << view->GetSelected();
    EXPECT_EQ(view->GetState(), 6);
    EXPECT_EQ(boxes(), "");
    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
