/*
 * The Win32 rectangle functions, working on RECTs the caller owns and keeping no state between
 * calls. A null destination gives FALSE and nothing is written. Intersect, union and subtract
 * finish reading their sources before they store a result, so the destination may be one of the
 * sources. IsRectEmpty decides for them which inputs count as having no area.
 */
#include "platform/base/geometry.h"

#include <algorithm>

using kestrova::wrap32;

BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
    if (lprc == nullptr) return FALSE;
    *lprc = RECT{xLeft, yTop, xRight, yBottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
    if (lprcDst == nullptr || lprcSrc == nullptr) return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}

BOOL OffsetRect(LPRECT lprc, int dx, int dy) {
    if (lprc == nullptr) return FALSE;
    // Widened before the addition, because signed 32-bit overflow is undefined; a left of
    // 2147483647 moved by 1 becomes -2147483648.
    lprc->left = wrap32(int64_t{lprc->left} + dx);
    lprc->right = wrap32(int64_t{lprc->right} + dx);
    lprc->top = wrap32(int64_t{lprc->top} + dy);
    lprc->bottom = wrap32(int64_t{lprc->bottom} + dy);
    return TRUE;
}

BOOL InflateRect(LPRECT lprc, int dx, int dy) {
    if (lprc == nullptr) return FALSE;
    // Each side moves by the full amount: 10..20 with dx 3 becomes 7..23. A negative amount may
    // push the sides past each other (dx -6 gives 16..14), which then counts as empty.
    lprc->left = wrap32(int64_t{lprc->left} - dx);
    lprc->right = wrap32(int64_t{lprc->right} + dx);
    lprc->top = wrap32(int64_t{lprc->top} - dy);
    lprc->bottom = wrap32(int64_t{lprc->bottom} + dy);
    return TRUE;
}

BOOL IsRectEmpty(const RECT* lprc) { return lprc == nullptr || lprc->right <= lprc->left || lprc->bottom <= lprc->top; }

BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
    if (lprcDst == nullptr) return FALSE;
    if (lprcSrc1 == nullptr || lprcSrc2 == nullptr || IsRectEmpty(lprcSrc1) || IsRectEmpty(lprcSrc2)) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    // 0..10 and 5..20 give 5..10. Rectangles that only touch, 0..10 and 10..20, give 10..10, which
    // the next test treats as no overlap.
    RECT r{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
           std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
    if (lprcDst == nullptr) return FALSE;
    bool empty1 = IsRectEmpty(lprcSrc1);
    bool empty2 = IsRectEmpty(lprcSrc2);
    if (empty1 && empty2) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    // An empty source must not stretch the result: all zero joined with 50..60 would otherwise
    // give 0..60. A null source also ends here, since it counts as empty.
    if (empty1) return CopyRect(lprcDst, lprcSrc2);
    if (empty2) return CopyRect(lprcDst, lprcSrc1);
    RECT r{std::min(lprcSrc1->left, lprcSrc2->left), std::min(lprcSrc1->top, lprcSrc2->top),
           std::max(lprcSrc1->right, lprcSrc2->right), std::max(lprcSrc1->bottom, lprcSrc2->bottom)};
    *lprcDst = r;
    return TRUE;
}

BOOL SubtractRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2) {
    if (lprcDst == nullptr || lprcSrc1 == nullptr) return FALSE;
    if (IsRectEmpty(lprcSrc1)) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    RECT result = *lprcSrc1;
    RECT common;
    // Clipping src2 to src1 first lets the tests below use plain equality: 0..10 less 6..50 has
    // 6..10 in common, so the right sides match and 0..6 remains.
    if (lprcSrc2 != nullptr && IntersectRect(&common, lprcSrc1, lprcSrc2)) {
        if (EqualRect(&common, &result)) {
            SetRectEmpty(lprcDst);
            return FALSE;
        }
        // Only a cut across the full width or height leaves a rectangle.
        if (common.top == result.top && common.bottom == result.bottom) {
            // When neither side matches, the cut runs through the middle and would leave two
            // pieces, so the result stays whole.
            if (common.left == result.left)
                result.left = common.right;
            else if (common.right == result.right)
                result.right = common.left;
        } else if (common.left == result.left && common.right == result.right) {
            if (common.top == result.top)
                result.top = common.bottom;
            else if (common.bottom == result.bottom)
                result.bottom = common.top;
        }
    }
    *lprcDst = result;
    return TRUE;
}

BOOL PtInRect(const RECT* lprc, POINT pt) {
    return lprc != nullptr && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL EqualRect(const RECT* lprc1, const RECT* lprc2) {
    if (lprc1 == nullptr || lprc2 == nullptr) return FALSE;
    return lprc1->left == lprc2->left && lprc1->top == lprc2->top && lprc1->right == lprc2->right &&
           lprc1->bottom == lprc2->bottom;
}
