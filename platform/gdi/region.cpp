// Regions (lists of rectangles) and the clip of device contexts.
#include "platform/gdi/gdi_internal.h"

namespace kestrova::gdi {
namespace {

// Implements region objects as rectangle lists and keeps each DC's own clip as such a list in
// device coordinates. Handles are looked up and changed under gdi_mutex, and most results are
// summed up as empty, one rectangle or several. An unset user_clip means no restriction; the clip
// calls then start from a huge rectangle. Selecting a region copies its rectangles, so the region
// and the clip live on independently. GetClipBox, PtVisible and RectVisible instead ask the clip
// of a Target opened on the DC.
int region_type(const RectRegion& r) {
    if (r.empty()) return NULLREGION;
    return r.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Swaps reversed edges so that left <= right and top <= bottom: (10, 5, 2, 8) becomes (2, 5, 10,
// 8).
RECT ordered(int l, int t, int r, int b) {
    RECT rc{l < r ? l : r, t < b ? t : b, l < r ? r : l, t < b ? b : t};
    return rc;
}

Region* region(HRGN h) { return find<Region>(h, Kind::region); }

}  // namespace
}  // namespace kestrova::gdi

using namespace kestrova::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    Guard g(gdi_mutex());
    auto r = std::make_unique<Region>();
    RECT rc = ordered(left, top, right, bottom);
    // A rectangle without area is not added, so the caller gets a valid handle to an empty region,
    // not a failure. ExtSelectClipRgn relies on this for its scratch region.
    if (!kestrova::ui::rect_empty(rc)) r->rgn.add(rc);
    return static_cast<HRGN>(register_object(std::move(r)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
    Guard g(gdi_mutex());
    Region* r = region(h);
    if (!r) return FALSE;
    r->rgn.clear();
    RECT rc = ordered(left, top, right, bottom);
    if (!kestrova::ui::rect_empty(rc)) r->rgn.add(rc);
    return TRUE;
}

// The destination must already exist and may also be a source, since the result is built in a copy
// and moved in last. An unknown mode therefore leaves it unchanged. RGN_COPY does not look at b.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    Guard g(gdi_mutex());
    Region* d = region(dest);
    Region* ra = region(a);
    Region* rb = mode == RGN_COPY ? nullptr : region(b);
    if (!d || !ra || (mode != RGN_COPY && !rb)) return ERROR;
    RectRegion out = ra->rgn;
    switch (mode) {
        case RGN_COPY: break;
        case RGN_AND: out.intersect(rb->rgn); break;
        case RGN_OR: out.add(rb->rgn); break;
        case RGN_DIFF: out.subtract(rb->rgn); break;
        // The union less the overlap. For spans 0-10 and 5-15 the overlap is 5-10, leaving 0-5 and
        // 10-15.
        case RGN_XOR: {
            RectRegion both = ra->rgn;
            both.intersect(rb->rgn);
            out.add(rb->rgn);
            out.subtract(both);
            break;
        }
        default: return ERROR;
    }
    d->rgn = std::move(out);
    return region_type(d->rgn);
}

int OffsetRgn(HRGN h, int dx, int dy) {
    Guard g(gdi_mutex());
    Region* r = region(h);
    if (!r) return ERROR;
    r->rgn.offset(dx, dy);
    return region_type(r->rgn);
}

// An empty region gives an all-zero rectangle; bounds() is asked only when there is something to
// bound.
int GetRgnBox(HRGN h, LPRECT rect) {
    Guard g(gdi_mutex());
    Region* r = region(h);
    if (!r || !rect) return ERROR;
    *rect = r->rgn.empty() ? RECT{} : r->rgn.bounds();
    return region_type(r->rgn);
}

BOOL PtInRegion(HRGN h, int x, int y) {
    Guard g(gdi_mutex());
    Region* r = region(h);
    return r && r->rgn.contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN h, const RECT* rect) {
    Guard g(gdi_mutex());
    Region* r = region(h);
    if (!r || !rect) return FALSE;
    // Works on a copy because intersect changes its object. Any overlap counts, not only full
    // containment.
    RectRegion t = r->rgn;
    t.intersect(*rect);
    return t.empty() ? FALSE : TRUE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    Guard g(gdi_mutex());
    Region* ra = region(a);
    Region* rb = region(b);
    if (!ra || !rb) return FALSE;
    // The same area can be cut into different rectangles, so the lists are not compared. Both
    // differences are needed: if a lies inside b, the first alone is empty although the regions
    // differ.
    RectRegion x = ra->rgn;
    x.subtract(rb->rgn);
    RectRegion y = rb->rgn;
    y.subtract(ra->rgn);
    return x.empty() && y.empty() ? TRUE : FALSE;
}

BOOL FillRgn(HDC hdc, HRGN h, HBRUSH brush) {
    std::vector<RECT> rects;
    {
        Guard g(gdi_mutex());
        Region* r = region(h);
        if (!r) return FALSE;
        // The rectangles are copied so that drawing runs without this lock held; a later change to
        // the region does not affect the fill.
        rects = r->rgn.rects();
    }
    for (const RECT& rc : rects) FillRect(hdc, &rc, brush);
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN h) {
    HBRUSH brush = static_cast<HBRUSH>(GetCurrentObject(hdc, OBJ_BRUSH));
    return FillRgn(hdc, h, brush);
}

// A null region removes the clip, through the RGN_COPY case of ExtSelectClipRgn.
int SelectClipRgn(HDC hdc, HRGN h) { return ExtSelectClipRgn(hdc, h, RGN_COPY); }

int ExtSelectClipRgn(HDC hdc, HRGN h, int mode) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return ERROR;
    Region* r = region(h);
    // A handle that is no region can only mean removing the clip, so it is an error in the other
    // modes. The unrestricted result is reported as SIMPLEREGION.
    if (!r) {
        if (mode != RGN_COPY) return ERROR;
        dc->s.user_clip.reset();
        record_call(dc, [](HDC t) { SelectClipRgn(t, nullptr); });
        return SIMPLEREGION;
    }
    if (dc->type == DcType::metafile) {
        // The target's own clip is kept at playback; the recording narrows it.
        RectRegion copy = r->rgn;
        // The rectangles are captured by value because the caller may change or delete the region
        // before playback.
        record_call(dc, [copy, mode](HDC t) {
            HRGN tmp = CreateRectRgn(0, 0, 0, 0);
            if (Region* tr = find<Region>(tmp, Kind::region)) tr->rgn = copy;
            ExtSelectClipRgn(t, tmp, mode == RGN_COPY ? RGN_AND : mode);
            // The scratch region can go at once, since the DC has taken its own copy of the
            // rectangles.
            DeleteObject(tmp);
        });
    }
    // RGN_DIFF needs something to subtract from, so a missing clip is stood in for by a rectangle
    // reaching 2^28 each way, which leaves room in an int for later offsets.
    RectRegion current;
    if (dc->s.user_clip) current = *dc->s.user_clip;
    else current = RectRegion(RECT{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28});
    switch (mode) {
        case RGN_COPY: current = r->rgn; break;
        case RGN_AND: current.intersect(r->rgn); break;
        case RGN_OR: current.add(r->rgn); break;
        case RGN_DIFF: current.subtract(r->rgn); break;
        default: return ERROR;
    }
    dc->s.user_clip = current;
    return region_type(current);
}

namespace {
// Clip rectangles arrive in logical coordinates; the clip is kept in device ones.
RECT to_device(Dc* dc, int l, int t, int r, int b) {
    // Only the origins are applied, no scaling. With the window origin at (100, 50) and the
    // viewport origin at (10, 20) the shift is (-90, -30), so (100, 50, 200, 150) becomes (10, 20,
    // 110, 120).
    int dx = dc->s.viewport_org.x - dc->s.window_org.x;
    int dy = dc->s.viewport_org.y - dc->s.window_org.y;
    RECT rc = ordered(l + dx, t + dy, r + dx, b + dy);
    return rc;
}
// The caller gets a copy to modify and must store it back in user_clip.
RectRegion current_or_all(Dc* dc) {
    if (dc->s.user_clip) return *dc->s.user_clip;
    return RectRegion(RECT{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28});
}
}  // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return ERROR;
    // Records the logical coordinates, so playback converts them with the origins of the DC it
    // plays to.
    record_call(dc, [=](HDC t) { IntersectClipRect(t, left, top, right, bottom); });
    RectRegion c = current_or_all(dc);
    c.intersect(to_device(dc, left, top, right, bottom));
    dc->s.user_clip = c;
    return region_type(c);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return ERROR;
    record_call(dc, [=](HDC t) { ExcludeClipRect(t, left, top, right, bottom); });
    RectRegion c = current_or_all(dc);
    // With no clip set this cuts a hole in the huge rectangle, so the result has several pieces
    // and is reported as COMPLEXREGION.
    c.subtract(to_device(dc, left, top, right, bottom));
    dc->s.user_clip = c;
    return region_type(c);
}

