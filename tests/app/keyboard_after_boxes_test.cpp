// Where the keyboard is when a box or dialog of the program opens, and again
// when it closes, in the real program under a step script: over the name
// box and over the screens a student reaches from home, each box or dialog
// the program opens there has the keyboard (in the control it gives it to)
// while it is up, and once it is answered the keyboard is back where the
// student left it, with nothing clicked first.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct KeyboardCase {
    const char* name;
    // Each `keyboard` step checks where the keyboard is (the name box's
    // field is 1442; a message box gives it to its Help button, 57670).
    std::vector<std::string> steps;
    std::function<void(ProgramRun&)> prepare = {};
    std::string display_mode = {};
};

void PrintTo(const KeyboardCase& c, std::ostream* os) { *os << c.name; }

const KeyboardCase kCases[] = {
    {"NewStudentBoxOverTheNameBox",
     {"asked", "keyboard Student: 1442", "type Ann", "key 13", "keyboard Kestrova - New student: 57670", "key 27",
      "keyboard Student: 1442", "close"}},
    {"RefusedNameBoxOverTheNameBox",
     {"asked", "type A=B", "key 13", "keyboard Kestrova: 57670", "key 13", "keyboard Student: 1442", "close"}},
    // The list cannot be written: "This file cannot be written:", then
    // "Your work will not be saved.", then home.
    {"CannotWriteBoxOverTheNameBox",
     {"asked", "type Ann", "key 13", "key 13", "keyboard Kestrova: 57670", "key 13", "keyboard Kestrova: 57670",
      "key 13", "keyboard screen CPravettoView", "close"},
     [](ProgramRun& r) { fs::create_directories(r.writable() / "Tracking" / "LISTE.TXT"); }},
    // The display's mode asked about before the name box (a course laid out
    // for 640 x 480 only on a 1024 x 768 display): its first button, then
    // the name box's field.
    {"InformationBoxAtStartUp",
     {"asked", "keyboard Kestrova: 1", "key 27", "keyboard Student: 1442", "close"},
     [](ProgramRun& r) {
         for (const auto& e : fs::directory_iterator(r.program()))
             if (e.path().filename().string().rfind("L10", 0) == 0) fs::remove(e.path());
     },
     "1024x768x32"},
    // "This exercise cannot be used" over the exercise screen (its caption
    // names the file).
    {"MessageBoxOverAScreen",
     {"name Pat", "key 13", "command 3791", "screen CExercice", "keyboard screen CExercice", "command 3799",
      "advance 500", "command 3800", "advance 500", "keyboard *Type3.001: 57670", "key 27",
      "keyboard screen CExercice", "close"},
     [](ProgramRun& r) { fs::remove(r.courses() / "ANG10001" / "EXERCICE" / "Type3.001"); }},
    // The machine's sound gone: the wave input's error box over a spoken
    // exercise and over the dialogue, both listening at once; the home
    // screen follows it.
    {"MessageBoxOverASpokenExercise",
     {"name Pat", "key 13", "nosound", "command 3791", "click 111 307", "keyboard Kestrova: 57670", "key 27",
      "screen CPravettoView", "keyboard screen CPravettoView", "close"}},
    {"MessageBoxOverTheDialogue",
     {"name Pat", "key 13", "nosound", "command 3812", "advance 3000", "keyboard Kestrova: 57670", "key 27",
      "screen CPravettoView", "keyboard screen CPravettoView", "close"}},
    // Home's presentation button with neither a presentation nor a tutor:
    // its box over the home screen.
    {"MessageBoxOverHome",
     {"name Pat", "key 13", "keyboard screen CPravettoView", "command 3797", "keyboard Kestrova: 57670", "key 13",
      "screen CPravettoView", "keyboard screen CPravettoView", "close"},
     [](ProgramRun& r) { fs::remove_all(r.courses() / "Marketin"); }},
    // The presentation's printer dialog, with no printer: Cancel.
    {"PrintDialogOverAScreen",
     {"name Pat", "key 13", "command 3797", "screen CMarketing", "keyboard screen CMarketing", "click 496 412",
      "click 346 412", "keyboard Print: 2", "key 27", "keyboard screen CMarketing", "close"}},
    // The course switch's waiting dialog: keys go to it (they do nothing
    // there), then to the new course's home.
    {"WaitDialogOverTheCourseChoice",
     {"name Pat", "key 13", "command 3786", "screen CVueXCours", "keyboard screen CVueXCours",
      "meanwhile dclick 516 132", "meanwhile keyboard none, keys to CDialog", "keyboard screen CPravettoView",
      "close"}},
};

class KeyboardAfterBoxes : public ::testing::TestWithParam<KeyboardCase> {};

TEST_P(KeyboardAfterBoxes, LandsInTheRightControl) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const KeyboardCase& c = GetParam();
    ProgramOptions options;
    options.display_mode = c.display_mode;
    ProgramRun run(options);
    if (c.prepare) c.prepare(run);
    std::string report;
    EXPECT_EQ(run.run_real_program(c.steps, &report), 0) << report;
}

INSTANTIATE_TEST_SUITE_P(Boxes, KeyboardAfterBoxes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyboardCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kestrova::test
