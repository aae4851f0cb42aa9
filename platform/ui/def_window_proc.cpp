/*
 * Gives windows their standard response to the messages they pass on: hit testing, dragging by the
 * caption, cursor choice, text and icon storage, closing, and the follow-up messages that a click
 * or a position change calls for. Window fields are read and written in short scopes under the
 * window manager's mutex, while messages are sent and the background is erased after that lock is
 * released, since the receiver may run arbitrary code. Much of the work is done by sending a
 * further message, so a window procedure can step in between a click and its effect.
 */
#include <algorithm>
#include <cstring>

#include "platform/backend/screen_surface.h"
#include "platform/ui/gdi_seam.h"
#include "platform/ui/wm_internal.h"

namespace kestrova::ui {
// The eraser installed by the drawing layer (paint.cpp keeps it).
BOOL erase_with_class_brush(HWND hwnd, HDC dc, HBRUSH brush);
}  // namespace kestrova::ui

using namespace kestrova::ui::detail;

namespace {

// Sorts a point in screen coordinates by elimination: outside the window, in the client area, in
// the caption strip, and whatever remains is border. A handle with no window behind it counts as
// HTNOWHERE.
LRESULT hit_test(HWND hwnd, POINT pt) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w) return HTNOWHERE;
    RECT wr = window_screen_rect(w), cr = client_screen_rect(w);
    // Right and bottom edges are exclusive, so windows that touch do not both claim the shared
    // edge.
    auto in = [&](const RECT& r) { return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom; };
    if (!in(wr)) return HTNOWHERE;
    if (in(cr)) return HTCLIENT;
    // WS_CAPTION is two style bits, one of them WS_BORDER, so both must be set; a plain bordered
    // window has no caption to hit.
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        // The strip is measured upwards from the client inset. With wr.top 100 and a top inset of
        // 22 it starts at 104, and rows 100 to 103 above it stay border.
        RECT cap{cr.left, wr.top + (w->insets.top - (w->exstyle & WS_EX_TOOLWINDOW ? 15 : 18)), cr.right, cr.top};
        if (in(cap)) return HTCAPTION;
    }
    return HTBORDER;
}

