#pragma once
// Control bars along a frame's edges. CDialogBar: a bar made from a dialog
// template (its controls are the template's), sized by the template,
// whose controls are enabled and checked by the frame's update rules
// during idle time; its controls' commands go to the frame.
#include "platform/afx/wnd.h"

class CFrameWnd;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;
    // The size the bar takes along its edge.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // Sets each control from the target's update rule for its id.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override {}

    DWORD m_dwStyle = 0;
    CSize m_sizeDefault;
    CFrameWnd* m_pDockSite = nullptr;

protected:
    CControlBar() = default;
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar() = default;
    // The bar from template nIDTemplate as a child of pParentWnd (its frame)
    // with the bar style (CBRS_ALIGN_xxx ...) and control id nID.
    virtual BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);
    virtual BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
