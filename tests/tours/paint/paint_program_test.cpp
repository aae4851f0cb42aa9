// Every button of every sample screen pressed, released and left as a
// student does it, on the real program in both interface languages and at
// both sizes: once the screen has settled it must equal the same screen
// painted afresh (the step scripts' "presses"). What a press changes on
// purpose is in both pictures; what it, a hover look or a tooltip leaves
// behind is only in the one the student sees.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/program_driver.h"
#include "tests/support/sample_walks.h"

namespace kestrova::test {
namespace {

// One "presses" line per screen of the sample: its class and the frame
// commands that lead to it from home (the last one choosing a tab). The
// task bar's buttons once, on the results: the bar is the same on every
// screen that has it. The screens in groups, each group a run of its own
// (a run of every screen took minutes in the sanitiser's tree on a loaded
// machine); the course choice before the options, whose buttons change the
// course and the settings.
struct PressGroup {
    const char* name;
    std::vector<std::string> presses;
};

std::vector<PressGroup> PressGroups() {
    // The dictionary tab (2102) has no dictionary in the sample: the
    // screen goes back at once.
    return {
        {"Home", {"presses CPravettoView", "presses CVueCredit 5026"}},
        {"Results", {"presses CDialogueStatistiques 3794", "presses bar CDialogueStatistiques 3794"}},
        {"Lessons",
         {"presses CDialogue 3787", "presses CDiaporama 3787 3787", "presses CVueChoixPronon 3790",
          "presses CEntraineDlg 3790 1187"}},
        {"Video", {"presses CVueVideo 3792", "presses CVueVideoEx 3792 3902"}},
        {"Pages", {"presses CMarketing 3797", "presses CVueHelp 5010", "presses CExercice 3791 3798"}},
        {"Exercises1", {"presses CExercice 3791 3799", "presses CExercice 3791 3800", "presses CExercice 3791 3801"}},
        {"Exercises2", {"presses CExercice 3791 3802", "presses CExercice 3791 3804"}},
        {"Exercises3", {"presses CExercice 3791 3806", "presses CExercice 3791 3808"}},
        {"Reference", {"presses CVueGramDico 3789 2100", "presses CVueGramDico 3789 2101"}},
        {"Settings",
         {"presses CVueXCours 3786", "presses CVueOptions 3795 10285", "presses CVueOptions 3795 10286",
          "presses CVueOptions 3795 10287"}},
    };
}

std::vector<std::string> PressSteps(const PressGroup& group) {
    std::vector<std::string> steps = {
        "name Anna",
        "# a new student is confirmed; for a known one the key does nothing",
        "key 13",
    };
    steps.insert(steps.end(), group.presses.begin(), group.presses.end());
    steps.push_back("close");
    return steps;
}

class PaintAfterPresses : public ::testing::TestWithParam<std::tuple<SampleWalk, int>> {};

TEST_P(PaintAfterPresses, NoButtonOfAnyScreenLeavesPaintBehind) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const PressGroup group = PressGroups()[static_cast<size_t>(std::get<1>(GetParam()))];
    ProgramRun run(std::get<0>(GetParam()).options());
    std::string report;
    ASSERT_EQ(run.run_real_program(PressSteps(group), &report), 0) << report;
    // Every screen but the credits has buttons, and they were pressed.
    std::istringstream in(report);
    std::vector<std::string> none, expected;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ok presses ", 0) == 0 && line.find(": 0 buttons pressed") != std::string::npos) none.push_back(line);
    for (const std::string& p : group.presses)
        if (p == "presses CVueCredit 5026") expected.push_back("ok " + p + ": 0 buttons pressed");
    EXPECT_EQ(none, expected);
}

INSTANTIATE_TEST_SUITE_P(Sample, PaintAfterPresses,
                         ::testing::Combine(SampleWalks(), ::testing::Range(0, static_cast<int>(PressGroups().size()))),
                         [](const ::testing::TestParamInfo<std::tuple<SampleWalk, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    PressGroups()[static_cast<size_t>(std::get<1>(info.param))].name;
                         });

// The tips of buttons just above the task bar reach over its top, where
// the bar paints nothing between its buttons: the options' tab buttons
// pressed in turn, then Finish and Next exercise on the exercises. What
// the tips covered there shows again once they hide ("fresh" compares
// what no window paints with the screen as it was first drawn).
class TaskBarUnderTips : public ::testing::TestWithParam<SampleWalk> {};

TEST_P(TaskBarUnderTips, TheGapsBetweenItsButtonsKeepNothingOfThem) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(GetParam().options());
    std::string report;
    const std::vector<std::string> steps = {
        "page 640 480", "name Anna", "key 13",
        "# Options, its three tab buttons",
        "click 536 298", "advance 1000", "click 28 414", "advance 500", "click 167 414", "advance 500",
        "click 320 414", "advance 500", "screen CVueOptions", "fresh",
        "# the exercises: Finish, then Next exercise",
        "command 3791", "advance 800", "click 520 378", "advance 800", "click 607 410", "advance 800",
        "screen CExercice", "fresh", "close"};
    EXPECT_EQ(run.run_real_program(steps, &report), 0) << report;
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TaskBarUnderTips,
                         ::testing::Values(SampleWalk{"English640", "ANG", ""}, SampleWalk{"French640", "FRA", ""}),
                         SampleWalkName);

}  // namespace
}  // namespace kestrova::test
