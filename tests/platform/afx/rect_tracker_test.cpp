// The rectangle tracker's modal drag loop, fed by injected mouse input.
#include "platform/afx/rect_tracker.h"

#include <vector>

#include "afx_fixture.h"

namespace kestrova::test {
namespace {

class Tracker : public AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Tracker", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
        // Messages left from creating the window are handled now, so that they do not mix with the
        // input each test injects.
        pump();
    }
    void TearDown() override {
        wnd.DestroyWindow();
        AfxTest::TearDown();
    }
    CWnd wnd;
};

TEST_F(Tracker, DraggingTheMiddleMovesAndAHandleResizes) {
    CRect start(50, 50, 100, 100);
    CRectTracker t(&start, CRectTracker::resizeInside | CRectTracker::solidLine);
    EXPECT_EQ(t.HitTest(CPoint(75, 75)), CRectTracker::hitMiddle);
    EXPECT_EQ(t.HitTest(CPoint(98, 98)), CRectTracker::hitBottomRight);
    EXPECT_EQ(t.HitTest(CPoint(10, 10)), CRectTracker::hitNothing);

    // Track does not return until the drag ends, so the move and the release are queued before it
    // is called.
    screen().move_mouse(95, 85);
    screen().release(display::MouseButton::left, 95, 85);
    // The drag runs from (75, 75) to (95, 85), so every edge shifts by 20 across and 10 down.
    EXPECT_TRUE(t.Track(&wnd, CPoint(75, 75)));
    EXPECT_EQ(t.m_rect, CRect(70, 60, 120, 110));
    EXPECT_EQ(GetCapture(), nullptr);

    screen().move_mouse(140, 150);
    screen().release(display::MouseButton::left, 140, 150);
    // (118, 108) lies on the bottom right handle of the moved rectangle. The drag of 22 by 42
    // takes that corner from (120, 110) to (142, 152), and the other corner stays.
    EXPECT_TRUE(t.Track(&wnd, CPoint(118, 108)));
    EXPECT_EQ(t.m_rect, CRect(70, 60, 142, 152));
}

TEST_F(Tracker, EscapeCancelsAndLeavesTheRectangle) {
    CRect start(50, 50, 100, 100);
    CRectTracker t(&start, CRectTracker::resizeInside);
    screen().move_mouse(200, 200);
    screen().key_down(VK_ESCAPE);
    EXPECT_FALSE(t.Track(&wnd, CPoint(75, 75)));
    EXPECT_EQ(t.m_rect, start);
}

TEST_F(Tracker, WithoutInversionAnEdgeStopsAtTheMinimumSize) {
    CRect start(50, 50, 100, 100);
    CRectTracker t(&start, CRectTracker::resizeInside);
    t.m_sizeMin = CSize(10, 10);
    // The corner is dragged back by 78 each way, which would put it at (22, 22), beyond the top
    // left at (50, 50). It stops at 50 + 10 = 60 instead.
    screen().move_mouse(20, 20);
    screen().release(display::MouseButton::left, 20, 20);
    EXPECT_TRUE(t.Track(&wnd, CPoint(98, 98)));
    EXPECT_EQ(t.m_rect, CRect(50, 50, 60, 60));
}

TEST_F(Tracker, ARubberBandDrawsANewRectangle) {
    CRectTracker t;
    screen().move_mouse(30, 40);
    screen().release(display::MouseButton::left, 30, 40);
    // The tracker starts without a rectangle: the given point becomes one corner and the release
    // point the opposite one.
    EXPECT_TRUE(t.TrackRubberBand(&wnd, CPoint(10, 10), FALSE));
    EXPECT_EQ(t.m_rect, CRect(10, 10, 30, 40));
}

}  // namespace
}  // namespace kestrova::test

namespace kestrova::test {
namespace {

// An owner that follows every change, as the exercise zones do.
class FollowingTracker : public CRectTracker {
public:
    using CRectTracker::CRectTracker;
    std::vector<CRect> seen;
    // The argument is ignored and m_rect recorded, which shows what an owner reading the tracker
    // during the call would find.
    void OnChangedRect(const CRect&) override { seen.push_back(m_rect); }
};

TEST_F(Tracker, ACancelledDragTellsTheOwnerTheRectangleWentBack) {
    const CRect start(50, 50, 100, 100);
    for (const bool by_right_button : {false, true}) {
        FollowingTracker t(&start, CRectTracker::solidLine);
        // The move is 45 across and 15 down from (75, 75), which gives the first recorded
        // rectangle, (95, 65, 145, 115). The cancel then has to report the start again.
        screen().move_mouse(120, 90);
        if (by_right_button)
            screen().press(display::MouseButton::right, 120, 90);
        else
            screen().key_down(VK_ESCAPE);
        EXPECT_FALSE(t.Track(&wnd, CPoint(75, 75)));
        EXPECT_EQ(t.m_rect, start);
        // This check stops the test on a wrong count, since the lines below index both entries.
        ASSERT_EQ(t.seen.size(), 2u) << by_right_button;
        EXPECT_EQ(t.seen[0], CRect(95, 65, 145, 115));
        EXPECT_EQ(t.seen[1], start);
        // Input left over from this pass is drained so that it cannot reach the next drag.
        pump();
    }
    // A cancel before any move changes nothing and says nothing.
    FollowingTracker still(&start, CRectTracker::solidLine);
    screen().key_down(VK_ESCAPE);
    EXPECT_FALSE(still.Track(&wnd, CPoint(75, 75)));
    EXPECT_TRUE(still.seen.empty());
    pump();
}

}  // namespace
}  // namespace kestrova::test
