/*
 * Runs dialogs made from templates, modal or modeless. Create and CreateIndirect make the window
 * and return; DoModal also disables the owner, runs the message loop and destroys the window
 * before it returns. WF_CONTINUEMODAL and m_nModalResult tie the modal parts together: the default
 * OnOK and OnCancel go through EndDialog, which ends the loop and so lets DoModal finish.
 */
#include "platform/afx/dialog.h"

#include "platform/afx/dialog_manager.h"
#include "platform/afx/ui_thread_call.h"
#include "platform/afx/win_thread.h"
#include "platform/resources/resource.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDHelp(nIDTemplate) {}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), m_lpszTemplateName(lpszTemplateName) {}

CDialog::~CDialog() {
    // Destroys the window only while its handle still maps to this object. Overrides in derived
    // classes no longer run at this point, so cleanup that needs them belongs before the
    // destructor.
    if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed window has an earlier procedure, which CWnd must call; otherwise the dialog
    // procedure gives the default behaviour.
    if (*GetSuperWndProcAddr()) return CWnd::DefWindowProc(message, wParam, lParam);
    return DefDlgProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int nResult) {
    // Within DoModal only the loop is ended here; DoModal itself destroys the window afterwards.
    // The flag is set before the window exists, so this branch also serves a call from
    // OnInitDialog.
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nResult);
    else if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::InitModalIndirect(const kestrova::afx::DialogTemplate& dialogTemplate, CWnd* pParentWnd) {
    // Keeps its own copy, which DoModal prefers to the named template.
    m_template = dialogTemplate;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    if (!kestrova::afx::on_ui_thread()) {
        // The windows belong to the user-interface thread: it shows the
        // dialog while this thread waits. Once that thread is gone (or has
        // no main window to take the work) nobody can answer: a cancel.
        INT_PTR result = IDCANCEL;
        // The lambda runs DoModal again, which passes the thread test over there. Capturing result
        // by reference works because this thread waits for the call.
        if (!kestrova::afx::run_on_ui_thread([&] { result = DoModal(); })) return IDCANCEL;
        return result;
    }
    // A closing program asks nothing more: the close's answer at once.
    m_nModalResult = IDCANCEL;
    // The flag is raised just for the ContinueModal test and lowered again, so an early return
    // leaves no modal state behind.
    m_nFlags |= WF_CONTINUEMODAL;
    const bool closing = !ContinueModal();
    m_nFlags &= ~WF_CONTINUEMODAL;
    if (closing) return IDCANCEL;
    std::optional<kestrova::afx::DialogTemplate> t =
        m_template ? m_template : kestrova::afx::load_dialog_template(m_lpszTemplateName);
    if (!t) return -1;
    // Hidden until it is built and OnInitDialog has run. The changes go to the local copy t, so
    // m_template stays the same for another DoModal.
    t->style &= ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
    t->style |= WS_POPUP;
    HWND owner = nullptr;
    GetSafeOwner(m_pParentWnd, &owner);
    // Remembered so that an owner that was already disabled, say by another modal dialog, is not
    // enabled at the end.
    const bool enable_owner = owner && ::IsWindowEnabled(owner);
    // Done before the owner is disabled and the new dialog takes the focus.
    if (dynamic_cast<CDialog*>(FromHandlePermanent(owner))) kestrova::afx::keep_dialog_focus(owner);
    if (enable_owner) ::EnableWindow(owner, FALSE);

    // The result if the window cannot be created, since then nothing calls EndDialog.
    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;
    HWND h = kestrova::afx::create_dialog(*t, owner, this);
    // Skips the loop if the dialog was already ended while it was being created.
    if (h && ContinueModal()) {
        ::ShowWindow(h, SW_SHOWNORMAL);
        RunModalLoop();
    }
    m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
    // The owner comes back before the dialog goes, so it takes the activation.
    if (enable_owner) ::EnableWindow(owner, TRUE);
    if (m_hWnd) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        if (owner && ::IsWindow(owner)) ::SetActiveWindow(owner);
        // Comes last, after the values set in the controls could still be read by handlers;
        // m_nModalResult is a member and outlives the window.
        DestroyWindow();
    }
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd); }

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    // A help id that is already set is kept; a template given by name has no number to use.
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    auto t = kestrova::afx::load_dialog_template(lpszTemplateName);
    return t ? CreateIndirect(*t, pParentWnd) : FALSE;
}

BOOL CDialog::CreateIndirect(const kestrova::afx::DialogTemplate& dialogTemplate, CWnd* pParentWnd) {
    if (pParentWnd) m_pParentWnd = pParentWnd;
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    // A popup without a parent gets a suitable owner; a child style is passed on without one.
    if (!parent && !(dialogTemplate.style & WS_CHILD)) GetSafeOwner(nullptr, &parent);
    return kestrova::afx::create_dialog(dialogTemplate, parent, this) != nullptr;
}

void CDialog::OnClose() { Default(); }

void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    // TRUE in lParam makes wParam a window handle; with 0, as in the two methods above, it is a
    // direction.
    if (pWndCtrl) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), TRUE);
}
void CDialog::SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWnd) {
        // Keys of the dialog's windows get their dialog meaning here.
        if (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)) return IsDialogMessageA(m_hWnd, pMsg);
    }
    return FALSE;
}
