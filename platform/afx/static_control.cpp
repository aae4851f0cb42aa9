// The "Static" class: labels, frames and filled rectangles, owner-drawn
// statics, and (SS_NOTIFY) clicks reported to the parent.
#include "platform/afx/control_paint.h"
#include "platform/afx/controls.h"
#include "platform/gdi/gdi.h"

namespace kestrova::afx {

namespace {

// Keeps no state of its own: style, text and enabled state are read back from the window when
// needed, so a changed style shows at the next paint. The bits under SS_TYPEMASK form one value,
// not flags, which is why types are compared with ==, while SS_NOTIFY and SS_NOPREFIX are tested
// as single bits.
LRESULT static_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    const LONG style = GetWindowLongA(h, GWL_STYLE);
    const LONG type = style & SS_TYPEMASK;
    switch (msg) {
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_LBUTTONDOWN:
            if (style & SS_NOTIFY) notify_parent(h, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (style & SS_NOTIFY) notify_parent(h, STN_DBLCLK);
            return 0;
        case WM_SETTEXT:
        case WM_ENABLE: {
            // DefWindowProcA goes first because it stores the new text; painting reads the text
            // and enabled state back from the window, so the repaint has to be asked for
            // afterwards.
            const LRESULT r = DefWindowProcA(h, msg, wp, lp);
            InvalidateRect(h, nullptr, TRUE);
            return r;
        }
        case WM_ERASEBKGND:
            // Claims the background is erased without drawing anything. WM_PAINT fills what the
            // type needs, which avoids a flash and lets a transparent label keep what lies beneath
            // it.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT r;
            GetClientRect(h, &r);
            if (type == SS_OWNERDRAW) {
                DRAWITEMSTRUCT d{ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(h)), 0, ODA_DRAWENTIRE,
                                 IsWindowEnabled(h) ? 0u : static_cast<UINT>(ODS_DISABLED), h, dc, r, 0};
                // Sent, not posted: d lives on this stack and dc is valid only until EndPaint, so
                // the parent must finish drawing before this returns.
                SendMessageA(GetParent(h), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
            } else {
                PlainPainter p(h);
                switch (type) {
                    case SS_BLACKRECT: p.fill(r, GetSysColor(COLOR_WINDOWFRAME)); break;
                    case SS_GRAYRECT: p.fill(r, GetSysColor(COLOR_BTNSHADOW)); break;
                    case SS_WHITERECT: p.fill(r, GetSysColor(COLOR_WINDOW)); break;
                    case SS_BLACKFRAME: p.frame(r, GetSysColor(COLOR_WINDOWFRAME)); break;
                    case SS_GRAYFRAME: p.frame(r, GetSysColor(COLOR_BTNSHADOW)); break;
                    case SS_WHITEFRAME: p.frame(r, GetSysColor(COLOR_WINDOW)); break;
                    default:
                        // A label: its background (the parent may choose it with WM_CTLCOLORSTATIC;
                        // a transparent one leaves the parent's picture).
                        if (!(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) {
                            // An empty answer means no fill, and the text is drawn over what is
                            // already there.
                            if (auto c = parent_background(h, dc, WM_CTLCOLORSTATIC, GetSysColor(COLOR_BTNFACE)))
                                p.fill(r, *c);
                        }
                        {
                            // A label shows at most 1023 characters; GetWindowTextA cuts longer
                            // text and keeps room for the terminator.
                            char text[1024] = {};
                            GetWindowTextA(h, text, sizeof text);
                            const UINT align = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
                            // For example, SS_CENTER with SS_NOPREFIX ends up as DT_CENTER |
                            // DT_WORDBREAK | DT_NOPREFIX, and SS_SIMPLE as DT_LEFT |
                            // DT_SINGLELINE.
                            const UINT wrap = (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) ? DT_SINGLELINE : DT_WORDBREAK;
                            p.text(dc, r, text, align | wrap | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0),
                                   GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
                        }
                        break;
                }
            }
            EndPaint(h, &ps);
            return 0;
        }
        default:
            return DefWindowProcA(h, msg, wp, lp);
    }
}

}  // namespace

WNDPROC static_window_proc() { return static_proc; }

}  // namespace kestrova::afx
