// Sprite buttons: which picture a state and variant show, enabling against
// setting enabled, a state whose picture is an animation, a damaged INFO,
// labels (the turned one placed by hand), and places at the ends of the
// coordinates' range.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "display/screens/sprite_animation.h"
#include "display/screens/sprite_button.h"
#include "display/text/font_install.h"
#include "display/text/font_table.h"
#include "screen_fixture.h"

namespace kestrova::test {
namespace {

class SpriteButtonTest : public ScreenTest {
protected:
    // A screen with the background and one button "Bouton1" made by `put`.
    FileScreen* show_with(const std::function<void(kit::ScreenFile&)>& put) {
        kit::ScreenFile f;
        f.stream("IMAGE", kit::write_bmp8(background(), kit::display_palette()));
        put(f);
        auto* s = new FileScreen(write_screen(files_, "button" + std::to_string(n_++) + ".ECR", f));
        EXPECT_TRUE(frame().Show(s));
        pump();
        return s;
    }
    // The index a button's picture shows (its pixel (1, 0); (0, 0) is the key).
    static int shown(CBoutonDeSprite* b) {
        if (!b->m_pSprite || !b->m_pSprite->m_pDib) return -1;
        return b->m_pSprite->m_pDib->GetPixel(1, 0);
    }
    TempFolder files_;
    int n_ = 0;
};

TEST_F(SpriteButtonTest, StatePicturesAreLookedUpAsStateNThenUpNThenStateThenUp) {
    struct Case {
        int state, variant;
        int picture;
    } withUp2[] = {
        {CBoutonDeSprite::kFocus, 2, 64},     // FOCUS2 missing, UP2 there
        {CBoutonDeSprite::kDown, 2, 65},      // DOWN2
        {CBoutonDeSprite::kDisabled, 2, 64},  // DISABLED2 missing: UP2
        {CBoutonDeSprite::kFocus, 1, 62},
        {CBoutonDeSprite::kDisabled, 1, 60},  // DISABLED missing: UP
        {CBoutonDeSprite::kDown, 1, 60},      // DOWN missing: UP
        {CBoutonDeSprite::kUp, 3, 60},        // UP3 missing: UP
    };
    FileScreen* s = show_with([](kit::ScreenFile& f) {
        put_button(f, "Bouton1", {3785, 100, 50, 0, {{"UP", 60}, {"FOCUS", 62}, {"UP2", 64}, {"DOWN2", 65}}});
    });
    CBoutonDeSprite* b = s->FindButton(3785);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->m_bPushButton);  // no DOWN
    for (const Case& c : withUp2) {
        EXPECT_TRUE(b->SetState(c.state, c.variant));
        EXPECT_EQ(shown(b), c.picture) << c.state << "/" << c.variant;
        EXPECT_EQ(b->m_nState, c.state);
        EXPECT_EQ(b->m_nVariant, c.variant);
    }
    // The same state and variant again loads nothing.
    CDib* picture = b->m_pSprite->m_pDib;
    EXPECT_TRUE(b->SetState(CBoutonDeSprite::kUp, 3));
    EXPECT_EQ(b->m_pSprite->m_pDib, picture);
}

TEST_F(SpriteButtonTest, WithoutUpNVariantsFallBackToTheStateAndWithoutUpNothingShows) {
    FileScreen* s = show_with([](kit::ScreenFile& f) {
        put_button(f, "Bouton1", {3785, 100, 50, 0, {{"UP", 60}, {"FOCUS", 62}}});
        put_button(f, "Bouton2", {3784, 200, 50, 0, {{"FOCUS", 72}}});
    });
    CBoutonDeSprite* b = s->FindButton(3785);
    EXPECT_TRUE(b->SetState(CBoutonDeSprite::kFocus, 2));
    EXPECT_EQ(shown(b), 62);
    // No UP: its first state failed, so it has no sprite and stays up to no one.
    CBoutonDeSprite* bare = s->FindButton(3784);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->m_pSprite, nullptr);
    EXPECT_EQ(bare->m_nState, CBoutonDeSprite::kNone);
    EXPECT_FALSE(bare->SetState(CBoutonDeSprite::kDisabled, 1));
}

