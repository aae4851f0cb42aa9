#pragma once
// CFenFille: a small child window that lies on a back-buffered screen and is
// drawn by that screen into its back buffer instead of painting itself. The
// window gives a place, a size and mouse input; every change of place marks
// the old and new rectangles dirty in the screen.
#include "platform/afx/wnd.h"
#include "platform/base/geometry.h"

class CDC;
class CDib;

class CFenFille : public CWnd {
    DECLARE_DYNAMIC(CFenFille)
public:
    CFenFille() = default;
    ~CFenFille() override = default;

    using CWnd::Create;

    // Frame and background of the window into the back buffer. origin: the
    // offset of the parent's client coordinates in the buffer; clip (parent
    // client coordinates) may be null for everything. FALSE when the clip
    // misses the window and its frame (a derived Draw then draws nothing).
    virtual BOOL Draw(CDC* buffer, POINT* origin, const RECT* clip, CDib* background);
    // A child window "FenFille" of the framework's default class, visible, at
    // rect in the parent's client coordinates.
    virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Takes over the dialog control `id` of the parent and shows it.
    virtual BOOL Attach(UINT id, CWnd* parent);
    // Marks the window's place (grown by 2 when framed) for redrawing.
    virtual void Invalidate();
    virtual void MoveTo(int x, int y, int width, int height);
    virtual void SetRect(int left, int top, int right, int bottom);

    // The window rectangle in the parent's client coordinates.
    CRect GetRectInParent() const;
    // Marks a rectangle of the parent's client area dirty: the back-buffered
    // screen's dirty list, else an invalidation with erasing.
    void MarkDirtyInParent(const RECT& rect) const;

    CWnd* m_pParent = nullptr;
    BYTE m_bFramed = 0;  // 1: a sunken frame around the window

protected:
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
