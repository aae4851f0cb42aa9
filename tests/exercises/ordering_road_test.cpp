// The ordering tab in the running program: its parts and answer areas are
// framed, a part dragged into the answer row (the headless display's mouse)
// stays drawn when the screen blits that area from its buffer again, and
// the parts are set apart by their borders.
#include <gtest/gtest.h>

#include "display/text/font_table.h"
#include "exercises/ordering.h"
#include "platform/afx/ui_thread_call.h"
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
    // Marked and refreshed on the interface thread, whose own deferred
    // refresh walks the same list of rectangles.
    ASSERT_TRUE(afx::run_on_ui_thread([&] {
        two->AddDirtyRect(&zone);
        two->Refresh(nullptr);
    }));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(CountOf(run.probe().screenshot(), 0x0000FFu, OnScreen(two, zone)), drawn);
    EXPECT_EQ(run.close(), 0);
}

// Blue pixels in one column of the screen, from top to bottom.
int BlueInColumn(const display::RgbFrame& shot, int x, int top, int bottom) {
    return CountOf(shot, 0x0000FFu, CRect(x, top, x + 1, bottom));
}

// Each part has a blue border one pixel outside its text, and a blank gap
// lies between neighbouring borders; a part dragged away leaves no border
// behind and takes its border to the row.
TEST(OrderingRoad, EachPartIsSetApartByItsBorder) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseWithoutVoice());
    ASSERT_TRUE(StartOnExerciseTab(run, 3799));
    auto* two = CurrentExercise<CType2>(run);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->Parts().size(), 4u);
    const display::RgbFrame shot = run.probe().screenshot();
    const int count = two->Zones().GetZoneCount();
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(testing::Message() << "part " << k << " \"" << two->Parts()[static_cast<size_t>(k)] << "\"");
        const CRect r = OnScreen(two, two->Zones().Zone(k).m_rect);
        EXPECT_EQ(BlueInColumn(shot, r.left - 1, r.top - 1, r.bottom + 1), r.Height() + 2) << "no left border";
        EXPECT_EQ(BlueInColumn(shot, r.right, r.top - 1, r.bottom + 1), r.Height() + 2) << "no right border";
        if (k + 1 < count) {
            const CRect next = OnScreen(two, two->Zones().Zone(k + 1).m_rect);
            if (next.top != r.top) continue;  // the next part starts a line
            for (int x = r.right + 1; x < next.left - 1; ++x)
                EXPECT_EQ(BlueInColumn(shot, x, r.top - 1, r.bottom + 1), 0) << "nothing apart at x " << x;
        }
    }

    const int k = two->Order()[0];
    CRect home = OnScreen(two, two->Zones().Zone(k).m_rect);
    home.InflateRect(1, 1);
    ASSERT_TRUE(DragOnScreen(run, OnScreen(two, two->Zones().Zone(k).Centre()),
                             OnScreen(two, two->Zones().AnswerArea().CenterPoint())));
    ASSERT_EQ(two->Zones().Selection().size(), 1u);
    const display::RgbFrame after = run.probe().screenshot();
    EXPECT_EQ(CountOf(after, 0x0000FFu, home), 0) << "the part left its border or text behind";
    const CRect placed = OnScreen(two, two->Zones().Zone(k).m_rect);
    EXPECT_EQ(BlueInColumn(after, placed.left - 1, placed.top - 1, placed.bottom + 1), placed.Height() + 2);
    EXPECT_EQ(run.close(), 0);
}

// An exercise of one part longer than the parts' area is wide: the row's
// font shrinks until the part fits, on the area's first line, and the part
// dropped in the answer row solves it.
TEST(OrderingRoad, APartWiderThanTheAreaShrinksTheFontUntilItFits) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseWithoutVoice(
        "Type2.002", "PART1=The train\r\nPART2=leaves\r\nPART3=from platform two\r\nPART4=at ten.",
        "PART1=The train to London leaves from platform two at ten past nine, the next at noon."));
    ASSERT_TRUE(StartOnExerciseTab(run, 3799));
    auto* two = CurrentExercise<CType2>(run);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->GetExercisePath().Right(9), CString("Type2.002"));
    ASSERT_EQ(two->Zones().GetZoneCount(), 1);
    const CRect area = two->Zones().SourceArea();
    const CRect part = two->Zones().Zone(0).m_rect;
    EXPECT_EQ(part.TopLeft(), area.TopLeft());
    EXPECT_LE(part.right, area.right) << "the part runs " << part.right - area.right << " px out of its area";
    EXPECT_LT(two->Zones().GetFont().GetSize(), TableFont(13).GetSize());

    ASSERT_TRUE(DragOnScreen(run, OnScreen(two, part.CenterPoint()), OnScreen(two, two->Zones().AnswerArea().CenterPoint())));
    EXPECT_EQ(two->GetState(), 6);
    EXPECT_LE(two->Zones().Zone(0).m_rect.right, two->Zones().AnswerArea().right);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
