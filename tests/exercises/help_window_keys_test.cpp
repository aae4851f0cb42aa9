// The keyboard after a help window, in the program running in this process
// under step scripts: over each screen whose control takes typing (the
// dictation's box, the hidden word, the crossword's grid, the pronunciation
// phrases' list), the student opens help one way (the task bar's Help, F1
// over a button, Shift+F1 then a click, the right-click menu's Help),
// closes it another (Escape, a click or a right click outside it, Alt+F4)
// and types at once: the letters land in the control that had the
// keyboard. A help window over a screen that changes under it leaves the
// keyboard where the new screen puts it. Both interface languages, both
// page sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "exercises/crossword.h"
#include "exercises/crossword_grid.h"
#include "exercises/dictation.h"
#include "exercises/exercise_screen.h"
#include "exercises/hidden_word.h"
#include "lessons/pron_choice.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

// The ways a student opens help over an exercise (points on a 640 x 480
// page): the topic window or, over Next exercise, a popup. A second apart
// from what came before, as a student goes: no click is taken with the last
// one as a double click.
struct Opening {
    const char* name;
    std::vector<std::string> steps;
};
const Opening kOpenings[] = {
    {"TaskBarHelp", {"advance 1000", "click 544 460", "advance 300"}},
    {"F1OverNext", {"advance 1000", "move 600 405", "move 608 410", "key 112", "advance 300"}},
    {"ShiftF1ThenNext", {"advance 1000", "key shift+112", "click 608 410", "advance 300"}},
    // On the title strip, where the menu holds Help alone, down and right
    // of the click at either size.
    {"MenuHelp", {"advance 1000", "rclick 300 20", "advance 300", "click 320 32", "advance 300"}},
};

// Steps on the 640 x 480 page, whatever the screen's size.
std::string OnThePage(ProgramRun& run, std::vector<std::string> steps, int* status) {
    steps.insert(steps.begin(), "page 640 480");
    return RunSteps(run, steps, status);
}

// The ways it is closed: each followed by letters typed at once.
const std::vector<std::string> kClosings[] = {
    {"key 27"}, {"click 330 20"}, {"rclick 330 20"}, {"key alt+0x73"}};

// A screen whose control takes typing: the steps from home to it and what
// the student does there first, where the keyboard then is, letters to
// type there, what the control holds, and whether letters typed changed
// what it held as they should.
struct Typing {
    const char* name;
    std::vector<std::string> reach;
    const char* screen;
    const char* keyboard;
    // A cycle's letters: a hidden word takes each letter once, a list
    // goes to the first line each begins.
    std::vector<std::string> letters;
    std::function<std::string(ProgramRun&)> state;
    std::function<bool(const std::string& before, const std::string& after, const std::string& letters)> landed;
    // What changes the screen while help is up, and the row of the screen
    // that comes then.
    std::vector<std::string> change;
    int changedTo;
};

template <class T>
T* Shown(ProgramRun& run) {
    auto* screen = run.top<CExercice>();
    return screen ? dynamic_cast<T*>(screen->GetCurrentExercise()) : nullptr;
}

std::string DictationText(ProgramRun& run) {
    auto* d = Shown<CType5>(run);
    return d ? std::string(d->TypedText().GetString()) : "(no dictation)";
}

// The mask and the count of wrong letters.
std::string HiddenWordState(ProgramRun& run) {
    auto* w = Shown<CType4>(run);
    return w ? std::string(w->Game().m_mask.GetString()) + " " + std::to_string(w->GetWrongLetters()) : "(no word)";
}

// The entries, row by row.
std::string GridState(ProgramRun& run) {
    auto* c = Shown<CType11>(run);
    FenMotsCroises* grid = c ? c->Grid() : nullptr;
    if (!grid) return "(no grid)";
    const Matrice<char>& e = grid->Entries();
    std::string s;
    for (int i = 0; i < e.GetFirst(); ++i)
        for (int j = 0; j < e.GetSecond(); ++j) s += e(i, j) ? e(i, j) : '.';
    return s;
}

bool Appended(const std::string& before, const std::string& after, const std::string& letters) {
    return after == before + letters;
}

bool WordPlayed(const std::string& before, const std::string& after, const std::string&) {
    return !after.empty() && after[0] != '(' && after != before;
}

// The letter went into a cell (the grid shows it in capitals).
bool CellTyped(const std::string& before, const std::string& after, const std::string& letters) {
    if (letters.size() != 1 || after.empty() || after[0] == '(') return false;
    const char shown = static_cast<char>(std::toupper(static_cast<unsigned char>(letters[0])));
    return std::count(after.begin(), after.end(), shown) == std::count(before.begin(), before.end(), shown) + 1;
}

// The selected line.
std::string ListState(ProgramRun& run) {
    auto* screen = run.top<CVueChoixPronon>();
    return screen ? std::to_string(screen->GetList().GetCurSel()) : "(no list)";
}

bool Selected(const std::string& before, const std::string& after, const std::string&) {
    return !after.empty() && after[0] != '(' && after != "-1" && after != before;
}

