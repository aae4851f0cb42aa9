/*
 * Composes a screen in an off-screen buffer and copies the finished parts to the window. Layout
 * supplies the buffer and the view's origin in it, and must run before anything can be composed or
 * shown. AddDirtyRect queues client rectangles and posts a message; Refresh then draws background
 * and controls into the buffer for each one and blits the result, unless the view is frozen or
 * hidden. Ordinary painting only copies the buffer. The background is either owned by this view or
 * borrowed from the parent screen, and m_bOwnsBackground decides who deletes it.
 */
#include "display/screens/buffer_view.h"

#include "display/bitmaps/dib_dc.h"

// ---- CInterfaceControle

void CInterfaceControle::Attach(CBufferView* view) { m_pOwner = view; }

int CInterfaceControle::Detach() {
    m_pOwner = nullptr;
    m_pBuffer = nullptr;
    return 0;
}

void CInterfaceControle::Draw(const RECT*) {}

BOOL CInterfaceControle::LoadFromScreen(CVueSprite*, StorageStack*) { return TRUE; }

void CInterfaceControle::Layout(CRect* out, CDibDC* buffer, int, int, int, int, int, int) {
    m_pBuffer = buffer;
    if (out) out->SetRectEmpty();
}

// ---- CBufferView

IMPLEMENT_DYNAMIC(CBufferView, CVueBase)

BEGIN_MESSAGE_MAP(CBufferView, CVueBase)
    ON_MESSAGE(WM_DEFERREDREFRESH, OnDeferredRefresh)
    ON_WM_PALETTECHANGED()
    ON_WM_QUERYNEWPALETTE()
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CBufferView::CBufferView() : CBufferView("", IDD_SCREEN_FORM) {}

CBufferView::CBufferView(LPCTSTR name, UINT idd) : CVueBase(name, idd) {}

CBufferView::~CBufferView() {
    if (m_bOwnsBackground) delete m_pBackground;
    m_pBackground = nullptr;
}

// Null and already listed controls are ignored. Draw follows the order of adding, so a later
// control paints over an earlier one.
void CBufferView::AddControl(CInterfaceControle* control) {
    if (!control) return;
    for (CInterfaceControle* c : m_controls)
        if (c == control) return;
    control->Attach(this);
    m_controls.Add(control);
}

void CBufferView::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                         int originY) {
    CRect view;
    CVueBase::Layout(&view, buffer, left, top, right, bottom, originX, originY);
    m_pBackBuffer = buffer;
    m_nOriginX = originX;
    m_nOriginY = originY;
    for (CInterfaceControle* c : m_controls) {
        CRect scratch;
        c->Layout(&scratch, buffer, left, top, right, bottom, originX, originY);
    }
    // Has to follow the assignment of m_pBackBuffer: without a buffer ResetPalette does nothing.
    ResetPalette();
    if (out) *out = m_rcView;
}

// Controls that Leave has detached, or that another view has since attached, no longer name this
// view as owner and are skipped.
void CBufferView::OnDestroy() {
    // A screen that goes without being left (one whose Enter failed) still
    // holds what was attached to it before Enter.
    for (CInterfaceControle* c : m_controls)
        if (c->m_pOwner == this) c->Detach();
    CVueBase::OnDestroy();
}

BOOL CBufferView::Leave() {
    for (CInterfaceControle* c : m_controls) c->Detach();
    return TRUE;
}

void CBufferView::ResetPalette() {
    if (m_pBackBuffer) m_pBackBuffer->RestoreScreenPalette(this);
}

void CBufferView::Draw(const RECT* clip) {
    DrawBackground(clip);
    for (CInterfaceControle* c : m_controls) c->Draw(clip);
}

