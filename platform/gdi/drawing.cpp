// Lines, shapes and pixels: pens with their binary raster operation,
// brushes for interiors, the frame helpers of the user interface.
#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi_internal.h"
#include "platform/ui/ui_constants.h"
#include "platform/ui/window.h"

namespace kestrova::gdi {
namespace {

// The pen reduced to what plotting needs, with its colour already converted for one canvas, so it
// must be used only with the target it was made for. It starts as none, so an early return from
// pen_paint means no drawing.
struct PenPaint {
    bool none = true;
    uint32_t value = 0;
    int width = 1;
    int style = PS_SOLID;
    int mode = R2_COPYPEN;
};

PenPaint pen_paint(Target& t) {
    PenPaint p;
    Pen* pen = find<Pen>(t.dc->s.pen, Kind::pen);
    if (!pen || pen->log.lopnStyle == PS_NULL) return p;
    p.none = false;
    p.value = t.value(pen->log.lopnColor);
    // Widths below 1 mean the thinnest line, so a pen of width 0 still draws one pixel.
    p.width = pen->log.lopnWidth.x < 1 ? 1 : pen->log.lopnWidth.x;
    p.style = static_cast<int>(pen->log.lopnStyle);
    p.mode = t.dc->s.rop2;
    return p;
}

// Draws the pen's square around one point. Width 3 covers x - 1 to x + 1; an even width has its
// extra pixel to the right and below, so width 4 covers x - 1 to x + 2. Each pixel is clipped on
// its own, so a wide pen near an edge is cut and not dropped.
void plot(Target& t, int x, int y, const PenPaint& p) {
    int half = (p.width - 1) / 2;
    uint32_t mask = value_mask(t.canvas.bpp);
    for (int yy = y - half; yy < y - half + p.width; ++yy)
        for (int xx = x - half; xx < x - half + p.width; ++xx) {
            if (!t.visible(xx, yy)) continue;
            // Plain copying needs no read of the old pixel. Other modes combine the pen with it,
            // and the mask removes bits beyond the pixel's depth, which inverting operations would
            // set.
            uint32_t v = p.mode == R2_COPYPEN ? p.value : rop2(p.mode, p.value, get_px(t.canvas, xx, yy)) & mask;
            put_px(t.canvas, xx, yy, v);
        }
    t.touched(RECT{x - half, y - half, x - half + p.width, y - half + p.width});
}

// Tells whether step k of a line is drawn. A dash is 18 steps on and 6 off; dash-dot repeats every
// 30 steps, with 18 on, 6 off, 3 on and 3 off. Step 25 is thus inside the dot and step 28 in the
// gap after it.
bool style_on(int style, int k) {
    switch (style) {
        case PS_DOT: return (k % 2) == 0;
        case PS_DASH: return (k % 24) < 18;
        case PS_DASHDOT: return (k % 30) < 18 || ((k % 30) >= 24 && (k % 30) < 27);
        case PS_DASHDOTDOT: return (k % 36) < 18 || ((k % 36) >= 24 && (k % 36) < 27) || ((k % 36) >= 30 && (k % 36) < 33);
        default: return true;
    }
}

// A line from (x0, y0) to (x1, y1), canvas pixels, the end point not drawn.
void line(Target& t, int x0, int y0, int x1, int y1, const PenPaint& p) {
    if (p.none) return;
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Bresenham's method, with dy kept negative so that one error term serves all directions. From
    // (0, 0) to (3, 1) it starts at 2 and plots (0, 0), (1, 0) and (2, 1). Leaving out the end
    // lets joined segments share a corner without plotting it twice, which would cancel out in an
    // XOR mode.
    int err = dx + dy;
    int k = 0;
    while (x0 != x1 || y0 != y1) {
        // The counter advances on skipped steps as well, or the pattern would stop at its first
        // gap. It starts again at 0 with each call, so each segment of a shape begins with a dash.
        if (style_on(p.style, k++)) plot(t, x0, y0, p);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Widens a binary raster operation to the ternary code used for fills. Mode minus 1 is a truth
// table over pen and destination; each of its entries is copied for both source values, so the
// source has no effect. R2_COPYPEN, 13, gives 12 and then 0xF0; R2_XORPEN, 7, gives 6 and then
// 0x5A.
uint8_t rop3_of_rop2(int mode) {
    int t = mode - 1;
    uint8_t code = 0;
    for (int i = 0; i < 8; ++i) {
        int p = (i >> 2) & 1, d = i & 1;
        if ((t >> ((p << 1) | d)) & 1) code = static_cast<uint8_t>(code | (1 << i));
    }
    return code;
}

void fill_interior(Target& t, const RECT& r) {
    BrushPaint b = brush_paint(t, t.dc->s.brush);
    if (b.none) return;
    fill_canvas_rect(t, r, b, rop3_of_rop2(t.dc->s.rop2));
}

// Fills x0 up to but not including x1 in one row. Empty or reversed spans are dropped, so callers
// need not check narrow rows themselves.
void fill_span(Target& t, int y, int x0, int x1, const BrushPaint& b, uint8_t code) {
    if (x1 <= x0) return;
    fill_canvas_rect(t, RECT{x0, y, x1, y + 1}, b, code);
}

// Puts swapped corners in order before shifting them, so callers may give a rectangle from any
// corner. Left 10 and right 2 with offset 100 give 102 to 110.
RECT to_canvas(const Target& t, int l, int tp, int r, int b) {
    if (l > r) std::swap(l, r);
    if (tp > b) std::swap(tp, b);
    return RECT{l + t.offset.x, tp + t.offset.y, r + t.offset.x, b + t.offset.y};
}

// Row extents of the ellipse inscribed in r: for each row, [left, right].
struct EllipseRows {
    std::vector<int> left, right;
};
EllipseRows ellipse_rows(const RECT& r) {
    EllipseRows e;
    // Centre and radii are measured between pixel centres, hence the - 1. For a 5 by 5 box at 0
    // the centre is 2 and the radius 2: row 0 is the single pixel 2, and row 1 runs from 0 to 4.
    double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
    double a = (r.right - r.left - 1) / 2.0, b = (r.bottom - r.top - 1) / 2.0;
    for (int y = r.top; y < r.bottom; ++y) {
        // A box one row high has radius 0; treating its row as the middle one avoids dividing by
        // zero and gives the full width. The test on the next line keeps rounding from producing
        // the root of a negative number.
        double v = b > 0 ? (y - cy) / b : 0;
        double h = v * v >= 1 ? 0 : a * std::sqrt(1 - v * v);
        e.left.push_back(static_cast<int>(std::lround(cx - h)));
        e.right.push_back(static_cast<int>(std::lround(cx + h)));
    }
    return e;
}

// The outline pixels of the ellipse, filtered by an angle test.
template <class Keep>
void ellipse_outline(Target& t, const RECT& r, const PenPaint& p, Keep&& keep) {
    // An empty box has no rows, and indexing the extents below relies on at least one.
    if (p.none || r.right - r.left < 1 || r.bottom - r.top < 1) return;
    EllipseRows e = ellipse_rows(r);
    int rows = r.bottom - r.top;
    for (int i = 0; i < rows; ++i) {
        int y = r.top + i;
        // Reach towards the neighbouring rows so that steep parts have no gaps.
        int to = e.left[i], from = e.right[i];
        for (int nb : {i - 1, i + 1}) {
            if (nb < 0 || nb >= rows) continue;
            to = std::max(to, e.left[nb] - 1);
            from = std::min(from, e.right[nb] + 1);
        }
        // Keeps the left and right runs apart where they meet, so that no pixel is plotted twice.
        // In the 5 by 5 example, row 1 reaches towards pixel 2 of row 0, which gives the runs 0 to
        // 1 and 3 to 4.
        to = std::min(to, e.right[i]);
        from = std::max(from, to + 1);
        for (int x = e.left[i]; x <= to; ++x)
            if (keep(x, y)) plot(t, x, y, p);
        for (int x = from; x <= e.right[i]; ++x)
            if (keep(x, y)) plot(t, x, y, p);
        // Matters for a box one row high, which has no neighbours to reach for: with width 5 the
        // runs give only pixels 0 and 4, and this adds 1 to 3.
        if (i == 0 || i == rows - 1)
            for (int x = e.left[i] + 1; x < e.right[i]; ++x)
                if (keep(x, y)) plot(t, x, y, p);
    }
}

}  // namespace
}  // namespace kestrova::gdi

using namespace kestrova::gdi;

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return FALSE;
    record_call(dc, [=](HDC t) { MoveToEx(t, x, y, nullptr); });
    if (old) *old = dc->s.pos;
    dc->s.pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return FALSE;
    POINT from = dc->s.pos;
    // The position moves before anything can return, so it is right for the next LineTo even when
    // the call is only recorded or the target cannot be opened.
    dc->s.pos = POINT{x, y};
    if (record_call(dc, [=](HDC t) { LineTo(t, x, y); })) return TRUE;
    Target t;
    if (!t.open(dc)) return FALSE;
    line(t, from.x + t.offset.x, from.y + t.offset.y, x + t.offset.x, y + t.offset.y, pen_paint(t));
    return TRUE;
}

// Built from MoveToEx and LineTo, so a metafile receives those single calls and not a Polyline.
// Reading the position first also checks the handle before anything is changed.
BOOL Polyline(HDC hdc, const POINT* pts, int count) {
    if (!pts || count < 2) return FALSE;
    POINT saved{};
    if (!GetCurrentPositionEx(hdc, &saved)) return FALSE;
    MoveToEx(hdc, pts[0].x, pts[0].y, nullptr);
    for (int i = 1; i < count; ++i) LineTo(hdc, pts[i].x, pts[i].y);
    MoveToEx(hdc, saved.x, saved.y, nullptr);  // Polyline leaves the position alone
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !pts || count < 2) return FALSE;
    // The points are copied because playback happens later, when the caller's array may be gone;
    // the recorded call owns its own copy.
    std::vector<POINT> copy(pts, pts + count);
    if (record_call(dc, [copy](HDC t) { Polygon(t, copy.data(), static_cast<int>(copy.size())); })) return TRUE;
    Target t;
    if (!t.open(dc)) return FALSE;
    std::vector<POINT> p(copy);
    for (POINT& q : p) {
        q.x += t.offset.x;
        q.y += t.offset.y;
    }
    BrushPaint b = brush_paint(t, dc->s.brush);
    if (!b.none) {
        uint8_t code = rop3_of_rop2(dc->s.rop2);
        int ymin = p[0].y, ymax = p[0].y;
        for (const POINT& q : p) {
            ymin = std::min(ymin, static_cast<int>(q.y));
            ymax = std::max(ymax, static_cast<int>(q.y));
        }
        for (int y = ymin; y < ymax; ++y) {
            // Rows are sampled at their middle. Vertices have whole coordinates and so never lie
            // on the sample line: horizontal edges are left out, each crossing counts once, and
            // the division below cannot be by zero.
            double sy = y + 0.5;
            std::vector<std::pair<double, int>> xs;
            for (size_t i = 0; i < p.size(); ++i) {
                const POINT& a = p[i];
                const POINT& c = p[(i + 1) % p.size()];
                if ((a.y <= sy && c.y > sy) || (c.y <= sy && a.y > sy)) {
                    double x = a.x + (sy - a.y) * (c.x - a.x) / static_cast<double>(c.y - a.y);
                    xs.emplace_back(x, c.y > a.y ? 1 : -1);
                }
            }
            std::sort(xs.begin(), xs.end());
            int winding = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                winding += xs[i].second;
                // WINDING adds the edge directions and fills while the sum is not zero, so
                // overlapping loops in the same direction stay filled. Otherwise every second gap
                // between crossings is filled, which leaves such overlaps empty.
                bool inside = dc->s.poly_fill == WINDING ? winding != 0 : (i % 2) == 0;
                // Takes the pixels whose centres lie between the crossings. Edges at 0 and 4 give
                // ceil(-0.5) = 0 and ceil(3.5) = 4, so pixels 0 to 3 are filled, and a neighbour
                // starting at 4 does not overlap.
                if (inside) fill_span(t, y, static_cast<int>(std::ceil(xs[i].first - 0.5)), static_cast<int>(std::ceil(xs[i + 1].first - 0.5)), b, code);
            }
        }
    }
    // The outline comes after the fill so that it stays on top. The index wraps round, which
    // closes the figure from the last point to the first.
    PenPaint pen = pen_paint(t);
    for (size_t i = 0; i < p.size(); ++i) {
        const POINT& a = p[i];
        const POINT& c = p[(i + 1) % p.size()];
        line(t, a.x, a.y, c.x, c.y, pen);
    }
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return FALSE;
    if (record_call(dc, [=](HDC t) { Rectangle(t, left, top, right, bottom); })) return TRUE;
    Target t;
    if (!t.open(dc)) return FALSE;
    RECT r = to_canvas(t, left, top, right, bottom);
    PenPaint p = pen_paint(t);
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return TRUE;
    // The pen draws just inside the rectangle; the brush fills what it encloses.
    int w = p.none ? 0 : p.width;
    // Without a pen the filled area ends one pixel earlier at the right and bottom, as on Windows.
    // With a pen of width 2, a box from 0 to 10 is filled from 2 to 8.
    if (p.none) fill_interior(t, RECT{r.left, r.top, r.right - 1, r.bottom - 1});
    else fill_interior(t, RECT{r.left + w, r.top + w, r.right - w, r.bottom - w});
    if (!p.none) {
        // A wide border is drawn as nested frames one pixel wide, since a wide pen centred on the
        // edge would spill outside the box. Each side leaves out its end point, where the next
        // side begins, so a corner is plotted once per frame.
        PenPaint thin = p;
        thin.width = 1;
        for (int k = 0; k < w; ++k) {
            RECT e{r.left + k, r.top + k, r.right - k, r.bottom - k};
            if (e.right - e.left < 1 || e.bottom - e.top < 1) break;
            line(t, e.left, e.top, e.right - 1, e.top, thin);
            line(t, e.right - 1, e.top, e.right - 1, e.bottom - 1, thin);
            line(t, e.right - 1, e.bottom - 1, e.left, e.bottom - 1, thin);
            line(t, e.left, e.bottom - 1, e.left, e.top, thin);
        }
    }
    return TRUE;
}

