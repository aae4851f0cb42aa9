/*
 * Moves, sizes, stacks and shows windows, and converts points between client and screen
 * coordinates. SetWindowPos, MoveWindow, BringWindowToTop and ShowWindow go through set_pos, which
 * lets the window edit the request in WM_WINDOWPOSCHANGING, applies it to the record under
 * wm().mutex, exposes the changed screen area, and reports with WM_WINDOWPOSCHANGED after the lock
 * is dropped. Stacking order is the order of the parent's children list, front first. A window's
 * normal_rect remembers where it goes back to after being minimised or maximised, and ShowWindow
 * and set_pos share the work of keeping it right.
 */
#include <algorithm>

#include "platform/base/last_error.h"
#include "platform/ui/display_mode.h"
#include "platform/ui/wm_internal.h"

using namespace kestrova::ui::detail;
using kestrova::ui::RectRegion;

namespace {

// Follows the owner links upwards, so a tip owned by a dialog that the main window owns counts as
// owned by both. The limit of 64 steps ends the walk if the links form a ring. A null w gives
// false.
bool owned_by(const Window* w, HWND owner) {
    for (int depth = 0; w && w->owner && depth < 64; ++depth, w = win(w->owner))
        if (w->owner == owner) return true;
    return false;
}

// An owned window stays above its owner: the ones that the move left below
// it come up right above it, in their own order (a tip made before its
// owner's frame was raised would otherwise show under that frame).
void raise_owned_above(std::vector<HWND>& kids, const Window* w) {
    auto at = std::find(kids.begin(), kids.end(), w->hwnd);
    if (at == kids.end()) return;
    std::vector<HWND> owned;
    // Only the part of the list below the window is searched; owned windows already above it keep
    // their places.
    for (auto it = at + 1; it != kids.end();) {
        if (owned_by(win(*it), w->hwnd)) {
            owned.push_back(*it);
            it = kids.erase(it);
        } else {
            ++it;
        }
    }
    if (owned.empty()) return;
    at = std::find(kids.begin(), kids.end(), w->hwnd);
    // With T1 and T2 owned by W, [A, W, T1, B, T2] becomes [A, T1, T2, W, B].
    kids.insert(at, owned.begin(), owned.end());
}

void restack(Window* w, HWND after) {
    Window* p = win(w->parent);
    if (!p) return;
    auto& kids = p->children;
    // The window is taken out first, so the positions below are found in a list without it and it
    // can't end up there twice.
    kids.erase(std::remove(kids.begin(), kids.end(), w->hwnd), kids.end());
    bool desktop = p->hwnd == wm().desktop;
    // The topmost bit changes before the insertion, because the choice of place further down reads
    // it.
    if (desktop && after == HWND_TOPMOST) w->exstyle |= WS_EX_TOPMOST;
    if (desktop && after == HWND_NOTOPMOST) w->exstyle &= ~WS_EX_TOPMOST;
    auto first_plain = [&] {
        auto it = kids.begin();
        if (desktop)
            while (it != kids.end() && win(*it) && (win(*it)->exstyle & WS_EX_TOPMOST)) ++it;
        return it;
    };
    if (after == HWND_BOTTOM) {
        // Going to the bottom takes a top-level window out of the topmost band; for a child the
        // mask of all ones leaves its bits alone.
        w->exstyle &= desktop ? ~static_cast<DWORD>(WS_EX_TOPMOST) : ~0u;
        kids.push_back(w->hwnd);
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        // A plain top-level window goes to the front of the plain ones, under the topmost band: W
        // put on top of [T1, A] gives [T1, W, A]. Children of other windows have no such band and
        // go to the very front.
        kids.insert((w->exstyle & WS_EX_TOPMOST) || !desktop ? kids.begin() : first_plain(), w->hwnd);
    } else {
        auto it = std::find(kids.begin(), kids.end(), after);
        // The window goes directly behind `after`, or to the front if `after` is not a sibling.
        kids.insert(it == kids.end() ? kids.begin() : it + 1, w->hwnd);
    }
    if (desktop) raise_owned_above(kids, w);
}

// Moves, sizes, restacks, shows or hides; `set`/`clear` change style bits in
// the same step (minimise, maximise) so the screen is exposed once.
BOOL set_pos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags, DWORD set = 0, DWORD clear = 0) {
    // The window may edit this copy while handling WM_WINDOWPOSCHANGING, so the position, size and
    // stacking are later taken from wp and not from the arguments.
    WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w || hwnd == wm().desktop) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The unused values are replaced by the current ones because the new rectangle is computed
        // from wp alone, without another look at SWP_NOMOVE or SWP_NOSIZE. MoveWindow-style zeros
        // would otherwise move the window to the corner.
        if (flags & SWP_NOMOVE) {
            wp.x = w->rect.left;
            wp.y = w->rect.top;
        }
        if (flags & SWP_NOSIZE) {
            wp.cx = width(w->rect);
            wp.cy = height(w->rect);
        }
    }
    if (!(flags & SWP_NOSENDCHANGING)) SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    bool activate = false, hidden = false;
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w) return FALSE;
        // The old visibility and place are read before anything changes; the exposed area and the
        // hidden test below depend on them.
        bool was_shown = shown_on_screen(w);
        RECT old_screen = window_screen_rect(w);
        RECT next{wp.x, wp.y, wp.x + std::max(wp.cx, 0), wp.y + std::max(wp.cy, 0)};
        bool moved = next.left != w->rect.left || next.top != w->rect.top;
        bool sized = width(next) != width(w->rect) || height(next) != height(w->rect);
        w->rect = next;
        // This tests the style as it was before `set` is applied. Maximising a normal window
        // therefore overwrites normal_rect with the large rectangle, and ShowWindow has to put the
        // old one back.
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal_rect = next;
        if (!(wp.flags & SWP_NOZORDER)) restack(w, wp.hwndInsertAfter);
        w->style = (w->style | set) & ~clear;
        if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
        if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
        if (wp.flags & SWP_FRAMECHANGED) {
            // Computed after the style bits have changed, since the frame's size depends on them.
            w->insets = compute_insets(w->style, w->exstyle);
            w->frame_pending = true;
        }
        bool now_shown = shown_on_screen(w);
        bump_layout();
        // The bits were saved for the old place and size, so hiding, moving or sizing the window
        // gives them back first. The next line can then save new ones if it is still shown.
        if (w->saved_bits && (!now_shown || moved || sized)) restore_bits_under(w);
        if (now_shown && !w->saved_bits) save_bits_under(w);
        if (!(wp.flags & SWP_NOREDRAW)) {
            // Old and new rectangles are joined, so what was uncovered and what is newly covered
            // are painted in one pass.
            RectRegion area;
            if (was_shown) area.add(old_screen);
            if (now_shown) area.add(window_screen_rect(w));
            if (!area.empty()) expose_screen_area(area);
        }
        // Tells the receiver of WM_WINDOWPOSCHANGED what really changed, even if the caller asked
        // for a move to the same place.
        if (!moved) wp.flags |= SWP_NOMOVE;
        if (!sized) wp.flags |= SWP_NOSIZE;
        activate = now_shown && !(flags & SWP_NOACTIVATE) && is_top_level(w);
        hidden = was_shown && !now_shown;
    }
    if (hidden) window_going_away(hwnd);
    SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    // Activation comes last, outside the lock, when the window has already been told of its new
    // position.
    if (activate) activate_window(hwnd, WA_ACTIVE);
    return TRUE;
}

}  // namespace

