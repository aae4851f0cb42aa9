// Overlapping windows on the headless screen, against colours worked out by
// hand. The parent (0,0)-(200,200) paints index 1; child A (10,10)-(110,110)
// paints 2; child B (60,60)-(160,160) paints 3 and lies above A.
#include "ui_fixture.h"

namespace kestrova::test {
namespace {

constexpr int kParent = 1, kA = 2, kB = 3;
const POINT kParentOnly{5, 5}, kAOnly{20, 20}, kOverlap{80, 80}, kBOnly{140, 140};

class Clipping : public UiTest {
protected:
    HWND parent = nullptr, a = nullptr, b = nullptr;
    void build(DWORD parent_style, DWORD a_style, DWORD b_style) {
        parent = make(WS_POPUP | WS_VISIBLE | parent_style, 0, 0, 200, 200, nullptr, kParent);
        a = make(WS_CHILD | WS_VISIBLE | a_style, 10, 10, 100, 100, parent, kA);
        b = make(WS_CHILD | WS_VISIBLE | b_style, 60, 60, 100, 100, parent, kB);
        pump();
    }
    uint32_t at(POINT p) { return pixel(p.x, p.y); }
};

TEST_F(Clipping, FirstPaintShowsTheTopmostWindowWhateverTheStyles) {
    struct Case {
        DWORD parent, a, b;
    } cases[] = {{0, 0, 0}, {WS_CLIPCHILDREN, 0, 0}, {0, WS_CLIPSIBLINGS, WS_CLIPSIBLINGS},
                 {WS_CLIPCHILDREN, WS_CLIPSIBLINGS, WS_CLIPSIBLINGS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.parent << " " << c.a);
        build(c.parent, c.a, c.b);
        EXPECT_EQ(at(kParentOnly), kParent);
        EXPECT_EQ(at(kAOnly), kA);
        EXPECT_EQ(at(kOverlap), kB);
        EXPECT_EQ(at(kBOnly), kB);
        DestroyWindow(parent);
        pump();
        EXPECT_EQ(at(kOverlap), 0u) << "the desktop shows again";
    }
}

TEST_F(Clipping, ALowerSiblingDrawsOverTheUpperOneUnlessItClipsSiblings) {
    // Repainting A alone: without WS_CLIPSIBLINGS its drawing reaches under B.
    build(0, 0, 0);
    InvalidateRect(a, nullptr, TRUE);
    pump();
    EXPECT_EQ(at(kOverlap), kA);
    EXPECT_EQ(at(kBOnly), kB);
    DestroyWindow(parent);
    pump();

    build(0, WS_CLIPSIBLINGS, 0);
    InvalidateRect(a, nullptr, TRUE);
    pump();
    EXPECT_EQ(at(kOverlap), kB);
    EXPECT_EQ(at(kAOnly), kA);
}

TEST_F(Clipping, AParentWithoutClipChildrenPaintsUnderItsChildrenWhichThenPaintAgain) {
    build(0, 0, 0);
    int a_paints = paints()[a];
    InvalidateRect(parent, nullptr, TRUE);
    pump();
    EXPECT_EQ(paints()[a], a_paints + 1) << "the children under the area are invalidated too";
    EXPECT_EQ(at(kAOnly), kA);
    EXPECT_EQ(at(kOverlap), kB);
}

TEST_F(Clipping, AParentWithClipChildrenLeavesItsChildrenAlone) {
    build(WS_CLIPCHILDREN, 0, 0);
    int a_paints = paints()[a];
    colours()[a] = -1;  // were A to repaint, it would leave the parent's colour or the old one
    InvalidateRect(parent, nullptr, TRUE);
    pump();
    EXPECT_EQ(paints()[a], a_paints);
    EXPECT_EQ(at(kAOnly), kA);
    EXPECT_EQ(at(kParentOnly), kParent);
}

TEST_F(Clipping, AChildThatPaintsNothingShowsWhatItsParentDrewUnderIt) {
    HWND p = make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, kParent);
    make(WS_CHILD | WS_VISIBLE, 20, 20, 100, 100, p, -1);
    pump();
    EXPECT_EQ(pixel(50, 50), static_cast<uint32_t>(kParent));

    HWND q = make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 300, 0, 200, 200, nullptr, kParent);
    make(WS_CHILD | WS_VISIBLE, 20, 20, 100, 100, q, -1);
    pump();
    EXPECT_EQ(pixel(350, 50), 0u) << "clipped out of the parent's drawing, never painted";
    EXPECT_EQ(pixel(305, 5), static_cast<uint32_t>(kParent));
}

