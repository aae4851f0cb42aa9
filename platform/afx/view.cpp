/*
 * Ties a window's life to the document it shows and to its frame's active view. Creation hands a
 * CCreateContext down to the point where the document takes the view in; destruction first clears
 * the frame's active view, then deletes the object, whose destructor leaves the document. Commands
 * try the view, then its document. The form variant builds its window from a dialog template, so
 * it attaches the document after creation and sends its controls' keys through the dialog
 * handling.
 */
#include "platform/afx/view.h"

#include "platform/afx/dialog_manager.h"
#include "platform/afx/document.h"

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CFormView, CView)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_MOUSEACTIVATE()
    ON_WM_PAINT()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::~CView() {
    // Runs from PostNcDestroy's delete as well, so the document does not keep a pointer to a view
    // that is gone.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr) {
        AfxRegisterFrameworkClasses();
        cs.lpszClass = AFX_FRAME_OR_VIEW_CLASS;
    }
    return TRUE;
}

BOOL CView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                   UINT nID, CCreateContext* pContext) {
    return CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    // lpCreateParams is the pContext given to Create, so the cast holds only for windows created
    // with a CCreateContext or null there.
    auto* context = static_cast<CCreateContext*>(lpcs ? lpcs->lpCreateParams : nullptr);
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    // WM_DESTROY comes before the object deletes itself in PostNcDestroy, so the frame lets go of
    // the pointer while it is still valid.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr);
    Default();
}

int CView::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
    const int result = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    // A refused activation leaves the frame's active view as it was.
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT) return result;
    // A click in a view makes it the one its frame's commands go to first.
    if (CFrameWnd* frame = GetParentFrame()) {
        if (frame->GetActiveView() != this) frame->SetActiveView(this);
    }
    return result;
}

void CView::OnPaint() {
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    OnDraw(kestrova::afx::dc_from_handle(ps.hdc));
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

// The first fill takes the same path as later updates: no sender, hint 0, no hint object. An
// override of OnUpdate must accept that combination.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
    if (bActivate && pActivateView == this && m_hWnd) {
        // The view takes the focus unless one of its own controls has it.
        HWND focus = ::GetFocus();
        // When no window of this thread has the focus, GetFocus gives null, IsChild is false and
        // the view takes it.
        if (focus != m_hWnd && !::IsChild(m_hWnd, focus)) ::SetFocus(m_hWnd);
    }
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CFormView

BEGIN_MESSAGE_MAP(CFormView, CView)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CFormView::CFormView(UINT nIDTemplate) : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDHelp(nIDTemplate) {}
CFormView::CFormView(LPCSTR lpszTemplateName) : m_lpszTemplateName(lpszTemplateName) {}

BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                       CCreateContext* pContext) {
    auto t = kestrova::afx::load_dialog_template(m_lpszTemplateName);
    if (!t || !pParentWnd) {
        // No window exists yet to trigger the usual cleanup, so it is called by hand. It deletes
        // this object, and the caller must not use the view after this FALSE.
        PostNcDestroy();
        return FALSE;
    }
    RECT natural = kestrova::afx::dialog_units_to_pixels(*t, 0, 0, t->cx, t->cy);
    // The rectangle was converted from origin 0,0, so its right and bottom are the width and
    // height.
    m_sizeTemplate = CSize(natural.right, natural.bottom);
    // The form is the template as a child dialog, at the place and size asked.
    t->style = (t->style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME)) | WS_CHILD |
               (dwStyle & ~WS_VISIBLE) | DS_CONTROL;
    t->ex_style |= WS_EX_CONTROLPARENT;
    // The template's own position is dropped; SetWindowPos below places the form.
    t->x = t->y = 0;
    HWND h = kestrova::afx::create_dialog(*t, pParentWnd->m_hWnd, this, reinterpret_cast<LPARAM>(pContext));
    if (!h) return FALSE;
    SetDlgCtrlID(static_cast<int>(nID));
    if (pContext && pContext->m_pCurrentDoc && m_pDocument == nullptr) pContext->m_pCurrentDoc->AddView(this);
    // An empty rect still gives the position: {10, 10, 10, 10} puts the form at 10,10 in the
    // template's natural size.
    const bool sized = rect.right > rect.left || rect.bottom > rect.top;
    ::SetWindowPos(h, nullptr, rect.left, rect.top, sized ? rect.right - rect.left : m_sizeTemplate.cx,
                   sized ? rect.bottom - rect.top : m_sizeTemplate.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // WS_VISIBLE was masked out of the style above, so the form appears only once it is placed,
    // and without being activated.
    if (dwStyle & WS_VISIBLE) ShowWindow(SW_SHOWNA);
    return TRUE;
}

// Bypasses CView::OnCreate, so lpCreateParams is not read as a CCreateContext here.
int CFormView::OnCreate(LPCREATESTRUCT lpcs) {
    // The document is attached once the dialog exists (Create above).
    return CWnd::OnCreate(lpcs);
}

void CFormView::OnInitialUpdate() { CView::OnInitialUpdate(); }

BOOL CFormView::PreTranslateMessage(MSG* pMsg) {
    if (CView::PreTranslateMessage(pMsg)) return TRUE;
    // The form's controls take Tab and the dialog keys as in a dialog.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && ::GetWindow(m_hWnd, GW_CHILD) != nullptr &&
        pMsg->hwnd != m_hWnd) {
        // The dialog handling would eat the frames' accelerators: the
        // frames translate first.
        for (CFrameWnd* frame = GetParentFrame(); frame; frame = frame->GetParentFrame())
            if (frame->PreTranslateMessage(pMsg)) return TRUE;
        // IsDialogMessageA dispatches the message itself when it takes it, so TRUE must stop the
        // message loop from handling the key a second time.
        return IsDialogMessageA(m_hWnd, pMsg);
    }
    return FALSE;
}

LRESULT CFormView::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // An empty slot means there is no earlier window procedure to go on to; the window is then a
    // plain dialog, whose defaults live in DefDlgProcA.
    if (*GetSuperWndProcAddr()) return CView::DefWindowProc(message, wParam, lParam);
    return DefDlgProcA(m_hWnd, message, wParam, lParam);
}
