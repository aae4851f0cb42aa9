// The real program closed while a modal loop runs inside a screen's handler
// (a right-click menu, a message box, the printer dialog, the name dialog in
// the help mode, the waiting dialog of a course switch), or given a frame
// command there: the loop ends first, nothing destroys the screen under the
// handler, and the program ends promptly with exit code 0. Each case is a
// student's own path through the sample course.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/screens/sprite.h"
#include "reference/course_choice_screen.h"
#include "reference/register_options.h"
#include "tests/support/program_driver.h"
#include "tests/support/under_wait_dialog.h"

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

// A course chosen, and while its waiting dialog runs a frame command, or the
// close. A step waits for the dialog's worker, so these come from the
// program's own thread as the dialog runs.
struct SwitchCase {
    const char* name;
    UINT message;
    WPARAM wParam;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

const SwitchCase kSwitchCases[] = {
    {"CourseSwitchThenCommand", WM_COMMAND, 3805},
    {"CourseSwitchClosedAtOnce", WM_CLOSE, 0},
};

class ModalCloseInASwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ModalCloseInASwitch, TheLoopEndsAndTheProgramEndsCleanly) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    run.probe().post_command(3786);
    auto* choice = run.top<CVueXCours>();
    ASSERT_NE(choice, nullptr);
    CSprite* other = choice->FindSprite(1281 + static_cast<UINT>(1 - choice->m_nCurrent));
    ASSERT_NE(other, nullptr);
    CRect picture;
    other->GetRect(&picture, FALSE);
    CPoint centre = picture.CenterPoint();
    choice->ClientToScreen(&centre);
    PostUnderWaitDialog during(run.probe().main_window(), GetParam().message, GetParam().wParam);
    ASSERT_TRUE(during.hooked());
    run.probe().double_click(centre.x, centre.y);
    EXPECT_TRUE(during.posted());
    EXPECT_EQ(GetParam().message == WM_CLOSE ? run.wait_end() : run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModalCloseInASwitch, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