// The two corner sizes are ignored, and a metafile records the call as a Rectangle.
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int, int) {
    // Corners are drawn square: no caller relies on their roundness.
    return Rectangle(hdc, left, top, right, bottom);
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return FALSE;
    if (record_call(dc, [=](HDC t) { Ellipse(t, left, top, right, bottom); })) return TRUE;
    Target t;
    if (!t.open(dc)) return FALSE;
    RECT r = to_canvas(t, left, top, right, bottom);
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return TRUE;
    BrushPaint b = brush_paint(t, dc->s.brush);
    if (!b.none) {
        EllipseRows e = ellipse_rows(r);
        uint8_t code = rop3_of_rop2(dc->s.rop2);
        // Fills strictly between the row's two outermost pixels, which are left to the outline. A
        // row one pixel wide gives a reversed span, and fill_span drops it.
        for (int i = 0; i < r.bottom - r.top; ++i) fill_span(t, r.top + i, e.left[i] + 1, e.right[i], b, code);
    }
    ellipse_outline(t, r, pen_paint(t), [](int, int) { return true; });
    return TRUE;
}

namespace {
// Common body of Arc and Pie, which differ in the two radius lines and in the name recorded for
// playback. The two points only give directions from the centre and need not lie on the ellipse.
// The arc runs counter-clockwise from the first to the second.
BOOL arc_like(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2, bool pie) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return FALSE;
    if (record_call(dc, [=](HDC t) {
            if (pie) Pie(t, left, top, right, bottom, x1, y1, x2, y2);
            else Arc(t, left, top, right, bottom, x1, y1, x2, y2);
        }))
        return TRUE;
    Target t;
    if (!t.open(dc)) return FALSE;
    RECT r = to_canvas(t, left, top, right, bottom);
    double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
    // Angles grow counter-clockwise on screen (y points down).
    auto angle = [&](double x, double y) {
        double a = std::atan2(-(y - cy), x - cx);
        return a < 0 ? a + 2 * M_PI : a;
    };
    double a1 = angle(x1 + t.offset.x, y1 + t.offset.y), a2 = angle(x2 + t.offset.x, y2 + t.offset.y);
    // Equal directions mean the whole ellipse. This is tested apart from the sweep because
    // rounding could turn a full turn into one of almost nothing.
    bool full = std::fabs(a1 - a2) < 1e-9;
    double sweep = a2 - a1;
    // Brings the sweep into the range above 0 up to a full turn. From 90 degrees to 0 the
    // difference is -90, so the sweep is 270: a pixel at 180 lies 90 past the start and is kept,
    // while one at 45 lies 315 past it and is dropped.
    if (sweep <= 0) sweep += 2 * M_PI;
    PenPaint p = pen_paint(t);
    ellipse_outline(t, r, p, [&](int x, int y) {
        if (full) return true;
        double a = angle(x, y) - a1;
        if (a < 0) a += 2 * M_PI;
        return a <= sweep;
    });
    if (pie) {
        double rx = (r.right - r.left - 1) / 2.0, ry = (r.bottom - r.top - 1) / 2.0;
        int ex1 = static_cast<int>(std::lround(cx + rx * std::cos(a1))), ey1 = static_cast<int>(std::lround(cy - ry * std::sin(a1)));
        int ex2 = static_cast<int>(std::lround(cx + rx * std::cos(a2))), ey2 = static_cast<int>(std::lround(cy - ry * std::sin(a2)));
        int icx = static_cast<int>(std::lround(cx)), icy = static_cast<int>(std::lround(cy));
        line(t, icx, icy, ex1, ey1, p);
        line(t, icx, icy, ex2, ey2, p);
    }
    return TRUE;
}
}  // namespace