TEST_F(SpriteButtonTest, EnableActsOnlyOnAChangeWhileSetEnabledAlwaysSets) {
    struct Case {
        int from;
        bool setEnabled;  // SetEnabled, else Enable
        BOOL argument;
        BOOL result;
        int to;
    } cases[] = {
        {CBoutonDeSprite::kFocus, false, TRUE, TRUE, CBoutonDeSprite::kFocus},
        {CBoutonDeSprite::kDown, false, TRUE, TRUE, CBoutonDeSprite::kDown},
        {CBoutonDeSprite::kFocus, true, TRUE, TRUE, CBoutonDeSprite::kUp},
        {CBoutonDeSprite::kUp, false, FALSE, TRUE, CBoutonDeSprite::kDisabled},
        {CBoutonDeSprite::kDisabled, false, FALSE, FALSE, CBoutonDeSprite::kDisabled},
        {CBoutonDeSprite::kDisabled, false, TRUE, TRUE, CBoutonDeSprite::kUp},
        {CBoutonDeSprite::kFocus, true, FALSE, TRUE, CBoutonDeSprite::kDisabled},
    };
    FileScreen* s = show_with([](kit::ScreenFile& f) {
        put_button(f, "Bouton1", {3785, 100, 50, 0, {{"UP", 60}, {"DOWN", 61}, {"FOCUS", 62}, {"DISABLED", 63}}});
    });
    CBoutonDeSprite* b = s->FindButton(3785);
    for (const Case& c : cases) {
        ASSERT_TRUE(b->SetState(c.from, 1));
        const BOOL r = c.setEnabled ? b->SetEnabled(c.argument) : b->Enable(c.argument);
        EXPECT_EQ(r, c.result) << c.from << (c.setEnabled ? " SetEnabled " : " Enable ") << c.argument;
        EXPECT_EQ(b->m_nState, c.to) << c.from << (c.setEnabled ? " SetEnabled " : " Enable ") << c.argument;
    }
}

TEST_F(SpriteButtonTest, ADisallowedCommandStartsDisabled) {
    host().course = FALSE;
    FileScreen* s = show_with([](kit::ScreenFile& f) {
        put_button(f, "Bouton1", {3787, 100, 50, 0, {{"UP", 60}, {"DISABLED", 63}}});  // the lesson: no course
    });
    EXPECT_EQ(s->FindButton(3787)->m_nState, CBoutonDeSprite::kDisabled);
    EXPECT_EQ(pixel(105, 50), 63u);
}

TEST_F(SpriteButtonTest, AnAnimatedStateReplacesTheStillSpriteAndStartsTheTimer) {
    FileScreen* s = show_with([](kit::ScreenFile& f) {
        put_button(f, "Bouton1", {3785, 100, 50, 0, {{"UP", 60}}});
        kit::SheetSprite sheet;
        sheet.sheet = solid(40, 10, 66, false);
        sheet.columns = 2;
        sheet.fps = 5;
        kit::put_sheet_sprite(f, "Bouton1/FOCUS", sheet, 0, 0, kit::display_palette());
    });
    CBoutonDeSprite* b = s->FindButton(3785);
    CSprite* still = b->m_pSprite;
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(s->m_nAnimationPeriod, 0u);
    ASSERT_TRUE(b->SetState(CBoutonDeSprite::kFocus, 1));
    ASSERT_TRUE(b->m_pSprite->IsKindOf(RUNTIME_CLASS(CSpriteAnime)));
    EXPECT_EQ(s->m_sprites.GetCount(), 1);
    EXPECT_EQ(s->m_sprites.GetHead(), b->m_pSprite);
    EXPECT_EQ(s->m_nAnimationPeriod, 200u);
    RECT r;
    b->m_pSprite->GetRect(&r, TRUE);
    EXPECT_EQ(CRect(r), CRect(100, 50, 120, 60));  // one frame of the 2-column sheet
    // Back up: a still sprite again.
    ASSERT_TRUE(b->SetState(CBoutonDeSprite::kUp, 1));
    EXPECT_FALSE(b->m_pSprite->IsKindOf(RUNTIME_CLASS(CSpriteAnime)));
    EXPECT_EQ(s->m_sprites.GetCount(), 1);
}

