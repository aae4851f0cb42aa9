/*
 * Holds the single window-system state and the lookups and geometry built on it. The first wm()
 * call creates the state with the desktop already in its table, and parent walks elsewhere use
 * that desktop as their end point. Window rectangles are stored relative to the parent's client
 * area, so screen positions, visible regions and hit tests are computed by climbing the tree on
 * demand. Apart from the string, clock and rectangle helpers, the functions expect the window lock
 * to be held.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/backend/screen_surface.h"
#include "platform/base/clock.h"
#include "platform/base/thread.h"
#include "platform/ui/wm_internal.h"

namespace kestrova::ui::detail {

namespace {
// The desktop's own parent stays null, which ends upward walks, and WS_VISIBLE lets visibility
// checks succeed on reaching it. This runs while wm() is still initialising, so it must not call
// wm() itself.
std::unique_ptr<Window> make_desktop() {
    auto d = std::make_unique<Window>();
    auto f = display::ScreenSurface::instance().format();
    d->style = WS_VISIBLE | WS_CLIPCHILDREN;
    d->rect = RECT{0, 0, f.width, f.height};
    d->cls = std::make_shared<WindowClass>();
    d->cls->name = "#32769";
    return d;
}
}  // namespace

WmState& wm() {
    // Initialising a local static is thread-safe, so concurrent first callers share one state. The
    // desktop takes handle 0x10020 and leaves 0x10024 for the next window.
    static WmState* s = [] {
        auto* st = new WmState;  // lives to the end: windows may be touched during exit
        auto d = make_desktop();
        d->hwnd = reinterpret_cast<HWND>(st->next_handle);
        st->next_handle += 4;
        st->desktop = d->hwnd;
        st->windows.emplace(reinterpret_cast<uintptr_t>(d->hwnd), std::move(d));
        return st;
    }();
    return *s;
}

// The pointer stays good while the window remains in the table; other insertions do not move it,
// as the table owns windows through unique_ptr.
Window* win(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto& m = wm().windows;
    auto it = m.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == m.end() ? nullptr : it->second.get();
}

std::string upper(const std::string& s) {
    std::string u = s;
    // The cast matters: toupper is undefined for negative char values.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool same_name(const char* a, const std::string& b) {
    if (!a) return false;
    size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

DWORD current_thread() { return GetCurrentThreadId(); }
// Cutting to 32 bits makes the value wrap after about 49.7 days, so compare times by unsigned
// difference.
DWORD now_ms() { return static_cast<DWORD>(clock::monotonic_ms()); }

LONG width(const RECT& r) { return r.right - r.left; }
LONG height(const RECT& r) { return r.bottom - r.top; }

bool is_top_level(const Window* w) { return w && w->parent == wm().desktop; }

// Gives null for the desktop itself and for a broken parent chain.
Window* top_level_of(Window* w) {
    while (w && w->parent && w->parent != wm().desktop) w = win(w->parent);
    return w && w->hwnd != wm().desktop ? w : nullptr;
}

// Adds each ancestor's position and its left and top insets. A child at (10, 10) in a top-level
// window at (100, 50) with insets 4 and 22 lands at (114, 82).
RECT window_screen_rect(const Window* w) {
    RECT r = w->rect;
    for (const Window* p = win(w->parent); p && p->hwnd != wm().desktop; p = win(p->parent)) {
        LONG dx = p->rect.left + p->insets.left, dy = p->rect.top + p->insets.top;
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    return r;
}

RECT client_screen_rect(const Window* w) {
    RECT r = window_screen_rect(w);
    RECT c{r.left + w->insets.left, r.top + w->insets.top, r.right - w->insets.right, r.bottom - w->insets.bottom};
    // A window smaller than its frame gets an empty client area rather than an inverted one.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

bool shown_on_screen(const Window* w) {
    for (; w; w = win(w->parent)) {
        if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) return false;
        if (w->hwnd == wm().desktop) return true;
    }
    return false;
}

// The sizing frame wins over the dialog frame, and that over the thin border; edge styles add to
// it. A sizing frame with a caption gives 4 on each side and 4 + 18 = 22 on top.
RECT compute_insets(DWORD style, DWORD exstyle) {
    LONG b = 0;
    if (style & WS_THICKFRAME) b = 4;
    else if ((style & WS_DLGFRAME) || (exstyle & WS_EX_DLGMODALFRAME)) b = 3;
    else if (style & WS_BORDER) b = 1;
    if (exstyle & WS_EX_CLIENTEDGE) b += 2;
    else if (exstyle & WS_EX_STATICEDGE) b += 1;
    RECT r{b, b, b, b};
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so both must be present.
    if ((style & WS_CAPTION) == WS_CAPTION) r.top += (exstyle & WS_EX_TOOLWINDOW) ? 15 : 18;
    return r;
}

// Starts from the window's rectangle, cuts it to the screen and to the ancestors' client areas,
// then subtracts what lies on top.
RectRegion visible_region_locked(const Window* w, bool client_area) {
    if (!w || !shown_on_screen(w)) return RectRegion();
    auto f = display::ScreenSurface::instance().format();
    RectRegion reg(client_area ? client_screen_rect(w) : window_screen_rect(w));
    reg.intersect(RECT{0, 0, f.width, f.height});
    HWND desktop = wm().desktop;
    for (const Window* a = win(w->parent); a && a->hwnd != desktop; a = win(a->parent)) reg.intersect(client_screen_rect(a));
    if (client_area && (w->style & WS_CLIPCHILDREN)) {
        for (HWND c : w->children) {
            const Window* cw = win(c);
            if (cw && (cw->style & WS_VISIBLE) && !(cw->style & WS_MINIMIZE)) reg.subtract(window_screen_rect(cw));
        }
    }
    // Siblings above the window, and above each of its ancestors, cut it only
    // with WS_CLIPSIBLINGS; top-level windows always cut each other.
    for (const Window* x = w; x && x->hwnd != desktop; x = win(x->parent)) {
        const Window* p = win(x->parent);
        if (!p) break;
        bool clips = (x->style & WS_CLIPSIBLINGS) || p->hwnd == desktop;
        if (!clips) continue;
        for (HWND s : p->children) {
            // Children are ordered topmost first, so those after this one are below it and cannot
            // cover it.
            if (s == x->hwnd) break;
            const Window* sw = win(s);
            if (sw && (sw->style & WS_VISIBLE) && !(sw->style & WS_MINIMIZE)) reg.subtract(window_screen_rect(sw));
        }
        if (reg.empty()) break;
    }
    return reg;
}

namespace {
// Right and bottom edges are outside, so adjoining rectangles never share a point.
bool contains(const RECT& r, POINT pt) { return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom; }

// Expects a point inside the parent's client area. The first hit is the topmost child; a point on
// its frame yields that child, and one in its client area descends further.
HWND child_at(const Window* parent, POINT pt, bool for_input) {
    for (HWND c : parent->children) {
        const Window* cw = win(c);
        if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_MINIMIZE)) continue;
        if (!contains(window_screen_rect(cw), pt)) continue;
        // A disabled child hands the point to its parent.
        if (for_input && (cw->style & WS_DISABLED)) return parent->hwnd;
        if (!contains(client_screen_rect(cw), pt)) return c;
        return child_at(cw, pt, for_input);
    }
    return parent->hwnd;
}
}  // namespace

// Unlike a disabled child, a disabled top-level window is returned itself, and its children are
// not searched. A point over bare desktop gives null.
HWND window_from_point_locked(POINT pt, bool for_input) {
    Window* desktop = win(wm().desktop);
    for (HWND t : desktop->children) {
        const Window* tw = win(t);
        if (!tw || !(tw->style & WS_VISIBLE) || (tw->style & WS_MINIMIZE)) continue;
        if (!contains(window_screen_rect(tw), pt)) continue;
        if (for_input && (tw->style & WS_DISABLED)) return t;
        if (!contains(client_screen_rect(tw), pt)) return t;
        return child_at(tw, pt, for_input);
    }
    return nullptr;
}

// A plain increment, so the caller must hold the window lock.
void bump_layout() { ++wm().layout_generation; }

}  // namespace kestrova::ui::detail
