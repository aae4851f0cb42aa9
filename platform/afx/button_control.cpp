// The "Button" class: push, default, check, radio, group and owner-drawn
// buttons. A press captures the mouse; the click counts when the button is
// released over itself. Owner-drawn buttons are drawn by their parent
// through WM_DRAWITEM at every change of state.
#include "platform/afx/control_paint.h"
#include "platform/afx/controls.h"
#include "platform/afx/dialog_manager.h"
#include "platform/gdi/gdi.h"

#include <string>

namespace kestrova::afx {

namespace {

// One per button, allocated at WM_NCCREATE and deleted at WM_NCDESTROY; the window keeps the
// pointer in its extra bytes.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;    // drawn pressed
    bool tracking = false;  // the mouse is captured by a press
    bool space_down = false;
    bool focus = false;
};

// Null until WM_NCCREATE has stored the state and again after WM_NCDESTROY, so code that may run
// outside that span must test it.
ButtonState* state_of(HWND h) { return reinterpret_cast<ButtonState*>(GetWindowLongPtrA(h, 0)); }
// The mask drops the other style bits, such as BS_NOTIFY, so the result compares directly with one
// BS_ type.
UINT type_of(HWND h) { return static_cast<UINT>(GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK); }

void draw_owner(HWND h, HDC dc, UINT action) {
    ButtonState* s = state_of(h);
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_BUTTON;
    d.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    d.itemAction = action;
    // The bits add up: a button both pressed and focused gives ODS_SELECTED | ODS_FOCUS, and a
    // disabled one adds ODS_DISABLED.
    d.itemState = (s && s->pushed ? ODS_SELECTED : 0) | (s && s->focus ? ODS_FOCUS : 0) |
                  (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    d.hwndItem = h;
    d.hDC = dc;
    GetClientRect(h, &d.rcItem);
    // SendMessage returns only after the parent has drawn, so the record on this stack and the DC
    // stay valid for as long as the parent needs them.
    SendMessageA(GetParent(h), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
}

// A change of state shows at once: owner-drawn buttons are asked to draw now.
void redraw(HWND h, UINT action) {
    if (type_of(h) == BS_OWNERDRAW) {
        HDC dc = GetDC(h);
        draw_owner(h, dc, action);
        ReleaseDC(h, dc);
    } else {
        // Other types are only marked for repainting and drawn at the next WM_PAINT; no erase is
        // needed because paint_plain fills the whole client area first.
        InvalidateRect(h, nullptr, FALSE);
    }
}

// Text beyond 255 characters is cut off, as the buffer keeps one byte for the terminator.
std::string caption(HWND h) {
    char buf[256] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

COLORREF text_colour(HWND h) { return GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT); }

void paint_plain(HWND h, ButtonState* s, HDC dc) {
    PlainPainter p(h);
    RECT r;
    GetClientRect(h, &r);
    const UINT type = type_of(h);
    p.fill(r, GetSysColor(COLOR_BTNFACE));
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
        RECT inner = r;
        if (type == BS_DEFPUSHBUTTON) {
            p.frame(r, GetSysColor(COLOR_WINDOWFRAME));
            // The default button gives up one pixel on each side to its outer frame. With a 75 by
            // 23 client area, inner is (1, 1, 74, 22) and the focus frame below is (4, 4, 71, 19).
            inner = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        }
        // A push button whose check is set stays sunken even when it isn't pressed.
        p.bevel(inner, s->pushed || (s->check & BST_CHECKED));
        if (s->focus) p.frame(RECT{inner.left + 3, inner.top + 3, inner.right - 3, inner.bottom - 3},
                              GetSysColor(COLOR_BTNSHADOW));
        RECT label = inner;
        if (s->pushed) OffsetRect(&label, 1, 1);
        p.text(dc, label, caption(h).c_str(), DT_CENTER | DT_VCENTER | DT_SINGLELINE, text_colour(h));
    } else if (type == BS_GROUPBOX) {
        // The frame starts half a text line down, so the caption written next sits across its top
        // edge.
        p.frame(RECT{r.left, r.top + kPlainLineHeight / 2, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW));
        p.text(dc, RECT{r.left + 8, r.top, r.right - 8, r.top + kPlainLineHeight}, caption(h).c_str(),
               DT_LEFT | DT_SINGLELINE, text_colour(h));
    } else {
        // Check boxes and radio buttons: the box at the left, filled when checked.
        const int box = std::min<int>(13, r.bottom - r.top);
        // Centres the box vertically: in a client area 20 high the box is 13 and top is (0 + 20 -
        // 13) / 2 = 3, so it spans 3 to 16. In one lower than 13 the box shrinks to the height.
        const int top = (r.top + r.bottom - box) / 2;
        RECT b{r.left, top, r.left + box, top + box};
        p.fill(b, GetSysColor(s->pushed ? COLOR_BTNFACE : COLOR_WINDOW));
        p.bevel(b, true);
        if (s->check & BST_CHECKED) p.fill(RECT{b.left + 3, b.top + 3, b.right - 3, b.bottom - 3},
                                           GetSysColor(COLOR_WINDOWTEXT));
        p.text(dc, RECT{b.right + 4, r.top, r.right, r.bottom}, caption(h).c_str(), DT_LEFT | DT_VCENTER | DT_SINGLELINE,
               text_colour(h));
    }
}

// Walks the dialog group from h until the walk comes back to h or finds nothing, clearing the
// automatic radio buttons it meets, then checks h. Going through BM_SETCHECK lets each button
// redraw itself.
void check_radio_group(HWND h) {
    HWND dlg = GetParent(h);
    for (HWND other = GetNextDlgGroupItem(dlg, h, FALSE); other && other != h;
         other = GetNextDlgGroupItem(dlg, other, FALSE)) {
        if ((GetWindowLongA(other, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    SendMessageA(h, BM_SETCHECK, BST_CHECKED, 0);
}

// The automatic types change their check before the parent hears of the click, so a handler that
// asks for BM_GETCHECK gets the new value. Other types keep their check, and changing it is left
// to the parent.
void click(HWND h) {
    switch (type_of(h)) {
        case BS_AUTOCHECKBOX:
            SendMessageA(h, BM_SETCHECK, (state_of(h)->check & BST_CHECKED) ? BST_UNCHECKED : BST_CHECKED, 0);
            break;
        case BS_AUTO3STATE:
            // Steps through the three states in turn: 0 to 1, 1 to 2, and 2 back to 0.
            SendMessageA(h, BM_SETCHECK, (state_of(h)->check + 1) % 3, 0);
            break;
        case BS_AUTORADIOBUTTON:
            check_radio_group(h);
            break;
        default:
            break;
    }
    notify_parent(h, BN_CLICKED);
}

void set_pushed(HWND h, bool pushed) {
    ButtonState* s = state_of(h);
    // An unchanged state draws nothing, so mouse moves during a press don't send an owner-drawn
    // button's parent a stream of WM_DRAWITEM messages.
    if (s->pushed == pushed) return;
    s->pushed = pushed;
    redraw(h, ODA_SELECT);
}

LRESULT button_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ButtonState* s = state_of(h);
    // Some messages arrive before WM_NCCREATE or after WM_NCDESTROY; with no state to work on,
    // they get the default handling.
    if (s == nullptr && msg != WM_NCCREATE && msg != WM_CREATE) return DefWindowProcA(h, msg, wp, lp);
    switch (msg) {
        case WM_NCCREATE:
            SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(new ButtonState));
            return DefWindowProcA(h, msg, wp, lp);
        case WM_NCDESTROY:
            delete s;
            // Clearing the slot makes later messages take the null test above instead of reaching
            // the deleted state.
            SetWindowLongPtrA(h, 0, 0);
            return DefWindowProcA(h, msg, wp, lp);
        case WM_GETDLGCODE:
            switch (type_of(h)) {
                case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
                case BS_PUSHBUTTON:
                case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
                case BS_RADIOBUTTON:
                case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
                case BS_GROUPBOX: return DLGC_STATIC;
                default: return DLGC_BUTTON;
            }
        case WM_LBUTTONDBLCLK:
            // These buttons report a double click and start no press. The others fall through, so
            // the second of two quick clicks counts as a press of its own.
            if ((GetWindowLongA(h, GWL_STYLE) & BS_NOTIFY) || type_of(h) == BS_OWNERDRAW ||
                type_of(h) == BS_RADIOBUTTON || type_of(h) == BS_AUTORADIOBUTTON) {
                notify_parent(h, BN_DOUBLECLICKED);
                return 0;
            }
            [[fallthrough]];
        case WM_LBUTTONDOWN:
            if (type_of(h) == BS_GROUPBOX) return 0;
            // Focus moves before the press is recorded, so the focus messages this causes are
            // handled while tracking is still off.
            if (GetFocus() != h) SetFocus(h);
            SetCapture(h);
            s->tracking = true;
            set_pushed(h, true);
            return 0;
        case WM_MOUSEMOVE:
            if (s->tracking) {
                RECT r;
                GetClientRect(h, &r);
                const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                // Captured moves can lie outside the window, even at negative coordinates. The
                // right and bottom edges don't count: in a width of 75, x = 74 is inside and x =
                // 75 is outside. Dragging out lifts the button and dragging back presses it again.
                set_pushed(h, pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom);
            }
            return 0;
        case WM_LBUTTONUP:
            if (s->tracking) {
                // Read before set_pushed clears it: pushed still tells whether the last move was
                // over the button.
                const bool inside = s->pushed;
                // Tracking ends before ReleaseCapture, whose WM_CAPTURECHANGED then finds no press
                // to cancel. The click comes last, and s isn't used after it, since a parent's
                // handler may destroy the button.
                s->tracking = false;
                set_pushed(h, false);
                if (GetCapture() == h) ReleaseCapture();
                if (inside) click(h);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Another window taking the capture cancels the press without a click.
            if (s->tracking && reinterpret_cast<HWND>(lp) != h) {
                s->tracking = false;
                set_pushed(h, false);
            }
            return 0;
        case WM_KEYDOWN:
            // A held key repeats WM_KEYDOWN; only the first one counts.
            if (wp == VK_SPACE && !s->space_down) {
                s->space_down = true;
                set_pushed(h, true);
            }
            return 0;
        case WM_KEYUP:
            // A space bar pressed while another window had the focus and released here doesn't
            // click.
            if (wp == VK_SPACE && s->space_down) {
                s->space_down = false;
                set_pushed(h, false);
                click(h);
            }
            return 0;
        case WM_SETFOCUS:
            s->focus = true;
            redraw(h, ODA_FOCUS);
            if (GetWindowLongA(h, GWL_STYLE) & BS_NOTIFY) notify_parent(h, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focus = false;
            // Losing the focus drops a press by key or mouse, so the release that follows finds
            // nothing to complete.
            s->space_down = false;
            if (s->tracking) {
                s->tracking = false;
                if (GetCapture() == h) ReleaseCapture();
            }
            set_pushed(h, false);
            redraw(h, ODA_FOCUS);
            if (GetWindowLongA(h, GWL_STYLE) & BS_NOTIFY) notify_parent(h, BN_KILLFOCUS);
            return 0;
        case BM_GETCHECK:
            return s->check;
        case BM_SETCHECK:
            if (s->check != static_cast<UINT>(wp)) {
                s->check = static_cast<UINT>(wp) & 3;
                redraw(h, ODA_DRAWENTIRE);
            }
            return 0;
        case BM_GETSTATE:
            // Check, pressed and focus occupy separate bits: checked with the focus is 1 | 8 = 9.
            return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focus ? BST_FOCUS : 0);
        case BM_SETSTATE:
            // Changes only the look: no capture is taken and no click follows.
            set_pushed(h, wp != 0);
            return 0;
        case BM_SETSTYLE: {
            const LONG style = GetWindowLongA(h, GWL_STYLE);
            // Replaces the low word, where the button styles live, and keeps the window styles in
            // the high word. The type is read from the style each time, so the new one applies
            // from the next message.
            SetWindowLongA(h, GWL_STYLE, static_cast<LONG>((style & ~0xFFFF) | (wp & 0xFFFF)));
            if (lp) InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case BM_CLICK:
            if (IsWindowEnabled(h)) click(h);
            return 0;
        case WM_ENABLE:
            redraw(h, ODA_DRAWENTIRE);
            return 0;
        case WM_SETTEXT: {
            // The default handling stores the text first; the repaint then reads it back through
            // caption.
            const LRESULT r = DefWindowProcA(h, msg, wp, lp);
            InvalidateRect(h, nullptr, TRUE);
            return r;
        }
        case WM_ERASEBKGND:
            return 1;  // painting covers it
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            if (type_of(h) == BS_OWNERDRAW)
                draw_owner(h, dc, ODA_DRAWENTIRE);
            else
                paint_plain(h, s, dc);
            EndPaint(h, &ps);
            return 0;
        }
        default:
            return DefWindowProcA(h, msg, wp, lp);
    }
}

}  // namespace

// A window class using this procedure must reserve extra bytes for at least one pointer, as the
// state is kept at offset 0.
WNDPROC button_window_proc() { return button_proc; }

}  // namespace kestrova::afx
