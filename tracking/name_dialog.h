#pragma once
// CNomEleve: the modal dialog in which the student types a name at start-up.
// OK hands the name to the student list (StudentList::AcceptName), which
// looks it up, asks whether to create a new student and makes the entry.
#include <memory>

#include "display/widgets/dialog_256.h"
#include "platform/base/cstring.h"

class CFenTexte;
class DibButton;

constexpr UINT kNameDialogTemplate = 117;
constexpr UINT kNameField = 1442;
constexpr UINT kNamePromptPlace = 1443;

class CNomEleve : public CDialogue256 {
public:
    CNomEleve(CString usersFolder, BOOL obligatory, CWnd* parent);
    ~CNomEleve() override;

    // users folder + folder name + "\".
    const CString& GetTrackingFolder() const { return m_strTrackingFolder; }
    // The folder name followed by "\".
    const CString& GetFolderName() const { return m_strFolderName; }
    const CString& GetName() const { return m_strName; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    CString m_strTrackingFolder;
    std::unique_ptr<DibButton> m_buttons[3];
    CString m_strUsersFolder;
    BOOL m_bObligatory;
    CString m_strFolderName;
    std::unique_ptr<CFenTexte> m_prompt;
    CString m_strName;
};

// What start-up's TrackingHost::RunNameDialog does: the dialog, modal; IDOK
// with both results set, or IDCANCEL.
INT_PTR RunNameDialog(const CString& usersFolder, BOOL obligatory, CString& trackingFolder, CString& folderName);
