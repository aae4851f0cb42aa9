// The ordering tab in the running program: its parts and answer areas are
// framed, and a part dragged into the answer row (the headless display's
// mouse) stays drawn when the screen blits that area from its buffer again.
#include <gtest/gtest.h>

#include "exercises/ordering.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

TEST(OrderingRoad, FramedAreasAndADraggedPartStayDrawn) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseWithoutVoice());
    ASSERT_TRUE(StartOnExerciseTab(run, 3799));
    auto* two = CurrentExercise<CType2>(run);
    ASSERT_NE(two, nullptr);
    const display::RgbFrame shot = run.probe().screenshot();
    ExpectFramed(shot, two, two->Zones().SourceArea());
    ExpectFramed(shot, two, two->Zones().AnswerArea());
    // The first part of the sentence dragged into the answer row.
    const int k = two->Order()[0];
    ASSERT_TRUE(DragOnScreen(run, OnScreen(two, two->Zones().Zone(k).Centre()),
                             OnScreen(two, two->Zones().AnswerArea().CenterPoint())));
    ASSERT_EQ(two->Zones().Selection().size(), 1u);
    ASSERT_EQ(two->Zones().Selection()[0], k);
    EXPECT_EQ(two->GetState(), 3);
    const CRect zone = two->Zones().Zone(k).m_rect;
    const int drawn = CountOf(run.probe().screenshot(), 0x0000FFu, OnScreen(two, zone));
    EXPECT_GT(drawn, 0) << "the part is not drawn in the row";
    two->AddDirtyRect(&zone);
    two->Refresh(nullptr);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(CountOf(run.probe().screenshot(), 0x0000FFu, OnScreen(two, zone)), drawn);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
