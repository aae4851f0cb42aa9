/*
 * Checks the rectangle functions and the CRect, CPoint and CSize classes built on the same
 * structures, with small coordinates that can be verified by hand. One rule runs through the
 * cases: left and top belong to a rectangle, right and bottom do not, so a rectangle without
 * positive width and height is empty.
 */
#include "platform/base/geometry.h"

#include <gtest/gtest.h>

namespace {

bool same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

}  // namespace

TEST(Rectangles, IntersectionOfEmptyOrDisjointRectanglesIsAllZero) {
    struct Case {
        RECT a, b;
        BOOL result;
        RECT expected;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, TRUE, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}},   // touching edges share nothing
        {{0, 0, 10, 10}, {3, 3, 3, 8}, FALSE, {0, 0, 0, 0}},      // empty inside the other
        {{10, 10, 0, 0}, {0, 0, 10, 10}, FALSE, {0, 0, 0, 0}},    // inverted counts as empty
        {{-5, -5, 5, 5}, {-10, 0, 0, 10}, TRUE, {-5, 0, 0, 5}},
    };
    for (const Case& c : cases) {
        // Starts with values no case expects, so an all-zero result must really have been written
        // by the call.
        RECT out{99, 99, 99, 99};
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.result);
        EXPECT_TRUE(same(out, c.expected));
    }
}

TEST(Rectangles, UnionIgnoresEmptyRectangles) {
    RECT out;
    // The rectangle named empty is 100 high but has no width, and that is enough for the union to
    // ignore it.
    RECT a{0, 0, 10, 10}, b{20, 20, 30, 25}, empty{100, 100, 100, 200};
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_TRUE(same(out, RECT{0, 0, 30, 25}));
    EXPECT_TRUE(UnionRect(&out, &empty, &b));
    EXPECT_TRUE(same(out, b));
    EXPECT_FALSE(UnionRect(&out, &empty, &empty));
    EXPECT_TRUE(same(out, RECT{0, 0, 0, 0}));
}

TEST(Rectangles, SubtractOnlyCutsWholeSides) {
    RECT out;
    RECT src{0, 0, 10, 10};
    // left_strip covers the full height 0 to 10 and reaches x = 4, so the left edge moves to 4.
    // bottom covers the full width from y = 7, so the bottom edge moves up to 7.
    RECT left_strip{-5, -1, 4, 11}, middle{3, 3, 6, 6}, bottom{0, 7, 10, 12}, all{-1, -1, 11, 11};
    EXPECT_TRUE(SubtractRect(&out, &src, &left_strip));
    EXPECT_TRUE(same(out, RECT{4, 0, 10, 10}));
    EXPECT_TRUE(SubtractRect(&out, &src, &bottom));
    EXPECT_TRUE(same(out, RECT{0, 0, 10, 7}));
    EXPECT_TRUE(SubtractRect(&out, &src, &middle));  // a hole is no rectangle: unchanged
    EXPECT_TRUE(same(out, src));
    EXPECT_FALSE(SubtractRect(&out, &src, &all));
    EXPECT_TRUE(same(out, RECT{0, 0, 0, 0}));
}

TEST(Rectangles, PointsOnTheRightAndBottomEdgesAreOutside) {
    RECT r{0, 0, 10, 5};
    EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
    EXPECT_TRUE(PtInRect(&r, POINT{9, 4}));
    EXPECT_FALSE(PtInRect(&r, POINT{10, 4}));
    EXPECT_FALSE(PtInRect(&r, POINT{9, 5}));
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

TEST(CRect, NormaliseOffsetInflateAndOperators) {
    CRect r(10, 20, 0, 5);
    // Left 10 lies beyond right 0, so the width is 0 - 10 = -10 and the rectangle is empty; it is
    // not null, because that needs all four values to be zero.
    EXPECT_TRUE(r.IsRectEmpty());
    EXPECT_FALSE(r.IsRectNull());
    EXPECT_EQ(r.Width(), -10);
    r.NormalizeRect();
    EXPECT_EQ(r, CRect(0, 5, 10, 20));
    EXPECT_EQ(r.Size(), CSize(10, 15));
    // Integer division drops the half: (5 + 20) / 2 = 12.
    EXPECT_EQ(r.CenterPoint(), CPoint(5, 12));

    r.OffsetRect(CPoint(1, 1));
    EXPECT_EQ(r, CRect(1, 6, 11, 21));
    r.InflateRect(1, 2);
    EXPECT_EQ(r, CRect(0, 4, 12, 23));
    // Each side moves inwards by its own amount: 0 + 1, 4 + 2, 12 - 3 and 23 - 4.
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(1, 6, 9, 19));

    EXPECT_EQ(r + CSize(1, 1), CRect(2, 7, 10, 20));
    EXPECT_EQ(r - CPoint(1, 6), CRect(0, 0, 8, 13));
    EXPECT_EQ(r & CRect(5, 0, 100, 10), CRect(5, 6, 9, 10));
    EXPECT_EQ(r & CRect(50, 50, 60, 60), CRect());
    EXPECT_EQ(r | CRect(), r);
    EXPECT_NE(r, CRect());

    r.TopLeft() = CPoint(0, 0);  // the corner aliases the rectangle
    // The first assignment changed only left and top, so right and bottom go from 9, 19 to 10, 20.
    r.BottomRight() += CSize(1, 1);
    EXPECT_EQ(r, CRect(0, 0, 10, 20));
    EXPECT_TRUE(r.PtInRect(CPoint(9, 19)));
    EXPECT_EQ(CRect(CPoint(2, 3), CSize(4, 5)), CRect(2, 3, 6, 8));
}

TEST(CPoint, PackedPointsAreSignedWords) {
    // The low word 0x0003 is x and the high word 0xFFFE is y, read as signed 16 bits: -2.
    EXPECT_EQ(CPoint(static_cast<DWORD>(0xFFFE0003u)), CPoint(3, -2));
    EXPECT_EQ(CPoint(5, 7) - CPoint(2, 10), CSize(3, -3));
    EXPECT_EQ(-CPoint(1, -1), CPoint(-1, 1));
}
