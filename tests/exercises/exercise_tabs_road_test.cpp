// The exercise screen's tabs in the running program, without recognition:
// after every tab change the tab's instruction line looks exactly as the
// same tab drawn afresh (the screen left for the statistics and brought
// back through the history). The screen's title strip lies under the tabs
// and is redrawn at every change; none of it may show through. After a
// click inside one tab and a switch by frame command, the frame's commands
// reach the tab shown.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "core/course/exercise_catalogue.h"
#include "exercises/exercise_base.h"
#include "exercises/exercise_screen.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "platform/registry/app_profile.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/step_report.h"
#include "tracking/tracking_host.h"

namespace kestrova::test {
namespace {

// The band of the instruction line, at the top of the tab page (below the
// title strip, right of the tab column).
constexpr RECT kInstructionLine{124, 40, 640, 80};

std::vector<uint32_t> Band(ProgramRun& run) { return Pixels(run, kInstructionLine); }

int CurrentType(ProgramRun& run) {
    CTypeBase* view = CurrentExercise<CTypeBase>(run);
    return view ? view->GetTypeNumber() : 0;
}

// The words the tab's instruction window (1290) shows, joined by blanks.
std::string Instructions(ProgramRun& run) {
    CTypeBase* view = CurrentExercise<CTypeBase>(run);
    return view ? LaidOutWords(ShownWindow(view->GetTextWindows(), 1290), " ") : std::string();
}

TEST(ExerciseTabsRoad, AfterATabChangeTheInstructionLineIsTheTabsOwn) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\MAIN", "RecoEnable", 0);
        profile_write_int("Ver40\\EXERCISES", "CrossWordDim", 5);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(ID_FRAME_EXERCISES);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_EQ(CurrentType(run), 1);
    const std::vector<uint32_t> association = Band(run);
    // Picture and word, crossword, ordering, label placing, and back to the
    // association, whose line is then the one first shown.
    for (int type : {9, 11, 2, 3, 1}) {
        SCOPED_TRACE(type);
        run.probe().post_command(3797 + static_cast<UINT>(type));
        ASSERT_TRUE(run.probe().wait_idle());
        ASSERT_EQ(CurrentType(run), type);
        // Every tab says what to do: a text of the interface, never the
        // "?" of a text id the language library lacks.
        const std::string instructions = Instructions(run);
        EXPECT_FALSE(instructions.empty());
        EXPECT_NE(instructions, "?");
        const std::vector<uint32_t> shown = Band(run);
        if (type == 1) {
            EXPECT_EQ(shown, association);
        }
        run.probe().post_command(ID_FRAME_STATISTICS);
        ASSERT_TRUE(run.probe().wait_idle());
        ASSERT_NE(run.top_screen(), "CExercice");
        run.probe().post_command(ID_FRAME_BACK);
        ASSERT_TRUE(run.probe().wait_idle());
        ASSERT_EQ(run.top_screen(), "CExercice");
        ASSERT_EQ(CurrentType(run), type);
        const std::vector<uint32_t> afresh = Band(run);
        int differing = 0;
        for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != afresh[i];
        EXPECT_EQ(differing, 0);
    }
    EXPECT_TRUE(run.boxes().size() <= 1);
    EXPECT_EQ(run.close(), 0);
}

// The title strip's band, above the tab column and the tab page.
constexpr RECT kTitleStrip{0, 0, 640, 40};

// After a tab change the title strip names the tab shown, as it does when
// the same tab is drawn afresh.
TEST(ExerciseTabsRoad, TheTitleStripNamesTheTabShown) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseWithoutVoice());
    ASSERT_TRUE(StartOnExerciseTab(run, 3798));
    auto* screen = run.top<CExercice>();
    ASSERT_NE(screen, nullptr);
    for (int type : {2, 3, 9, 1}) {
        SCOPED_TRACE(type);
        run.probe().post_command(3797 + static_cast<UINT>(type));
        ASSERT_TRUE(run.probe().wait_idle());
        ASSERT_EQ(CurrentType(run), type);
        auto* title = dynamic_cast<CFenTexte*>(screen->GetDlgItem(2052));
        ASSERT_NE(title, nullptr);
        std::string want = CurrentExercise<CTypeBase>(run)->GetTitle().GetString();
        std::erase(want, ' ');
        EXPECT_EQ(Squeezed(title), want);
        const std::vector<uint32_t> shown = Pixels(run, kTitleStrip);
        run.probe().post_command(ID_FRAME_STATISTICS);
        ASSERT_TRUE(run.probe().wait_idle());
        run.probe().post_command(ID_FRAME_BACK);
        ASSERT_TRUE(run.probe().wait_idle());
        ASSERT_EQ(CurrentType(run), type);
        EXPECT_TRUE(Pixels(run, kTitleStrip) == shown) << "the strip differs from the tab drawn afresh";
        screen = run.top<CExercice>();
        ASSERT_NE(screen, nullptr);
    }
    EXPECT_EQ(run.close(), 0);
}

