// Input ahead across a box's end, in the real program under a step script:
// a box or dialog of the program is answered by a key or a click, and the
// keys (or a click) behind that answer come in the same burst, all queued
// before the program reads any of them (a `burst` step). They came after
// the box was answered, so they belong to the program as it is once the box
// is gone: the name box's field shows the name typed again and stores it, a
// screen takes its shortcut or the click on its button, the next box takes
// its answer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_driver.h"
#include "tests/support/virtual_display.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct Answer {
    const char* name;
    std::string input;  // a part of the burst step
};

struct BoxKind {
    const char* name;
    std::vector<std::string> opens;  // from start-up to the box, up and waiting
    std::vector<Answer> answers;     // each answers the box
    std::string behind;              // typed at once behind the answer
    std::vector<std::string> then;   // the typed keys are where the student expects them
    const char* stored = nullptr;    // the class list's line for the student, when one is stored
    std::function<void(ProgramRun&)> prepare = {};
    std::string display_mode = {};
    // Also in a real window (SDL on an X server of the test's own), where
    // the burst is in SDL's queue and the program takes it all in one look.
    bool in_a_window = false;
};

const Answer kEscape{"Escape", "key 27"};
const Answer kReturn{"Return", "key 13"};
const Answer kAltF4{"AltF4", "key alt+0x73"};

// The first name erased and another typed, as a student does when the box
// says the first one will not do.
const std::string kRetyped = "key 8; key 8; key 8; type Carl";

void remove_layouts_for_1024(ProgramRun& r) {
    for (const auto& e : fs::directory_iterator(r.program()))
        if (e.path().filename().string().rfind("L10", 0) == 0) fs::remove(e.path());
}

const BoxKind kBoxes[] = {
    // "This name is not known yet..." over the name box; Cancel, Escape or
    // the close give the name box back.
    {"NewStudentQuestion",
     {"asked", "type Ann", "key 13", "keyboard Kestrova - New student: 57670"},
     {kEscape, kAltF4, {"ClickCancel", "click 320 315"}},
     kRetyped,
     {"shows Carl", "key 13", "key 13", "keyboard screen CPravettoView"},
     "Carl=CARL00",
     {},
     {},
     true},
    // The same question, the name and its Return typed at once with the
    // rest: the Escape typed behind the Return answers the question.
    {"NewStudentQuestionTypedAhead",
     {"asked"},
     {{"Escape", "type Ann; key 13; key 27"}},
     kRetyped,
     {"shows Carl", "key 13", "key 13", "keyboard screen CPravettoView"},
     "Carl=CARL00",
     {},
     {},
     true},
    // The refused name's box over the name box.
    {"RefusedName",
     {"asked", "type A=B", "key 13", "keyboard Kestrova: 57670"},
     {kReturn, kEscape, kAltF4, {"ClickOK", "click 280 315"}},
     kRetyped,
     {"shows Carl", "key 13", "key 13", "keyboard screen CPravettoView"},
     "Carl=CARL00",
     {},
     {},
     true},
    // The list cannot be written: "This file cannot be written:", then
    // "Your work will not be saved.": the Return typed behind the first
    // box's answer answers the second.
    {"CannotWriteThenNotSaved",
     {"asked", "type Ann", "key 13", "key 13", "keyboard Kestrova: 57670"},
     {kReturn, kEscape, kAltF4, {"ClickOK", "click 280 315"}},
     "key 13",
     {"keyboard screen CPravettoView"},
     nullptr,
     [](ProgramRun& r) { fs::create_directories(r.writable() / "Tracking" / "LISTE.TXT"); }},
    // The display's mode asked about before the name box (a course laid
    // out for 640 x 480 only on a 1024 x 768 display): the name typed at
    // once reaches the name box that follows.
    {"DisplayModeQuestion",
     {"asked", "keyboard Kestrova: 1"},
     {kEscape, kReturn, kAltF4},
     "type Carl; key 13; key 13",
     {"keyboard screen CPravettoView"},
     "Carl=CARL00",
     remove_layouts_for_1024,
     "1024x768x32"},
    // Home's presentation button with neither a presentation nor a tutor:
    // its box over home; Ctrl+D typed behind it opens the dialogue.
    {"MessageBoxOverHome",
     {"name Pat", "key 13", "command 3797", "keyboard Kestrova: 57670"},
     {kReturn, kEscape, kAltF4, {"ClickOK", "click 280 315"}},
     "key ctrl+0x44",
     {"screen CDialogue"},
     nullptr,
     [](ProgramRun& r) { fs::remove_all(r.courses() / "Marketin"); }},
    // The same box, and a click on home's Results button (under the box)
    // at once behind the answer: the click finds the button.
    {"ClickBehindABoxOverHome",
     {"name Pat", "key 13", "command 3797", "keyboard Kestrova: 57670"},
     {kReturn, kEscape, kAltF4, {"ClickOK", "click 280 315"}},
     "click 392 298",
     {"screen CDialogueStatistiques"},
     nullptr,
     [](ProgramRun& r) { fs::remove_all(r.courses() / "Marketin"); }},
    // "This exercise cannot be used" over the exercise screen.
    {"MessageBoxOverAnExercise",
     {"name Pat", "key 13", "command 3791", "screen CExercice", "command 3799", "advance 500", "command 3800",
      "advance 500", "keyboard *Type3.001: 57670"},
     {kReturn, kEscape, kAltF4, {"ClickOK", "click 280 315"}},
     "key ctrl+0x44",
     {"screen CDialogue"},
     nullptr,
     [](ProgramRun& r) { fs::remove(r.courses() / "ANG10001" / "EXERCICE" / "Type3.001"); }},
    // The sound gone: the wave input's error box over a spoken exercise
    // that listens at once; home follows it, then the dialogue.
    {"MessageBoxOverASpokenExercise",
     {"name Pat", "key 13", "nosound", "command 3791", "click 111 307", "keyboard Kestrova: 57670"},
     {kReturn, kEscape, kAltF4, {"ClickOK", "click 280 315"}},
     "key ctrl+0x44",
     {"screen CDialogue"}},
    // The presentation's printer dialog, with no printer (the keyboard on
    // its Cancel).
    {"PrintDialogOverAScreen",
     {"name Pat", "key 13", "command 3797", "screen CMarketing", "click 496 412", "click 346 412",
      "keyboard Print: 2"},
     {kEscape, {"Space", "key 32"}, kReturn, kAltF4, {"ClickCancel", "click 432 322"}},
     "key ctrl+0x44",
     {"screen CDialogue"},
     nullptr,
     {},
     {},
     true},
    // The right-click menu over the dictation's box: closed by Escape or a
    // click beside it, the letters typed behind it join the box's text.
    {"MenuOverTheDictation",
     {"page 640 480", "name Pat", "key 13", "click 104 298", "advance 500", "click 14 255", "advance 500",
      "click 412 105", "type Hello", "keyboard screen CExercice 1400", "rclick 412 105"},
     {kEscape, {"ClickBeside", "click 300 105"}},
     "type ae",
     {"shows Helloae", "keyboard screen CExercice 1400"}},
};

