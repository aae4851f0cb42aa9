// The statistics screen in the whole program: opened from home by its
// frame command, drawn from the course's "Synth", reset, then home again.
#include <gtest/gtest.h>

#include "tests/support/program_driver.h"
#include "tracking/statistics.h"
#include "tracking/tracking_register.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandStatistics = 3794;
constexpr UINT kCommandHome = 3785;

TEST(StatisticsInTheProgram, OpensFromHomeResetsAndGoesHomeAgain) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    tracking::RegisterTrackingClasses();  // as the program's entry does
    g_bResultsReset = 0;
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_EQ(run.top_screen(), "CPravettoView");

    run.probe().post_command(kCommandStatistics);
    ASSERT_EQ(run.top_screen(), "CDialogueStatistiques");
    // A fresh student: no bar has a coloured part. Bar 3132 stands at
    // (60, 70) of the screen, 24 x 240; inside and outside its picture the
    // page shows the same background.
    const auto shot = run.probe().screenshot();
    EXPECT_EQ(shot.at(72, 280), shot.at(61, 280));

    run.probe().post_command(CDialogueStatistiques::kCommandReset);
    EXPECT_EQ(run.top_screen(), "CDialogueStatistiques");
    EXPECT_EQ(g_bResultsReset, 1);

    run.probe().post_command(kCommandHome);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    g_bResultsReset = 0;
}

}  // namespace
}  // namespace kestrova::test