void CBufferView::Refresh(CDC* dc) {
    // Returning here leaves the queue untouched, so the marked areas are still there for the next
    // Refresh.
    if (m_nFreezeCount > 0 || !m_hWnd || !::IsWindow(m_hWnd) || !::IsWindowVisible(m_hWnd)) return;
    // The rectangles are taken off the list before drawing: drawing may mark
    // further ones (a title strip's text does), which are not composed yet
    // and wait for the message their marking posted.
    CList<CRect, CRect&> drawing{10};
    while (!m_dirty.IsEmpty()) {
        CRect r = m_dirty.RemoveHead();
        drawing.AddTail(r);
    }
    for (POSITION pos = drawing.GetHeadPosition(); pos;) Draw(&drawing.GetNext(pos));
    if (!m_hWnd || !::IsWindow(m_hWnd)) {
        // Nothing was shown: the drawn ones stay queued behind the new ones.
        while (!drawing.IsEmpty()) {
            CRect r = drawing.RemoveHead();
            m_dirty.AddTail(r);
        }
        return;
    }
    if (!dc) {
        CClientDC client(this);
        while (!drawing.IsEmpty()) {
            CRect r = drawing.RemoveHead();
            BlitToDC(&client, &r);
        }
    } else {
        // A caller's DC gets its whole clip box in one copy, whatever was queued.
        BlitToDC(dc, nullptr);
    }
}

void CBufferView::OnControlNotify(CInterfaceControle*, int) {}

void CBufferView::Unfreeze() {
    // Freezes nest: from a count of 2 the first call only lowers it to 1, and the second reaches 0
    // and refreshes. The count never drops below 0 here.
    if (m_nFreezeCount > 0) --m_nFreezeCount;
    if (m_nFreezeCount == 0) Refresh(nullptr);
}

void CBufferView::AddDirtyRect(const RECT* r) {
    if (!r) return;
    CRect added(*r);
    if (!m_dirty.IsEmpty()) {
        // Only the newest rectangle is tried for merging, and it grows in place: (0,0,50,50) and
        // (40,40,100,100) become (0,0,100,100). No message is posted, as the entry had its own
        // when it was queued. Rectangles that merely share an edge do not intersect and stay
        // separate.
        CRect& newest = m_dirty.GetHead();
        CRect meet;
        if (meet.IntersectRect(&newest, &added)) {
            newest.UnionRect(&newest, &added);
            return;
        }
    }
    m_dirty.AddHead(added);
    if (m_hWnd) PostMessage(WM_DEFERREDREFRESH, 0, 0);
}

void CBufferView::StartAnimationTimer(UINT period) {
    m_nAnimationPeriod = period;
    if (m_hWnd) SetTimer(m_nAnimationTimer, period, nullptr);
}

void CBufferView::StopAnimationTimer() {
    if (m_hWnd) KillTimer(m_nAnimationTimer);
}

// Takes ownership of the picture. The old owned one is deleted first, so the same pointer must not
// be passed again. Pending rectangles are dropped and nothing is redrawn; the caller has to mark
// what should appear.
BOOL CBufferView::SetBackground(CDib* picture) {
    if (m_bOwnsBackground) delete m_pBackground;
    m_dirty.RemoveAll();
    m_pBackground = picture;
    m_bOwnsBackground = 1;
    if (m_pBackBuffer && g_pDisplayPalette) m_pBackBuffer->SetColorTable(g_pDisplayPalette);
    return TRUE;
}

BOOL CBufferView::UseParentBackground() {
    CVueBase* parent = m_pParentScreen;
    if (!parent || !parent->IsKindOf(RUNTIME_CLASS(CBufferView))) return FALSE;
    if (m_bOwnsBackground) delete m_pBackground;
    // Only the pointer is borrowed: the parent must keep the picture alive, and this must be
    // called again after the parent changes it.
    m_pBackground = static_cast<CBufferView*>(parent)->m_pBackground;
    m_bOwnsBackground = 0;
    return TRUE;
}

void CBufferView::ResetBackground() {
    if (m_bOwnsBackground) delete m_pBackground;
    m_pBackground = nullptr;
    m_bOwnsBackground = 0;
    m_dirty.RemoveAll();
}