// The interactive move of SC_MOVE: the window follows the mouse until the
// button goes up (or Escape puts it back).
void move_loop(HWND hwnd) {
    RECT start;
    if (!GetWindowRect(hwnd, &start)) return;
    HWND parent = GetAncestor(hwnd, GA_PARENT);
    POINT origin{start.left, start.top};
    // SetWindowPos takes a child's position in its parent's client coordinates, so the start point
    // is converted once here; a top-level window keeps screen coordinates.
    if (parent && parent != GetDesktopWindow()) ScreenToClient(parent, &origin);
    POINT grab;
    GetCursorPos(&grab);
    SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    SetCapture(hwnd);
    local_loop(
        [&](MSG& m) {
            if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
                POINT now = m.pt;
                // The position is the start plus the whole distance from the grab point, so errors
                // do not add up: origin 50, grab 200 and mouse 230 give 80. The button-up message
                // is handled here too, so the window lands where it was released.
                SetWindowPos(hwnd, nullptr, origin.x + now.x - grab.x, origin.y + now.y - grab.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                return m.message != WM_LBUTTONUP;
            }
            if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
                SetWindowPos(hwnd, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                return false;
            }
            // Losing the capture or the window itself also ends the move; the window then stays
            // where the last step put it.
            return m.message != WM_CAPTURECHANGED && IsWindow(hwnd) && GetCapture() == hwnd;
        },
        MSGF_USER);
    if (GetCapture() == hwnd) ReleaseCapture();
    // Handlers run during the loop may have destroyed the window, hence the check.
    if (IsWindow(hwnd)) SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

LRESULT set_cursor(HWND hwnd, WPARAM wparam, LPARAM lparam) {
    HWND parent = nullptr;
    HCURSOR cls_cursor = nullptr;
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w) return FALSE;
        // Only a WS_CHILD window has a parent to ask; for other windows the search starts and ends
        // here.
        if (w->style & WS_CHILD) parent = w->parent;
        cls_cursor = w->cls->cursor;
    }
    // The parent decides first; TRUE from it stops the search.
    if (parent && SendMessageA(parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
    // HTERROR is -2 but LOWORD yields 65534, so without the signed cast the comparison below would
    // not match.
    SHORT hit = static_cast<SHORT>(LOWORD(lparam));
    if (hit == HTCLIENT) {
        // A class without a cursor leaves the current shape alone, so the window can set its own.
        if (cls_cursor) SetCursor(cls_cursor);
    } else if (hit != HTERROR) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    } else {
        // A press on a window a modal box disabled: the box over it (the
        // popup last active over its owner) comes forward with the
        // activation; the window stays as it is.
        const UINT mouse = HIWORD(lparam);
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) {
            HWND popup = GetLastActivePopup(GetAncestor(hwnd, GA_ROOTOWNER));
            // Activation is limited to a popup that can take input and is not active yet, which
            // avoids needless activation messages on repeated clicks.
            if (popup && popup != hwnd && IsWindowEnabled(popup) && popup != GetActiveWindow()) SetActiveWindow(popup);
        }
    }
    // FALSE even after setting a shape: a parent that ends up here sets its cursor first, then the
    // child continues and its own cursor replaces it.
    return FALSE;
}

}  // namespace

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lparam);
            // A name value below 0x10000 is an integer identifier and not a pointer, so it must
            // not be read as a string.
            if (cs && cs->lpszName && (reinterpret_cast<ULONG_PTR>(cs->lpszName) >> 16) != 0) {
                Guard g(wm().mutex);
                if (Window* w = win(hwnd)) w->text = cs->lpszName;
            }
            return TRUE;
        }
        case WM_NCCALCSIZE: {
            auto* r = reinterpret_cast<RECT*>(lparam);
            if (!r) return 0;
            // With wparam set, lparam points to an NCCALCSIZE_PARAMS whose first rectangle is the
            // proposed window; otherwise it points to a single RECT. Either way the rectangle is
            // shrunk in place to the client area.
            if (wparam) r = &reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0];
            Guard g(wm().mutex);
            Window* w = win(hwnd);
            if (!w) return 0;
            RECT in = compute_insets(w->style, w->exstyle);
            r->left += in.left;
            r->top += in.top;
            // Keeps a tiny window from getting an inverted client area: left 0, right 5 and insets
            // of 4 give left 4 and right 1, which is raised to 4, a width of zero.
            r->right = std::max(r->left, r->right - in.right);
            r->bottom = std::max(r->top, r->bottom - in.bottom);
            return 0;
        }
        case WM_NCHITTEST:
            return hit_test(hwnd, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        case WM_NCACTIVATE:
            return TRUE;
        case WM_NCPAINT:
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The empty paint pair marks the window as painted; without it the same WM_PAINT would
            // keep coming back.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush;
            {
                Guard g(wm().mutex);
                Window* w = win(hwnd);
                if (!w) return 0;
                brush = w->cls->background;
            }
            if (!brush) return 0;
            return kestrova::ui::erase_with_class_brush(hwnd, reinterpret_cast<HDC>(wparam), brush);
        }
        case WM_SETTEXT: {
            Guard g(wm().mutex);
            Window* w = win(hwnd);
            if (!w) return FALSE;
            w->text = lparam ? reinterpret_cast<const char*>(lparam) : "";
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* buf = reinterpret_cast<char*>(lparam);
            if (!buf || wparam == 0) return 0;
            Guard g(wm().mutex);
            Window* w = win(hwnd);
            if (!w) return 0;
            // The buffer size includes the terminator: a size of 8 takes at most 7 characters.
            // Size zero was turned away above, as subtracting 1 would wrap round to a huge count.
            size_t n = std::min(w->text.size(), static_cast<size_t>(wparam) - 1);
            std::memcpy(buf, w->text.data(), n);
            buf[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: {
            Guard g(wm().mutex);
            Window* w = win(hwnd);
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits may carry a hit-test code: SC_MOVE | HTCAPTION is 0xF012, and the
            // mask brings it back to 0xF010.
            switch (wparam & 0xFFF0) {
                case SC_MOVE: move_loop(hwnd); return 0;
                case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); return 0;
                case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
                case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
                case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
                default: return 0;
            }
        case WM_NCLBUTTONDOWN:
            if (wparam == HTCAPTION) {
                SetActiveWindow(GetAncestor(hwnd, GA_ROOT));
                SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lparam);
            }
            return 0;
        case WM_NCLBUTTONDBLCLK:
            return 0;
        case WM_RBUTTONUP: {
            POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            // WM_CONTEXTMENU carries screen coordinates, while a button message over the client
            // area carries client ones. The non-client case below already has screen coordinates
            // and passes them on unchanged.
            ClientToScreen(hwnd, &pt);
            SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
            return 0;
        }
        case WM_NCRBUTTONUP:
            SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lparam);
            return 0;
        case WM_CONTEXTMENU:
        case WM_MOUSEWHEEL: {
            // Passes the message up one level; parents that also default it carry it on until a
            // window without WS_CHILD ends the chain with 0.
            HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetAncestor(hwnd, GA_PARENT) : nullptr;
            if (parent) return SendMessageA(parent, msg, wparam, lparam);
            return 0;
        }
        case WM_MOUSEACTIVATE: {
            HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetAncestor(hwnd, GA_PARENT) : nullptr;
            if (parent) {
                LRESULT r = SendMessageA(parent, WM_MOUSEACTIVATE, wparam, lparam);
                // A non-zero answer from the parent is final, so a parent can refuse activation
                // for its children.
                if (r) return r;
            }
            return MA_ACTIVATE;
        }
        case WM_SETCURSOR:
            return set_cursor(hwnd, wparam, lparam);
        case WM_ACTIVATE:
            // The high word is set for a minimized window, which is not given the focus.
            if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam)) {
                // Focus stays where it is when it is already inside the window.
                HWND focus = GetFocus();
                if (!focus || (focus != hwnd && !IsChild(hwnd, focus))) SetFocus(hwnd);
            }
            return 0;
        case WM_WINDOWPOSCHANGED: {
            auto* wp = reinterpret_cast<WINDOWPOS*>(lparam);
            if (!wp) return 0;
            // WM_MOVE and WM_SIZE are derived here, so a window that handles WM_WINDOWPOSCHANGED
            // without passing it on does not get them from this code.
            if (!(wp->flags & SWP_NOMOVE)) {
                POINT o{0, 0};
                ClientToScreen(hwnd, &o);
                HWND p = GetAncestor(hwnd, GA_PARENT);
                if (p && p != GetDesktopWindow()) ScreenToClient(p, &o);
                SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
            }
            if (!(wp->flags & SWP_NOSIZE)) {
                RECT c;
                GetClientRect(hwnd, &c);
                WPARAM kind = IsIconic(hwnd) ? SIZE_MINIMIZED : IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
                SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(c.right, c.bottom));
            }
            return 0;
        }
        case WM_GETMINMAXINFO:
            return 0;
        case WM_WINDOWPOSCHANGING: {
            // A size change keeps within the window's tracking sizes.
            auto* wp = reinterpret_cast<WINDOWPOS*>(lparam);
            if (!wp || (wp->flags & SWP_NOSIZE)) return 0;
            const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
            if (!obeys_track_sizes(style) || (style & WS_MINIMIZE)) return 0;
            const MINMAXINFO info = ask_min_max_info(hwnd);
            // std::clamp needs its lower bound not above its upper one, so the minimum wins over a
            // smaller maximum: with minimum 112 and maximum 100, a width of 90 becomes 112.
            wp->cx = std::clamp<int>(wp->cx, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
            wp->cy = std::clamp<int>(wp->cy, info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
            return 0;
        }
        case WM_SETICON: {
            Guard g(wm().mutex);
            Window* w = win(hwnd);
            if (!w) return 0;
            HICON& slot = wparam ? w->icon_big : w->icon_small;
            HICON old = slot;
            slot = reinterpret_cast<HICON>(lparam);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_GETICON: {
            Guard g(wm().mutex);
            Window* w = win(hwnd);
            return w ? reinterpret_cast<LRESULT>(wparam ? w->icon_big : w->icon_small) : 0;
        }
        case WM_CANCELMODE:
            if (GetCapture() == hwnd) ReleaseCapture();
            return 0;
        case WM_SYSKEYDOWN:
            // Bit 29 is set while Alt is held. The command goes to the root window, so Alt+F4 in a
            // child control closes the whole top-level window.
            if (wparam == VK_F4 && (lparam & (1 << 29))) SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SHOWWINDOW:
        case WM_QUERYNEWPALETTE:
        case WM_PALETTECHANGED:
        case WM_DISPLAYCHANGE:
        default:
            return 0;
    }
}
