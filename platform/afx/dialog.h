#pragma once
// CDialog: a dialog from a template in the program's resources (or one
// built in memory), modal (DoModal: the owner is disabled and a loop of the
// dialog's own runs, timers, posted and cross-thread sent messages still
// served, until EndDialog) or modeless (Create). A modal dialog asked for
// from another thread is shown by the user-interface thread while the
// asking thread waits for its result.
#include <optional>

#include "platform/afx/dialog_template.h"
#include "platform/afx/wnd.h"
#include "platform/base/message_box.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // IDOK, IDCANCEL or EndDialog's value; -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(const kestrova::afx::DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);
    // A modal dialog from a template made in memory (DoModal shows it).
    BOOL InitModalIndirect(const kestrova::afx::DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    // Called with the controls made, before the dialog shows; TRUE gives
    // the focus to the first control with WS_TABSTOP.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT lpRect) const;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CWnd* m_pParentWnd = nullptr;
    LPCSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    afx_msg void OnClose();
    std::optional<kestrova::afx::DialogTemplate> m_template;  // a template made in memory

    DECLARE_MESSAGE_MAP()
};

namespace kestrova::afx {
// Makes AfxMessageBox and MessageBox show a real box in the plain look (a
// modal dialog of the user-interface thread) rather than the trace the
// base layer writes: it fills the general shower slot of platform/base, so
// a test's own message-box hook still comes first and the system's own box
// keeps the slot of its source. Call once the display is started.
void use_dialog_message_boxes();
// The box itself: the request's text, caption and buttons.
int show_dialog_message_box(const MessageBoxRequest& request);
}  // namespace kestrova::afx