void CBufferView::DrawBackground(const RECT* clip) {
    if (!m_pBackground || !m_pBackBuffer || !m_pBackBuffer->m_pDib) return;
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    else
        client.SetRect(0, 0, m_rcView.Width(), m_rcView.Height());
    CRect r = client;
    if (clip) r.IntersectRect(&r, clip);
    const CRect picture(0, 0, m_pBackground->GetWidth(), m_pBackground->GetHeight());
    CPoint source;
    CRect dest;
    // An owned picture starts at the view's corner, a borrowed one at the buffer's. With origin
    // (100,50) and a clip starting at (10,10), both write at (110,60), but the owned picture is
    // read from (10,10) and the borrowed one from (110,60).
    if (m_bOwnsBackground) {
        r.IntersectRect(&r, &picture);
        dest = r;
        dest.OffsetRect(m_nOriginX, m_nOriginY);
        source = r.TopLeft();
    } else {
        // The parent's picture covers the page in buffer coordinates: cut
        // the shifted rectangle to it, or the read runs past its end.
        dest = r;
        dest.OffsetRect(m_nOriginX, m_nOriginY);
        dest.IntersectRect(&dest, &picture);
        source = dest.TopLeft();
    }
    if (dest.IsRectEmpty()) return;
    m_pBackBuffer->m_pDib->Copy(dest.left, dest.top, dest.Width(), dest.Height(), m_pBackground, source.x, source.y,
                                -1, nullptr);
}

void CBufferView::BlitToDC(CDC* dc, const RECT* r) {
    if (!m_pBackBuffer || !dc) return;
    CRect area;
    if (r)
        area = *r;
    else
        dc->GetClipBox(&area);
    if (area.IsRectEmpty()) return;
    CPalette* old = nullptr;
    if (g_pDisplayPalette) {
        old = dc->SelectPalette(g_pDisplayPalette, FALSE);
        dc->RealizePalette();
    }
    // The area is in client coordinates; adding the origin finds the same pixels in the buffer.
    dc->BitBlt(area.left, area.top, area.Width(), area.Height(), m_pBackBuffer, m_nOriginX + area.left,
               m_nOriginY + area.top, SRCCOPY);
    if (old) dc->SelectPalette(old, TRUE);
}

void CBufferView::OnDraw(CDC* pDC) { BlitToDC(pDC, nullptr); }

LRESULT CBufferView::OnDeferredRefresh(WPARAM, LPARAM) {
    Refresh(nullptr);
    return 1;
}

void CBufferView::OnPaletteChanged(CWnd* pFocusWnd) {
    // A change this window caused itself is ignored, since realizing again in answer to it could
    // go on without end.
    if (pFocusWnd == this || !g_pDisplayPalette || !m_hWnd) return;
    CClientDC dc(this);
    CPalette* old = dc.SelectPalette(g_pDisplayPalette, TRUE);
    const UINT changed = dc.RealizePalette();
    if (old) dc.SelectPalette(old, TRUE);
    if (changed) {
        if (m_pBackBuffer) m_pBackBuffer->SetColorTable(g_pDisplayPalette);
        Invalidate(TRUE);
    }
}

BOOL CBufferView::OnQueryNewPalette() {
    if (!g_pDisplayPalette || !m_hWnd) return FALSE;
    CClientDC dc(this);
    CPalette* old = dc.SelectPalette(g_pDisplayPalette, FALSE);
    const UINT changed = dc.RealizePalette();
    if (old) dc.SelectPalette(old, TRUE);
    // TRUE is returned only when realizing remapped entries; the buffer's colour table is then
    // reloaded and the window repainted.
    if (!changed) return FALSE;
    if (m_pBackBuffer) m_pBackBuffer->SetColorTable(g_pDisplayPalette);
    Invalidate(TRUE);
    return TRUE;
}

// Transparent text and a hollow brush let the composed picture show behind child controls. The
// brush is a stock object and needs no deletion.
HBRUSH CBufferView::OnCtlColor(CDC* pDC, CWnd*, UINT) {
    if (pDC) pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}