BOOL Arc(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return arc_like(hdc, l, t, r, b, x1, y1, x2, y2, false); }
BOOL Pie(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return arc_like(hdc, l, t, r, b, x1, y1, x2, y2, true); }

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !rect) return 0;
    RECT rc = *rect;
    if (dc->type == DcType::metafile) {
        // A solid brush is kept by colour: the caller may delete it before playback.
        Brush* b = find<Brush>(brush, Kind::brush);
        // Other brushes, stock ones included, are recorded by handle and must still exist at
        // playback.
        if (b && b->log.lbStyle == BS_SOLID && !b->stock) {
            COLORREF c = b->log.lbColor;
            record_call(dc, [rc, c](HDC t) {
                HBRUSH tmp = CreateSolidBrush(c);
                FillRect(t, &rc, tmp);
                DeleteObject(tmp);
            });
        } else {
            record_call(dc, [rc, brush](HDC t) { FillRect(t, &rc, brush); });
        }
        return 1;
    }
    Target t;
    if (!t.open(dc)) return 0;
    BrushPaint b = brush_paint(t, brush);
    if (b.none) return 1;
    RECT r{rc.left + t.offset.x, rc.top + t.offset.y, rc.right + t.offset.x, rc.bottom + t.offset.y};
    // 0xF0 copies the brush over the old pixels; the DC's binary raster mode plays no part here,
    // unlike in the shapes.
    fill_canvas_rect(t, r, b, 0xF0);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
    // Four strips, each one pixel thick and inside the rectangle. They overlap at the corners,
    // which does no harm because FillRect overwrites and does not combine.
    RECT sides[4] = {{rect->left, rect->top, rect->right, rect->top + 1},
                     {rect->left, rect->bottom - 1, rect->right, rect->bottom},
                     {rect->left, rect->top, rect->left + 1, rect->bottom},
                     {rect->right - 1, rect->top, rect->right, rect->bottom}};
    for (const RECT& s : sides) FillRect(hdc, &s, brush);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    if (!rect) return FALSE;
    return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !rect) return FALSE;
    RECT rc = *rect;
    if (record_call(dc, [rc](HDC t) { DrawFocusRect(t, &rc); })) return TRUE;
    Target t;
    if (!t.open(dc)) return FALSE;
    // Every other pixel of the frame inverted: drawing it twice removes it.
    uint32_t white = t.value(RGB(255, 255, 255));
    uint32_t mask = value_mask(t.canvas.bpp);
    RECT r{rc.left + t.offset.x, rc.top + t.offset.y, rc.right + t.offset.x, rc.bottom + t.offset.y};
    auto dot = [&](int x, int y) {
        // The pattern follows canvas coordinates, not the rectangle's corner, so a second call
        // with the same rectangle hits the same pixels and restores them.
        if (((x + y) & 1) || !t.visible(x, y)) return;
        put_px(t.canvas, x, y, (get_px(t.canvas, x, y) ^ white) & mask);
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // A rectangle one row high has the same top and bottom row; inverting it twice would make
        // it vanish. The loop over the sides guards one-column rectangles in the same way and
        // skips the corner rows already done.
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
    t.touched(r);
    return TRUE;
}