namespace kestrova::ui::detail {

// Fills in defaults, then lets the window change them through WM_GETMINMAXINFO. If the window or
// its parent is not found, the maximum size stays at zero.
MINMAXINFO ask_min_max_info(HWND hwnd) {
    MINMAXINFO info{};
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        Window* p = w ? win(w->parent) : nullptr;
        if (p) {
            RECT pc = p->hwnd == wm().desktop ? p->rect : client_screen_rect(p);
            info.ptMaxSize = POINT{width(pc), height(pc)};
        }
    }
    const int frameX = GetSystemMetrics(SM_CXFRAME), frameY = GetSystemMetrics(SM_CYFRAME);
    info.ptMaxPosition = POINT{0, 0};
    info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    // The largest size leaves room for a frame on both sides: with a 1024 wide screen and a frame
    // of 4, 1024 + 2 * 4 = 1032.
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXSCREEN) + 2 * frameX, GetSystemMetrics(SM_CYSCREEN) + 2 * frameY};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

// True for a window with a sizing frame and for an overlapped one, which has neither WS_POPUP nor
// WS_CHILD. A popup without a sizing frame is exempt.
bool obeys_track_sizes(DWORD style) { return (style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)); }

}  // namespace kestrova::ui::detail

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    return set_pos(hwnd, after, x, y, cx, cy, flags);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint) {
    return set_pos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is left out, so a visible top-level window is also activated.
BOOL BringWindowToTop(HWND hwnd) { return set_pos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// The result tells whether the window was visible before the call, not whether the call worked.
BOOL ShowWindow(HWND hwnd, int cmd) {
    DWORD style;
    RECT normal, full{};
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w || hwnd == wm().desktop) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        style = w->style;
        // Kept from before any change, because set_pos may overwrite normal_rect while maximising.
        normal = w->normal_rect;
        if (Window* p = win(w->parent)) {
            RECT pc = p->hwnd == wm().desktop ? p->rect : client_screen_rect(p);
            full = RECT{0, 0, width(pc), height(pc)};
        }
    }
    bool was_visible = style & WS_VISIBLE;
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    auto show_msg = [&](BOOL on) {
        // WM_SHOWWINDOW goes out only when the visibility really changes, so maximising a visible
        // window doesn't send it.
        if (static_cast<bool>(on) != was_visible) SendMessageA(hwnd, WM_SHOWWINDOW, on, 0);
    };
    switch (cmd) {
        case SW_HIDE:
            if (!was_visible) return FALSE;
            show_msg(FALSE);
            set_pos(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_HIDEWINDOW | SWP_NOACTIVATE);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
            show_msg(TRUE);
            set_pos(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | SWP_NOACTIVATE, WS_MINIMIZE, WS_MAXIMIZE);
            // Minimising changes style bits but leaves the rectangle alone, so set_pos reports
            // SWP_NOSIZE; this message is what tells the window of its new state.
            SendMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SW_SHOWMAXIMIZED: {
            show_msg(TRUE);
            // The window says where its maximised self goes.
            const MINMAXINFO info = ask_min_max_info(hwnd);
            full = RECT{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                        info.ptMaxPosition.y + info.ptMaxSize.y};
            set_pos(hwnd, nullptr, full.left, full.top, width(full), height(full), SWP_NOZORDER | SWP_SHOWWINDOW,
                    WS_MAXIMIZE, WS_MINIMIZE);
        }
            {
                Guard g(wm().mutex);
                // Undoes the overwrite made by set_pos, so a later SW_RESTORE finds the size from
                // before maximising. The window is looked up again because the messages may have
                // destroyed it.
                if (Window* w = win(hwnd)) w->normal_rect = normal;
            }
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
            show_msg(TRUE);
            // A minimised or maximised window goes back to its saved rectangle and keeps its
            // stacking. Otherwise only the place in the stack changes: nullptr equals HWND_TOP,
            // and without SWP_NOZORDER it raises the window.
            if (style & (WS_MINIMIZE | WS_MAXIMIZE))
                set_pos(hwnd, nullptr, normal.left, normal.top, width(normal), height(normal), SWP_NOZORDER | SWP_SHOWWINDOW,
                        0, WS_MINIMIZE | WS_MAXIMIZE);
            else
                set_pos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            break;
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE:
            show_msg(TRUE);
            set_pos(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | SWP_NOACTIVATE);
            break;
        case SW_SHOW:
        default:
            show_msg(TRUE);
            // A hidden window comes up on top, while a visible one keeps its place in the stack.
            // Neither case passes SWP_NOACTIVATE.
            set_pos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | (was_visible ? SWP_NOZORDER : 0));
            break;
    }
    return was_visible ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->hwnd == wm().desktop ? w->rect : window_screen_rect(w);
    return TRUE;
}

