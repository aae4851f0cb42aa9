/*
 * Builds a frame window around its views and keeps track of the active one until the window goes.
 * LoadFrame calls Create, whose WM_CREATE arrives in OnCreate, where the first view is made and
 * everything is laid out; InitialUpdateFrame then settles the active view and can show the frame.
 * Commands, focus and the document's title start from m_pViewActive, while bar changes lay out at
 * once or set m_bDelayedLayout for the next idle message. The end of the window deletes the
 * object, so code that may cause it keeps the bare handle to test afterwards.
 */
#include "platform/afx/frame_wnd.h"

#include <algorithm>

#include "platform/afx/accelerators.h"
#include "platform/afx/app.h"
#include "platform/afx/control_bar.h"
#include "platform/afx/document.h"
#include "platform/afx/help.h"
#include "platform/afx/view.h"
#include "platform/resources/resource.h"
#include "platform/ui/modal_loop.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_UPDATE_COMMAND_UI(ID_CONTEXT_HELP, OnUpdateContextHelp)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::~CFrameWnd() {
    if (m_hAccelTable) DestroyAcceleratorTable(m_hAccelTable);
    // The frame does not own its bars: they may live on, so their pointer back to it is cleared.
    for (CControlBar* bar : m_listControlBars) bar->m_pDockSite = nullptr;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // LoadFrame gives no class name and so gets the framework's own class; a caller's name is
    // kept.
    if (cs.lpszClass == nullptr) {
        AfxRegisterFrameworkClasses();
        cs.lpszClass = AFX_FRAME_OR_VIEW_CLASS;
    }
    // The frame's title is set by OnUpdateFrameTitle.
    cs.style &= ~static_cast<LONG>(FWS_ADDTOTITLE | FWS_PREFIXTITLE | FWS_SNAPTOBARS);
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
    HMENU menu = nullptr;
    (void)lpszMenuName;  // frames of this program carry no menu bar
    // Kept apart from the window's caption, because OnUpdateFrameTitle builds each caption anew
    // from it.
    m_strTitle = lpszWindowName ? lpszWindowName : "";
    // rectDefault has CW_USEDEFAULT on the left and 0 on the right, so right minus left would
    // overflow an int; the size is passed on as CW_USEDEFAULT instead.
    const bool default_rect = rect.left == CW_USEDEFAULT;
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    default_rect ? CW_USEDEFAULT : rect.right - rect.left,
                    default_rect ? CW_USEDEFAULT : rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    menu, pContext);
}

BOOL CFrameWnd::LoadAccelTable(LPCSTR lpszResourceName) {
    // A second load is refused, since overwriting the handle would lose the table that the
    // destructor frees.
    if (m_hAccelTable) return FALSE;
    m_hAccelTable = LoadAcceleratorsA(AfxGetResourceHandle(), lpszResourceName);
    if (!m_hAccelTable) m_hAccelTable = LoadAcceleratorsA(nullptr, lpszResourceName);
    return m_hAccelTable != nullptr;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    CString strings;
    strings.LoadString(nIDResource);
    CString title = strings;
    // A resource of "Editor\nUntitled" gives the title "Editor"; one without a line break is used
    // whole.
    if (int nl = title.Find('\n'); nl >= 0) title = title.Left(nl);
    // After a failure no member may be touched: the window can go inside Create, and PostNcDestroy
    // deletes the frame with it.
    if (!Create(nullptr, title, dwDefaultStyle, rectDefault, pParentWnd, nullptr, 0, pContext)) return FALSE;
    // The result is ignored, so a frame without a table of its id still loads; PreTranslateMessage
    // then finds a null handle and skips the step.
    LoadAccelTable(MAKEINTRESOURCEA(nIDResource));
    // The first view is made; the frame sends it its initial update later.
    if (pContext == nullptr) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    auto* context = static_cast<CCreateContext*>(lpcs ? lpcs->lpCreateParams : nullptr);
    // Answering WM_CREATE with -1 makes the system destroy the window, and so Create fails too.
    if (!OnCreateClient(lpcs, context)) return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    // Having no view class to make counts as success; only a view that could not be made stops the
    // frame.
    if (pContext && pContext->m_pNewViewClass) return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

// Makes the view with an empty rectangle; RecalcLayout finds it by its id, AFX_IDW_PANE_FIRST by
// default, and gives it its real place.
CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    if (!pContext || !pContext->m_pNewViewClass) return nullptr;
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(object);
    // An object that is not a window is deleted here, as it will never get the window message that
    // ends with its deletion.
    if (!view) {
        delete object;
        return nullptr;
    }
    // The view deletes itself when its window goes (PostNcDestroy), also
    // when its creation fails.
    if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext)) return nullptr;
    return view;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    CView* view = GetActiveView();
    if (view == nullptr) {
        if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST); pane && pane->IsKindOf(RUNTIME_CLASS(CView))) {
            view = static_cast<CView*>(pane);
            // Set without notice, because a frame being made visible calls OnActivateView itself
            // below, after the initial update.
            SetActiveView(view, FALSE);
        }
    }
    if (bMakeVisible) {
        // The views get their first update before they are activated and before the frame is
        // shown.
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        if (view) view->OnActivateView(TRUE, view, view);
        ActivateFrame(m_nShowCmd);
    }
    if (pDoc) OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    // With no state asked for, a visible frame keeps its size and place, and a hidden one opens in
    // its normal state.
    if (nCmdShow == -1) nCmdShow = IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL;
    ShowWindow(nCmdShow);
    BringWindowToTop();
}