enum { kDictation, kHiddenWord, kCrossword, kPronunciationList };
const Typing kTypings[] = {
    {"Dictation", {"click 104 298", "advance 500", "click 14 255", "advance 500", "click 412 105", "type Hello"},
     "CExercice", "screen CExercice 1400", {"ae", "io", "uy", "rs"}, DictationText, Appended, {"command 3801"},
     kHiddenWord},
    {"HiddenWord", {"click 104 298", "advance 500", "click 14 204", "advance 500"}, "CExercice", "screen CExercice 0",
     {"t", "i", "c", "k"}, HiddenWordState, WordPlayed, {"command 3808"}, kCrossword},
    {"Crossword", {"click 104 298", "advance 500", "click 14 400", "advance 500"}, "CExercice",
     "screen CExercice 3052", {"a", "e", "i", "o"}, GridState, CellTyped, {"command 3801"}, kHiddenWord},
    // The phrases of pronunciation: a letter goes to the next phrase that
    // begins with it.
    {"PronunciationList", {"click 535 205", "advance 500", "click 200 150"}, "CVueChoixPronon",
     "screen CVueChoixPronon 1186", {"s", "y", "n", "h"}, ListState, Selected, {"command 3791", "command 3808"},
     kCrossword},
};

// A help window is up and has the keyboard: a window of its own (the
// probe names it by its title), neither the main window's nor a box's.
bool HelpHasTheKeyboard(ProgramRun& run) {
    const std::string where = run.probe().keyboard();
    HWND focus = ::GetFocus();
    const bool own = focus && ::GetAncestor(focus, GA_ROOT) == focus && ::IsWindowVisible(focus);
    return own && where.rfind("screen ", 0) != 0 && where.rfind("main", 0) != 0 && where.rfind("none", 0) != 0 &&
           where.find(':') == std::string::npos;
}

using HelpCase = std::tuple<int, int, LanguageAndSize>;

class HelpWindowKeys : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpWindowKeys, LettersTypedAfterItLandInTheControl) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const Opening& open = kOpenings[std::get<0>(GetParam())];
    const Typing& typing = kTypings[std::get<1>(GetParam())];
    ProgramRun run(OneCourseIn(std::get<2>(GetParam())));
    ASSERT_TRUE(run.start());
    int status = 0;
    std::vector<std::string> steps = {"name Marie", "key 13", "advance 500"};
    steps.insert(steps.end(), typing.reach.begin(), typing.reach.end());
    steps.push_back(std::string("keyboard ") + typing.keyboard);
    std::string report = OnThePage(run, steps, &status);
    ASSERT_EQ(status, 0) << report;

    for (size_t c = 0; c < std::size(kClosings); ++c) {
        const std::string letters = typing.letters[c];
        const std::string before = typing.state(run);
        report = OnThePage(run, open.steps, &status);
        EXPECT_EQ(status, 0) << report;
        ASSERT_TRUE(HelpHasTheKeyboard(run))
            << "not opened before " << kClosings[c][0] << ": " << run.probe().keyboard() << "\n" << report;
        steps = kClosings[c];
        steps.push_back(std::string("keyboard ") + typing.keyboard);
        steps.push_back("type " + letters);
        report = OnThePage(run, steps, &status);
        EXPECT_EQ(status, 0) << kClosings[c][0] << "\n" << report;
        const std::string after = typing.state(run);
        EXPECT_TRUE(typing.landed(before, after, letters))
            << "closed by " << kClosings[c][0] << ", typed " << letters << ": " << before << " -> " << after;
        // The help window is gone: the screen is the one the student left.
        EXPECT_EQ(run.top_screen(), typing.screen);
    }

    // The screen changes under the help window: the keyboard is where the
    // new screen puts it, and a letter lands there.
    const Typing& next = kTypings[typing.changedTo];
    report = OnThePage(run, open.steps, &status);
    EXPECT_EQ(status, 0) << report;
    ASSERT_TRUE(HelpHasTheKeyboard(run)) << "not opened before the screen changed\n" << report;
    steps = typing.change;
    steps.push_back("advance 500");
    steps.push_back(std::string("keyboard ") + next.keyboard);
    report = OnThePage(run, steps, &status);
    EXPECT_EQ(status, 0) << report;
    const std::string before = next.state(run);
    report = OnThePage(run, {"type " + next.letters[0]}, &status);
    const std::string after = next.state(run);
    EXPECT_TRUE(next.landed(before, after, next.letters[0])) << before << " -> " << after;
    EXPECT_EQ(run.close(), 0);
}

// Shift+F1 and a click on the box, Escape, and at once Shift+F1 and a click
// on the box again: a press where the last one was, so soon, comes as a
// double click, and it chooses the help as a click does.
TEST(HelpModeClick, AClickWhereTheLastOneWasChoosesTheHelp) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseIn({"ANG", ""}));
    ASSERT_TRUE(run.start());
    int status = 0;
    std::vector<std::string> steps = kTypings[kDictation].reach;
    steps.insert(steps.begin(), {"name Marie", "key 13", "advance 500"});
    steps.insert(steps.end(), {"key shift+112", "click 412 105", "key 27", "key shift+112", "click 412 105"});
    std::string report = OnThePage(run, steps, &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_TRUE(HelpHasTheKeyboard(run)) << run.probe().keyboard();
    report = OnThePage(run, {"key 27", "keyboard screen CExercice 1400", "type ae"}, &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(DictationText(run), "Helloae");
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Help, HelpWindowKeys,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kOpenings))),
                                            ::testing::Range(0, static_cast<int>(std::size(kTypings))),
                                            BothLanguagesBothSizes()),
                         [](const ::testing::TestParamInfo<HelpCase>& info) {
                             const LanguageAndSize at = std::get<2>(info.param);
                             return std::string(kOpenings[std::get<0>(info.param)].name) +
                                    kTypings[std::get<1>(info.param)].name +
                                    LanguageAndSizeName(::testing::TestParamInfo<LanguageAndSize>(at, 0));
                         });

}  // namespace
}  // namespace kestrova::test
