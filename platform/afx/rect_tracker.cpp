/*
 * Hit-tests, moves and resizes a rectangle whose handles are numbered corners first (0 to 3), then
 * sides (4 to 7), with 8 for the middle. HitTest turns a point into such a number from the
 * geometry of GetTrueRect and GetHandleRect; Track hands it to TrackHandle, whose message loop
 * works out m_rect anew from the starting rectangle at each mouse move. A subclass can bend the
 * drag in AdjustRect, called before m_rect is stored, and follow it in OnChangedRect, called
 * after. m_rect may be inverted: the geometry uses a normalized copy and NormalizeHit maps the
 * handle back.
 */
#include "platform/afx/rect_tracker.h"

#include <algorithm>

#include "platform/afx/win_thread.h"
#include "platform/ui/modal_loop.h"

CRectTracker::CRectTracker(LPCRECT lpSrcRect, UINT nStyle) : m_rect(*lpSrcRect), m_nStyle(nStyle) {}

UINT CRectTracker::GetHandleMask() const {
    // Small rectangles keep only their corner handles.
    UINT mask = 0x0F;
    const int size = m_nHandleSize * 3;
    // Bits 4 and 6 (top and bottom) depend on the width, bits 5 and 7 (right and left) on the
    // height. With handles of 4 a width of 17 passes (17 - 12 = 5) and one of 16 does not.
    if (std::abs(m_rect.Width()) - size > 4) mask |= 0x50;
    if (std::abs(m_rect.Height()) - size > 4) mask |= 0xA0;
    return mask;
}

// Both tables are indexed by the handle number, so nHandle must be 0 to 7. With a left edge at 10
// and handles of 4, the top-left one spans x from 10 to 14, or from 6 to 10 with resizeOutside.
void CRectTracker::GetHandleRect(int nHandle, CRect* r) const {
    CRect rect = m_rect;
    rect.NormalizeRect();
    const int s = m_nHandleSize;
    const int off = (m_nStyle & resizeOutside) ? s : 0;
    const int xs[] = {rect.left - off, rect.right - s + off, rect.right - s + off, rect.left - off,
                      (rect.left + rect.right - s) / 2, rect.right - s + off, (rect.left + rect.right - s) / 2,
                      rect.left - off};
    const int ys[] = {rect.top - off, rect.top - off, rect.bottom - s + off, rect.bottom - s + off, rect.top - off,
                      (rect.top + rect.bottom - s) / 2, rect.bottom - s + off, (rect.top + rect.bottom - s) / 2};
    r->SetRect(xs[nHandle], ys[nHandle], xs[nHandle] + s, ys[nHandle] + s);
}

void CRectTracker::GetTrueRect(LPRECT lpTrueRect) const {
    CRect rect = m_rect;
    rect.NormalizeRect();
    // Outside handles must be covered here, because HitTest drops a point beyond this rectangle
    // before it looks at the handles.
    if (m_nStyle & (resizeOutside | hatchedBorder)) rect.InflateRect(m_nHandleSize, m_nHandleSize);
    *lpTrueRect = rect;
}

int CRectTracker::HitTest(CPoint point) const {
    CRect truer;
    GetTrueRect(&truer);
    if (!truer.PtInRect(point)) return hitNothing;
    if (m_nStyle & (resizeInside | resizeOutside)) {
        // The corners have the lowest numbers, so a corner wins over a side where their squares
        // overlap.
        const UINT mask = GetHandleMask();
        for (int h = 0; h < 8; ++h) {
            if (!(mask & (1u << h))) continue;
            CRect r;
            GetHandleRect(h, &r);
            if (r.PtInRect(point)) return NormalizeHit(h);
        }
    }
    return hitMiddle;
}

int CRectTracker::NormalizeHit(int nHandle) const {
    // These two values, 8 and -1, would index past the flip tables.
    if (nHandle == hitMiddle || nHandle == hitNothing) return nHandle;
    // An inverted rectangle swaps the handles of the sides it crossed.
    static const int flip_x[] = {1, 0, 3, 2, 4, 7, 6, 5};
    static const int flip_y[] = {3, 2, 1, 0, 6, 5, 4, 7};
    // The flips combine: with both sides inverted, the handle seen at the bottom right (2) becomes
    // 3 and then 0, the top left of m_rect as stored.
    if (m_rect.Width() < 0) nHandle = flip_x[nHandle];
    if (m_rect.Height() < 0) nHandle = flip_y[nHandle];
    return nHandle;
}

BOOL CRectTracker::SetCursor(CWnd* pWnd, UINT nHitTest) const {
    if (nHitTest != HTCLIENT || !pWnd) return FALSE;
    POINT pt;
    ::GetCursorPos(&pt);
    pWnd->ScreenToClient(&pt);
    const int hit = HitTest(CPoint(pt.x, pt.y));
    // From here hit is 0 to 8, one entry of the cursor table each.
    if (hit < 0) return FALSE;
    static const LPCSTR cursors[] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS,
                                     IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEWE,   IDC_SIZEALL};
    ::SetCursor(LoadCursorA(nullptr, cursors[hit]));
    return TRUE;
}

void CRectTracker::AdjustRect(int, LPRECT) {}
void CRectTracker::OnChangedRect(const CRect&) {}