TEST_F(Clipping, TopLevelWindowsAlwaysClipEachOther) {
    HWND low = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 4);
    make(WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, nullptr, 5);
    pump();
    InvalidateRect(low, nullptr, TRUE);
    pump();
    EXPECT_EQ(pixel(75, 75), 5u);
    EXPECT_EQ(pixel(25, 25), 4u);
}

TEST_F(Clipping, HidingAndMovingRepaintWhatWasUnderneath) {
    build(0, 0, 0);
    ShowWindow(b, SW_HIDE);
    pump();
    EXPECT_EQ(at(kOverlap), kA);
    EXPECT_EQ(at(kBOnly), kParent);
    MoveWindow(a, 100, 100, 50, 50, TRUE);
    pump();
    EXPECT_EQ(at(kAOnly), kParent);
    EXPECT_EQ(pixel(120, 120), static_cast<uint32_t>(kA));
    EXPECT_EQ(ui::visible_rects(b, true).size(), 0u) << "a hidden window has no visible region";
}

// A pop-up of a CS_SAVEBITS class (tips, menus) over a window that paints
// nothing of part of itself (a bar that leaves the gaps between its buttons
// as they were) and one that paints: hidden, moved or destroyed, it leaves
// the first part as it was before it came and the second painted again.
TEST_F(Clipping, AWindowThatSavesBitsPutsBackWhatNoWindowPaintsAgain) {
    make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, -1);
    HWND painter = make(WS_POPUP | WS_VISIBLE, 0, 100, 200, 100, nullptr, 3);
    pump();
    {
        display::SurfaceLock lock;
        lock.fill(RECT{0, 0, 200, 100}, 7);
    }
    HWND tip = make(WS_POPUP | WS_VISIBLE, 50, 80, 40, 40, nullptr, 9, "KsSave");
    pump();
    ASSERT_EQ(pixel(60, 90), 9u);
    ASSERT_EQ(pixel(60, 110), 9u);
    // The painter changes under the tip, which keeps it out of sight.
    colours()[painter] = 4;
    InvalidateRect(painter, nullptr, FALSE);
    pump();
    ASSERT_EQ(pixel(60, 110), 9u);

    ShowWindow(tip, SW_HIDE);
    pump();
    EXPECT_EQ(pixel(60, 90), 7u) << "what lay under the tip is back";
    EXPECT_EQ(pixel(60, 110), 4u) << "the painter shows as it is now";

    ShowWindow(tip, SW_SHOWNA);
    pump();
    SetWindowPos(tip, nullptr, 120, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
    EXPECT_EQ(pixel(60, 90), 7u);
    EXPECT_EQ(pixel(130, 30), 9u);
    DestroyWindow(tip);
    pump();
    EXPECT_EQ(pixel(130, 30), 7u);
}

TEST_F(Clipping, VisibleRegionFollowsTheClipStyles) {
    build(WS_CLIPCHILDREN, WS_CLIPSIBLINGS, 0);
    ui::RectRegion pr = ui::visible_region(parent, true);
    EXPECT_TRUE(pr.contains(5, 5));
    EXPECT_FALSE(pr.contains(20, 20));
    ui::RectRegion ar = ui::visible_region(a, true);
    EXPECT_TRUE(ar.contains(20, 20));
    EXPECT_FALSE(ar.contains(80, 80));
    ui::RectRegion br = ui::visible_region(b, true);
    EXPECT_TRUE(br.contains(80, 80));
    EXPECT_FALSE(br.contains(170, 170)) << "cut by the parent's client area";
}

// A tooltip is made empty and given its size when it has a text: its frame
// stays one pixel all round, so its client area (what it paints) stays
// inside the window.
TEST_F(Clipping, ABorderedWindowMadeEmptyAndSizedLaterKeepsItsClientInsideIt) {
    HWND tip = make(WS_POPUP | WS_BORDER, 0, 0, 0, 0, nullptr, kA);
    SetWindowPos(tip, nullptr, 50, 50, 40, 20, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(tip, &client);
    EXPECT_EQ(client.right, 38);
    EXPECT_EQ(client.bottom, 18);
    POINT origin{0, 0};
    ClientToScreen(tip, &origin);
    EXPECT_EQ(origin.x, 51);
    EXPECT_EQ(origin.y, 51);
}

}  // namespace
}  // namespace kestrova::test
