// Where the keyboard is when a box or dialog of the program opens, and again
// when it closes, in the real program under a step script: over the name
// box and over the screens a student reaches from home, each box or dialog
// the program opens there has the keyboard (in the control it gives it to)
// while it is up, and once it is answered the keyboard is back where the
// student left it, with nothing clicked first: what the student types next
// lands there (a field shows the letter, a screen takes its shortcut, Ctrl+D
// for the dialogue). Keys typed at once behind the answer are in
// keys_typed_ahead_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct KeyboardCase {
    const char* name;
    // From start-up until the box is up. Each `keyboard` step checks where
    // the keyboard is (the name box's field is 1442; a message box gives it
    // to its Help button, 57670).
    std::vector<std::string> opens;
    // The key that answers the box (none: the box ends by itself).
    std::string answer;
    // Where the keyboard is once the box is gone.
    std::vector<std::string> after;
    // What the student types next, and where it lands.
    std::string typed;
    std::vector<std::string> lands;
    std::function<void(ProgramRun&)> prepare = {};
    std::string display_mode = {};
};

void PrintTo(const KeyboardCase& c, std::ostream* os) { *os << c.name; }

// A screen's shortcut: Ctrl+D opens the dialogue.
const char kDialogueKey[] = "key ctrl+0x44";
const std::vector<std::string> kDialogueOpens = {"screen CDialogue"};

const KeyboardCase kCases[] = {
    {"NewStudentBoxOverTheNameBox",
     {"asked", "keyboard Student: 1442", "type Ann", "key 13", "keyboard Kestrova - New student: 57670"},
     "key 27",
     {"keyboard Student: 1442"},
     "type e",
     {"shows Anne"}},
    {"RefusedNameBoxOverTheNameBox",
     {"asked", "type A=B", "key 13", "keyboard Kestrova: 57670"},
     "key 13",
     {"keyboard Student: 1442"},
     "type e",
     {"shows A=Be"}},
    // The list cannot be written: "This file cannot be written:", then
    // "Your work will not be saved.", then home.
    {"CannotWriteBoxOverTheNameBox",
     {"asked", "type Ann", "key 13", "key 13", "keyboard Kestrova: 57670", "key 13", "keyboard Kestrova: 57670"},
     "key 13",
     {"keyboard screen CPravettoView"},
     kDialogueKey,
     kDialogueOpens,
     [](ProgramRun& r) { fs::create_directories(r.writable() / "Tracking" / "LISTE.TXT"); }},
    // The display's mode asked about before the name box (a course laid out
    // for 640 x 480 only on a 1024 x 768 display): its first button, then
    // the name box's field.
    {"InformationBoxAtStartUp",
     {"asked", "keyboard Kestrova: 1"},
     "key 27",
     {"keyboard Student: 1442"},
     "type e",
     {"shows e"},
     [](ProgramRun& r) {
         for (const auto& e : fs::directory_iterator(r.program()))
             if (e.path().filename().string().rfind("L10", 0) == 0) fs::remove(e.path());
     },
     "1024x768x32"},
    // "This exercise cannot be used" over the exercise screen (its caption
    // names the file).
    {"MessageBoxOverAScreen",
     {"name Pat", "key 13", "command 3791", "screen CExercice", "keyboard screen CExercice", "command 3799",
      "advance 500", "command 3800", "advance 500", "keyboard *Type3.001: 57670"},
     "key 27",
     {"keyboard screen CExercice"},
     kDialogueKey,
     kDialogueOpens,
     [](ProgramRun& r) { fs::remove(r.courses() / "ANG10001" / "EXERCICE" / "Type3.001"); }},
    // The machine's sound gone: the wave input's error box over a spoken
    // exercise and over the dialogue, both listening at once; the home
    // screen follows it.
    {"MessageBoxOverASpokenExercise",
     {"name Pat", "key 13", "nosound", "command 3791", "click 111 307", "keyboard Kestrova: 57670"},
     "key 27",
     {"screen CPravettoView", "keyboard screen CPravettoView"},
     kDialogueKey,
     kDialogueOpens},
    {"MessageBoxOverTheDialogue",
     {"name Pat", "key 13", "nosound", "command 3812", "advance 3000", "keyboard Kestrova: 57670"},
     "key 27",
     {"screen CPravettoView", "keyboard screen CPravettoView"},
     kDialogueKey,
     kDialogueOpens},
    // Home's presentation button with neither a presentation nor a tutor:
    // its box over the home screen.
    {"MessageBoxOverHome",
     {"name Pat", "key 13", "keyboard screen CPravettoView", "command 3797", "keyboard Kestrova: 57670"},
     "key 13",
     {"screen CPravettoView", "keyboard screen CPravettoView"},
     kDialogueKey,
     kDialogueOpens,
     [](ProgramRun& r) { fs::remove_all(r.courses() / "Marketin"); }},
    // The presentation's printer dialog, with no printer: Cancel.
    {"PrintDialogOverAScreen",
     {"name Pat", "key 13", "command 3797", "screen CMarketing", "keyboard screen CMarketing", "click 496 412",
      "click 346 412", "keyboard Print: 2"},
     "key 27",
     {"keyboard screen CMarketing"},
     kDialogueKey,
     kDialogueOpens},
    // The course switch's waiting dialog: keys go to it (they do nothing
    // there), then to the new course's home.
    {"WaitDialogOverTheCourseChoice",
     {"name Pat", "key 13", "command 3786", "screen CVueXCours", "keyboard screen CVueXCours",
      "meanwhile dclick 516 132", "meanwhile keyboard none, keys to CDialog"},
     "",
     {"keyboard screen CPravettoView"},
     kDialogueKey,
     kDialogueOpens},
    // The right-click menu over the dictation's box, closed by Escape: the
    // letter joins the box's text.
    {"MenuOverTheDictation",
     {"page 640 480", "name Pat", "key 13", "click 104 298", "advance 500", "click 14 255", "advance 500",
      "click 412 105", "type Hello", "keyboard screen CExercice 1400", "rclick 412 105"},
     "key 27",
     {"keyboard screen CExercice 1400"},
     "type e",
     {"shows Helloe"}},
};

