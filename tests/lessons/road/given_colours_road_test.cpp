// The colours the screens themselves give, through the running program in
// test mode in both interface languages and at both sizes: the video
// questions' red chosen wrong answer once the solution shows, the results
// page's azure question numbers and the crossword's red letters on the
// current word's cyan read under 4.5:1 and are named as given colours, not
// as faults; a full-screen film covers the screen's names on purpose, which
// is no fault either; nor are the exercises' right and wrong colours once an
// exercise is finished. Each screen is looked at by a `shot` step.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "exercises/crossword.h"
#include "exercises/exercise_screen.h"
#include "lessons/register_lessons.h"
#include "lessons/video_exercise.h"
#include "lessons/video_screen.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/sprite_buttons.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

std::string Joined(const std::set<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

std::string Given(const std::string& text) { return "text in given colours: contrast under 4.5:1 \"" + text + "\""; }

bool Click(ProgramRun& run, const CRect& r) {
    return !r.IsRectEmpty() && run.probe().click(r.CenterPoint().x, r.CenterPoint().y) && run.probe().advance(1000);
}

class GivenColours : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(GivenColours, AreNamedAsTheScreensOwnAndAFilmCoversTheScreenOnPurpose) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = InInterface(GetParam());
    options.one_course = true;
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    std::string report;

    // The film full screen, over every name of its screen.
    report += RunSteps(run, {"command 3792", "screen CVueVideo", "advance 1500"});
    auto* video = run.top<CVueVideo>();
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(Click(run, ButtonOnScreen(video, CVueVideo::kFullScreenButton)));
    ASSERT_TRUE(video->IsFullScreen());
    report += RunSteps(run, {"shot full-screen.png", "key 27", "advance 500"});
    ASSERT_FALSE(video->IsFullScreen());

    // A wrong answer chosen, then the solution.
    report += RunSteps(run, {"command 3902", "screen CVueVideoEx"});
    auto* questions = run.top<CVueVideoEx>();
    ASSERT_NE(questions, nullptr);
    const auto& q = questions->Questions()[static_cast<size_t>(questions->GetCurrentQuestion())];
    int wrong = -1;
    for (int k = 0; k < q.AnswerCount() && wrong < 0; ++k)
        if (q.AnswerIn(k) > static_cast<int>(q.good)) wrong = k;
    ASSERT_GE(wrong, 0) << "the first question has no wrong answer";
    const std::string wrongText = q.answers[static_cast<size_t>(q.AnswerIn(wrong) - 1)].GetString();
    ASSERT_TRUE(Click(run, ButtonOnScreen(questions, CVueVideoEx::kFirstAnswerButton + static_cast<UINT>(wrong))));
    ASSERT_TRUE(q.IsChosen(wrong));
    ASSERT_TRUE(Click(run, ButtonOnScreen(questions, CVueVideoEx::kSolutionButton)));
    ASSERT_TRUE(q.solved);
    report += RunSteps(run, {"shot solution.png"});
    // The results page.
    ASSERT_TRUE(Click(run, ButtonOnScreen(questions, CVueVideoEx::kResultsButton)));
    ASSERT_TRUE(questions->IsResultsShown());
    report += RunSteps(run, {"shot results.png"});

    // The crossword: a wrong letter in the current word, checked.
    report += RunSteps(run, {"command 3791", "screen CExercice", "command 3808", "advance 500"});
    auto* screen = run.top<CExercice>();
    auto* crossword = screen ? dynamic_cast<CType11*>(screen->GetCurrentExercise()) : nullptr;
    ASSERT_NE(crossword, nullptr);
    report += RunSteps(run, {"type qqq", "advance 300"});
    ASSERT_TRUE(Click(run, ButtonOnScreen(crossword, 1291)));
    report += RunSteps(run, {"shot crossword.png", "command 3785", "screen CPravettoView"});

    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
    EXPECT_EQ(Joined(TextFaults(report)), "") << report;
    const std::set<std::string> given = GivenColourTexts(report);
    for (const std::string& text : {wrongText, std::string("1"), std::string("Q")})
        EXPECT_EQ(given.count(Given(text)), 1u) << text << " is not named as given colours:\n" << report;
    EXPECT_EQ(run.close(), 0);
}

// The exercise tabs' right and wrong colours once an exercise is finished:
// the hidden word lost in red, the dictation's wrong sentence in red, the
// gap filling's and the picture and word's solution in green or red. Each tab
// is opened as a student opens it, by a click on its name (at 640x480 on
// the page laid over the screen), and finished. The one course's root has
// no font file of its own, so its texts are in the system's faces, where
// the gap filling's blank of "_" is wider than its longest choice: the gap
// holds it whole (no word cut).
TEST_P(GivenColours, OfTheFinishedExercisesAreNamedAsTheScreensOwn) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = InInterface(GetParam());
    options.one_course = true;
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    std::string report = RunSteps(run, {"command 3791", "screen CExercice", "advance 1000"});
    const std::vector<std::vector<std::string>> tabs = {
        // hidden word, finished untried
        {"click 14 212", "advance 1000", "command 1292", "advance 2000", "shot hidden-word.png"},
        // dictation: a wrong sentence typed and checked, then finished
        {"click 14 261", "advance 1000", "command 1402", "advance 40000", "click 400 105", "command 1402",
         "advance 5000", "click 400 105", "type the ferry", "command 1291", "advance 2000", "command 1292",
         "advance 2000", "shot dictation.png"},
        // gap filling and picture and word, finished untried
        {"click 14 310", "advance 1000", "command 1292", "advance 2000", "shot gap-filling.png"},
        {"click 14 359", "advance 1000", "command 1292", "advance 2000", "shot picture-word.png"},
    };
    for (const std::vector<std::string>& tab : tabs) {
        std::vector<std::string> steps = {"page 640 480"};
        steps.insert(steps.end(), tab.begin(), tab.end());
        const std::string part = RunSteps(run, steps);
        EXPECT_FALSE(GivenColourTexts(part).empty()) << "no text in given colours after " << tab.front() << ":\n"
                                                     << part;
        report += part;
    }
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
    EXPECT_EQ(Joined(TextFaults(report)), "") << report;
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryInterface, GivenColours, EveryInterface(), InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
