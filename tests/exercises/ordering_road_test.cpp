// The ordering tab in the running program: its parts and answer areas are
// framed, and a part dragged into the answer row (the headless display's
// mouse) stays drawn when the screen blits that area from its buffer again.
#include <gtest/gtest.h>

#include "exercises/ordering.h"
#include "platform/afx/ui_thread_call.h"
#include "platform/backend/headless_backend.h"
#include "platform/registry/app_profile.h"
#include "platform/ui/display.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

CPoint OnScreen(CWnd* w, CPoint p) {
    w->ClientToScreen(&p);
    return p;
}

TEST(OrderingRoad, FramedAreasAndADraggedPartStayDrawn) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\MAIN", "RecoEnable", 0); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(OpenExerciseTab(run, 3799));
    auto* two = CurrentExercise<CType2>(run);
    ASSERT_NE(two, nullptr);
    display::RgbFrame shot = run.probe().screenshot();
    // Each area's frame: grey two pixels outside it, black one pixel out
    // (the zones' areas are the layout's narrowed by 5 pixels a side).
    for (CRect area : {two->Zones().SourceArea(), two->Zones().AnswerArea()}) {
        area.InflateRect(5, 0);
        const CPoint left = OnScreen(two, CPoint(area.left, (area.top + area.bottom) / 2));
        EXPECT_EQ(shot.at(left.x - 2, left.y), 0x808080u);
        EXPECT_EQ(shot.at(left.x - 1, left.y), 0x000000u);
    }
    // The first part of the sentence dragged into the answer row.
    const int k = two->Order()[0];
    const CPoint from = OnScreen(two, two->Zones().Zone(k).Centre());
    const CPoint to = OnScreen(two, two->Zones().AnswerArea().CenterPoint());
    display::HeadlessBackend* screen = ui::headless_display();
    ASSERT_NE(screen, nullptr);
    screen->move_mouse(from.x, from.y);
    screen->press(display::MouseButton::left, from.x, from.y);
    screen->move_mouse((from.x + to.x) / 2, (from.y + to.y) / 2);
    screen->move_mouse(to.x, to.y);
    screen->release(display::MouseButton::left, to.x, to.y);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_EQ(two->Zones().Selection().size(), 1u);
    ASSERT_EQ(two->Zones().Selection()[0], k);
    EXPECT_EQ(two->GetState(), 3);
    const CRect zone = two->Zones().Zone(k).m_rect;
    const CPoint za = OnScreen(two, zone.TopLeft()), zb = OnScreen(two, zone.BottomRight());
    const auto blue_in_zone = [&](const display::RgbFrame& f) {
        int n = 0;
        for (int y = za.y; y < zb.y; ++y)
            for (int x = za.x; x < zb.x; ++x) n += f.at(x, y) == 0x0000FFu;
        return n;
    };
    const int drawn = blue_in_zone(run.probe().screenshot());
    EXPECT_GT(drawn, 0) << "the part is not drawn in the row";
    // Marked and refreshed on the interface thread, whose own deferred
    // refresh walks the same list of rectangles.
    ASSERT_TRUE(afx::run_on_ui_thread([&] {
        two->AddDirtyRect(&zone);
        two->Refresh(nullptr);
    }));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(blue_in_zone(run.probe().screenshot()), drawn);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
