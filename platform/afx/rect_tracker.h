#pragma once
// CRectTracker: a rectangle the user moves or resizes with the mouse. Track
// runs a modal loop with the mouse captured until the button is released
// (TRUE, m_rect the new rectangle) or Escape or the other button cancels
// (FALSE, m_rect back as it was; OnChangedRect tells an owner that followed
// the moves).
#include "platform/afx/wnd.h"

class CRectTracker {
public:
    enum StyleFlags {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32
    };
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8
    };

    CRectTracker() = default;
    CRectTracker(LPCRECT lpSrcRect, UINT nStyle);
    virtual ~CRectTracker() = default;

    // Moves (from the middle) or resizes (from a handle) the rectangle;
    // points are client coordinates of pWnd.
    BOOL Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert = FALSE, CWnd* pWndClipTo = nullptr);
    // Drags out a new rectangle from the point.
    BOOL TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert = TRUE);
    int HitTest(CPoint point) const;
    BOOL SetCursor(CWnd* pWnd, UINT nHitTest) const;
    void GetTrueRect(LPRECT lpTrueRect) const;
    int NormalizeHit(int nHandle) const;
    virtual void AdjustRect(int nHandle, LPRECT lpRect);
    virtual void OnChangedRect(const CRect& rectOld);
    virtual UINT GetHandleMask() const;

    CRect m_rect;
    UINT m_nStyle = 0;
    int m_nHandleSize = 4;
    CSize m_sizeMin{1, 1};

protected:
    BOOL TrackHandle(int nHandle, CWnd* pWnd, CPoint point, CWnd* pWndClipTo);
    void GetHandleRect(int nHandle, CRect* pHandleRect) const;
    BOOL m_bAllowInvert = FALSE;
};
