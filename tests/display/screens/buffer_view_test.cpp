// The back-buffered screen: dirty rectangles merge with the newest one only
// and each new one posts one deferred refresh; nothing is drawn while frozen
// or hidden; a tab's origin places it in the buffer; the shared background
// of a parent is read only inside the parent's picture; controls attach once
// and let go of a screen that goes.
#include <gtest/gtest.h>

#include <vector>

#include "screen_fixture.h"

namespace kestrova::test {
namespace {

// Records what it is asked to compose.
class RecordingScreen : public CBufferView {
public:
    RecordingScreen() : CBufferView("Test", IDD_SCREEN_FORM) {}
    void Draw(const RECT* clip) override {
        drawn.push_back(clip ? CRect(*clip) : CRect());
        CBufferView::Draw(clip);
    }
    std::vector<CRect> drawn;
};

class CountingControl : public CInterfaceControle {
public:
    void Attach(CBufferView* view) override {
        ++attached;
        CInterfaceControle::Attach(view);
    }
    int attached = 0;
};

class BufferViewTest : public ScreenTest {
protected:
    // Takes the screen's waiting deferred refreshes off the queue.
    int take_refreshes(CWnd* w) {
        int n = 0;
        MSG m;
        while (PeekMessageA(&m, w->m_hWnd, WM_DEFERREDREFRESH, WM_DEFERREDREFRESH, PM_REMOVE)) ++n;
        return n;
    }
    std::vector<CRect> dirty(CBufferView* s) {
        std::vector<CRect> out;
        for (POSITION pos = s->m_dirty.GetHeadPosition(); pos;) out.push_back(s->m_dirty.GetNext(pos));
        return out;
    }
    RecordingScreen* show() {
        auto* s = new RecordingScreen;
        EXPECT_TRUE(frame().Show(s));
        pump();
        s->drawn.clear();
        return s;
    }
};

TEST_F(BufferViewTest, ARectangleMergesWithTheNewestOnlyAndEachNewOnePosts) {
    struct Case {
        const char* what;
        std::vector<CRect> marked;
        std::vector<CRect> queued;  // newest first
        int posted;
    } cases[] = {
        {"overlapping", {{0, 0, 10, 10}, {5, 5, 20, 20}}, {{0, 0, 20, 20}}, 1},
        {"disjoint", {{0, 0, 10, 10}, {50, 50, 60, 60}}, {{50, 50, 60, 60}, {0, 0, 10, 10}}, 2},
        {"meets an older one", {{0, 0, 10, 10}, {50, 50, 60, 60}, {5, 5, 8, 8}},
         {{5, 5, 8, 8}, {50, 50, 60, 60}, {0, 0, 10, 10}}, 3},
        {"touching edges do not meet", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{10, 0, 20, 10}, {0, 0, 10, 10}}, 2},
        {"empty never meets", {{0, 0, 10, 10}, {3, 3, 3, 3}}, {{3, 3, 3, 3}, {0, 0, 10, 10}}, 2},
    };
    RecordingScreen* s = show();
    for (const Case& c : cases) {
        for (const CRect& r : c.marked) s->AddDirtyRect(&r);
        EXPECT_EQ(dirty(s), c.queued) << c.what;
        EXPECT_EQ(take_refreshes(s), c.posted) << c.what;
        s->Refresh();
        EXPECT_EQ(s->drawn, c.queued) << c.what;  // newest first
        EXPECT_TRUE(s->m_dirty.IsEmpty()) << c.what;
        s->drawn.clear();
    }
}

TEST_F(BufferViewTest, FrozenOrHiddenScreensKeepTheirRectangles) {
    RecordingScreen* s = show();
    const CRect a(0, 0, 10, 10), b(50, 50, 60, 60);
    s->Freeze();
    s->Freeze();
    s->AddDirtyRect(&a);
    s->AddDirtyRect(&b);
    pump();  // the deferred refreshes arrive while frozen
    EXPECT_TRUE(s->drawn.empty());
    EXPECT_EQ(s->m_dirty.GetCount(), 2);
    s->Unfreeze();
    EXPECT_TRUE(s->drawn.empty());
    s->Unfreeze();  // at 0 the screen refreshes
    EXPECT_EQ(s->drawn.size(), 2u);
    EXPECT_TRUE(s->m_dirty.IsEmpty());

    s->drawn.clear();
    s->ShowWindow(SW_HIDE);
    s->AddDirtyRect(&a);
    pump();
    EXPECT_TRUE(s->drawn.empty());
    EXPECT_EQ(s->m_dirty.GetCount(), 1);
    s->ShowWindow(SW_SHOWNA);
    s->Refresh();
    EXPECT_EQ(s->drawn, std::vector<CRect>{a});
}

TEST_F(BufferViewTest, ATabAtItsOriginComposesThereAndShowsItAtItsOwnCorner) {
    TempFolder files;
    auto* container = new FileScreen(write_screen(files, "basic.ECR", basic_screen()));
    ASSERT_TRUE(frame().Show(container));
    pump();
    // A tab without a picture of its own, at (100, 40) in the container.
    kit::ScreenFile tabFile;
    tabFile.stream("MAPID/MCTRL", kit::mctrl_stream({}));
    auto* tab = new FileScreen(write_screen(files, "tab.ECR", tabFile));
    ASSERT_TRUE(tab->Create(nullptr, nullptr, 0, CRect(0, 0, 0, 0), container, 0));
    CRect out;
    tab->Layout(&out, &frame().buffer, 100, 40, 300, 240, 100, 40);
    pump();
    EXPECT_TRUE(tab->m_dirty.IsEmpty());
    EXPECT_TRUE(tab->IsWindowVisible());
    EXPECT_EQ(tab->GetBackground(), container->GetBackground());
    // Mark the tab's (0, 0, 50, 50) after scribbling over the tab's area.
    CDib* page = frame().buffer.m_pDib;
    for (int y = 40; y < 240; ++y)
        for (int x = 100; x < 300; ++x) *page->GetPixelAddress(x, y) = 5;
    const CRect r(0, 0, 50, 50);
    tab->AddDirtyRect(&r);
    pump();
    // The parent's picture is read at buffer coordinates.
    EXPECT_EQ(buffer_index(100, 40), background_index(100, 40));
    EXPECT_EQ(buffer_index(149, 89), background_index(149, 89));
    EXPECT_EQ(buffer_index(150, 89), 5);
    EXPECT_EQ(buffer_index(149, 90), 5);
    EXPECT_EQ(pixel(100, 40), background_index(100, 40));
    EXPECT_EQ(pixel(149, 89), background_index(149, 89));
    tab->DestroyWindow();
}

TEST_F(BufferViewTest, ASharedBackgroundIsReadOnlyInsideTheParentPicture) {
    // A parent picture smaller than the page: the tab at (100, 40) must not
    // read past its end.
    TempFolder files;
    kit::ScreenFile small;
    small.stream("IMAGE", kit::write_bmp8(background(120, 60), kit::display_palette()));
    auto* container = new FileScreen(write_screen(files, "small.ECR", small));
    ASSERT_TRUE(frame().Show(container));
    kit::ScreenFile tabFile;
    tabFile.stream("MAPID/MCTRL", kit::mctrl_stream({}));
    auto* tab = new FileScreen(write_screen(files, "tab.ECR", tabFile));
    ASSERT_TRUE(tab->Create(nullptr, nullptr, 0, CRect(0, 0, 0, 0), container, 0));
    CRect out;
    tab->Layout(&out, &frame().buffer, 100, 40, 300, 240, 100, 40);
    CDib* page = frame().buffer.m_pDib;
    for (int y = 40; y < 240; ++y)
        for (int x = 100; x < 300; ++x) *page->GetPixelAddress(x, y) = 5;
    tab->DrawBackground(nullptr);
    EXPECT_EQ(buffer_index(100, 40), background_index(100, 40));
    EXPECT_EQ(buffer_index(119, 59), background_index(119, 59));
    EXPECT_EQ(buffer_index(120, 59), 5);  // outside the parent's picture: untouched
    EXPECT_EQ(buffer_index(119, 60), 5);
    tab->DestroyWindow();
}

TEST_F(BufferViewTest, ParentBackgroundNeedsABufferedParentAndControlsAttachOnce) {
    RecordingScreen* s = show();
    EXPECT_FALSE(s->UseParentBackground());
    CDib* own = new CDib256;
    own->Create(4, 4);
    s->SetBackground(own);
    EXPECT_FALSE(s->UseParentBackground());
    EXPECT_EQ(s->GetBackground(), own);

    CountingControl control;
    s->AddControl(&control);
    s->AddControl(&control);
    EXPECT_EQ(control.attached, 1);
    EXPECT_EQ(s->m_controls.GetSize(), 1);
    EXPECT_EQ(control.m_pOwner, s);
    s->Leave();
    EXPECT_EQ(control.m_pOwner, nullptr);
    EXPECT_EQ(s->m_controls.GetSize(), 1);  // detached, not removed
    frame().Leave();  // while the control still lives, as the frame's title strip does
}

// Refuses to be entered.
class RefusingScreen : public CBufferView {
public:
    RefusingScreen() : CBufferView("Test", IDD_SCREEN_FORM) {}
    BOOL Enter() override { return FALSE; }
};

// A screen destroyed without being left (its Enter refused) lets go of the
// control it was given, which outlives it as the title strip does; one that
// went on to another screen stays with that one.
TEST_F(BufferViewTest, AScreenThatGoesLetsGoOfTheControlsStillAttachedToIt) {
    RecordingScreen* shown = show();
    CountingControl strip, moved;
    auto* refusing = new RefusingScreen;
    refusing->AddControl(&moved);
    shown->AddControl(&moved);
    ASSERT_FALSE(frame().Show(refusing, nullptr, &strip));
    EXPECT_EQ(strip.attached, 1);
    EXPECT_EQ(strip.m_pOwner, nullptr);
    EXPECT_EQ(moved.m_pOwner, shown);
    frame().Leave();
}

// Draws nothing of its own; marks one rectangle while it draws, once, as a
// title strip showing a new text does.
class MarkingControl : public CInterfaceControle {
public:
    void Draw(const RECT*) override {
        if (mark.IsRectEmpty() || !m_pOwner) return;
        CRect r = mark;
        mark.SetRectEmpty();
        m_pOwner->AddDirtyRect(&r);
    }
    CRect mark;
};

TEST_F(BufferViewTest, RectanglesMarkedWhileDrawingWaitForTheirOwnRefresh) {
    TempFolder files;
    auto* s = new FileScreen(write_screen(files, "basic.ECR", basic_screen()));
    MarkingControl control;
    s->AddControl(&control);
    ASSERT_TRUE(frame().Show(s));
    pump();
    ASSERT_TRUE(s->m_dirty.IsEmpty());
    // Something stands in the buffer at b that is not the screen's yet.
    const CRect a(0, 0, 10, 10), b(200, 130, 220, 150);
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) *frame().buffer.m_pDib->GetPixelAddress(x, y) = 5;
    control.mark = b;
    s->AddDirtyRect(&a);
    take_refreshes(s);
    s->Refresh();
    // a was drawn and shown; b, marked while drawing, is neither shown nor lost.
    EXPECT_EQ(pixel(5, 5), background_index(5, 5));
    EXPECT_EQ(pixel(210, 140), background_index(210, 140)) << "an undrawn rectangle was shown";
    EXPECT_EQ(dirty(s), std::vector<CRect>{b});
    EXPECT_EQ(take_refreshes(s), 1);
    s->Refresh();  // its own message
    EXPECT_TRUE(s->m_dirty.IsEmpty());
    EXPECT_EQ(buffer_index(210, 140), background_index(210, 140));
    EXPECT_EQ(pixel(210, 140), background_index(210, 140));
    frame().Leave();
}

}  // namespace
}  // namespace kestrova::test
