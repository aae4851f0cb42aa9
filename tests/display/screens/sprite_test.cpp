// Sprites: the TYPE text, the order a sheet plays its frames in, a frame
// set skipping what it cannot show, one timer for every animation of a
// screen, the depth order of the list, and what a still sprite draws and
// answers to the mouse.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "display/screens/sprite_animation.h"
#include "screen_fixture.h"

namespace kestrova::test {
namespace {

using kit::Bytes;

// The string's characters with no terminating zero, so a TYPE stream ends exactly at its last
// written character. The parser's case without a final dash depends on that kind of ending.
Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A sheet's text reads columns, rows, rate, rle, transp; a frame set's has one count in place of
// columns and rows. So "FIC-12-25-1-0-" is 12 frames at 25 a second with rle 1. A number counts
// once a dash closes it, and a field that is absent reads 0.
TEST(AnimationTypeTest, FieldsAreReadUpToEachDash) {
    struct Case {
        const char* text;
        int kind, columns, rows, count;
        UINT fps;
        int rle, transp;
    } cases[] = {
        {"MEM-4-2-10-0-1-", CSpriteAnime::kSheet, 4, 2, 0, 10, 0, 1},
        {"MEM-4-2-10-0-1", CSpriteAnime::kSheet, 4, 2, 0, 10, 0, 0},  // no final '-': transp 0
        {"FIC-12-25-1-0-", CSpriteAnime::kFrameSet, 1, 1, 12, 25, 1, 0},
        {"MEM-x-2-", CSpriteAnime::kSheet, 0, 2, 0, 0, 0, 0},  // no digits read 0
        {"MEM", CSpriteAnime::kSheet, 0, 0, 0, 0, 0, 0},
        {"ANI-1-1-1-0-0-", CSpriteAnime::kNone, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const AnimationType t = ParseAnimationType(c.text);
        EXPECT_EQ(t.kind, c.kind) << c.text;
        // For an unknown kind the remaining numbers are left unspecified, so the row's other
        // values are placeholders.
        if (c.kind == CSpriteAnime::kNone) continue;
        // Columns and rows are compared for a sheet and the count for a frame set. The row's
        // values for the other kind are not checked.
        if (c.kind == CSpriteAnime::kSheet) {
            EXPECT_EQ(t.columns, c.columns) << c.text;
            EXPECT_EQ(t.rows, c.rows) << c.text;
        } else {
            EXPECT_EQ(t.count, c.count) << c.text;
        }
        EXPECT_EQ(t.fps, c.fps) << c.text;
        EXPECT_EQ(t.rle, c.rle) << c.text;
        EXPECT_EQ(t.transp, c.transp) << c.text;
    }
}

// Frames run left to right, then down. In the 3 x 2 sheet they are numbered 0 to 5 and play 1 2 3
// 4 5 4 3 2 1 0 1: the two end frames show once at each turn. A 1 x 1 sheet stays on its one
// frame.
TEST(SheetOrderTest, ASheetPlaysBackAndForth) {
    struct Case {
        int columns, rows;
        std::vector<std::pair<int, int>> shown;  // (column, row) after each step
    } cases[] = {
        {3, 2, {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}, {1, 0}}},
        {1, 3, {{0, 1}, {0, 2}, {0, 1}, {0, 0}, {0, 1}}},
        {1, 1, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        // No storage is behind this sprite: kind, columns and rows are set by hand, and stepping a
        // sheet needs nothing more. It starts at (0, 0), which is why the lists begin with the
        // second frame.
        CSpriteAnime s(1, nullptr);
        s.m_nKind = CSpriteAnime::kSheet;
        s.m_nColumns = c.columns;
        s.m_nRows = c.rows;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            // The direction of play is carried from step to step, so the same sprite has to serve
            // the whole list: (1, 1) is followed by (2, 1) on the way out and by (0, 1) on the way
            // back.
            s.NextFrame();
            EXPECT_EQ(std::make_pair(s.m_nColumn, s.m_nRow), c.shown[i]) << c.columns << "x" << c.rows << " step " << i;
        }
    }
}

class SpriteStorageTest : public ScreenTest {
protected:
    // Opens a file made of `f` as a stack.
    StorageStack open(const kit::ScreenFile& f) {
        // The numbered name gives each call a file of its own, so a test can hold two stacks open.
        // EXPECT is used because an ASSERT cannot return from a function that has a result.
        StorageStack stack;
        EXPECT_TRUE(stack.OpenFile(write_screen(files_, "sprites" + std::to_string(n_++) + ".ECR", f), FALSE, TRUE, FALSE));
        return stack;
    }
    // A frame set "1" at (0, 0): IMAGE000 10 x 10 of index 90 at (0, 0),
    // IMAGE002 4 x 6 of index 92 at (2, 3); IMAGE001 as given.
    static kit::ScreenFile frame_set(const std::optional<kit::Rect>& second, int fps = 10) {
        // The TYPE announces three frames whatever `second` holds. Without a value both streams of
        // IMAGE001 are left out, which makes a gap in the middle of the set.
        kit::ScreenFile f;
        f.stream("1/INFO", kit::sprite_info(true, 0, 0, false));
        f.stream("1/TYPE", text_bytes("FIC-3-" + std::to_string(fps) + "-0-0-"));
        f.stream("1/BITMAPINFO", kit::bitmap_info(10, 10, kit::display_palette()));
        f.stream("1/IMAGE000/POSITION", kit::rect_stream({0, 0, 10, 10}));
        f.stream("1/IMAGE000/DONNEES", kit::raw_rows(solid(10, 10, 90, false)));
        if (second) {
            f.stream("1/IMAGE001/POSITION", kit::rect_stream(*second));
            // The pixels are a sound 8 x 8 picture in each case, so the rectangle alone decides
            // whether the frame can be shown.
            f.stream("1/IMAGE001/DONNEES", kit::raw_rows(solid(8, 8, 91, false)));
        }
        // Right and bottom are exclusive: 6 - 2 gives the width 4, and 9 - 3 the height 6.
        f.stream("1/IMAGE002/POSITION", kit::rect_stream({2, 3, 6, 9}));
        f.stream("1/IMAGE002/DONNEES", kit::raw_rows(solid(4, 6, 92, false)));
        return f;
    }
    TempFolder files_;
    int n_ = 0;
};

// The position moves on even when the picture cannot. At the bad frame the column becomes 1 while
// rectangle and bitmap stay those of IMAGE000, so the gap lasts one normal period and the timing
// of the set is kept.
TEST_F(SpriteStorageTest, AFrameSetSkipsFramesItCannotShow) {
    // IMAGE001 missing, or with a size of nothing, below nothing or past a page.
    const std::optional<kit::Rect> seconds[] = {std::nullopt, kit::Rect{0, 0, 0, 0}, kit::Rect{0, 0, -8, 8},
                                                kit::Rect{0, 0, 5000, 8}, kit::Rect{0, 0, 8, 100000}};
    for (const auto& second : seconds) {
        StorageStack file = open(frame_set(second));
        std::unique_ptr<CSprite> s(CSprite::CreateFromStorage(&file, 1));
        // Checked before the cast below, which would not notice a sprite of another class.
        ASSERT_TRUE(s->IsKindOf(RUNTIME_CLASS(CSpriteAnime)));
        auto* a = static_cast<CSpriteAnime*>(s.get());
        // 1000 ms divided by the 10 frames a second of the TYPE text.
        EXPECT_EQ(a->m_nPeriod, 100u);
        EXPECT_EQ(a->m_rcFrame, CRect(0, 0, 10, 10));
        a->NextFrame();  // IMAGE001: kept IMAGE000
        EXPECT_EQ(a->m_nColumn, 1);
        EXPECT_EQ(a->m_rcFrame, CRect(0, 0, 10, 10));
        EXPECT_EQ(a->m_pDib->GetWidth(), 10);
        a->NextFrame();
        EXPECT_EQ(a->m_rcFrame, CRect(2, 3, 6, 9));
        EXPECT_EQ(a->m_pDib->GetWidth(), 4);
        EXPECT_EQ(a->m_pDib->GetHeight(), 6);
        // A frame set wraps from its last frame to its first, unlike a sheet, which turns round.
        a->NextFrame();  // loops to IMAGE000
        EXPECT_EQ(a->m_nColumn, 0);
        EXPECT_EQ(a->m_rcFrame, CRect(0, 0, 10, 10));
        // Its storage closed (a button reloading its picture), it waits.
        a->m_storage.CloseAll();
        a->NextFrame();
        EXPECT_EQ(a->m_nColumn, 0);
    }
}

// Both divisors are guarded. A rate of 0 gives a period of 1000 ms instead of dividing by zero,
// and a timer base of 0 is taken as 1, so a frame lasts 1000 / 1 = 1000 ticks.
TEST_F(SpriteStorageTest, AFrameRateOfZeroPlaysAtOneFrameASecond) {
    StorageStack file = open(frame_set(std::nullopt, 0));
    std::unique_ptr<CSprite> s(CSprite::CreateFromStorage(&file, 1));
    EXPECT_EQ(s->GetPeriod(), 1000u);
    s->SetTimerBase(0);  // a base of 0 counts as 1
    EXPECT_EQ(static_cast<CSpriteAnime*>(s.get())->m_nTicksPerFrame, 1000u);
}

TEST_F(SpriteStorageTest, AnUnknownTypeOrAMissingPartFailsTheRead) {
    kit::ScreenFile f = frame_set(std::nullopt);
    // Written over the valid TYPE of the set. The other streams stay readable, so the unknown kind
    // is the sole reason for the failure.
    f.stream("1/TYPE", text_bytes("ANI-3-10-0-0-"));
    StorageStack file = open(f);
    StorageStack own;
    // ReadAnimation looks for its streams by bare name, so it is handed a stack already opened on
    // the sprite's own storage "1", not on the root of the file.
    ASSERT_TRUE(own.OpenStorageOf(file, "1", FALSE, TRUE));
    CSpriteAnime a(1, nullptr);
    EXPECT_FALSE(a.ReadAnimation(&own));
    kit::ScreenFile g;
    g.stream("1/INFO", kit::sprite_info(true, 0, 0, false));
    g.stream("1/TYPE", text_bytes("MEM-2-1-10-0-1-"));  // TRANSPARENCE and DONNEES missing
    g.stream("1/BITMAPINFO", kit::bitmap_info(10, 10, kit::display_palette()));
    StorageStack second = open(g);
    StorageStack own2;
    ASSERT_TRUE(own2.OpenStorageOf(second, "1", FALSE, TRUE));
    CSpriteAnime b(1, nullptr);
    EXPECT_FALSE(b.ReadAnimation(&own2));
}

// A sprite's ticks are its period divided by the timer's, and at least 1. With a timer of 100 a
// period of 300 takes 3 ticks. With a timer of 300 a period of 100 would give 0, is raised to 1,
// and that animation then plays slower than it asks.
TEST_F(SpriteStorageTest, EveryAnimationRunsOnTheTimerOfTheOneStartedLast) {
    struct Case {
        UINT first, last;  // periods, in the order started
        UINT timer;
        UINT ticksFirst, ticksLast;
    } cases[] = {
        {300, 100, 100, 3, 1},
        {100, 300, 300, 1, 1},
    };
    for (const Case& c : cases) {
        auto* screen = new FileScreen;
        ASSERT_TRUE(frame().Show(screen));
        auto make = [&](UINT period, UINT id) {
            auto* a = new CSpriteAnime(id, nullptr);
            a->m_nKind = CSpriteAnime::kSheet;
            a->m_nPeriod = period;
            // Wide enough that three steps from column 0 end on column 3 and not back at the
            // start, which the comparison below could not tell from standing still.
            a->m_nColumns = 4;
            screen->AddSprite(a);
            return a;
        };
        CSpriteAnime* first = make(c.first, 1);
        CSpriteAnime* last = make(c.last, 2);
        first->Start();
        // This second start changes the timer under an animation already running, so the first
        // one's ticks have to be worked out again: in the first case they end at 3.
        last->Start();
        EXPECT_EQ(screen->m_nAnimationPeriod, c.timer);
        EXPECT_EQ(first->m_nTicksPerFrame, c.ticksFirst);
        EXPECT_EQ(last->m_nTicksPerFrame, c.ticksLast);
        // The screen's timer ticks them: after 3 timer periods the slower
        // one has moved by 3 / ticks frames.
        const int before = first->m_nColumn;
        advance(static_cast<int>(3 * c.timer));
        EXPECT_NE(first->m_nColumn, before);
        frame().Leave();
    }
}

// Depth grows from head to tail. Sprite 3 has the same depth 50 as sprite 1 and goes in front of
// it, then sprite 4 with 30 settles between 10 and 50: ids 2, 4, 3, 1.
TEST(SpriteListTest, InsertedByDepthTheLastOfEqualDepthNearestTheHead) {
    CListeSprite list(nullptr);
    std::vector<CSprite*> made;
    const int depths[] = {50, 10, 50, 30};
    for (int i = 0; i < 4; ++i) {
        auto* s = new CSprite(static_cast<UINT>(i + 1), nullptr);
        s->m_nDepth = depths[i];
        EXPECT_TRUE(list.InsertSorted(s));
        made.push_back(s);
    }
    // A sprite already in the list is refused; the order below shows that it was not entered
    // twice.
    EXPECT_FALSE(list.InsertSorted(made[0]));
    std::vector<UINT> order;
    // GetSprite moves `pos` to the next entry itself, hence the loop without a step.
    for (POSITION pos = list.GetHeadPosition(); pos;) order.push_back(list.GetSprite(pos)->m_nId);
    EXPECT_EQ(order, (std::vector<UINT>{2, 4, 3, 1}));
    for (CSprite* s : made) EXPECT_EQ(s->m_pLink, &list.m_link);
    // `made` is not read after this call, which is the test's one release of the four sprites.
    list.DeleteAll();
    EXPECT_TRUE(list.IsEmpty());
}

// The colour of the top left pixel, here 7, is the key. Where it recurs inside, at (3, 2), the
// page shows through as well, unless the sprite was stored as opaque. Sprite 1 is keyed, sprite 2
// is not.
TEST_F(SpriteStorageTest, AStillSpriteKeysItsCornerColourUnlessOpaque) {
    kit::IndexedPicture p = solid(6, 6, 40, false);
    p.pixels[0] = 7;
    p.pixels[6 * 2 + 3] = 7;  // (3, 2)
    kit::ScreenFile f;
    kit::put_still_sprite(f, "1", p, 20, 10, false, kit::display_palette());
    kit::put_still_sprite(f, "2", p, 20, 10, true, kit::display_palette());
    StorageStack file = open(f);
    CDibDC page;
    ASSERT_TRUE(page.Create(64, 32, 8));
    for (int id : {1, 2}) {
        std::unique_ptr<CSprite> s(CSprite::CreateFromStorage(&file, id));
        const bool opaque = id == 2;
        // Refilled for each sprite: a page pixel still at 1 was not drawn, and nothing of sprite 1
        // is left to be mistaken for sprite 2.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) *page.m_pDib->GetPixelAddress(x, y) = 1;
        POINT origin{0, 0};
        EXPECT_TRUE(s->Draw(&page, &origin, nullptr, nullptr));
        EXPECT_EQ(*page.m_pDib->GetPixelAddress(20, 10), opaque ? 7 : 1);
        EXPECT_EQ(*page.m_pDib->GetPixelAddress(23, 12), opaque ? 7 : 1);
        EXPECT_EQ(*page.m_pDib->GetPixelAddress(21, 10), 40);
        EXPECT_EQ(*page.m_pDib->GetPixelAddress(26, 10), 1);  // past its right edge
        // With FALSE a keyed pixel does not answer to the mouse; with TRUE the rectangle alone
        // counts. Points are given in page coordinates, so (23, 12) is the sprite's (3, 2).
        EXPECT_EQ(s->HitTest(23, 12, FALSE), opaque);
        EXPECT_TRUE(s->HitTest(23, 12, TRUE));
        EXPECT_TRUE(s->HitTest(21, 10, FALSE));
        // The sprite covers x 20 to 25: 20 + 6 = 26 is already outside.
        EXPECT_FALSE(s->HitTest(26, 10, TRUE));
        // A clip of four zeros clips nothing; an empty one leaves nothing.
        s->SetClipRect(nullptr);
        RECT r;
        s->GetRect(&r, TRUE);
        EXPECT_EQ(CRect(r), CRect(20, 10, 26, 16));
        // Empty, yet not four zeros, so it counts as a real clip. The rectangle becomes empty,
        // Draw reports that it drew nothing, and even the test by rectangle misses.
        const RECT none{5, 5, 5, 5};
        s->SetClipRect(&none);
        s->GetRect(&r, TRUE);
        EXPECT_TRUE(::IsRectEmpty(&r));
        EXPECT_FALSE(s->Draw(&page, &origin, nullptr, nullptr));
        EXPECT_FALSE(s->HitTest(21, 10, TRUE));
    }
}

}  // namespace
}  // namespace kestrova::test
