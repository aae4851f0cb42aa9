// The real program closed while a modal loop runs inside a screen's handler
// (a right-click menu, a message box, the printer dialog, the name dialog in
// the help mode), or given a frame command there: the loop ends first,
// nothing destroys the screen under the handler, and the program ends
// promptly with exit code 0. Each case is a student's own path through the
// sample course. The waiting dialog of a course switch, which a step waits
// for, has its cases in tests/reference/switch_road.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct CloseCase {
    const char* name;
    std::vector<std::string> steps;
    // Changes the run's course root before the program starts.
    std::function<void(const fs::path& courses)> prepare = {};
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

const CloseCase kCases[] = {
    // The credits screen's right-click menu is open.
    {"CreditsMenu",
     {"name Anna", "key 13", "screen CPravettoView", "click 392 388", "screen CVueCredit", "rclick 110 80", "close"}},
    // The home screen's right-click menu is open.
    {"HomeMenu", {"name Pbdwwp", "key 13", "rclick 320 326", "close"}},
    // "This exercise cannot be used" is up (the exercise's file is missing).
    {"ExerciseMessage",
     {"name Pat", "key 13", "screen CPravettoView", "command 3791", "screen CExercice", "command 3799", "advance 500",
      "command 3800", "advance 500", "close"},
     [](const fs::path& courses) { fs::remove(courses / "ANG10001" / "EXERCICE" / "Type3.001"); }},
    // The context-help command while the name dialog runs.
    {"HelpModeInNameDialog", {"command 57669", "close"}},
    // The presentation pages' printer dialog is up, then a frame command.
    {"PrintDialogThenCommand",
     {"name Lro", "key 13", "command 3797", "screen CMarketing", "click 496 412", "click 346 412", "command 3805",
      "close"}},
};

class ModalClose : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ModalClose, TheLoopEndsAndTheProgramEndsCleanly) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    if (GetParam().prepare) GetParam().prepare(run.courses());
    std::string report;
    EXPECT_EQ(run.run_real_program(GetParam().steps, &report), 0) << report;
}

INSTANTIATE_TEST_SUITE_P(Cases, ModalClose, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