// The rectangle starts at 0,0 and has the window's size less its insets. A 200 by 100 window with
// insets of 4, 24, 4 and 4 gives 192 by 72, and a window smaller than its frame gives 0 instead of
// a negative size.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{0, 0, std::max<LONG>(0, width(w->rect) - w->insets.left - w->insets.right),
                 std::max<LONG>(0, height(w->rect) - w->insets.top - w->insets.bottom)};
    return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w || !wp) return FALSE;
    wp->length = sizeof(WINDOWPLACEMENT);
    wp->flags = 0;
    // Visibility is tested first, so a hidden window reports SW_HIDE even if it is also maximised.
    wp->showCmd = !(w->style & WS_VISIBLE)   ? SW_HIDE
                  : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                  : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                             : SW_SHOWNORMAL;
    wp->ptMinPosition = POINT{-1, -1};
    wp->ptMaxPosition = POINT{-1, -1};
    wp->rcNormalPosition = w->normal_rect;
    return TRUE;
}

namespace {
// Gives the screen position of the window's client origin. For an unknown handle it returns false
// and leaves o unset, so callers must test the result before using it.
bool client_offset(HWND hwnd, POINT& o) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w) return false;
    if (hwnd == wm().desktop) {
        o = POINT{0, 0};
        return true;
    }
    RECT r = client_screen_rect(w);
    o = POINT{r.left, r.top};
    return true;
}
}  // namespace

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
    POINT o;
    if (!pt || !client_offset(hwnd, o)) return FALSE;
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
    POINT o;
    if (!pt || !client_offset(hwnd, o)) return FALSE;
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    // A null handle stands for the screen, whose offset stays 0,0.
    if (from && !client_offset(from, a)) return 0;
    if (to && !client_offset(to, b)) return 0;
    // From a client origin of 100,50 to one of 30,20 the shift is 70,30, so the point 5,5 becomes
    // 75,35.
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A shift of zero also returns 0, so the last error is cleared for callers that use it to tell
    // success from failure.
    SetLastError(0);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WindowFromPoint(POINT pt) {
    Guard g(wm().mutex);
    return window_from_point_locked(pt, true);
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    Guard g(wm().mutex);
    Window* p = win(parent);
    if (!p) return nullptr;
    RECT pc = parent == wm().desktop ? p->rect : client_screen_rect(p);
    // The point arrives in the parent's client coordinates and is moved to the screen, where the
    // children's rectangles are compared.
    POINT s{pt.x + pc.left, pt.y + pc.top};
    if (parent != wm().desktop && !(s.x >= pc.left && s.x < pc.right && s.y >= pc.top && s.y < pc.bottom)) return nullptr;
    // The list runs front to back, so the first hit is the child on top. Visibility is not tested,
    // so hidden children count too. Right and bottom edges lie outside, and a point on no child
    // gives the parent itself.
    for (HWND c : p->children) {
        Window* cw = win(c);
        if (!cw) continue;
        RECT r = window_screen_rect(cw);
        if (s.x >= r.left && s.x < r.right && s.y >= r.top && s.y < r.bottom) return c;
    }
    return parent;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD ex_style) {
    if (!rect) return FALSE;
    // Grows a client rectangle to the window around it, the reverse of GetClientRect. With insets
    // of 4, 24, 4 and 4, 0,0,192,72 becomes -4,-24,196,76, which is 200 by 100. The menu argument
    // has no effect.
    RECT in = compute_insets(style, ex_style);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }
