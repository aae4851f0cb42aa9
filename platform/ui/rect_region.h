#pragma once
// A region as a list of non-overlapping rectangles: update regions,
// visible regions and the clip the drawing layer receives.
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova::ui {

bool rect_empty(const RECT& r);
bool intersect_rect(RECT& out, const RECT& a, const RECT& b);

class RectRegion {
public:
    RectRegion() = default;
    explicit RectRegion(const RECT& r);

    bool empty() const { return rects_.empty(); }
    void clear() { rects_.clear(); }
    void add(const RECT& r);
    void add(const RectRegion& other);
    void subtract(const RECT& r);
    void subtract(const RectRegion& other);
    void intersect(const RECT& r);
    void intersect(const RectRegion& other);
    void offset(LONG dx, LONG dy);
    bool contains(LONG x, LONG y) const;
    RECT bounds() const;
    const std::vector<RECT>& rects() const { return rects_; }

private:
    std::vector<RECT> rects_;
};

}  // namespace kestrova::ui