// With the frame title "Editor" and a document called "Map1" the caption becomes "Map1 - Editor".
// Without a document, or with an unnamed one, it is the frame title alone.
void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    CString title = m_strTitle;
    if (bAddToTitle) {
        if (CDocument* doc = GetActiveDocument(); doc && !doc->GetTitle().IsEmpty()) {
            title = doc->GetTitle() + " - " + m_strTitle;
        }
    }
    // The system's frames set their own caption; the framework only adds
    // the document's name when the frame asked for it.
    if (!title.IsEmpty()) SetWindowText(title);
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* old = m_pViewActive;
    if (pViewNew == old) return;
    // Empty while the old view hears of the change, so commands sent meanwhile are not routed to
    // it; the new view is in place before its own notice.
    m_pViewActive = nullptr;
    if (bNotify && old) old->OnActivateView(FALSE, pViewNew, old);
    m_pViewActive = pViewNew;
    if (bNotify && pViewNew) pViewNew->OnActivateView(TRUE, pViewNew, old);
}

void CFrameWnd::AddControlBar(CControlBar* pBar) {
    // A bar listed twice would take two strips of the client area in RecalcLayout.
    if (!pBar || std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar) != m_listControlBars.end())
        return;
    m_listControlBars.push_back(pBar);
    pBar->m_pDockSite = this;
    // Only a request: several bars can be added before the next idle message lays them all out
    // once.
    m_bDelayedLayout = TRUE;
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar) {
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), pBar),
                            m_listControlBars.end());
    m_bDelayedLayout = TRUE;
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
    for (CControlBar* bar : m_listControlBars)
        if (static_cast<UINT>(bar->GetDlgCtrlID()) == nID) return bar;
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
    if (!pBar) return;
    // SW_SHOWNA shows the bar without activating it, so the focus stays where it is.
    pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    if (bDelay)
        m_bDelayedLayout = TRUE;
    else
        RecalcLayout();
}

// Works inwards: each visible bar, in the order added, cuts a strip off the client area, and the
// view gets the rest. In 800 by 600, a top bar 30 high and then a left bar 100 wide leave the view
// 700 by 570 at (100, 30). Added the other way round, the left bar would have the full height.
void CFrameWnd::RecalcLayout(BOOL) {
    if (!m_hWnd) return;
    // Cleared only when there is a window, so a request made earlier stays set for the idle
    // handler.
    m_bDelayedLayout = FALSE;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    for (CControlBar* bar : m_listControlBars) {
        // The bar's own style counts: the frame itself may not show yet.
        if (!bar->m_hWnd || !(bar->GetStyle() & WS_VISIBLE)) continue;
        const DWORD align = bar->GetBarStyle() & CBRS_ALIGN_ANY;
        // A bar without alignment bits is measured as a horizontal one and falls into the default
        // case, which puts it at the bottom.
        const bool horz = align == CBRS_ALIGN_TOP || align == CBRS_ALIGN_BOTTOM || align == 0;
        const CSize size = bar->CalcFixedLayout(TRUE, horz ? TRUE : FALSE);
        RECT r = client;
        switch (align) {
            case CBRS_ALIGN_TOP:
                r.bottom = r.top + size.cy;
                client.top = r.bottom;
                break;
            case CBRS_ALIGN_LEFT:
                r.right = r.left + size.cx;
                client.left = r.right;
                break;
            case CBRS_ALIGN_RIGHT:
                r.left = r.right - size.cx;
                client.right = r.left;
                break;
            default:
                r.top = r.bottom - size.cy;
                client.bottom = r.top;
                break;
        }
        ::SetWindowPos(bar->m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Bars may take more than the client area has, so the view's size is held at zero or above.
    if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)) {
        ::SetWindowPos(pane, nullptr, client.left, client.top, std::max<int>(0, client.right - client.left),
                       std::max<int>(0, client.bottom - client.top), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CFrameWnd::OnSize(UINT nType, int, int) {
    // A minimized frame has no useful client area, and laying out in it would squeeze the view to
    // nothing.
    if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
    (void)pOldWnd;
    // The frame hands the focus on to its view, so that keys go there.
    if (m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
    else
        Default();
}

// A document can refuse the closing, and then nothing changes. The main window closes all
// documents, another frame closes its document when no further view is open on it, and otherwise
// only this window is destroyed.
void CFrameWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this)) return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this && app->m_pDocManager) {
        // Closing the main window ends the program: the documents go first,
        // and with them this frame (deleted: only its handle may be looked at).
        HWND self = m_hWnd;
        app->m_pDocManager->CloseAllDocuments(FALSE);
        // A window still standing was not taken along by its documents, so it is destroyed below.
        if (!::IsWindow(self)) return;
    } else if (doc && doc->m_viewList.size() <= 1) {
        // This may delete the frame, so the method returns without touching a member.
        doc->OnCloseDocument();
        return;
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    // Child windows are destroyed after their parent's WM_DESTROY, so the pointer is dropped
    // before the view it names goes.
    m_pViewActive = nullptr;
    Default();
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    if (m_bDelayedLayout) RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The active view (and through it its document), then the frame, then the application.
    if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // The first handler to return TRUE ends the search, so the application sees only what the view
    // and the frame left.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    // A matching key is sent to the frame as a command, and TRUE keeps the caller from dispatching
    // the key as well.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable &&
        ::IsWindowEnabled(m_hWnd)) {
        // A disabled frame (under a modal dialog) keeps its keys to itself.
        if (TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg)) return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// ---- help

LRESULT CFrameWnd::OnCommandHelp(WPARAM, LPARAM lParam) {
    // A non-zero lParam is moved into the range of command help contexts by adding
    // HID_BASE_COMMAND. FALSE for zero tells the sender that no help was asked for here.
    if (lParam != 0) {
        WinHelp(static_cast<DWORD_PTR>(lParam) + HID_BASE_COMMAND, HELP_CONTEXT);
        return TRUE;
    }
    return FALSE;
}

// Greyed while the mode runs, since DoHelpMode does not nest.
void CFrameWnd::OnUpdateContextHelp(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bHelpMode); }

