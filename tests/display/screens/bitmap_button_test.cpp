// Window buttons: the task bar's picture buttons over the kit's "Barre"
// (hover by capture, a release inside posts once, both picture sets), and
// the strip buttons of the dialogs (sent commands, blinks, partial repaints,
// letter keys, text buttons).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "display/bitmaps/image.h"
#include "display/screens/bitmap_button.h"
#include "display/screens/dib_button.h"
#include "screen_fixture.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

class BitmapButtonTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(barre_.OpenFile(CString((fs::path(KESTROVA_BINARY_DIR) / "bundle/L06Barre.ECR").string().c_str()),
                                    FALSE, TRUE, FALSE));
    }
    // A task bar button from a storage of "Barre" ("Bouton1", "ANG/Bouton1").
    std::unique_ptr<CBouton256> make(const char* path, BOOL twoSets) {
        StorageStack s(barre_);
        CString p(path);
        int slash;
        while ((slash = p.Find('/')) >= 0) {
            EXPECT_TRUE(s.OpenStorage(p.Left(slash), FALSE, TRUE));
            p = p.Mid(slash + 1);
        }
        EXPECT_TRUE(s.OpenStorage(p, FALSE, TRUE));
        auto b = std::make_unique<CBouton256>(TRUE);
        EXPECT_TRUE(b->CreateFromStorage(&frame(), &s, twoSets));
        pump();
        return b;
    }
    // The screen pixel at a client point of a window.
    uint32_t shown(CWnd* w, int x, int y) {
        const POINT p = on_screen(w, x, y);
        return pixel(p.x, p.y);
    }
    // The pixel of an image's picture (a device bitmap) at (x, y).
    static uint32_t image_pixel(CImage& image, int x, int y) {
        CDC screenDc;
        screenDc.Attach(::GetDC(nullptr));
        CDibDC one;
        one.Create(1, 1, 8);
        const POINT at{0, 0};
        const RECT source{x, y, x + 1, y + 1};
        image.Draw(&one, &source, &at);
        const uint32_t v = *one.m_pDib->GetPixelAddress(0, 0);
        ::ReleaseDC(nullptr, screenDc.Detach());
        return v;
    }
    StorageStack barre_;
};

TEST_F(BitmapButtonTest, ATaskBarButtonIsPlacedAndSizedFromItsStorage) {
    auto b = make("Bouton1", FALSE);
    EXPECT_EQ(b->GetControlId(), 3784u);
    CRect r;
    b->GetWindowRect(&r);
    EXPECT_EQ(r, CRect(2, 0, 62, 40));
    CString text;
    b->GetWindowText(text);
    EXPECT_EQ(text, "3784");
    EXPECT_EQ(shown(b.get(), 30, 20), image_pixel(b->m_images[CBouton256::kUp], 30, 20));
}

TEST_F(BitmapButtonTest, HoverHoldsTheCaptureUntilTheCursorLeaves) {
    auto b = make("Bouton2", FALSE);
    move_to(b.get(), 30, 20);
    EXPECT_TRUE(b->IsHovered());
    EXPECT_EQ(::GetCapture(), b->m_hWnd);
    EXPECT_EQ(shown(b.get(), 30, 20), image_pixel(b->m_images[CBouton256::kFocus], 30, 20));
    move_to(b.get(), 200, 200);  // still captured: the button sees the move outside
    EXPECT_FALSE(b->IsHovered());
    EXPECT_NE(::GetCapture(), b->m_hWnd);
    EXPECT_EQ(shown(b.get(), 30, 20), image_pixel(b->m_images[CBouton256::kUp], 30, 20));
}

TEST_F(BitmapButtonTest, AReleaseInsidePostsOnceOutsideOrAfterADisableNothing) {
    auto b = make("Bouton2", FALSE);
    click(b.get(), 30, 20);
    pump();
    EXPECT_EQ(frame().commands, std::vector<UINT>{3785});

    frame().commands.clear();
    advance(600);  // no double click
    move_to(b.get(), 30, 20);
    press(b.get(), 30, 20);
    move_to(b.get(), 300, 300);
    release(b.get(), 300, 300);
    pump();
    EXPECT_TRUE(frame().commands.empty());

    advance(600);
    move_to(b.get(), 30, 20);
    press(b.get(), 30, 20);
    b->EnableWindow(FALSE);
    release(b.get(), 30, 20);
    pump();
    EXPECT_TRUE(frame().commands.empty());
}