TEST_F(SpriteButtonTest, AShortInfoThrowsAfterTheButtonIsReleased) {
    TempFolder files;
    kit::ScreenFile f;
    f.stream("Bouton1/INFO", kit::Bytes(10, 1));
    kit::put_still_sprite(f, "Bouton1/UP", solid(4, 4, 60), 0, 0, false, kit::display_palette());
    StorageStack file;
    ASSERT_TRUE(file.OpenFile(write_screen(files, "short.ECR", f), FALSE, TRUE, FALSE));
    auto* s = new FileScreen;
    ASSERT_TRUE(frame().Show(s));
    CBoutonDeSprite b;
    try {
        b.Create(s, &file, "Bouton1");
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::endOfFile);
        e->Delete();
    }
    EXPECT_EQ(b.m_nState, CBoutonDeSprite::kNone);
    EXPECT_EQ(b.m_pSprite, nullptr);
    EXPECT_EQ(b.m_nCommand, 0u);
    EXPECT_FALSE(b.Create(s, &file, "Bouton2"));  // missing: FALSE, no exception
}

TEST_F(SpriteButtonTest, ATurnedLabelIsCentredAsItsTurnedExtent) {
    FileScreen* s = show_with([](kit::ScreenFile& f) {
        put_button(f, "Bouton1", {3785, 0, 0, 0, {{"UP", 60}}});
    });
    CPolice font;
    ASSERT_TRUE(font.Create(FALSE, StandardFonts()[0], 10.0, FALSE, FALSE, TRUE));
    ASSERT_TRUE(font.SetEscapement(-900));
    CDibDC& buffer = frame().buffer;
    CFont* old = buffer.SelectObject(&font);
    const CSize extent = buffer.GetTextExtent(CString("Label"));
    buffer.SelectObject(old);
    ASSERT_GT(extent.cx, 0);
    ASSERT_LT(extent.cx, 100);
    CTextePourBt label(0, 0, 30, 100, "Label", &font);
    label.m_pScreen = s;
    // Paint the area white-ish, draw at origin (100, 40), find the ink.
    CDib* page = buffer.m_pDib;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) *page->GetPixelAddress(x, y) = 255;
    const POINT origin{100, 40};
    EXPECT_TRUE(label.Draw(&buffer, &origin, nullptr, nullptr, FALSE));
    const int left = (30 - extent.cy) / 2 + 100, top = (100 - extent.cx) / 2 + 40;
    int inkLeft = 1000, inkTop = 1000, inkRight = -1, inkBottom = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (*page->GetPixelAddress(x, y) == 0) {
                inkLeft = std::min(inkLeft, x);
                inkTop = std::min(inkTop, y);
                inkRight = std::max(inkRight, x);
                inkBottom = std::max(inkBottom, y);
            }
    ASSERT_GE(inkRight, 0) << "no ink";
    // Every painted pixel lies in the turned extent's rectangle, and the ink
    // runs along most of its height.
    EXPECT_GE(inkLeft, left);
    EXPECT_GE(inkTop, top);
    EXPECT_LT(inkRight, left + extent.cy);
    EXPECT_LT(inkBottom, top + extent.cx);
    EXPECT_GT(inkBottom - inkTop, extent.cx / 2);
}

