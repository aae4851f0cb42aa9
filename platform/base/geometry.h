/*
 * Declares the rectangle functions and wraps the plain structs in classes that add constructors
 * and operators but no data, so they can stand in for the structs. Many CRect methods forward to
 * the global function of the same name; the leading :: is needed, as the bare name would find the
 * member. Binary operators mostly copy the left operand and apply the compound form to the copy,
 * which keeps the two forms in step.
 */
#pragma once
// Points, sizes and rectangles: the Win32 rectangle functions and the
// framework's CPoint, CSize and CRect over POINT, SIZE and RECT.
//
// A rectangle holds the points left <= x < right, top <= y < bottom; it is
// empty when right <= left or bottom <= top. Arithmetic wraps at 32 bits
// as on the original machine.
#include <utility>

#include "platform/base/win_types.h"

// The sides are stored as given, without sorting them.
BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
BOOL SetRectEmpty(LPRECT lprc);
// FALSE when either pointer is null, with the destination left as it was.
BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
BOOL OffsetRect(LPRECT lprc, int dx, int dy);
// Positive amounts move the sides outward, negative ones inward.
BOOL InflateRect(LPRECT lprc, int dx, int dy);
// The common part; empty (all zero) with FALSE when the rectangles do not
// overlap or either is empty.
BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// The smallest rectangle holding both; an empty one is ignored, and with
// both empty the result is all zero and FALSE.
BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// src1 less src2 when that leaves a rectangle (src2 covers a whole side of
// src1), else src1 unchanged; FALSE (and all zero) when nothing is left.
BOOL SubtractRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// The right and bottom sides are outside, so rectangles that share a side never both hold a point.
BOOL PtInRect(const RECT* lprc, POINT pt);
// Null counts as empty.
BOOL IsRectEmpty(const RECT* lprc);
// Compares coordinates, not areas: two empty rectangles with different sides are unequal, and a
// null argument gives FALSE.
BOOL EqualRect(const RECT* lprc1, const RECT* lprc2);

