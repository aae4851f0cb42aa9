#include "display/widgets/information.h"

namespace {
// The messages that carry a number or a file name.
constexpr UINT kErrorNumberText = 4746;
constexpr UINT kLoadErrorText = 4748;

// This box shows OK, and Cancel only for MB_OKCANCEL: its answers are those.
int answer_of_shown_buttons(UINT type) {
    const bool cancel_shown = (type & MB_TYPEMASK) == MB_OKCANCEL;
    return cancel_shown && (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDCANCEL : IDOK;
}
}  // namespace

CInformation::CInformation(CString title, CString text, UINT type, CWnd* parent, UINT help_id)
    : m_title(std::move(title)), m_text(std::move(text)), m_type(type), m_helpId(help_id), m_parent(parent) {}

INT_PTR CInformation::DoModal() { return Run(0, m_title, m_text, m_type, m_helpId); }

int CInformation::Run(UINT text_id, const CString& title, const CString& text, UINT type, UINT help_id,
                      UINT title_id) {
    kestrova::MessageBoxRequest r;
    r.source = kestrova::MessageBoxRequest::Source::information;
    r.text_id = text_id;
    r.caption_id = title_id;
    r.caption = static_cast<LPCSTR>(title);
    r.text = static_cast<LPCSTR>(text);
    r.type = type;
    r.help_id = help_id;
    r.unanswered = answer_of_shown_buttons(type);
    return kestrova::show_message_box(r);
}

int CInformation::ShowMessage(UINT text_id, UINT type, UINT help_id) {
    return Run(text_id, CString(), CString(), type, help_id);
}

int CInformation::ShowMessageText(CString text, UINT type, BOOL, UINT help_id) {
    return Run(0, CString(), text, type, help_id);
}

int CInformation::ShowMessageF(UINT text_id, CString extra, UINT type, UINT help_id) {
    // The text of the id is not reachable yet: the request carries " extra".
    return Run(text_id, CString(), CString(" ") + extra, type, help_id);
}

int CInformation::ShowErrorNumber(int number, UINT type) {
    CString n;
    n.Format("%d", number);
    return Run(kErrorNumberText, CString(), n, type, 1);
}

int CInformation::ShowErrorNumberAlt(int number, UINT type) { return ShowErrorNumber(number, type); }

int CInformation::ShowMessageTitled(CString subtitle, CString text, UINT type, UINT help_id) {
    return Run(0, subtitle, text, type, help_id);
}

int CInformation::ShowMessageTitledId(UINT title_id, UINT text_id, UINT type, UINT help_id) {
    return Run(text_id, CString(), CString(), type, help_id, title_id);
}

int CInformation::ShowLoadError(LPCTSTR name, UINT help_id) {
    return Run(kLoadErrorText, CString(), CString(name), MB_OK, help_id);
}

int CInformation::ShowTestMessage(CString) { return IDCANCEL; }

int CInformation::ShowTestException(CException*) { return IDCANCEL; }
