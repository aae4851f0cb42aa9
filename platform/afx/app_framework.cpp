// The framework side of CWinApp: its message loop, its standard commands
// (File New, the help commands), help, templates and the wait cursor.
#include "platform/afx/app.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/help.h"
#include "platform/resources/resource.h"

// The map has no entries of its own, so the command handlers below run only when a derived class's
// map names them.
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

int CWinApp::Run() { return CWinThread::Run(); }

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) { return CWinThread::PreTranslateMessage(pMsg); }

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    CWnd* main = m_pMainWnd;
    ::WinHelpA(main ? main->m_hWnd : nullptr, m_pszHelpFilePath, nCmd, dwData);
}

// Defined here because the header only forward-declares CDocManager, and delete needs the complete
// type to run its destructor.
void CWinApp::DocManagerDeleter::operator()(CDocManager* manager) const { delete manager; }

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    // The manager is made with the first template. The owner pointer deletes it, while
    // m_pDocManager is the plain pointer the other methods test and use.
    if (m_pDocManager == nullptr) {
        m_pDocManager = new CDocManager;
        m_docManagerOwner.reset(m_pDocManager);
    }
    m_pDocManager->AddDocTemplate(pTemplate);
}

void CWinApp::DoWaitCursor(int nCode) { kestrova::afx::do_wait_cursor(nCode); }

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
    HCURSOR c = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
    // A cursor absent from the resource module is looked up in the program itself, so a language
    // library need not carry them all.
    return c ? c : ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(nIDResource));
}
HCURSOR CWinApp::LoadStandardCursor(LPCSTR lpszCursorName) const { return ::LoadCursorA(nullptr, lpszCursorName); }
HICON CWinApp::LoadIcon(UINT nIDResource) const {
    HICON i = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource));
    return i ? i : ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(nIDResource));
}

void CWinApp::SetDialogBkColor(COLORREF clrCtlBk, COLORREF clrCtlText) {
    m_crDlgBk = clrCtlBk;
    m_crDlgText = clrCtlText;
}

void CWinApp::OnFileNew() {
    // Before the first AddDocTemplate there is no manager, and the command does nothing.
    if (m_pDocManager) m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen() {
    if (m_pDocManager) m_pDocManager->OnFileOpen();
}

void CWinApp::OnHelp() {
    // F1: the main window answers with its own context (WM_COMMANDHELP);
    // when it has none, the default help.
    CWnd* main = m_pMainWnd;
    if (main == nullptr || main->m_hWnd == nullptr) return;
    if (!main->SendMessage(WM_COMMANDHELP, 0, 0)) main->SendMessage(WM_COMMAND, ID_DEFAULT_HELP, 0);
}

void CWinApp::OnHelpIndex() { WinHelp(0, HELP_INDEX); }
void CWinApp::OnHelpFinder() { WinHelp(0, HELP_FINDER); }
void CWinApp::OnHelpUsing() { WinHelp(0, HELP_HELPONHELP); }

void CWinApp::OnContextHelp() {
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd)) {
        // The result picks one of three ways: -1 gives the default help, 0 opens nothing, and
        // another value is the context number passed to WinHelp.
        const DWORD context = frame->DoHelpMode();
        if (context == static_cast<DWORD>(-1))
            frame->SendMessage(WM_COMMAND, ID_DEFAULT_HELP, 0);
        else if (context != 0)
            WinHelp(context, HELP_CONTEXT);
    }
}

void CWinApp::OnAppExit() {
    // Exit goes through the main window's own WM_CLOSE handling, so that window can still refuse
    // to close.
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_CLOSE, 0, 0);
}