TEST_F(BitmapButtonTest, TheTranslationButtonSwitchesBetweenItsTwoSets) {
    auto two = make("ANG/Bouton1", TRUE);
    EXPECT_EQ(two->GetControlId(), 3793u);
    // (30, 26): on the pressed set's mark under the flag (its looks drawn
    // 2 px lower when pressed).
    EXPECT_EQ(shown(two.get(), 30, 26), image_pixel(two->m_images[CBouton256::kUp], 30, 26));
    two->UseSecondImages();
    two->Invalidate();
    pump();
    EXPECT_EQ(shown(two.get(), 30, 26), image_pixel(two->m_images[CBouton256::kDown2], 30, 26));
    EXPECT_NE(image_pixel(two->m_images[CBouton256::kDown2], 30, 26), image_pixel(two->m_images[CBouton256::kUp], 30, 26));
    two->UseFirstImages();
    two->Invalidate();
    pump();
    EXPECT_EQ(shown(two.get(), 30, 26), image_pixel(two->m_images[CBouton256::kUp], 30, 26));
    // One set: the second looks are the first set swapped (pressed when idle).
    auto one = make("Bouton1", FALSE);
    one->UseSecondImages();
    EXPECT_EQ(one->GetNormalLook(), &one->m_images[CBouton256::kDown]);
    EXPECT_EQ(one->m_pPressed, &one->m_images[CBouton256::kUp]);
}

TEST_F(BitmapButtonTest, AStripButtonSendsOnReleaseInsideOnly) {
    const POINT at{100, 100};
    CBoutonTexte b("OK", &frame(), &at, 40, 1);
    CRect r;
    b.GetWindowRect(&r);
    EXPECT_EQ(r, CRect(100, 100, 162, 132));
    EXPECT_EQ(b.m_nStateWidth, 62);
    EXPECT_EQ(b.m_nHeight, 32);
    move_to(&b, 10, 10);
    EXPECT_EQ(b.GetState(), DibButton::kHoverState);
    press(&b, 10, 10);
    EXPECT_EQ(b.GetState(), DibButton::kDown);
    move_to(&b, 300, 300);  // pressed: moving changes nothing
    EXPECT_EQ(b.GetState(), DibButton::kDown);
    release(&b, 300, 300);
    EXPECT_EQ(b.GetState(), DibButton::kNormal);
    EXPECT_TRUE(frame().commands.empty());
    advance(600);  // no double click
    move_to(&b, 10, 10);
    click(&b, 10, 10);
    EXPECT_EQ(frame().commands, std::vector<UINT>{40});
    EXPECT_EQ(b.GetState(), DibButton::kHoverState);
    // The hover timer gives the normal look back once the cursor is away.
    ::SetCursorPos(400, 400);
    advance(150);
    EXPECT_EQ(b.GetState(), DibButton::kNormal);
    EXPECT_EQ(b.m_nHoverTimer, 0u);
}

TEST_F(BitmapButtonTest, TwoBlinksKeepOneTimerAndEndUp) {
    const POINT at{100, 100};
    CBoutonTexte b("OK", &frame(), &at, 40, 0);
    b.Blink();
    const UINT_PTR timer = b.m_nBlinkTimer;
    EXPECT_NE(timer, 0u);
    advance(100);
    b.Blink();
    EXPECT_EQ(b.m_nBlinkTimer, timer);
    EXPECT_EQ(b.GetState(), DibButton::kDown);
    advance(160);  // 260 ms after the first blink
    EXPECT_EQ(b.GetState(), DibButton::kNormal);
    EXPECT_EQ(b.m_nBlinkTimer, 0u);
}

TEST_F(BitmapButtonTest, APartialRepaintShowsTheMatchingPartOfTheLook) {
    const POINT at{100, 100};
    CBoutonTexte b("OK", &frame(), &at, 40, 1);
    pump();
    const uint32_t left = shown(&b, 5, 16), right = shown(&b, 50, 16);
    // Cover the button on the screen, then have only its left half repainted.
    HDC dc = ::GetDC(nullptr);
    RECT all{100, 100, 162, 132};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::ReleaseDC(nullptr, dc);
    const uint32_t black = shown(&b, 5, 16);
    ASSERT_NE(black, left);
    const RECT half{0, 0, 31, 32};
    b.InvalidateRect(&half, FALSE);
    pump();
    EXPECT_EQ(shown(&b, 5, 16), left);
    EXPECT_EQ(shown(&b, 50, 16), right == black ? right : black);
}

TEST_F(BitmapButtonTest, ALetterKeySendsAtThePressUntilDeactivated) {
    const RECT where{10, 10, 40, 40};
    CBoutonLettre key('e', &frame(), &where, 77);
    const SIZE size = CBoutonLettre::GetKeySize();
    EXPECT_EQ(size.cx, 24);
    EXPECT_EQ(size.cy, 20);
    CRect r;
    key.GetWindowRect(&r);
    EXPECT_EQ(r.Size(), CSize(24, 20));
    press(&key, 5, 5);
    EXPECT_EQ(frame().commands, std::vector<UINT>{77});
    release(&key, 5, 5);
    EXPECT_EQ(frame().commands, std::vector<UINT>{77});
    key.Deactivate();
    advance(600);
    move_to(&key, 6, 6);
    click(&key, 6, 6);
    EXPECT_EQ(frame().commands, std::vector<UINT>{77});
}

}  // namespace
}  // namespace kestrova::test
