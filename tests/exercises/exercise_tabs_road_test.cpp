// The exercise screen's tabs in the running program, without recognition:
// after every tab change the tab's instruction line looks exactly as the
// same tab drawn afresh (the screen left for the statistics and brought
// back through the history). The screen's title strip lies under the tabs
// and is redrawn at every change; none of it may show through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_frame.h"
#include "exercises/exercise_base.h"
#include "exercises/exercise_screen.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "platform/registry/app_profile.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"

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

}  // namespace
}  // namespace kestrova::test
