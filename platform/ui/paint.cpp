/*
 * Tracks which parts of windows must be drawn again and hands out device contexts clipped to what
 * shows on screen. Invalidating adds to a window's update region, kept in client coordinates, and
 * wakes its thread; find_paint_window then picks a window, whose WM_PAINT handler draws between
 * BeginPaint and EndPaint. BeginPaint takes the update region away and turns it into a clip in
 * screen coordinates. The window manager's mutex guards this state and is released before a
 * message is sent, because handlers call back into these functions.
 */
#include <algorithm>
#include <cstring>

#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/last_error.h"
#include "platform/ui/gdi_seam.h"
#include "platform/ui/wm_internal.h"
#include "platform/base/host_slot.h"

namespace kestrova::ui {

namespace {
kestrova::HostSlot<DrawingHost> g_drawing_host;
}  // namespace

DrawingHost& GetDrawingHost() { return g_drawing_host.get(); }
void SetDrawingHost(DrawingHost* host) { g_drawing_host.set(host); }

// The result is a copy in screen coordinates; it can be out of date as soon as the lock is
// released and a window moves.
RectRegion visible_region(HWND hwnd, bool client_area) {
    detail::Guard g(detail::wm().mutex);
    return detail::visible_region_locked(detail::win(hwnd), client_area);
}

std::vector<RECT> visible_rects(HWND hwnd, bool client_area) { return visible_region(hwnd, client_area).rects(); }

// An unknown window gives (0, 0), as does a client area at the screen's corner, so the result
// can't tell whether the window exists.
POINT client_origin(HWND hwnd) {
    detail::Guard g(detail::wm().mutex);
    detail::Window* w = detail::win(hwnd);
    if (!w) return POINT{};
    RECT r = detail::client_screen_rect(w);
    return POINT{r.left, r.top};
}

POINT window_origin(HWND hwnd) {
    detail::Guard g(detail::wm().mutex);
    detail::Window* w = detail::win(hwnd);
    if (!w) return POINT{};
    RECT r = detail::window_screen_rect(w);
    return POINT{r.left, r.top};
}

uint64_t layout_generation() {
    detail::Guard g(detail::wm().mutex);
    return detail::wm().layout_generation;
}

RectRegion update_region(HWND hwnd) {
    detail::Guard g(detail::wm().mutex);
    detail::Window* w = detail::win(hwnd);
    return w ? w->update : RectRegion();
}

// Holds something only between BeginPaint and EndPaint. Empty can also mean a paint is running but
// none of its area is visible.
RectRegion paint_clip_region(HWND hwnd) {
    detail::Guard g(detail::wm().mutex);
    detail::Window* w = detail::win(hwnd);
    return w && w->painting ? w->paint_clip : RectRegion();
}

void invalidate_region(HWND hwnd, const RectRegion& region, bool erase) {
    detail::Guard g(detail::wm().mutex);
    detail::Window* w = detail::win(hwnd);
    if (w) detail::invalidate_locked(w, region, erase, !(w->style & WS_CLIPCHILDREN));
}

// Only the region shrinks: a pending erase or frame repaint stays due even when nothing is left to
// paint.
void validate_region(HWND hwnd, const RectRegion& region) {
    detail::Guard g(detail::wm().mutex);
    detail::Window* w = detail::win(hwnd);
    if (w) w->update.subtract(region);
}

// COLORREF keeps red in its lowest byte and the surface keeps it highest, so the channels are
// split and packed again. A depth other than 16 or 32 gets an index into the 256-entry system
// palette.
uint32_t surface_value_for(COLORREF colour) {
    int bpp = display::ScreenSurface::instance().format().bits_per_pixel;
    int r = GetRValue(colour), gr = GetGValue(colour), b = GetBValue(colour);
    // Keeps the top 5, 6 and 5 bits: (255, 128, 0) becomes 31, 32 and 0, packed as 0xFC00.
    if (bpp == 16) return static_cast<uint32_t>(((r >> 3) << 11) | ((gr >> 2) << 5) | (b >> 3));
    if (bpp == 32) return static_cast<uint32_t>((r << 16) | (gr << 8) | b);
    PALETTEENTRY pal[256];
    display::SystemPalette::instance().get_entries(0, 256, pal);
    uint32_t best = 0;
    long best_d = -1;
    for (uint32_t i = 0; i < 256; ++i) {
        long dr = pal[i].peRed - r, dg = pal[i].peGreen - gr, db = pal[i].peBlue - b;
        long d = dr * dr + dg * dg + db * db;
        // The nearest entry by squared distance wins; on a tie the lower index stays. A negative
        // best_d means no entry has been tried yet.
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

}  // namespace kestrova::ui

namespace kestrova::ui::detail {

namespace {
// The client area in its own coordinates. A window smaller than its frame gives an empty
// rectangle, not an inverted one.
RECT client_bounds(const Window* w) {
    return RECT{0, 0, std::max<LONG>(0, width(w->rect) - w->insets.left - w->insets.right),
                std::max<LONG>(0, height(w->rect) - w->insets.top - w->insets.bottom)};
}

// internal_paint asks for a WM_PAINT even when no area is invalid.
bool needs_paint(const Window* w) { return (!w->update.empty() || w->internal_paint) && shown_on_screen(w); }

// Parents before children, lower siblings before upper ones: what is on top
// paints last.
HWND paint_search(const Window* w, DWORD thread) {
    // A hidden or minimized window rules out everything below it, so its children aren't searched.
    if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) return nullptr;
    // A window already between BeginPaint and EndPaint isn't picked again. One that fails this
    // test, such as another thread's, still has its children searched.
    if (w->thread == thread && w->hwnd != wm().desktop && !w->painting && needs_paint(w)) return w->hwnd;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        const Window* c = win(*it);
        if (!c) continue;
        if (HWND h = paint_search(c, thread)) return h;
    }
    return nullptr;
}

HDC make_dc(HWND hwnd, DcKind kind, RectRegion clip) {
    WindowDcRequest req;
    req.hwnd = hwnd;
    req.kind = kind;
    {
        // The lock covers only the reading of the origin; the drawing host is called without it.
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (w && hwnd != wm().desktop) {
            RECT r = kind == DcKind::window ? window_screen_rect(w) : client_screen_rect(w);
            req.origin = POINT{r.left, r.top};
        }
    }
    req.clip = std::move(clip);
    return GetDrawingHost().CreateWindowDc(req);
}
}  // namespace

HWND find_paint_window(DWORD thread, HWND filter) {
    // With a filter only that window counts, not its children.
    if (filter) {
        Window* w = win(filter);
        return w && w->thread == thread && !w->painting && needs_paint(w) ? filter : nullptr;
    }
    return paint_search(win(wm().desktop), thread);
}

// Takes no lock, so the caller must hold the mutex. The region is in w's client coordinates and is
// cut to the client area; a hidden window records nothing.
void invalidate_locked(Window* w, const RectRegion& client_region, bool erase, bool children) {
    RectRegion reg = client_region;
    reg.intersect(client_bounds(w));
    if (reg.empty() || !(w->style & WS_VISIBLE)) return;
    w->update.add(reg);
    if (erase) w->erase_pending = true;
    if (children) {
        for (HWND c : w->children) {
            Window* cw = win(c);
            if (!cw || !(cw->style & WS_VISIBLE)) continue;
            RectRegion part = reg;
            part.intersect(cw->rect);
            if (part.empty()) continue;
            // From the parent's client coordinates to the child's. With a child at (10, 10) and
            // insets of 2, the part (10, 10)-(20, 20) becomes (-2, -2)-(8, 8): the negative strip
            // lies on the child's frame, and the recursive call keeps (0, 0)-(8, 8).
            part.offset(-(cw->rect.left + cw->insets.left), -(cw->rect.top + cw->insets.top));
            RECT cb = client_bounds(cw);
            RectRegion outside = part;
            outside.subtract(cb);
            if (!outside.empty()) cw->frame_pending = true;
            invalidate_locked(cw, part, erase, !(cw->style & WS_CLIPCHILDREN));
        }
    }
    wake_thread(w->thread);
}

namespace {
// Works in screen coordinates and splits the exposed area into a frame part, which only sets a
// flag, and a client part, which joins the update region.
void expose_in(Window* w, const RectRegion& screen_area) {
    if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) return;
    RECT wr = window_screen_rect(w);
    RectRegion hit = screen_area;
    hit.intersect(wr);
    if (hit.empty()) return;
    RECT cr = client_screen_rect(w);
    RectRegion frame = hit;
    frame.subtract(cr);
    if (!frame.empty()) {
        w->frame_pending = true;
        // Needed here too: when the area lies wholly on the frame, invalidate_locked returns
        // before its own wake.
        wake_thread(w->thread);
    }
    RectRegion client = hit;
    client.intersect(cr);
    client.offset(-cr.left, -cr.top);
    // Children are left out because the loop below visits them itself, including those of a
    // WS_CLIPCHILDREN window, which invalidate_locked would pass over.
    invalidate_locked(w, client, true, false);
    for (HWND c : w->children)
        if (Window* cw = win(c)) expose_in(cw, hit);
}
}  // namespace

