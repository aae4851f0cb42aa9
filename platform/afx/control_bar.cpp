/*
 * Keeps control bars attached to their frame, sized, and in step with its command state. During
 * idle time a visible bar walks its child controls and lets the frame's update rules set them.
 * Commands travel the other way: a dialog bar tries its own map, then the control's object, then
 * sends WM_COMMAND to the frame. Both paths use m_pDockSite, which is cleared when the window is
 * destroyed, and fall back to the window's parent without it.
 */
#include "platform/afx/control_bar.h"

#include "platform/afx/dialog_manager.h"
#include "platform/afx/frame_wnd.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CControlBar::~CControlBar() {
    // Still set only if OnDestroy has not run with it; the frame must not keep a pointer to a
    // deleted bar.
    if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
}

void CControlBar::OnDestroy() {
    if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
    // Cleared so that the destructor does not remove the bar a second time.
    m_pDockSite = nullptr;
    Default();
}

CSize CControlBar::CalcFixedLayout(BOOL, BOOL) { return m_sizeDefault; }

namespace {
// What the update rule does to a bar's control.
class ControlCmdUI : public CCmdUI {
public:
    void SetText(LPCSTR) override {}  // a bar's captions stay as made
};
}  // namespace

void CControlBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    if (!pTarget) return;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        // A fresh state for each control, so nothing set for one carries over to the next.
        ControlCmdUI state;
        // An id of -1 can come back as 0xFFFFFFFF or, if it was stored in 16 bits, as 0xFFFF, so
        // the test below names both.
        state.m_nID = static_cast<UINT>(::GetDlgCtrlID(h));
        state.m_pOther = CWnd::FromHandle(h);
        // Controls without a command of their own (statics) stay as they are.
        if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1) || state.m_nID == 0xFFFF) continue;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// The sender's wParam says whether controls without a handler are disabled. Hidden bars skip the
// work.
LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    if (IsWindowVisible()) {
        CFrameWnd* target = m_pDockSite ? m_pDockSite : GetParentFrame();
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    }
    return 0;
}

BOOL CControlBar::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    return Create(pParentWnd, MAKEINTRESOURCEA(nIDTemplate), nStyle, nID);
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
    auto t = kestrova::afx::load_dialog_template(lpszTemplateName);
    if (!t || !pParentWnd) return FALSE;
    m_dwStyle = nStyle;
    // The bar must live inside its parent, so a template made as a captioned popup is turned into
    // a child here; visibility comes from nStyle, not from the template.
    t->style = (t->style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE)) | WS_CHILD | WS_CLIPSIBLINGS;
    if (nStyle & WS_VISIBLE) t->style |= WS_VISIBLE;
    HWND h = kestrova::afx::create_dialog(*t, pParentWnd->m_hWnd, this);
    if (!h) return FALSE;
    SetDlgCtrlID(static_cast<int>(nID));
    RECT r{};
    ::GetWindowRect(h, &r);
    // Taken from the finished window, so it is in pixels, whatever units the template uses.
    // CalcFixedLayout answers from it.
    m_sizeDefault = CSize(r.right - r.left, r.bottom - r.top);
    if (pParentWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) static_cast<CFrameWnd*>(pParentWnd)->AddControlBar(this);
    if (!(nStyle & WS_VISIBLE) && (::GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) == 0) ShowWindow(SW_SHOWNA);
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CSize s = m_sizeDefault;
    // A bar along the top or bottom stretches across the frame.
    if (bStretch && bHorz && m_pDockSite) {
        RECT r{};
        m_pDockSite->GetClientRect(&r);
        // Only the width changes: a 300 by 40 bar in a frame with an 800 pixel client area gives
        // 800 by 40.
        s.cx = r.right - r.left;
    }
    return s;
}

LRESULT CDialogBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcA(m_hWnd, message, wParam, lParam);
}

BOOL CDialogBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CControlBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The bar's own map first, then the frame as if the command were its own.
    if (CControlBar::OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr)) return TRUE;
    if (ReflectLastMsg(reinterpret_cast<HWND>(lParam))) return TRUE;
    CWnd* owner = m_pDockSite ? static_cast<CWnd*>(m_pDockSite) : GetParent();
    if (owner) owner->SendMessage(WM_COMMAND, wParam, lParam);
    // TRUE in all cases, since the command has been passed on by now; the frame's own answer is
    // not looked at.
    return TRUE;
}
