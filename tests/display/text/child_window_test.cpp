// Child windows: the rectangles a move marks on a back-buffered screen, and
// what Draw puts in the back buffer.
#include "display/text/child_window.h"

#include "display/bitmaps/dib_dc.h"
#include "display/screens/buffer_view.h"
#include "text_window_fixture.h"

namespace kestrova::test {
namespace {

// Windows are driven straight on the fixture's parent or on a small buffered view, then judged by
// what they leave behind: the view's list of dirty rectangles, single pixels of an 8-bit picture,
// or the messages the parent logged. Pictures are first filled with one known index, so a pixel
// that differs afterwards was drawn by the window.
class ChildWindow : public TextWindowTest {
protected:
    // Every pixel of the picture set to `index`.
    static void fill(CDib* dib, BYTE index) {
        // The size is fixed, so the picture must be at least 200 by 200, with one byte per pixel.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) *dib->GetPixelAddress(x, y) = index;
    }
    static std::vector<CRect> dirty(CBufferView& view) {
        std::vector<CRect> out;
        // GetNext returns the entry at p and moves p on, null after the last; the list itself is
        // left as it was.
        for (POSITION p = view.m_dirty.GetHeadPosition(); p;) out.push_back(view.m_dirty.GetNext(p));
        return out;
    }
};

class Screen : public CBufferView {
public:
    Screen() : CBufferView("Test", IDD_SCREEN_FORM) {}
    void PostNcDestroy() override {}  // the test owns the object
};

TEST_F(ChildWindow, AFramedMoveMarksBothPlacesGrownByTwo) {
    Screen view;
    ASSERT_TRUE(view.Create(nullptr, nullptr, 0, CRect(0, 0, 400, 300), &parent, 1, nullptr));
    CFenFille child;
    ASSERT_TRUE(child.Create(CRect(20, 20, 60, 40), &view, 5));
    EXPECT_EQ(child.m_pParent, &view);
    child.m_bFramed = 1;
    // Emptied after creation, so that the comparison sees only what the move itself marks.
    view.m_dirty.RemoveAll();
    child.SetRect(100, 100, 150, 130);
    // Newest first.
    EXPECT_EQ(dirty(view), (std::vector<CRect>{CRect(98, 98, 152, 132), CRect(18, 18, 62, 42)}));
    EXPECT_EQ(child.GetRectInParent(), CRect(100, 100, 150, 130));
    // Unframed, MoveTo marks the rectangles themselves.
    child.m_bFramed = 0;
    view.m_dirty.RemoveAll();
    // MoveTo takes a position and a size where SetRect takes edges: 300, 10, 20, 10 gives (300,
    // 10, 320, 20).
    child.MoveTo(300, 10, 20, 10);
    EXPECT_EQ(dirty(view), (std::vector<CRect>{CRect(300, 10, 320, 20), CRect(100, 100, 150, 130)}));
    child.DestroyWindow();
    view.DestroyWindow();
}

TEST_F(ChildWindow, TheFrameIsDrawnUnlessTheClipLiesInsideTheWindow) {
    CDibDC buffer;
    ASSERT_TRUE(buffer.Create(200, 200, 8));
    CFenFille child;
    ASSERT_TRUE(child.Create(CRect(50, 50, 100, 80), &parent, 5));
    child.m_bFramed = 1;
    POINT origin{0, 0};
    struct Case {
        const char* what;
        const RECT* clip;
        // What Draw returns and whether the frame appears are checked apart, because a clip inside
        // the window still returns TRUE while the frame is left out.
        BOOL result;
        bool frame;
    };
    const RECT inside{60, 60, 70, 70}, across{40, 40, 70, 70}, away{150, 150, 160, 160};
    const Case cases[] = {
        {"no clip", nullptr, TRUE, true},
        {"a clip across the frame", &across, TRUE, true},
        {"a clip inside the window", &inside, TRUE, false},
        {"a clip away from it", &away, FALSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one buffer, so a frame left by the case before would be taken for this
        // one's.
        fill(buffer.m_pDib, 7);
        EXPECT_EQ(child.Draw(&buffer, &origin, c.clip, nullptr), c.result);
        // The left edge of the frame, two pixels out.
        EXPECT_EQ(buffer.m_pDib->GetPixel(48, 65) != 7, c.frame);
    }
    child.DestroyWindow();
}

TEST_F(ChildWindow, TheBackgroundPictureStartsTheWindowOnlyInADibBuffer) {
    CDib256 background;
    ASSERT_TRUE(background.Create(200, 200));
    fill(&background, 9);
    CFenTexte* w = make(10, 2, TRUE, 0, FALSE, 0, nullptr, {50, 50});
    w->m_bFramed = 1;
    w->SetText("abc", &font, 0, FALSE, nullptr, FALSE, FALSE);
    POINT origin{0, 0};
    {
        CDibDC buffer;
        ASSERT_TRUE(buffer.Create(200, 200, 8));
        fill(buffer.m_pDib, 255);
        EXPECT_TRUE(w->Draw(&buffer, &origin, nullptr, &background));
        EXPECT_EQ(buffer.m_pDib->GetPixel(48, 55) != 255, true);  // frame
        const CRect r = w->GetRectInParent();
        // The background holds only 9 and the buffer started at 255, so a 9 near the bottom right
        // corner, away from the words, was copied from the background.
        EXPECT_EQ(buffer.m_pDib->GetPixel(r.right - 2, r.bottom - 2), 9);  // background under the window
    }
    {
        // Another kind of DC: the words, but neither frame nor background.
        std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
        // The negative height puts the top row first, and 200 one-byte pixels need no padding to a
        // multiple of four, so pixel (x, y) is byte y * 200 + x.
        info->bmiHeader = BITMAPINFOHEADER{40, 200, -200, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
        for (int i = 0; i < 256; ++i) info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        CDC dc;
        ASSERT_TRUE(dc.Attach(::CreateCompatibleDC(nullptr)));
        void* bits = nullptr;
        HBITMAP section = ::CreateDIBSection(dc.m_hDC, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(section, nullptr);
        // The DC's first bitmap is kept to be selected again at the end, since a bitmap should not
        // be deleted while a DC holds it.
        HGDIOBJ old = ::SelectObject(dc.m_hDC, section);
        auto* pixels = static_cast<BYTE*>(bits);
        std::fill(pixels, pixels + 200 * 200, BYTE{255});
        EXPECT_TRUE(w->Draw(&dc, &origin, nullptr, &background));
        const CRect r = w->GetRectInParent();
        auto at = [&](int x, int y) { return pixels[y * 200 + x]; };
        EXPECT_EQ(at(48, 55), 255);                     // no frame
        EXPECT_EQ(at(r.right - 2, r.bottom - 2), 255);  // no background
        int ink = 0;
        // Searches the left margin of 2 and the width of three characters, enough for "abc"; each
        // pixel that is no longer 255 adds one.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.left + 2 + 3 * advance; ++x) ink += at(x, y) != 255;
        EXPECT_GT(ink, 0);  // the words
        ::SelectObject(dc.m_hDC, old);
        ::DeleteObject(section);
        ::DeleteDC(dc.Detach());
    }
}

TEST_F(ChildWindow, ADoubleClickReachesTheParentInItsCoordinates) {
    CFenFille child;
    ASSERT_TRUE(child.Create(CRect(30, 40, 80, 60), &parent, 5));
    child.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 4));
    ASSERT_EQ(parent.log.size(), 1u);
    EXPECT_EQ(parent.log[0].message, static_cast<UINT>(WM_LBUTTONDBLCLK));
    EXPECT_EQ(parent.log[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
    // The child's corner (30, 40) plus the point (3, 4) inside it gives (33, 44); the key flags in
    // wParam pass unchanged.
    EXPECT_EQ(parent.log[0].lParam, MAKELPARAM(33, 44));
    child.DestroyWindow();
}

}  // namespace
}  // namespace kestrova::test