// A button placed near the ends of the coordinates' range, its picture's
// offset going past them: the picture is held at the ends rather than
// wrapped round to the other side, and so is its rectangle.
TEST_F(SpriteButtonTest, APlacePastTheCoordinatesRangeIsHeldAtItsEnds) {
    FileScreen* s = show_with([](kit::ScreenFile& f) {
        put_button(f, "Bouton1", {3785, INT_MAX - 1, INT_MIN + 1, 0, {{"UP", 60}}});
    });
    CBoutonDeSprite* b = s->FindButton(3785);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->m_pSprite, nullptr);
    EXPECT_EQ(b->m_pSprite->m_x, INT_MAX);
    EXPECT_EQ(b->m_pSprite->m_y, INT_MIN);
    CRect r;
    b->m_pSprite->GetRect(&r, FALSE);
    EXPECT_EQ(r.right, INT_MAX);
    EXPECT_EQ(r.bottom, INT_MIN + 10);
}

// Button state pictures of every kind placed at the ends of the range, as a
// damaged or hostile screen file may: each state change (hover, press,
// disable), each frame, a draw at a tab's origin and a hit test keep the
// picture's rectangle inside the range and in order, never wrapped round.
TEST_F(SpriteButtonTest, AnyStatePictureAtTheRangesEndKeepsItsRectangleInTheRange) {
    struct Case {
        const char* what;
        int x, y;  // the button's place
        std::function<void(kit::ScreenFile&, const std::string&)> picture;
    };
    const auto sheet = [](kit::ScreenFile& f, const std::string& at) {
        kit::SheetSprite s;
        s.sheet = solid(40, 12, 66, false);
        s.columns = 2;
        s.rows = 2;
        kit::put_sheet_sprite(f, at, s, 0, 0, kit::display_palette());
    };
    const auto frames = [](int left, int top) {
        return [left, top](kit::ScreenFile& f, const std::string& at) {
            kit::FrameSetSprite s;
            s.frames = {{solid(8, 6, 66, false), left, top}, {solid(6, 8, 67, false), left, top}};
            kit::put_frame_set_sprite(f, at, s, 0, 0, kit::display_palette());
        };
    };
    const auto still = [](kit::ScreenFile& f, const std::string& at) {
        kit::put_still_sprite(f, at, solid(20, 10, 60), 3, -2, false, kit::display_palette());
    };
    const Case cases[] = {
        {"a sheet at the bottom end", 100, INT_MAX, sheet},
        {"a sheet at the right end", INT_MAX - 1, 100, sheet},
        {"a frame set at the range's end", INT_MAX, INT_MAX, frames(0, 0)},
        {"a frame set whose frame lies at the end", 100, 100, frames(INT_MAX - 20, INT_MAX - 20)},
        {"a frame set at the other end", INT_MIN, INT_MIN, frames(-5, -5)},
        {"a still picture at the range's end", INT_MAX, INT_MAX, still},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileScreen* s = show_with([&](kit::ScreenFile& f) {
            f.stream("Bouton1/INFO", kit::button_info(3785, c.x, c.y, 0));
            for (const char* state : {"UP", "FOCUS", "DOWN", "DISABLED"}) c.picture(f, std::string("Bouton1/") + state);
        });
        CBoutonDeSprite* b = s->FindButton(3785);
        ASSERT_NE(b, nullptr);
        const auto inRange = [&](const char* when) {
            ASSERT_NE(b->m_pSprite, nullptr) << when;
            CRect r;
            b->m_pSprite->GetRect(&r, FALSE);
            EXPECT_LE(r.left, r.right) << when;
            EXPECT_LE(r.top, r.bottom) << when;
            EXPECT_FALSE(b->m_pSprite->HitTest(320, 240, FALSE)) << when;
            const POINT tab{124, 40};
            EXPECT_FALSE(b->m_pSprite->Draw(&frame().buffer, &tab, nullptr, nullptr)) << when << ": drawn";
        };
        inRange("laid out");
        for (int state : {CBoutonDeSprite::kFocus, CBoutonDeSprite::kDown, CBoutonDeSprite::kDisabled,
                          CBoutonDeSprite::kUp}) {
            ASSERT_TRUE(b->SetState(state, 1));
            for (int tick = 0; tick < 4; ++tick) b->m_pSprite->Tick();
            inRange("in a state");
        }
        frame().Leave();
    }
}

}  // namespace
}  // namespace kestrova::test
