/*
 * Does set arithmetic on lists of rectangles whose right and bottom edges are exclusive. Both add
 * and subtract rest on cut_out, which splits a rectangle around another; add uses it to store only
 * what isn't covered yet. No operation stores an empty rectangle, so an empty list is the one form
 * of an empty region.
 */
#include "platform/ui/rect_region.h"

#include <algorithm>

namespace kestrova::ui {

// An inverted rectangle counts as empty too.
bool rect_empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

bool intersect_rect(RECT& out, const RECT& a, const RECT& b) {
    out.left = std::max(a.left, b.left);
    out.top = std::max(a.top, b.top);
    out.right = std::min(a.right, b.right);
    out.bottom = std::min(a.bottom, b.bottom);
    // Rectangles that merely touch share nothing, and out is then all zero.
    if (rect_empty(out)) {
        out = RECT{};
        return false;
    }
    return true;
}

RectRegion::RectRegion(const RECT& r) {
    if (!rect_empty(r)) rects_.push_back(r);
}

namespace {
// The parts of `a` outside `cut`, at most four bands.
void cut_out(const RECT& a, const RECT& cut, std::vector<RECT>& out) {
    RECT i;
    if (!intersect_rect(i, a, cut)) {
        out.push_back(a);
        return;
    }
    // The top and bottom bands take the full width and the side bands only the height between, so
    // pieces don't overlap. Cutting (2, 2)-(8, 8) from (0, 0)-(10, 10) leaves (0, 0)-(10, 2), (0,
    // 8)-(10, 10), (0, 2)-(2, 8) and (8, 2)-(10, 8).
    if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}
}  // namespace

void RectRegion::subtract(const RECT& r) {
    if (rect_empty(r) || rects_.empty()) return;
    std::vector<RECT> next;
    next.reserve(rects_.size() + 4);
    for (const RECT& a : rects_) cut_out(a, r, next);
    rects_.swap(next);
}

// Must not be given the region itself: each step replaces the list that the loop would be walking.
void RectRegion::subtract(const RectRegion& other) {
    for (const RECT& r : other.rects_) subtract(r);
}

void RectRegion::add(const RECT& r) {
    if (rect_empty(r)) return;
    // Only the parts of r not covered yet, so the rectangles never overlap.
    std::vector<RECT> pieces{r};
    for (const RECT& a : rects_) {
        std::vector<RECT> next;
        for (const RECT& p : pieces) cut_out(p, a, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void RectRegion::add(const RectRegion& other) {
    for (const RECT& r : other.rects_) add(r);
}

void RectRegion::intersect(const RECT& r) {
    std::vector<RECT> next;
    for (const RECT& a : rects_) {
        RECT i;
        if (intersect_rect(i, a, r)) next.push_back(i);
    }
    rects_.swap(next);
}

// Pairwise overlaps stay disjoint because both lists are.
void RectRegion::intersect(const RectRegion& other) {
    std::vector<RECT> next;
    for (const RECT& a : rects_)
        for (const RECT& b : other.rects_) {
            RECT i;
            if (intersect_rect(i, a, b)) next.push_back(i);
        }
    rects_.swap(next);
}

void RectRegion::offset(LONG dx, LONG dy) {
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

bool RectRegion::contains(LONG x, LONG y) const {
    for (const RECT& r : rects_)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

RECT RectRegion::bounds() const {
    if (rects_.empty()) return RECT{};
    RECT b = rects_.front();
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

}  // namespace kestrova::ui
