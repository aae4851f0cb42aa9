#pragma once
// CDialogue256: the base of the system's modal dialogs. It paints the
// dialog texture behind the dialog and its static texts, draws its own
// caption and frame, keeps the 8-bit display palette realised, and puts the
// splash screen aside while it exists.
#include "platform/afx/dialog.h"

class Texture;
class CDC;

class CDialogue256 : public CDialog {
public:
    // Closes the splash screen through the display host (StopSplash).
    CDialogue256(UINT templateId, CWnd* parent);
    // Lets the splash screen come back when it was marked wanted meanwhile.
    ~CDialogue256() override;

    void SetForegroundPalette(BOOL on) { m_bForegroundPalette = on; }
    BOOL GetForegroundPalette() const { return m_bForegroundPalette; }
    int GetCaptionState() const { return m_nCaptionState; }
    void SetMovable(BOOL on) { m_bMovable = on; }

    // The caption band's height: SM_CYDLGFRAME + SM_CYCAPTION + 6.
    static int CaptionBandHeight();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg BOOL OnQueryNewPalette();
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    afx_msg void OnNcPaint();
    afx_msg BOOL OnNcActivate(BOOL bActive);
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    afx_msg void OnNcRButtonDown(UINT nHitTest, CPoint point);
    DECLARE_MESSAGE_MAP()

    // Tiles the dialog texture over a rectangle of the client area (tile
    // origin (0, 0) of the dialog) into a device context whose origin lies
    // at `origin` of the client area.
    void TileTexture(CDC* dc, const RECT& clientRect, POINT origin);
    void DrawCaption(BOOL active);

private:
    HCURSOR m_hCursor = nullptr;
    BOOL m_bForegroundPalette = FALSE;
    int m_nCaptionState = 0;
    BOOL m_bMovable = TRUE;
    Texture* m_pTexture = nullptr;
};