// Draws up to two nested rings, outer then inner, each one pixel wide and only on the sides named
// in flags. The bottom and right go first, so the top and left colour wins in the corners they
// share.
BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    if (!rect) return FALSE;
    RECT r = *rect;
    auto side = [&](int colour, bool top_left) {
        HBRUSH b = GetSysColorBrush(colour);
        if (top_left) {
            if (flags & BF_TOP) {
                RECT s{r.left, r.top, r.right, r.top + 1};
                FillRect(hdc, &s, b);
            }
            if (flags & BF_LEFT) {
                RECT s{r.left, r.top, r.left + 1, r.bottom};
                FillRect(hdc, &s, b);
            }
        } else {
            if (flags & BF_BOTTOM) {
                RECT s{r.left, r.bottom - 1, r.right, r.bottom};
                FillRect(hdc, &s, b);
            }
            if (flags & BF_RIGHT) {
                RECT s{r.right - 1, r.top, r.right, r.bottom};
                FillRect(hdc, &s, b);
            }
        }
    };
    // Moves in only on the sides that were drawn, so the middle fill reaches right up to an edge
    // that was left out. With both rings on all sides, a box from 0 to 10 shrinks to 2 to 8, which
    // BF_ADJUST hands back to the caller.
    auto shrink = [&] {
        if (flags & BF_LEFT) ++r.left;
        if (flags & BF_TOP) ++r.top;
        if (flags & BF_RIGHT) --r.right;
        if (flags & BF_BOTTOM) --r.bottom;
    };
    if (edge & BDR_OUTER) {
        bool raised = edge & BDR_RAISEDOUTER;
        side(raised ? COLOR_3DDKSHADOW : COLOR_3DHILIGHT, false);
        side(raised ? COLOR_3DLIGHT : COLOR_3DSHADOW, true);
        shrink();
    }
    if (edge & BDR_INNER) {
        bool raised = edge & BDR_RAISEDINNER;
        side(raised ? COLOR_3DSHADOW : COLOR_3DLIGHT, false);
        side(raised ? COLOR_3DHILIGHT : COLOR_3DDKSHADOW, true);
        shrink();
    }
    if (flags & BF_MIDDLE) FillRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

