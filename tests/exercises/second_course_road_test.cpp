// The sample's second course ("English 1, extra") as a student opens it: its
// home screen's Exercises opens an exercise, every tab of the exercises
// screen holds one the student can work on, and the practice choice offers
// its glossary's words and its pronunciation rules. Without exercises of its
// own, Exercises chose the first association, which is not there: two boxes,
// then the home screen again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "display/screens/sprite_button.h"
#include "exercises/exercise_screen.h"
#include "lessons/pron_choice.h"
#include "platform/registry/app_profile.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

TEST(SecondCourse, EveryExerciseTabAndThePracticeChoiceHoldWhatAStudentCanUse) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\MAIN", "RecoEnable", 0);
        ProgramRun::write_setting("MAIN", "KST_Course", "ANG10002");
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    CPravettoApp* app = GetPravettoApp();
    ASSERT_TRUE(app && app->m_pCurrentCourse);
    ASSERT_EQ(std::string(app->m_pCurrentCourse->GetFolderName()), "ANG10002");

    run.probe().post_command(ID_FRAME_EXERCISES);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_EQ(run.top_screen(), "CExercice");
    auto* screen = run.top<CExercice>();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->GetCurrentExercise(), nullptr);
    for (const int type : {1, 2, 3, 4, 5, 7, 9, 11}) {
        SCOPED_TRACE("type " + std::to_string(type));
        const UINT tab = type == 11 ? 3808 : 3797 + static_cast<UINT>(type);
        CBoutonDeSprite* button = screen->FindButton(tab);
        ASSERT_NE(button, nullptr);
        EXPECT_NE(button->GetState(), CBoutonDeSprite::kDisabled);
        run.probe().post_command(tab);
        ASSERT_TRUE(run.probe().wait_idle());
        ASSERT_EQ(run.top<CExercice>(), screen);
        CTypeBase* exercise = screen->GetCurrentExercise();
        ASSERT_NE(exercise, nullptr);
        EXPECT_EQ(exercise->GetTypeNumber(), type);
    }
    EXPECT_EQ(ids_without_new_student(run), std::vector<UINT>{});

    run.probe().post_command(ID_FRAME_HOME);
    run.probe().post_command(3790);
    auto* choice = run.top<CVueChoixPronon>();
    ASSERT_NE(choice, nullptr);
    for (const UINT mode : {CVueChoixPronon::kWords, CVueChoixPronon::kRules}) {
        CBoutonDeSprite* button = choice->FindButton(mode);
        ASSERT_NE(button, nullptr);
        EXPECT_NE(button->GetState(), CBoutonDeSprite::kDisabled) << mode;
        run.probe().post_command(mode);
        EXPECT_GT(choice->GetList().GetCount(), 0) << mode;
    }
    EXPECT_EQ(ids_without_new_student(run), std::vector<UINT>{});
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
