#pragma once
// CBufferView: a screen that never paints directly. Everything it shows is
// composed in the frame's shared back buffer and only what changed is
// copied to the window: a change marks a dirty rectangle, marking posts
// WM_DEFERREDREFRESH, and all marked rectangles are drawn once when it
// arrives. A freeze count lets a screen make many changes and draw once.
//
// CInterfaceControle: a control that draws itself into its screen's back
// buffer (the exercise timer, bar charts, picture strips, the title strip).
//
// Coordinates: dirty, clip and control rectangles are client coordinates;
// the back buffer is addressed at client + buffer origin.
#include "display/screens/screen_base.h"
#include "platform/base/coll_array.h"
#include "platform/base/coll_list.h"

class CDib;
class CDibDC;
class CVueSprite;
class CBufferView;
class StorageStack;

// Posted to a screen when a rectangle is marked (wParam, lParam 0).
constexpr UINT WM_DEFERREDREFRESH = WM_USER + 20;

class CInterfaceControle {
public:
    // Attach, Detach, Draw, LoadFromScreen, Layout: in this order.
    virtual void Attach(CBufferView* view);
    virtual int Detach();
    // Draws the part inside clip (client coordinates of the owner) into the
    // back buffer at the owner's buffer origin.
    virtual void Draw(const RECT* clip);
    // Reads the control's own parts of the screen file while its screen
    // loads it.
    virtual BOOL LoadFromScreen(CVueSprite* view, StorageStack* screenFile);
    virtual void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                        int originY);

    CBufferView* m_pOwner = nullptr;
    CDibDC* m_pBuffer = nullptr;

    virtual ~CInterfaceControle() = default;
};

class CBufferView : public CVueBase {
    DECLARE_DYNAMIC(CBufferView)
public:
    CBufferView(LPCTSTR name, UINT idd);
    ~CBufferView() override;

    void AddControl(CInterfaceControle* control) override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Leave() override;

    // 17..20.
    virtual void ResetPalette();
    virtual void Draw(const RECT* clip);
    virtual void Refresh(CDC* dc = nullptr);
    virtual void OnControlNotify(CInterfaceControle* sender, int code);

    void AddDirtyRect(const RECT* r);
    CRect GetViewRect() const { return m_rcView; }
    void StartAnimationTimer(UINT period);
    void StopAnimationTimer();
    // Takes the picture (owned); only re-syncs the buffer's colour table
    // from the display palette.
    BOOL SetBackground(CDib* picture);
    // Shares the parent screen's background (not owned); FALSE without a
    // parent that is a CBufferView.
    BOOL UseParentBackground();
    void ResetBackground();
    void DrawBackground(const RECT* clip);
    // r NULL: the clip box of dc.
    void BlitToDC(CDC* dc, const RECT* r = nullptr);

    CDibDC* GetBackBuffer() const { return m_pBackBuffer; }
    CDib* GetBackground() const { return m_pBackground; }
    CPoint GetBufferOrigin() const { return CPoint(m_nOriginX, m_nOriginY); }
    UINT GetFreezeCount() const { return m_nFreezeCount; }
    void Freeze() { ++m_nFreezeCount; }
    // Lowers the freeze count; at 0 the screen refreshes.
    void Unfreeze();

    // The fields, in the class's order.
    UINT m_nAnimationTimer = 20;
    UINT m_nHoverTimer = 21;
    UINT m_nAnimationPeriod = 0;
    UINT m_nFreezeCount = 0;
    CArray<CInterfaceControle*, CInterfaceControle*> m_controls;
    CDibDC* m_pBackBuffer = nullptr;
    int32_t m_bOwnsBackground = 0;
    CDib* m_pBackground = nullptr;
    CList<CRect, CRect&> m_dirty{10};
    int32_t m_nOriginX = 0;
    int32_t m_nOriginY = 0;

protected:
    CBufferView();

    void OnDraw(CDC* pDC) override;
    afx_msg LRESULT OnDeferredRefresh(WPARAM, LPARAM);
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
    afx_msg BOOL OnQueryNewPalette();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // Detaches every control still attached to this screen: a control that
    // outlives its screen (the frame's title strip) must not keep it.
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
