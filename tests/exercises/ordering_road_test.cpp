// The ordering tab in the running program: its parts and answer areas are
// framed, a part dragged into the answer row (the headless display's mouse)
// stays drawn when the screen blits that area from its buffer again, a
// part is its text alone, highlighted on a ground of its colour, a marked
// part taken in hand loses its mark, and a row finished half built scores
// the half.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/course/exercise_catalogue.h"
#include "display/text/font_table.h"
#include "exercises/ordering.h"
#include "platform/afx/ui_thread_call.h"
#include "platform/registry/app_profile.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/tracking_journal.h"
#include "tracking/statistics.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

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

// A wrong row is marked, green up to the first wrong part and red from
// there; a red part pressed and released where it lies is blue again (and
// highlighted), the others keep their marks and nothing is checked again.
TEST(OrderingRoad, AMarkedPartTakenInHandLosesItsMark) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseWithoutVoice());
    ASSERT_TRUE(StartOnExerciseTab(run, 3799));
    auto* two = CurrentExercise<CType2>(run);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->Parts().size(), 4u);
    const CRect answer = two->Zones().AnswerArea();
    // Parts 1, 3, 2, 4, each dropped right of those placed already.
    const int wrong[] = {0, 2, 1, 3};
    for (int p : wrong) {
        const int k = two->Order()[static_cast<size_t>(p)];
        ASSERT_TRUE(DragOnScreen(run, OnScreen(two, two->Zones().Zone(k).Centre()),
                                 OnScreen(two, CPoint(answer.right - 10, answer.CenterPoint().y))));
    }
    ASSERT_EQ(two->Zones().Selection().size(), 4u);
    ASSERT_EQ(two->GetChecks(), 1);
    ASSERT_EQ(two->GetState(), 3);
    const std::vector<int> row = two->Zones().Selection();
    // The colour a part is drawn in: its text's, or its ground's when it is
    // highlighted; "none" when it is not drawn in one colour alone.
    auto colour_of = [&](int k) {
        const display::RgbFrame shot = run.probe().screenshot();
        const CRect r = OnScreen(two, two->Zones().Zone(k).m_rect);
        const int green = CountOf(shot, 0x008000u, r), red = CountOf(shot, 0xFF0000u, r),
                  blue = CountOf(shot, 0x0000FFu, r);
        if (green > 0 && red + blue == 0) return std::string("green");
        if (red > 0 && green + blue == 0) return std::string("red");
        if (blue > 0 && green + red == 0) return std::string("blue");
        return std::string("none");
    };
    ASSERT_EQ(colour_of(row[0]), "green");
    ASSERT_EQ(colour_of(row[1]), "red");
    ASSERT_EQ(colour_of(row[2]), "red");

    const CPoint at = OnScreen(two, two->Zones().Zone(row[1]).Centre());
    ASSERT_TRUE(run.probe().press(at.x, at.y));
    ASSERT_TRUE(run.probe().release(at.x, at.y));
    EXPECT_EQ(two->Zones().Selection(), row);
    EXPECT_EQ(colour_of(row[1]), "blue");
    EXPECT_EQ(colour_of(row[0]), "green");
    EXPECT_EQ(colour_of(row[2]), "red");
    EXPECT_EQ(two->GetChecks(), 1);
    EXPECT_EQ(run.close(), 0);
}

// Two right parts of four in the row, then Finish: the solution is shown
// and the exercise scores two quarters, not a whole one, in the tab, the
// catalogue, the journal's end event and the statistics' total.
TEST(OrderingRoad, ARowFinishedHalfBuiltScoresTheHalf) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options = OneCourseWithoutVoice();
    const auto base = options.prepare;
    options.prepare = [base](ProgramRun& run) {
        base(run);
        profile_write_int("Ver40\\PRO", "TrackingMode", 2);
    };
    ProgramRun run(options);
    ASSERT_TRUE(StartOnExerciseTab(run, 3799));
    auto* two = CurrentExercise<CType2>(run);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->Parts().size(), 4u);
    const CRect answer = two->Zones().AnswerArea();
    for (int p = 0; p < 2; ++p) {
        const int k = two->Order()[static_cast<size_t>(p)];
        const CPoint to(p == 0 ? answer.left + answer.Width() / 4 : answer.right - answer.Width() / 4,
                        answer.CenterPoint().y);
        ASSERT_TRUE(DragOnScreen(run, OnScreen(two, two->Zones().Zone(k).Centre()), OnScreen(two, to)));
    }
    ASSERT_EQ(PlacedPieces(two).size(), 2u);
    ASSERT_EQ(two->Zones().Selection()[0], two->Order()[0]);
    ASSERT_EQ(two->Zones().Selection()[1], two->Order()[1]);
    ASSERT_TRUE(ClickButton(run, two, 1292));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(two->GetState(), 5);
    EXPECT_FLOAT_EQ(two->GetScore(), 0.5f);
    const int number = two->GetExerciseNumber();

    // Leaving the exercises for the statistics writes the results.
    run.probe().post_command(ID_FRAME_STATISTICS);
    ASSERT_TRUE(run.probe().wait_idle());
    auto* statistics = run.top<CDialogueStatistiques>();
    ASSERT_NE(statistics, nullptr);
    CListeExercice* catalogue = GetTrackingHost().GetCatalogue();
    ASSERT_NE(catalogue, nullptr);
    const auto& records = catalogue->Group(FALSE)[1].records;
    ASSERT_GE(number, 1);
    ASSERT_LE(static_cast<size_t>(number), records.size());
    EXPECT_FLOAT_EQ(records[static_cast<size_t>(number - 1)].last, 0.5f);
    EXPECT_FLOAT_EQ(records[static_cast<size_t>(number - 1)].best, 0.5f);
    // The total: the type's mean of its best scores (over at most five
    // exercises) weighs 33.75 points; nothing else is done yet.
    const size_t averaged = std::min<size_t>(5, records.size());
    EXPECT_EQ(statistics->GetTotalScore(), static_cast<int>(std::trunc(0.5f / averaged * 33.75f)))
        << averaged << " exercises averaged";

    EXPECT_EQ(HomeThenClose(run), 0);
    std::vector<int> ends;
    for (const auto& e : TrackingJournal(run))
        if (const auto* end = dynamic_cast<const EvtFinExo2*>(e.get())) ends.push_back(end->m_score);
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.front(), 50);
}

}  // namespace
}  // namespace kestrova::test
