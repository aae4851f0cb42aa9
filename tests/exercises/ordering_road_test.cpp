// The ordering tab in the running program: its parts and answer areas are
// framed, a part dragged into the answer row (the headless display's mouse)
// stays drawn when the screen blits that area from its buffer again, and
// a part is its text alone, highlighted on a ground of its colour.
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

// The pixels of the one-pixel ring just outside a rectangle of the screen
// that hold this colour.
int AroundOf(const display::RgbFrame& shot, uint32_t colour, const CRect& r) {
    return CountOf(shot, colour, CRect(r.left - 1, r.top - 1, r.right + 1, r.top)) +
           CountOf(shot, colour, CRect(r.left - 1, r.bottom, r.right + 1, r.bottom + 1)) +
           CountOf(shot, colour, CRect(r.left - 1, r.top, r.left, r.bottom)) +
           CountOf(shot, colour, CRect(r.right, r.top, r.right + 1, r.bottom));
}

// A part draws its text alone, in its state's colour, on no ground of its
// own: nothing of its colour lies around it. Highlighted, it has an opaque
// ground of its colour under white text. A part dragged away leaves nothing
// behind.
TEST(OrderingRoad, APartIsItsTextInItsColourAndHighlightedOnItsOwnGround) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseWithoutVoice());
    ASSERT_TRUE(StartOnExerciseTab(run, 3799));
    auto* two = CurrentExercise<CType2>(run);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->Parts().size(), 4u);
    const display::RgbFrame shot = run.probe().screenshot();
    for (int k = 0; k < two->Zones().GetZoneCount(); ++k) {
        SCOPED_TRACE(testing::Message() << "part " << k << " \"" << two->Parts()[static_cast<size_t>(k)] << "\"");
        const CRect r = OnScreen(two, two->Zones().Zone(k).m_rect);
        EXPECT_GT(CountOf(shot, 0x0000FFu, r), 0) << "its text is not drawn";
        EXPECT_EQ(AroundOf(shot, 0x0000FFu, r), 0) << "something of its colour is drawn around it";
    }

    const int k = two->Order()[0];
    const CRect home = OnScreen(two, two->Zones().Zone(k).m_rect);
    ASSERT_TRUE(DragOnScreen(run, OnScreen(two, two->Zones().Zone(k).Centre()),
                             OnScreen(two, two->Zones().AnswerArea().CenterPoint())));
    ASSERT_EQ(two->Zones().Selection().size(), 1u);
    const display::RgbFrame after = run.probe().screenshot();
    EXPECT_EQ(CountOf(after, 0x0000FFu, home), 0) << "the part left its text behind";
    const CRect placed = OnScreen(two, two->Zones().Zone(k).m_rect);
    EXPECT_EQ(AroundOf(after, 0x0000FFu, placed), 0);

    // Highlighted: every pixel of the part is its blue ground or its white
    // text.
    ASSERT_TRUE(afx::run_on_ui_thread([&] { two->Zones().SetHover(k); }));
    ASSERT_TRUE(run.probe().wait_idle());
    const display::RgbFrame lit = run.probe().screenshot();
    const int blue = CountOf(lit, 0x0000FFu, placed), white = CountOf(lit, 0xFFFFFFu, placed);
    EXPECT_GT(white, 0) << "no white text";
    EXPECT_EQ(blue + white, placed.Width() * placed.Height()) << "not an opaque ground of its colour";
    EXPECT_EQ(AroundOf(lit, 0x0000FFu, placed), 0);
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