struct Case {
    const BoxKind* box;
    const Answer* answer;
    bool sdl;
};

std::string CaseName(const Case& c) {
    return std::string(c.box->name) + "_" + c.answer->name + (c.sdl ? "_sdl" : "");
}
void PrintTo(const Case& c, std::ostream* os) { *os << CaseName(c); }

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (const BoxKind& box : kBoxes)
        for (const Answer& answer : box.answers)
            for (const bool sdl : {false, true})
                if (!sdl || box.in_a_window) cases.push_back({&box, &answer, sdl});
    return cases;
}

class KeysTypedAhead : public ::testing::TestWithParam<Case> {};

TEST_P(KeysTypedAhead, ReachTheKeyboardAsItIsOnceTheBoxIsGone) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const BoxKind& box = *GetParam().box;
    ProgramOptions options;
    options.display_mode = box.display_mode;
    ProgramRun run(options);
    if (box.prepare) box.prepare(run);
    std::vector<std::string> steps = box.opens;
    steps.push_back("burst " + GetParam().answer->input + "; " + box.behind);
    steps.insert(steps.end(), box.then.begin(), box.then.end());
    steps.push_back("close");
    if (!GetParam().sdl) {
        std::string report;
        EXPECT_EQ(run.run_real_program(steps, &report), 0) << report;
    } else {
        if (!VirtualDisplay::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
        VirtualDisplay server;
        ASSERT_TRUE(server.start(800, 600, (run.root() / "xvfb.log").string())) << server.failure();
        const fs::path script = run.root() / "sdl.steps";
        {
            std::ofstream out(script);
            for (const std::string& s : steps) out << s << "\n";
        }
        const ChildRun child = run_program_child(
            run.program() / "kestrova",
            {"KESTROVA_HOME=" + run.home().string(), "KESTROVA_BACKEND=sdl", "SDL_VIDEODRIVER=x11",
             "SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.name(), "KESTROVA_STEPS=" + script.string(),
             sdl_leak_options(run.root().string())},
            {"KESTROVA_MIC", "WAYLAND_DISPLAY"}, run.root() / "sdl.out", 280);
        ASSERT_FALSE(child.killed) << child.output;
        EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.output;
        EXPECT_NE(child.output.find("display sdl\n"), std::string::npos) << child.output;
    }
    if (box.stored) {
        // The name typed behind the box is the one stored, alone.
        const std::string list = read_all(run.writable() / "Tracking" / "LISTE.TXT");
        EXPECT_NE(list.find(box.stored), std::string::npos) << list;
        EXPECT_EQ(list.find("Ann"), std::string::npos) << list;
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, KeysTypedAhead, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return CaseName(info.param); });

}  // namespace
}  // namespace kestrova::test