void expose_screen_area(const RectRegion& screen_area) {
    Window* desktop = win(wm().desktop);
    // Starts as the whole area and loses each top-level window that shows, so what remains is
    // covered by none of them.
    RectRegion bare = screen_area;
    for (HWND t : desktop->children) {
        Window* tw = win(t);
        if (!tw) continue;
        // Each window gets the full area, even where another covers it; BeginPaint later clips to
        // what is visible.
        expose_in(tw, screen_area);
        if ((tw->style & WS_VISIBLE) && !(tw->style & WS_MINIMIZE)) bare.subtract(window_screen_rect(tw));
    }
    // Nothing covers this part: the desktop shows, black.
    if (!bare.empty()) {
        display::SurfaceLock lock;
        for (const RECT& r : bare.rects()) lock.fill(r, 0);
    }
}

// Copies what the screen shows where a CS_SAVEBITS top-level window goes, so it must run before
// that window is drawn. An earlier copy is dropped first, even if no new one is made.
void save_bits_under(Window* w) {
    w->saved_bits.reset();
    if (!w->cls || !(w->cls->style & CS_SAVEBITS) || w->parent != wm().desktop) return;
    display::SurfaceLock lock;
    RECT r{};
    if (!ui::intersect_rect(r, window_screen_rect(w), RECT{0, 0, lock.width(), lock.height()})) return;
    auto saved = std::make_unique<SavedBits>();
    saved->rect = r;
    saved->surface_width = lock.width();
    saved->surface_height = lock.height();
    saved->bits_per_pixel = lock.bits_per_pixel();
    // Bytes per pixel round up, so 15 bits take 2. The copy is packed without row padding: for x
    // from 10 to 110 at 16 bits, row is 200 bytes and at is 20.
    const size_t row = static_cast<size_t>(r.right - r.left) * static_cast<size_t>((lock.bits_per_pixel() + 7) / 8);
    const size_t at = static_cast<size_t>(r.left) * static_cast<size_t>((lock.bits_per_pixel() + 7) / 8);
    saved->pixels.resize(row * static_cast<size_t>(r.bottom - r.top));
    for (LONG y = r.top; y < r.bottom; ++y)
        std::memcpy(saved->pixels.data() + row * static_cast<size_t>(y - r.top), lock.row(y) + at, row);
    w->saved_bits = std::move(saved);
}

