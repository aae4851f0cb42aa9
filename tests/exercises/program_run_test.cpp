// The exercise screen in the running program: from the home screen through
// the frame's command, a tab change, the Next exercise key, and a clean end.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/app/main_frame.h"
#include "exercises/exercise_screen.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

TEST(ExercisesInTheProgram, FromHomeToTheExerciseScreenAndBack) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    // The class the frame makes by name is in this program.
    ASSERT_NE(RUNTIME_CLASS(CExercice), nullptr);
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        ProgramRun::write_setting("MAIN", "RecoEnable", "0");
        ProgramRun::write_setting("PRO", "TrackingMode", "2");
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    EXPECT_EQ(run.top_screen(), "CPravettoView");

    run.probe().post_command(ID_FRAME_EXERCISES);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.top_screen(), "CExercice");
    run.probe().post_command(3799);  // the ordering tab
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.top_screen(), "CExercice");
    EXPECT_TRUE(run.probe().press_key(VK_NEXT));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.top_screen(), "CExercice");

    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    // Nothing went wrong on the way (tracking mode 2 asks nothing).
    EXPECT_TRUE(run.boxes().empty()) << run.boxes().front().text;

    // The student's tracking file holds the content record of an exercise
    // of the types shown ("Exercice01" below "Suivi").
    std::string fup;
    for (const std::string& f : ProgramRun::files_below(run.writable() / "Tracking"))
        if (f.ends_with("/course.fup")) {
            std::ifstream in(run.writable() / "Tracking" / f, std::ios::binary);
            fup.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    ASSERT_FALSE(fup.empty());
    EXPECT_NE(fup.find(std::string("E\0x\0e\0r\0c\0i\0c\0e\0" "0\0" "1\0", 20)), std::string::npos);
}

}  // namespace
}  // namespace kestrova::test