namespace kestrova {
// Keeps the low 32 bits, so 2147483648 becomes -2147483648. The caller must widen an operand to
// int64_t before adding, or the overflow happens before the value gets here.
inline LONG wrap32(int64_t v) { return static_cast<LONG>(static_cast<uint32_t>(v)); }
}  // namespace kestrova

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int x, int y) : SIZE{x, y} {}
    CSize(SIZE s) : SIZE(s) {}
    explicit CSize(POINT p) : SIZE{p.x, p.y} {}
    // The SHORT casts carry the sign over: 0xFFFE0005 gives cx 5 and cy -2, where the bare high
    // word would give 65534.
    explicit CSize(DWORD packed) : SIZE{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))} {}

    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
    CSize& operator+=(SIZE s) {
        cx = kestrova::wrap32(int64_t{cx} + s.cx), cy = kestrova::wrap32(int64_t{cy} + s.cy);
        return *this;
    }
    CSize& operator-=(SIZE s) {
        cx = kestrova::wrap32(int64_t{cx} - s.cx), cy = kestrova::wrap32(int64_t{cy} - s.cy);
        return *this;
    }
    CSize operator+(SIZE s) const { return CSize(*this) += s; }
    CSize operator-(SIZE s) const { return CSize(*this) -= s; }
    // The lowest value, -2147483648, has no positive counterpart in 32 bits and wraps back to
    // itself.
    CSize operator-() const { return CSize(kestrova::wrap32(-int64_t{cx}), kestrova::wrap32(-int64_t{cy})); }
};

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x, int y) : POINT{x, y} {}
    CPoint(POINT p) : POINT(p) {}
    explicit CPoint(SIZE s) : POINT{s.cx, s.cy} {}
    // A point packed as in a mouse message: signed low and high words.
    explicit CPoint(DWORD packed) : POINT{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))} {}

    void Offset(int dx, int dy) { x = kestrova::wrap32(int64_t{x} + dx), y = kestrova::wrap32(int64_t{y} + dy); }
    void Offset(POINT p) { Offset(p.x, p.y); }
    void Offset(SIZE s) { Offset(s.cx, s.cy); }
    void SetPoint(int nx, int ny) { x = nx, y = ny; }

    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    CPoint& operator+=(SIZE s) { return Offset(s), *this; }
    // Subtracts by adding the negated size. With wrapping at 32 bits this gives the same result as
    // a direct subtraction, even for the lowest value.
    CPoint& operator-=(SIZE s) { return Offset(-CSize(s)), *this; }
    CPoint& operator+=(POINT p) { return Offset(p), *this; }
    CPoint& operator-=(POINT p) { return Offset(-CSize(p)), *this; }
    CPoint operator+(SIZE s) const { return CPoint(*this) += s; }
    CPoint operator-(SIZE s) const { return CPoint(*this) -= s; }
    CPoint operator+(POINT p) const { return CPoint(*this) += p; }
    // The difference of two points is a distance, hence a CSize: (5, 5) less (2, 1) is 3 by 4.
    // Taking a size from a point gives a point.
    CSize operator-(POINT p) const { return CSize(kestrova::wrap32(int64_t{x} - p.x), kestrova::wrap32(int64_t{y} - p.y)); }
    CPoint operator-() const { return CPoint(kestrova::wrap32(-int64_t{x}), kestrova::wrap32(-int64_t{y})); }
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // A null pointer gives the all-zero rectangle.
    CRect(const RECT* r) : RECT(r != nullptr ? *r : RECT{0, 0, 0, 0}) {}
    // The far sides are one past the last point: (10, 20) with size 30 by 40 gives 10, 20, 40, 60.
    CRect(POINT topLeft, SIZE size)
        : RECT{topLeft.x, topLeft.y, kestrova::wrap32(int64_t{topLeft.x} + size.cx),
               kestrova::wrap32(int64_t{topLeft.y} + size.cy)} {}
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative when the sides are swapped, and wrapped when the span does not fit in 32 bits, so a
    // test for emptiness should use IsRectEmpty, which compares the sides themselves.
    int Width() const { return kestrova::wrap32(int64_t{right} - left); }
    int Height() const { return kestrova::wrap32(int64_t{bottom} - top); }
    CSize Size() const { return CSize(Width(), Height()); }
    // The corners as points that alias the rectangle, as the framework gives
    // them (callers pass &rect.TopLeft() to point conversions).
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    // The cast relies on right and bottom lying side by side in the order of x and y. Writing
    // through the reference moves this corner alone and so changes the size.
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // The 64-bit sum cannot overflow. Division rounds toward zero: sides 1 and 4 give 2, sides -4
    // and -1 give -2.
    CPoint CenterPoint() const {
        return CPoint(static_cast<LONG>((int64_t{left} + right) / 2), static_cast<LONG>((int64_t{top} + bottom) / 2));
    }

    // Lets a CRect be passed where a RECT pointer is wanted; the callee then works on this object,
    // not on a copy.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // Stricter than IsRectEmpty: 5, 5, 5, 5 is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    BOOL EqualRect(const RECT* r) const { return ::EqualRect(this, r); }

    void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    void SetRect(POINT topLeft, POINT bottomRight) { ::SetRect(this, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    // A null r leaves this rectangle unchanged.
    void CopyRect(const RECT* r) { ::CopyRect(this, r); }

    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
    void OffsetRect(SIZE s) { ::OffsetRect(this, s.cx, s.cy); }
    // The right side goes first because Width() reads the old left. Moving 10..30 to 0 gives right
    // 20, then left 0; with left set first the width would read 30 and the rectangle would grow.
    void MoveToX(int x) { right = kestrova::wrap32(int64_t{x} + Width()), left = x; }
    void MoveToY(int y) { bottom = kestrova::wrap32(int64_t{y} + Height()), top = y; }
    void MoveToXY(int x, int y) { MoveToX(x), MoveToY(y); }
    void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }

    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    void InflateRect(SIZE s) { ::InflateRect(this, s.cx, s.cy); }
    // The fields of r are four separate margins, not a place, and r must not be null.
    void InflateRect(const RECT* r) { InflateRect(r->left, r->top, r->right, r->bottom); }
    void InflateRect(int l, int t, int r, int b) {
        left = kestrova::wrap32(int64_t{left} - l), top = kestrova::wrap32(int64_t{top} - t);
        right = kestrova::wrap32(int64_t{right} + r), bottom = kestrova::wrap32(int64_t{bottom} + b);
    }
    // Shrinks by inflating with negated amounts; too large an amount leaves the sides crossed, as
    // nothing clamps them.
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    void DeflateRect(SIZE s) { ::InflateRect(this, -s.cx, -s.cy); }
    void DeflateRect(const RECT* r) { DeflateRect(r->left, r->top, r->right, r->bottom); }
    void DeflateRect(int l, int t, int r, int b) {
        left = kestrova::wrap32(int64_t{left} + l), top = kestrova::wrap32(int64_t{top} + t);
        right = kestrova::wrap32(int64_t{right} - r), bottom = kestrova::wrap32(int64_t{bottom} - b);
    }

    // Either source may be this rectangle, since both are read before the result is stored.
    BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }
    BOOL SubtractRect(const RECT* a, const RECT* b) { return ::SubtractRect(this, a, b); }
    // Swaps the sides so that left <= right and top <= bottom.
    void NormalizeRect() {
        // With crossed sides the rectangle counts as empty and holds no point; 30..10 becomes
        // 10..30 here.
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }

    bool operator==(const RECT& r) const { return ::EqualRect(this, &r) != FALSE; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    CRect& operator+=(POINT p) { return OffsetRect(p), *this; }
    CRect& operator+=(SIZE s) { return OffsetRect(s), *this; }
    // Unlike the point and size forms, which move the rectangle, this one grows it by margins: 10,
    // 10, 20, 20 with 1, 2, 3, 4 gives 9, 8, 23, 24.
    CRect& operator+=(const RECT* r) { return InflateRect(r), *this; }
    CRect& operator-=(POINT p) { return OffsetRect(-p.x, -p.y), *this; }
    CRect& operator-=(SIZE s) { return OffsetRect(-s.cx, -s.cy), *this; }
    CRect& operator-=(const RECT* r) { return DeflateRect(r), *this; }
    CRect& operator&=(const RECT& r) {
        // The copy keeps the left operand apart from the rectangle being written. Without an
        // overlap the result is all zero.
        RECT a = *this;
        ::IntersectRect(this, &a, &r);
        return *this;
    }
    CRect& operator|=(const RECT& r) {
        // An empty operand is ignored, so a union can be gathered up starting from an empty CRect.
        RECT a = *this;
        ::UnionRect(this, &a, &r);
        return *this;
    }
    // The compound form returns a reference to the temporary copy; returning by value copies it
    // out before the temporary ends.
    CRect operator+(POINT p) const { return CRect(*this) += p; }
    CRect operator+(SIZE s) const { return CRect(*this) += s; }
    CRect operator+(const RECT* r) const { return CRect(*this) += r; }
    CRect operator-(POINT p) const { return CRect(*this) -= p; }
    CRect operator-(SIZE s) const { return CRect(*this) -= s; }
    CRect operator-(const RECT* r) const { return CRect(*this) -= r; }
    CRect operator&(const RECT& r) const { return CRect(*this) &= r; }
    CRect operator|(const RECT& r) const { return CRect(*this) |= r; }
};