// Runs a message loop of its own that swallows clicks and keys, so the window clicked on is asked
// for its help context and does not act on the click.
DWORD CFrameWnd::DoHelpMode() {
    if (m_bHelpMode || !m_hWnd || kestrova::ui::modal_loops_ending()) return 0;
    kestrova::ui::ModalLoop loop;
    // A frame destroyed inside the loop is deleted: from then on only its
    // handle is looked at.
    const HWND self = m_hWnd;
    m_bHelpMode = TRUE;
    HCURSOR before = ::SetCursor(LoadCursorA(nullptr, IDC_HELP));
    ::SetCapture(self);
    DWORD context = 0;
    bool done = false;
    // IsWindow must come before m_bHelpMode: once the window is gone the member belongs to a
    // deleted object. Code that clears m_bHelpMode also ends the loop.
    while (!done && !kestrova::ui::modal_loops_ending() && ::IsWindow(self) && m_bHelpMode) {
        MSG msg;
        // WM_QUIT is posted again so that the loop outside this one sees it and ends too.
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        switch (msg.message) {
            // A press where the last click was may come as a double click.
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_NCLBUTTONDOWN:
            case WM_NCLBUTTONDBLCLK: {
                POINT pt = msg.pt;
                const DWORD c = kestrova::afx::help_context_at(pt);
                // No context under the click becomes -1, which the caller can tell from the 0 of a
                // cancelled mode.
                context = c != 0 ? c : static_cast<DWORD>(-1);
                done = true;
                break;
            }
            case WM_RBUTTONDOWN:
            case WM_RBUTTONDBLCLK:
                // A right click cancels: context stays 0.
                done = true;
                break;
            case WM_KEYDOWN:
                if (msg.wParam == VK_ESCAPE) done = true;
                break;
            case WM_MOUSEMOVE:
            case WM_SETCURSOR:
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
            case WM_CHAR:
            case WM_KEYUP:
                ::SetCursor(LoadCursorA(nullptr, IDC_HELP));
                break;
            case WM_CAPTURECHANGED:
                done = reinterpret_cast<HWND>(msg.lParam) != self;
                ::DispatchMessageA(&msg);
                break;
            default:
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
                break;
        }
        // A dispatched message may have moved the capture elsewhere; clicks would no longer be
        // sure to arrive here, so the mode ends with 0.
        if (::IsWindow(self) && ::GetCapture() != self && !done) done = true;
    }
    if (::GetCapture() == self) ::ReleaseCapture();
    ::SetCursor(before);
    // The frame is deleted by now, so this return must come before the member is written.
    if (!::IsWindow(self)) return 0;
    m_bHelpMode = FALSE;
    // A close ended the mode: nothing was chosen.
    return kestrova::ui::modal_loops_ending() ? 0 : context;
}

void CFrameWnd::OnContextHelp() {
    // Zero also stands for a frame deleted during the mode, and on zero nothing below touches the
    // object.
    const DWORD context = DoHelpMode();
    if (context == static_cast<DWORD>(-1))
        SendMessage(WM_COMMAND, ID_DEFAULT_HELP, 0);
    else if (context != 0)
        AfxGetApp()->WinHelp(context, HELP_CONTEXT);
}