void restore_bits_under(Window* w) {
    // Moving the copy out makes it good for one restore, even when the check below rejects it.
    std::unique_ptr<SavedBits> saved = std::move(w->saved_bits);
    if (!saved) return;
    display::SurfaceLock lock;
    // A mode change since made the saved pixels meaningless.
    if (saved->surface_width != lock.width() || saved->surface_height != lock.height() ||
        saved->bits_per_pixel != lock.bits_per_pixel())
        return;
    const RECT& r = saved->rect;
    const size_t row = static_cast<size_t>(r.right - r.left) * static_cast<size_t>((lock.bits_per_pixel() + 7) / 8);
    const size_t at = static_cast<size_t>(r.left) * static_cast<size_t>((lock.bits_per_pixel() + 7) / 8);
    for (LONG y = r.top; y < r.bottom; ++y)
        std::memcpy(lock.row(y) + at, saved->pixels.data() + row * static_cast<size_t>(y - r.top), row);
    lock.changed(r);
}

}  // namespace kestrova::ui::detail

using namespace kestrova::ui;
using namespace kestrova::ui::detail;

namespace {
// False for a null handle as well as for a region the host can't read. Callers that give null a
// meaning of its own test for it first.
bool read_region(HRGN rgn, RectRegion& out) {
    return rgn && GetDrawingHost().ReadRegion(rgn, out);
}

// The erase argument changes nothing here, since expose_in requests an erase for the client areas
// it invalidates.
void invalidate_all(bool erase) {
    Guard g(wm().mutex);
    auto f = kestrova::display::ScreenSurface::instance().format();
    expose_screen_area(RectRegion(RECT{0, 0, f.width, f.height}));
    (void)erase;
}
}  // namespace