// Returns the colour really stored, which can differ from the one asked for on a canvas with few
// colours. A clipped pixel gives CLR_INVALID, which SetPixelV turns into FALSE. When recorded, the
// requested colour is returned, as there is no canvas yet to match it against.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return CLR_INVALID;
    if (record_call(dc, [=](HDC t) { SetPixel(t, x, y, colour); })) return colour;
    Target t;
    if (!t.open(dc)) return CLR_INVALID;
    int cx = x + t.offset.x, cy = y + t.offset.y;
    if (!t.visible(cx, cy)) return CLR_INVALID;
    uint32_t v = t.value(colour);
    put_px(t.canvas, cx, cy, v);
    t.touched(RECT{cx, cy, cx + 1, cy + 1});
    return colour_of_value(t.canvas, v);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF colour) { return SetPixel(hdc, x, y, colour) != CLR_INVALID; }

// A bad handle, a metafile and a point outside the clip all give CLR_INVALID, so the clip limits
// reading as well as drawing.
COLORREF GetPixel(HDC hdc, int x, int y) {
    Guard g(gdi_mutex());
    Target t;
    if (!t.open(find_dc(hdc))) return CLR_INVALID;
    int cx = x + t.offset.x, cy = y + t.offset.y;
    if (!t.visible(cx, cy)) return CLR_INVALID;
    return colour_of_value(t.canvas, get_px(t.canvas, cx, cy));
}
