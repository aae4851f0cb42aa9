/*
 * Gives a screen small child windows whose frame and background go into the screen's back buffer.
 * Create or Attach records the parent, and GetRectInParent turns the window's place into the
 * parent's client coordinates, on which both the dirty marking and Draw rest. Moving marks the old
 * and the new place; Draw then renders what the clip touches.
 */
#include "display/text/child_window.h"

#include "display/bitmaps/dib_dc.h"
#include "display/screens/buffer_view.h"
#include "platform/afx/message_map.h"

IMPLEMENT_DYNAMIC(CFenFille, CWnd)

BEGIN_MESSAGE_MAP(CFenFille, CWnd)
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace {
bool intersect(const RECT& a, const RECT& b, RECT* out) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that only share an edge do not meet: one ending at x 10 and one starting there
    // give left equal to right. The output is left untouched then.
    if (r.left >= r.right || r.top >= r.bottom) return false;
    if (out) *out = r;
    return true;
}

bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}
}  // namespace

BOOL CFenFille::Create(const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::Create(nullptr, "FenFille", WS_CHILD | WS_VISIBLE, rect, parent, id)) return FALSE;
    m_pParent = parent;
    return TRUE;
}

BOOL CFenFille::Attach(UINT id, CWnd* parent) {
    if (!parent || !SubclassDlgItem(id, parent)) return FALSE;
    ShowWindow(SW_SHOW);
    m_pParent = parent;
    return TRUE;
}

CRect CFenFille::GetRectInParent() const {
    CRect r;
    // Without a window the result is the empty rectangle.
    if (!m_hWnd) return r;
    GetWindowRect(&r);
    if (m_pParent && m_pParent->m_hWnd) m_pParent->ScreenToClient(&r);
    return r;
}

void CFenFille::MarkDirtyInParent(const RECT& rect) const {
    if (!m_pParent || !m_pParent->m_hWnd) return;
    if (m_pParent->IsKindOf(RUNTIME_CLASS(CBufferView)))
        static_cast<CBufferView*>(m_pParent)->AddDirtyRect(&rect);
    else
        m_pParent->InvalidateRect(&rect, TRUE);
}

void CFenFille::Invalidate() {
    if (!m_hWnd) return;
    CRect r = GetRectInParent();
    // Two pixels on each side cover the frame Draw makes, which reaches at most that far.
    if (m_bFramed) r.InflateRect(2, 2);
    MarkDirtyInParent(r);
}

void CFenFille::SetRect(int left, int top, int right, int bottom) {
    // The old place has to be marked before the move, since afterwards GetRectInParent knows only
    // the new one.
    Invalidate();
    if (m_hWnd)
        SetWindowPos(nullptr, left, top, right - left, bottom - top, SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    Invalidate();
}

void CFenFille::MoveTo(int x, int y, int width, int height) { SetRect(x, y, x + width, y + height); }

BOOL CFenFille::Draw(CDC* buffer, POINT* origin, const RECT* clip, CDib* background) {
    if (!buffer || !buffer->IsKindOf(RUNTIME_CLASS(CDibDC))) return TRUE;
    const POINT o = origin ? *origin : POINT{0, 0};
    const CRect window = GetRectInParent();
    // The frame reaches 2 pixels left and top, 1 right and bottom.
    CRect frame = window;
    if (m_bFramed) frame = CRect(window.left - 2, window.top - 2, window.right + 1, window.bottom + 1);
    RECT framePart = frame;
    if (clip && !intersect(*clip, frame, &framePart)) return FALSE;
    // The frame is skipped when the clipped part lies wholly within the window. For a window (10,
    // 10, 50, 30), a clip of (20, 15, 40, 25) touches no frame pixel.
    if (m_bFramed && !(clip && inside(framePart, window))) {
        CRect r = window;
        r.OffsetRect(o.x, o.y);
        Draw3DFrame(buffer, r);
    }
    if (background) {
        RECT r = window;
        // The clip may touch only the frame; no background is needed then, but the answer is still
        // TRUE.
        if (clip && !intersect(*clip, window, &r)) return TRUE;
        OffsetRect(&r, o.x, o.y);
        // Source and target use the same coordinates, so the background picture must be laid out
        // like the buffer.
        CDib* target = static_cast<CDibDC*>(buffer)->m_pDib;
        if (target)
            target->Copy(r.left, r.top, r.right - r.left, r.bottom - r.top, background, r.left, r.top, -1, nullptr);
    }
    return TRUE;
}

void CFenFille::OnLButtonDblClk(UINT flags, CPoint point) {
    if (!m_pParent || !m_pParent->m_hWnd) return;
    MapWindowPoints(m_pParent, &point, 1);
    m_pParent->SendMessage(WM_LBUTTONDBLCLK, flags, MAKELPARAM(point.x, point.y));
}