// Works only on the window's own thread. The state is taken in two locked steps, because the
// WM_NCPAINT handler between them may change or destroy the window.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) return nullptr;
    *ps = PAINTSTRUCT{};
    bool frame, erase;
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w || w->thread != current_thread()) return nullptr;
        frame = w->frame_pending;
        // Cleared before the message goes out, so a frame request made by the handler is kept for
        // the next paint.
        w->frame_pending = false;
    }
    if (frame) SendMessageA(hwnd, WM_NCPAINT, 1, 0);
    RectRegion clip;
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w) return nullptr;
        RectRegion area = w->update;
        // The window may have shrunk since the area was recorded, so it is cut to the present
        // client size.
        area.intersect(RECT{0, 0, std::max<LONG>(0, width(w->rect) - w->insets.left - w->insets.right),
                            std::max<LONG>(0, height(w->rect) - w->insets.top - w->insets.bottom)});
        // Client coordinates, taken before the visible clip, so rcPaint may include parts that
        // other windows cover.
        ps->rcPaint = area.bounds();
        erase = w->erase_pending;
        w->erase_pending = false;
        // Emptied now and not in EndPaint: what is invalidated during the painting stays due for
        // another WM_PAINT.
        w->update.clear();
        w->internal_paint = false;
        RECT cr = client_screen_rect(w);
        area.offset(cr.left, cr.top);
        area.intersect(visible_region_locked(w, true));
        w->paint_clip = area;
        w->painting = true;
        clip = area;
    }
    ps->hdc = make_dc(hwnd, DcKind::paint, clip);
    ps->fErase = TRUE;
    // Sent after paint_clip is set, so EraseBackground fills just the area being painted. A
    // nonzero answer means the handler has erased.
    if (erase) ps->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
    return ps->hdc;
}

// The window may be gone by now; its device context is released all the same.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    {
        Guard g(wm().mutex);
        if (Window* w = win(hwnd)) {
            w->painting = false;
            w->paint_clip.clear();
        }
    }
    if (ps && ps->hdc) GetDrawingHost().ReleaseWindowDc(ps->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    if (!hwnd) {
        auto f = kestrova::display::ScreenSurface::instance().format();
        return make_dc(nullptr, DcKind::screen, RectRegion(RECT{0, 0, f.width, f.height}));
    }
    RectRegion clip = visible_region(hwnd, true);
    if (!IsWindow(hwnd)) return nullptr;
    return make_dc(hwnd, DcKind::client, clip);
}

HDC GetWindowDC(HWND hwnd) {
    if (!hwnd) return GetDC(nullptr);
    if (!IsWindow(hwnd)) return nullptr;
    return make_dc(hwnd, DcKind::window, visible_region(hwnd, false));
}

HDC GetDCEx(HWND hwnd, HRGN clip_rgn, DWORD flags) {
    if (!hwnd) return GetDC(nullptr);
    if (!IsWindow(hwnd)) return nullptr;
    bool whole = flags & DCX_WINDOW;
    RectRegion clip = visible_region(hwnd, !whole);
    RectRegion extra;
    if ((flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) && read_region(clip_rgn, extra)) {
        // The caller's region is relative to the window or client corner, the clip to the screen.
        // With the corner at (100, 50), (0, 0)-(10, 10) becomes (100, 50)-(110, 60). If both
        // region flags are set, DCX_INTERSECTRGN wins.
        POINT o = whole ? window_origin(hwnd) : client_origin(hwnd);
        extra.offset(o.x, o.y);
        if (flags & DCX_INTERSECTRGN) clip.intersect(extra);
        else clip.subtract(extra);
    }
    return make_dc(hwnd, whole ? DcKind::window : DcKind::client, clip);
}

int ReleaseDC(HWND, HDC dc) {
    if (dc) GetDrawingHost().ReleaseWindowDc(dc);
    return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        invalidate_all(erase);
        return TRUE;
    }
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The window's full size is at least that of the client area; invalidate_locked cuts off the
    // excess.
    RECT all{0, 0, width(w->rect), height(w->rect)};
    invalidate_locked(w, RectRegion(rect ? *rect : all), erase, !(w->style & WS_CLIPCHILDREN));
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w) return FALSE;
    // With a rectangle, a pending erase stays due even if the region becomes empty; only a null
    // rectangle cancels the erase and the internal paint.
    if (rect) {
        w->update.subtract(*rect);
    } else {
        w->update.clear();
        w->erase_pending = false;
        w->internal_paint = false;
    }
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    // A null region means the whole window, and with a null window too, every window.
    if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
    RectRegion r;
    if (!read_region(rgn, r) || !IsWindow(hwnd)) return FALSE;
    invalidate_region(hwnd, r, erase);
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
    if (!rgn) return ValidateRect(hwnd, nullptr);
    RectRegion r;
    if (!read_region(rgn, r) || !IsWindow(hwnd)) return FALSE;
    validate_region(hwnd, r);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    bool paint;
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w) return FALSE;
        // The painting test keeps a handler that calls UpdateWindow during its own paint from
        // being entered again.
        paint = !w->painting && (!w->update.empty() || w->internal_paint) && shown_on_screen(w);
    }
    if (paint) SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

