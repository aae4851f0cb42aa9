#pragma once
// CInformation: the system's own message box. Every message the student must
// see goes through its static show operations.
//
// For now the box is not drawn: each show operation hands its request (text
// id, text, type, help id) to the message-box door of platform/base, which
// traces it and answers the default button of the buttons this box shows
// (OK, and Cancel for MB_OKCANCEL), or lets a test answer. The title and the
// texts by id are left empty until the course configuration and the
// interface texts can be reached from here; test-mode reports behave as with
// the test switch off.
#include "platform/base/cstring.h"
#include "platform/base/message_box.h"
#include "platform/base/win_types.h"

class CWnd;
class CException;

class CInformation {
public:
    CInformation(CString title, CString text, UINT type, CWnd* parent, UINT help_id);
    // IDOK, IDCANCEL, or -1 when the box could not be made.
    INT_PTR DoModal();

    static int ShowMessage(UINT text_id, UINT type, UINT help_id);
    static int ShowMessageText(CString text, UINT type, BOOL realize_palette, UINT help_id);
    static int ShowMessageF(UINT text_id, CString extra, UINT type, UINT help_id);
    static int ShowErrorNumber(int number, UINT type);
    static int ShowErrorNumberAlt(int number, UINT type);
    static int ShowMessageTitled(CString subtitle, CString text, UINT type, UINT help_id);
    static int ShowMessageTitledId(UINT title_id, UINT text_id, UINT type, UINT help_id);
    static int ShowLoadError(LPCTSTR name, UINT help_id);
    static int ShowTestMessage(CString text);
    static int ShowTestException(CException* e);

private:
    // The shared door of the show operations.
    static int Run(UINT text_id, const CString& title, const CString& text, UINT type, UINT help_id,
                   UINT title_id = 0);

    CString m_title;
    CString m_text;
    UINT m_type;
    UINT m_helpId;
    [[maybe_unused]] CWnd* m_parent;  // the real box centres on it
};