// The distances are applied to the device clip as they are. Without a clip there is nothing to
// move and the call succeeds.
int OffsetClipRgn(HDC hdc, int dx, int dy) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return ERROR;
    if (!dc->s.user_clip) return SIMPLEREGION;
    dc->s.user_clip->offset(dx, dy);
    return region_type(*dc->s.user_clip);
}

int GetClipBox(HDC hdc, LPRECT rect) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !rect) return ERROR;
    // Recordings answer with a fixed rectangle of 2^27 each way and do not open a Target.
    if (dc->type == DcType::metafile) {
        *rect = RECT{-(1 << 27), -(1 << 27), 1 << 27, 1 << 27};
        return SIMPLEREGION;
    }
    Target t;
    t.open(dc);
    if (t.clip.empty()) {
        *rect = RECT{};
        return NULLREGION;
    }
    // Takes the target's offset off again, the reverse of what PtVisible adds: with offset (30,
    // 40), a box of (30, 40, 130, 90) is returned as (0, 0, 100, 50).
    RECT b = t.clip_box;
    *rect = RECT{b.left - t.offset.x, b.top - t.offset.y, b.right - t.offset.x, b.bottom - t.offset.y};
    return t.clip.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Returns -1 for a bad handle, 0 when no clip is set, leaving h as it was, and 1 when the clip was
// copied into h. The copied rectangles are in device coordinates.
int GetClipRgn(HDC hdc, HRGN h) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    Region* r = region(h);
    if (!dc || !r) return -1;
    if (!dc->s.user_clip) return 0;
    r->rgn = *dc->s.user_clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    Guard g(gdi_mutex());
    Target t;
    // A target that cannot be opened counts as not visible.
    if (!t.open(find_dc(hdc))) return FALSE;
    return t.visible(x + t.offset.x, y + t.offset.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    Guard g(gdi_mutex());
    Target t;
    if (!rect || !t.open(find_dc(hdc))) return FALSE;
    // The target's clip is copied before it is cut down; one shared pixel is enough for TRUE.
    RectRegion c = t.clip;
    c.intersect(RECT{rect->left + t.offset.x, rect->top + t.offset.y, rect->right + t.offset.x, rect->bottom + t.offset.y});
    return c.empty() ? FALSE : TRUE;
}