// A click inside a tab makes it the frame's active view; a tab switch by
// frame command afterwards must hand the frame's commands to the tab shown:
// Finish (1292) then ends the shown tab's exercise, and its result is the
// only one counted, once, the hidden tab left as it was.
struct SwitchCase {
    const char* name;
    UINT clicked;  // the tab clicked inside
    UINT shown;    // the tab switched to by command
};
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

const SwitchCase kSwitches[] = {
    // The dictation has no sentence started: Finish there does nothing.
    {"DictationThenAssociation", 3802, 3798},
    // Finish on the hidden ordering would end it and count it.
    {"OrderingThenAssociation", 3799, 3798},
    // The tab shown is created by the switch.
    {"AssociationThenOrdering", 3798, 3799},
};

// Finished result entries (solution shown or solved) of a type in the
// course's catalogue.
int FinishedResults(int type) {
    CListeExercice* catalogue = GetTrackingHost().GetCatalogue();
    if (!catalogue) return -1;
    return catalogue->CountExercises(5, type, nullptr, FALSE, FALSE) +
           catalogue->CountExercises(6, type, nullptr, FALSE, FALSE);
}

class TabSwitchByCommand : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(TabSwitchByCommand, FinishReachesTheTabShownOnly) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const SwitchCase& c = GetParam();
    const int clickedType = static_cast<int>(c.clicked) - 3797;
    const int shownType = static_cast<int>(c.shown) - 3797;
    ProgramRun run(OneCourseWithoutVoice());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    std::string report = RunSteps(run, {"command 3791", "screen CExercice", "command " + std::to_string(c.clicked)});
    auto* clicked = CurrentExercise<CTypeBase>(run);
    ASSERT_NE(clicked, nullptr) << report;
    ASSERT_EQ(clicked->GetTypeNumber(), clickedType);
    ASSERT_EQ(FinishedResults(clickedType), 0);
    ASSERT_EQ(FinishedResults(shownType), 0);

    // A bare corner of the tab.
    const CPoint corner = OnScreen(clicked, CPoint(2, 2));
    report += RunSteps(run, {"click " + std::to_string(corner.x) + " " + std::to_string(corner.y)});
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetActiveView(), clicked) << "the click did not make the tab the active view";
    const BYTE clickedState = clicked->GetState();

    report += RunSteps(run, {"command " + std::to_string(c.shown), "screen CExercice", "command 1292"});
    auto* shown = CurrentExercise<CTypeBase>(run);
    ASSERT_NE(shown, nullptr) << report;
    ASSERT_EQ(shown->GetTypeNumber(), shownType);
    EXPECT_TRUE(shown->IsFinished()) << "Finish did not reach the tab shown";
    EXPECT_EQ(clicked->GetState(), clickedState) << "Finish reached the hidden tab";

    // Leaving writes every tab's results.
    report += RunSteps(run, {"command 3785", "screen CPravettoView"});
    EXPECT_EQ(FinishedResults(shownType), 1);
    EXPECT_EQ(FinishedResults(clickedType), 0);
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(ClickedThenShown, TabSwitchByCommand, ::testing::ValuesIn(kSwitches),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