// The student types once the box is gone, or at once behind the key that
// answers it (all of it queued before the program reads any).
enum class Typing { waited, at_once };
void PrintTo(Typing t, std::ostream* os) { *os << (t == Typing::waited ? "waited" : "at once"); }

class KeyboardAfterBoxes : public ::testing::TestWithParam<std::tuple<KeyboardCase, Typing>> {};

TEST_P(KeyboardAfterBoxes, LandsInTheRightControl) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const auto& [c, typing] = GetParam();
    if (typing == Typing::at_once && c.answer.empty()) GTEST_SKIP() << "no key answers this box";
    ProgramOptions options;
    options.display_mode = c.display_mode;
    ProgramRun run(options);
    if (c.prepare) c.prepare(run);
    std::vector<std::string> steps = c.opens;
    if (typing == Typing::waited) {
        if (!c.answer.empty()) steps.push_back(c.answer);
        steps.insert(steps.end(), c.after.begin(), c.after.end());
        steps.push_back(c.typed);
    } else {
        // What it typed may have moved the keyboard on (a screen's shortcut):
        // where it landed says where the keyboard was.
        steps.push_back("burst " + c.answer + "; " + c.typed);
    }
    steps.insert(steps.end(), c.lands.begin(), c.lands.end());
    steps.push_back("close");
    std::string report;
    EXPECT_EQ(run.run_real_program(steps, &report), 0) << report;
}

INSTANTIATE_TEST_SUITE_P(Boxes, KeyboardAfterBoxes,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Typing::waited, Typing::at_once)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Typing::waited ? "_Waited" : "_AtOnce");
                         });

}  // namespace
}  // namespace kestrova::test
