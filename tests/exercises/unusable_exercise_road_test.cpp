// An exercise file the program cannot use, met on the exercises screen: its
// box names the file in its title by the file's own name, which the title
// holds whole (a full path there was cut off at the box's edge), and says
// which entry is missing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

TEST(UnusableExerciseRoad, TheBoxTitleNamesTheExerciseFileWhole) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options = OneCourseWithoutVoice();
    const auto earlier = options.prepare;
    options.prepare = [earlier](ProgramRun& r) {
        earlier(r);
        // Both associations lose their words: whichever is chosen fails.
        for (const char* name : {"Type1.001", "Type1.002"})
            std::ofstream(r.courses() / "ANG10001" / "EXERCICE" / name, std::ios::binary) << "[Type1]\r\nTYPE=Normal\r\n";
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(ID_FRAME_EXERCISES);
    ASSERT_TRUE(run.probe().wait_idle());
    const auto boxes = run.boxes();
    const MessageBoxRequest* refused = nullptr;
    for (const MessageBoxRequest& b : boxes)
        if (b.text.find("[Type1]") != std::string::npos) refused = &b;
    ASSERT_NE(refused, nullptr) << "no box for the unusable exercise";
    EXPECT_TRUE(refused->caption == "Type1.001" || refused->caption == "Type1.002") << refused->caption;
    EXPECT_NE(refused->text.find("SRC1"), std::string::npos) << refused->text;
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
