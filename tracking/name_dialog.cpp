/*
 * Runs the start-up dialog that turns a typed name into a student's folders. Initialisation builds
 * the prompt and buttons over the template's controls and makes sure the users folder exists. OK
 * then lets the student list decide whether the dialog stays open, is cancelled or ends with the
 * folders filled in, and RunNameDialog hands those folders to its caller.
 */
#include "tracking/name_dialog.h"

#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "display/screens/dib_button.h"
#include "display/text/text_window.h"
#include "platform/afx/afx_constants.h"
#include "platform/gdi/afx_dc.h"
#include "tracking/student_list.h"

BEGIN_MESSAGE_MAP(CNomEleve, CDialogue256)
ON_WM_PAINT()
END_MESSAGE_MAP()

CNomEleve::CNomEleve(CString usersFolder, BOOL obligatory, CWnd* parent)
    : CDialogue256(kNameDialogTemplate, parent), m_strUsersFolder(std::move(usersFolder)), m_bObligatory(obligatory) {}

// The prompt is null if the dialog was never initialised, and has no window if its creation
// failed, so both are tested.
CNomEleve::~CNomEleve() {
    if (m_prompt && m_prompt->m_hWnd) m_prompt->DestroyWindow();
}

BOOL CNomEleve::OnInitDialog() {
    CDialog::OnInitDialog();
    CString title;
    SetWindowText(LoadUiText(title, kTextNameDialogTitle));
    RECT place{};
    if (CWnd* p = GetDlgItem(kNamePromptPlace)) {
        // GetWindowRect gives screen coordinates, while a child window is placed in its parent's
        // client coordinates. Without the static the rectangle stays all zero.
        p->GetWindowRect(&place);
        ScreenToClient(&place);
        // The text window takes the static's place: a visible static paints
        // the dialog's texture over the prompt after the dialog has drawn it.
        p->ShowWindow(SW_HIDE);
    }
    m_prompt = std::make_unique<CFenTexte>();
    if (m_prompt->Create(&place, this, 0, nullptr, 2, TRUE, FALSE, TRUE)) {
        CString prompt;
        m_prompt->SetText(LoadUiText(prompt, kTextNamePrompt), nullptr, 0, TRUE, nullptr, TRUE, FALSE);
    }
    CenterWindow();
    m_buttons[0] = std::make_unique<DibButton>();
    // A button that cannot be created is dropped, so a filled slot holds a working one.
    if (!m_buttons[0]->CreateOverItem(IDCANCEL, this)) m_buttons[0].reset();
    m_buttons[2] = std::make_unique<DibButton>();
    if (!m_buttons[2]->CreateOverItem(IDOK, this)) m_buttons[2].reset();
    if (CWnd* help = GetDlgItem(ID_HELP)) {
        help->ShowWindow(SW_HIDE);
        // Hiding alone would leave the button's keyboard shortcut active.
        help->EnableWindow(FALSE);
    }
    CString folder = m_strUsersFolder;
    // Without the users folder no student can be entered, so the dialog ends as cancelled, even an
    // obligatory one.
    if (!CreateDirectoryPath(folder)) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    if (CWnd* field = GetDlgItem(kNameField)) GotoDlgCtrl(field);
    // FALSE tells Windows that the focus is already set; TRUE would move it to the first control.
    return FALSE;
}

void CNomEleve::OnOK() {
    GetDlgItemText(kNameField, m_strName);
    StudentList list(m_strUsersFolder);
    // The name is judged by the list, and the folders are copied only on ok. With stay the dialog
    // remains open for another try.
    switch (list.AcceptName(m_strName, m_bObligatory)) {
        case StudentList::Answer::stay: return;
        case StudentList::Answer::cancel: EndDialog(IDCANCEL); return;
        case StudentList::Answer::ok:
            m_strTrackingFolder = list.GetTrackingFolder();
            m_strFolderName = list.GetFolderName();
            EndDialog(IDOK);
            return;
    }
}

void CNomEleve::OnCancel() {
    // Escape and the close box also arrive here, so an obligatory dialog ignores them too.
    if (m_bObligatory) return;
    EndDialog(IDCANCEL);
}

void CNomEleve::OnPaint() {
    // Constructed even when there is no prompt to draw, because it validates the window; otherwise
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (m_prompt && m_prompt->m_hWnd) {
        POINT origin{0, 0};
        m_prompt->Draw(&dc, &origin, nullptr, nullptr);
    }
}

INT_PTR RunNameDialog(const CString& usersFolder, BOOL obligatory, CString& trackingFolder, CString& folderName) {
    CNomEleve dialog(usersFolder, obligatory, nullptr);
    const INT_PTR r = dialog.DoModal();
    // On any other result the caller's strings keep their old values.
    if (r == IDOK) {
        trackingFolder = dialog.GetTrackingFolder();
        folderName = dialog.GetFolderName();
    }
    return r;
}
