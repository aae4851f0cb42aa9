// The practice choice laid out again when a switch away from it fails: the
// course has no exercise files, so the exercises cannot open and the frame
// comes back to the practice choice, whose screen is loaded anew.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

TEST(PracticeChoiceBack, AFailedSwitchToTheExercisesComesBackToAWholeChoice) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    for (const auto& e : fs::directory_iterator(run.courses() / "ANG10001" / "EXERCICE"))
        if (e.is_regular_file() && e.path().filename().string().rfind("Type", 0) == 0 &&
            e.path().extension() != ".cfg")
            fs::remove(e.path());
    std::string report;
    // The hidden word (3802), then Enter on its box; the choice is back and
    // answers a mode change, then the program closes.
    EXPECT_EQ(run.run_real_program({"name Anna", "key 13", "command 3790", "screen CVueChoixPronon", "command 3802",
                                    "advance 500", "key 13", "advance 500", "screen CVueChoixPronon", "close"},
                                   &report),
              0)
        << report;
}

}  // namespace
}  // namespace kestrova::test