namespace {
void update_tree(HWND hwnd, bool children) {
    UpdateWindow(hwnd);
    if (!children) return;
    // The handles are copied because paint handlers may create, destroy or reorder children. The
    // copy runs from the bottom child up, so upper ones paint last.
    std::vector<HWND> kids;
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w) return;
        kids.assign(w->children.rbegin(), w->children.rend());
    }
    for (HWND c : kids) update_tree(c, true);
}

// Moves the region into each child's client coordinates on the way down. It isn't clipped, since
// subtracting an area outside the update region removes nothing.
void validate_tree(Window* w, const RectRegion& reg, bool children) {
    w->update.subtract(reg);
    if (!children) return;
    for (HWND c : w->children) {
        Window* cw = win(c);
        if (!cw) continue;
        RectRegion part = reg;
        part.offset(-(cw->rect.left + cw->insets.left), -(cw->rect.top + cw->insets.top));
        validate_tree(cw, part, true);
    }
}
}  // namespace

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
    if (!hwnd) hwnd = wm().desktop;
    bool children;
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w) return FALSE;
        // RDW_ALLCHILDREN wins over RDW_NOCHILDREN; with neither, children are included unless the
        // window clips them out.
        children = (flags & RDW_ALLCHILDREN) ? true
                   : (flags & RDW_NOCHILDREN) ? false
                                              : !(w->style & WS_CLIPCHILDREN);
        RectRegion reg;
        if (rgn) {
            if (!read_region(rgn, reg)) return FALSE;
        } else {
            // Starts at the window's corner, which lies at minus the insets in client coordinates.
            reg = RectRegion(rect ? *rect : RECT{-w->insets.left, -w->insets.top, width(w->rect), height(w->rect)});
        }
        if (hwnd == wm().desktop) {
            // The desktop has no update region to fill here: the area is exposed in the windows
            // above it, and the bare rest is blackened at once.
            if (flags & RDW_INVALIDATE) expose_screen_area(reg);
        } else if (flags & RDW_INVALIDATE) {
            if (flags & RDW_FRAME) w->frame_pending = true;
            invalidate_locked(w, reg, flags & RDW_ERASE, children);
        } else if (flags & RDW_VALIDATE) {
            validate_tree(w, reg, children);
            if (flags & RDW_NOERASE) w->erase_pending = false;
            if (flags & RDW_NOFRAME) w->frame_pending = false;
        }
        if (flags & RDW_INTERNALPAINT) {
            w->internal_paint = true;
            wake_thread(w->thread);
        }
        if (flags & RDW_NOINTERNALPAINT) w->internal_paint = false;
    }
    // Runs after the lock is released, because it sends WM_PAINT.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) update_tree(hwnd, children);
    return TRUE;
}

// Reads without validating: the update region stays as it was. With nothing to paint, the
// rectangle is all zero.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w) return FALSE;
    RECT b = w->update.bounds();
    if (rect) *rect = b;
    return w->update.empty() ? FALSE : TRUE;
}

namespace kestrova::ui {

BOOL erase_with_class_brush(HWND hwnd, HDC dc, HBRUSH brush) { return GetDrawingHost().EraseBackground(hwnd, dc, brush); }

BOOL DrawingHost::EraseBackground(HWND hwnd, HDC, HBRUSH brush) {
    // Small values are not handles but a system colour index plus one, so 6 means GetSysColor(5).
    auto value = reinterpret_cast<ULONG_PTR>(brush);
    if (value == 0 || value > 31) return FALSE;  // a real brush: only the drawing layer can fill it
    RectRegion area = paint_clip_region(hwnd);
    // Outside a paint there is no paint clip, so the visible client area is filled.
    if (area.empty()) area = visible_region(hwnd, true);
    uint32_t pixel = surface_value_for(GetSysColor(static_cast<int>(value) - 1));
    display::SurfaceLock lock;
    for (const RECT& r : area.rects()) lock.fill(r, pixel);
    return TRUE;
}

}  // namespace kestrova::ui