BOOL CRectTracker::Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert, CWnd* pWndClipTo) {
    const int hit = HitTest(point);
    if (hit < 0) return FALSE;
    m_bAllowInvert = bAllowInvert;
    return TrackHandle(hit, pWnd, point, pWndClipTo);
}

BOOL CRectTracker::TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert) {
    m_bAllowInvert = bAllowInvert;
    // The rectangle starts empty at the point, so a click without a move leaves it equal to its
    // start and, with inversion allowed, gives FALSE.
    m_rect.SetRect(point.x, point.y, point.x, point.y);
    return TrackHandle(hitBottomRight, pWnd, point, nullptr);
}

BOOL CRectTracker::TrackHandle(int nHandle, CWnd* pWnd, CPoint point, CWnd* pWndClipTo) {
    // Refuses while any window of this thread holds the capture, so one drag cannot start inside
    // another.
    if (!pWnd || !pWnd->m_hWnd || ::GetCapture() != nullptr) return FALSE;
    const CRect start = m_rect;
    CRect clip(-0x7FFF, -0x7FFF, 0x7FFF, 0x7FFF);
    if (pWndClipTo && pWndClipTo->m_hWnd) {
        pWndClipTo->GetClientRect(&clip);
        pWndClipTo->MapWindowPoints(pWnd, &clip);
    }
    if (kestrova::ui::modal_loops_ending()) return FALSE;
    kestrova::ui::ModalLoop loop;
    const HWND tracked = pWnd->m_hWnd;
    ::SetCapture(tracked);
    ::UpdateWindow(tracked);
    BOOL accepted = FALSE;
    bool done = false;
    while (!done && !kestrova::ui::modal_loops_ending()) {
        MSG msg;
        // Zero means WM_QUIT: it is posted again so that the outer message loop ends too, and the
        // drag counts as cancelled.
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Waiting for a message can let the window be destroyed or the capture move elsewhere, so
        // both are checked before pWnd is used.
        if (!::IsWindow(tracked) || ::GetCapture() != tracked) break;
        switch (msg.message) {
            case WM_LBUTTONUP:
            case WM_MOUSEMOVE: {
                POINT p = msg.pt;
                pWnd->ScreenToClient(&p);
                p.x = std::clamp<LONG>(p.x, clip.left, clip.right);
                p.y = std::clamp<LONG>(p.y, clip.top, clip.bottom);
                // Measured from the first point and applied to start, not to the last rectangle,
                // so clamping at the clip or the minimum size never adds up over the moves.
                const int dx = p.x - point.x, dy = p.y - point.y;
                CRect r = start;
                switch (nHandle) {
                    case hitMiddle: r.OffsetRect(dx, dy); break;
                    case hitTopLeft: r.left += dx; r.top += dy; break;
                    case hitTopRight: r.right += dx; r.top += dy; break;
                    case hitBottomRight: r.right += dx; r.bottom += dy; break;
                    case hitBottomLeft: r.left += dx; r.bottom += dy; break;
                    case hitTop: r.top += dy; break;
                    case hitRight: r.right += dx; break;
                    case hitBottom: r.bottom += dy; break;
                    case hitLeft: r.left += dx; break;
                    default: break;
                }
                if (!m_bAllowInvert) {
                    // The moving edge stops at the opposite one plus the minimum size.
                    if (r.right - r.left < m_sizeMin.cx) {
                        // With left 10, right 50 and a minimum of 1, dragging the left edge by 60
                        // gives 70, which is set back to 49.
                        if (nHandle == hitTopLeft || nHandle == hitBottomLeft || nHandle == hitLeft)
                            r.left = r.right - m_sizeMin.cx;
                        else
                            r.right = r.left + m_sizeMin.cx;
                    }
                    if (r.bottom - r.top < m_sizeMin.cy) {
                        if (nHandle == hitTopLeft || nHandle == hitTopRight || nHandle == hitTop)
                            r.top = r.bottom - m_sizeMin.cy;
                        else
                            r.bottom = r.top + m_sizeMin.cy;
                    }
                }
                AdjustRect(nHandle, &r);
                const CRect old = m_rect;
                m_rect = r;
                // m_rect already holds the new rectangle here, so a handler can repaint both the
                // old and the new place.
                if (old != m_rect) OnChangedRect(old);
                if (msg.message == WM_LBUTTONUP) {
                    accepted = TRUE;
                    done = true;
                }
                break;
            }
            case WM_KEYDOWN:
                // Other keys are swallowed while the drag lasts.
                if (msg.wParam == VK_ESCAPE) done = true;
                break;
            case WM_RBUTTONDOWN:
                done = true;
                break;
            default:
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
                break;
        }
    }
    if (::GetCapture() == tracked) ::ReleaseCapture();
    // The window went inside the loop: neither it nor its owner is told.
    if (!::IsWindow(tracked)) return FALSE;
    if (!accepted && m_rect != start) {
        // The owner followed the moves: tell it the rectangle went back.
        const CRect old = m_rect;
        // Restored before the call, for the same reason as in the loop.
        m_rect = start;
        OnChangedRect(old);
    }
    // A move that moved nothing is no change.
    return accepted && m_rect != start;
}
