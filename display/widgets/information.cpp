/*
 * Shows the system's message boxes and computes their title, text, icon and button row. Most
 * static show functions only pack their arguments into a request through Run; the door hands it to
 * ShowRequest, which composes the strings and runs a CInformation modally. OnInitDialog then
 * replaces the template's buttons, loads the picture and creates the text window, and OnPaint
 * draws picture and text. The two test functions leave this path and call MessageBoxA directly,
 * and only in test mode.
 */
#include "display/widgets/information.h"

#include <cctype>
#include <cstring>

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "display/bitmaps/image.h"
#include "display/screens/dib_button.h"
#include "display/text/text_window.h"
#include "platform/afx/afx_constants.h"
#include "platform/afx/app.h"
#include "platform/afx/help.h"
#include "platform/base/exceptions.h"
#include "platform/base/format_message.h"
#include "platform/fs/windows_path.h"
#include "platform/media/mmsystem.h"
#include "platform/resources/language_ids.h"
#include "platform/resources/resource.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/gdi.h"

namespace {

// The box shows OK, and Cancel only for MB_OKCANCEL: its answers are those.
int answer_of_shown_buttons(UINT type) {
    // The second button counts as default only when Cancel is really shown. MB_OKCANCEL with
    // MB_DEFBUTTON2 gives IDCANCEL, but MB_YESNO with MB_DEFBUTTON2 gives IDOK, as that box has
    // just OK.
    const bool cancel_shown = (type & MB_TYPEMASK) == MB_OKCANCEL;
    return cancel_shown && (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDCANCEL : IDOK;
}

CString ui_text(UINT id) {
    CString s;
    return LoadUiText(s, id);
}

CString format_name() { return g_CourseConfig.GetFormatName(); }

// The system's text for an OS error (at most 1024 characters).
CString system_message(LONG error) {
    // Zero and negative codes yield an empty string, as does a failed lookup; ShowTestException
    // takes empty as the sign to use the exception's own message.
    if (error <= 0) return CString();
    char text[1025] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(error),
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT), text, 1024, nullptr) == 0)
        return CString();
    return CString(text);
}

// Checks the application, the path pointer, its first character and the file in turn, so that each
// test may rely on the one before. LayOutButtons greys the Help button when this is false.
bool has_help_file() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pszHelpFilePath && *app->m_pszHelpFilePath && FileExists(app->m_pszHelpFilePath);
}

}  // namespace

BEGIN_MESSAGE_MAP(CInformation, CDialogue256)
ON_WM_PAINT()
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CInformation::CInformation(CString title, CString text, UINT type, CWnd* parent, UINT help_id)
    : CDialogue256(kInformationTemplate, parent),
      m_title(std::move(title)),
      m_text(std::move(text)),
      m_type(type),
      m_helpId(help_id) {}

CInformation::~CInformation() {
    if (m_textWindow && m_textWindow->m_hWnd) m_textWindow->DestroyWindow();
}

// A box built by its caller runs itself, with the title it was given.
INT_PTR CInformation::DoModal() { return RunBox(); }

// Both ways into the box end here, so the palette flag is set before the window exists. The call
// is qualified because a plain DoModal() would reach the override above and recurse without end.
INT_PTR CInformation::RunBox() {
    SetForegroundPalette(m_bRealizePalette);
    return CDialog::DoModal();
}

// Only ids and raw arguments go into the request; no interface text is loaded here. The unanswered
// field carries the reply for a request that no box answers.
int CInformation::Run(UINT text_id, const CString& title, const CString& text, UINT type, UINT help_id,
                      UINT title_id, BOOL realize_palette) {
    kestrova::MessageBoxRequest r;
    r.source = kestrova::MessageBoxRequest::Source::information;
    r.text_id = text_id;
    r.caption_id = title_id;
    r.caption = static_cast<LPCSTR>(title);
    r.text = static_cast<LPCSTR>(text);
    r.type = type;
    r.help_id = help_id;
    r.unanswered = answer_of_shown_buttons(type);
    // The palette wish travels in the owner slot's absence: a box of the
    // system has no owner, so a non-null owner is never set here.
    r.owner = realize_palette ? reinterpret_cast<HWND>(1) : nullptr;
    return kestrova::show_message_box(r);
}

// The owner value 1 is only a marker for the palette wish: it is compared here, and the box itself
// is made with a null parent. Run and this test must keep using the same value.
int CInformation::ShowRequest(const kestrova::MessageBoxRequest& r) {
    CInformation box(TitleOf(r), TextOf(r), r.type, nullptr, r.help_id);
    box.m_bRealizePalette = r.owner == reinterpret_cast<HWND>(1);
    return static_cast<int>(box.RunBox());
}

// A caption id takes precedence over the caption string. With neither, the title is the format
// name alone, without the " - " separator.
CString CInformation::TitleOf(const kestrova::MessageBoxRequest& r) {
    CString title = format_name();
    const CString sub = r.caption_id ? ui_text(r.caption_id) : CString(r.caption.c_str());
    if (!sub.IsEmpty()) title += " - " + sub;
    return title;
}

// Text id 0 means that the argument is the whole message. The three ids tested below have a place
// for the argument inside their text; for any other id the argument is appended directly, so a
// separating space must come with it.
CString CInformation::TextOf(const kestrova::MessageBoxRequest& r) {
    const CString argument(r.text.c_str());
    if (r.text_id == 0) return argument;
    if (r.text_id == kTextErrorNumber || r.text_id == kTextLoadError || r.text_id == kTextCannotCreateFolder)
        return FormatOne(ui_text(r.text_id), argument);
    return ui_text(r.text_id) + argument;
}

void CInformation::UseInformationBoxes() {
    kestrova::set_message_box_shower(kestrova::MessageBoxRequest::Source::information, &CInformation::ShowRequest);
}

// Only the place is replaced; flags and width are skipped and have no effect on the value. "Error
// %5d (100%)" with "12" matches at index 6, continues from index 9 and gives "Error 12 (100%)". A
// format without a conversion is returned unchanged, and the value is dropped.
CString CInformation::FormatOne(const CString& format, const CString& value) {
    // The first conversion ("%d", "%5s", "%ld"...) takes the value; every
    // other '%' is shown as it stands.
    const int n = format.GetLength();
    for (int i = 0; i < n; ++i) {
        if (format[i] != '%') continue;
        int j = i + 1;
        while (j < n && std::strchr("-+#0", format[j])) ++j;
        while (j < n && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
        while (j < n && std::strchr("hlL", format[j])) ++j;
        if (j < n && std::strchr("diuxXsc", format[j])) return format.Left(i) + value + format.Mid(j + 1);
    }
    return format;
}

int CInformation::ShowMessage(UINT text_id, UINT type, UINT help_id) {
    return Run(text_id, CString(), CString(), type, help_id);
}

int CInformation::ShowMessageText(CString text, UINT type, BOOL realize_palette, UINT help_id) {
    return Run(0, CString(), text, type, help_id, 0, realize_palette);
}

// The leading space separates the extra from the interface text, since TextOf joins the two as
// they are.
int CInformation::ShowMessageF(UINT text_id, CString extra, UINT type, UINT help_id) {
    return Run(text_id, CString(), CString(" ") + extra, type, help_id);
}

int CInformation::ShowErrorNumber(int number, UINT type) {
    CString n;
    n.Format("%d", number);
    return Run(kTextErrorNumber, CString(), n, type, 1);
}

int CInformation::ShowErrorNumberAlt(int number, UINT type) { return ShowErrorNumber(number, type); }

int CInformation::ShowMessageTitled(CString subtitle, CString text, UINT type, UINT help_id) {
    return Run(0, subtitle, text, type, help_id);
}

int CInformation::ShowMessageTitledId(UINT title_id, UINT text_id, UINT type, UINT help_id) {
    return Run(text_id, CString(), CString(), type, help_id, title_id);
}

int CInformation::ShowLoadError(LPCTSTR name, UINT help_id) {
    return Run(kTextLoadError, CString(), CString(name), MB_OK, help_id);
}

namespace {
// Null when there is no application or main window yet, which makes the test boxes ownerless.
HWND main_window() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
}
}  // namespace

// Outside test mode nothing is shown and the answer is IDCANCEL, the same as in ShowTestException.
int CInformation::ShowTestMessage(CString text) {
    if (!g_Parametres.TestMode) return IDCANCEL;
    return MessageBoxA(main_window(), text, format_name() + " (Test)", MB_OK);
}

// A file error with a known system text is shown as path and reason on two lines. Other
// exceptions, and file errors without such a text, fall back to the general message. A null
// pointer passes both tests and shows an empty text.
int CInformation::ShowTestException(CException* e) {
    if (!g_Parametres.TestMode) return IDCANCEL;
    CString text;
    if (auto* fe = dynamic_cast<CFileException*>(e)) {
        const CString system = system_message(fe->m_lOsError);
        if (!system.IsEmpty()) text = kestrova::fs::shown_path(fe->m_strFileName) + "\n" + system;
    }
    if (text.IsEmpty() && e) text = kestrova::fs::shown_error_message(*e);
    return MessageBoxA(main_window(), text, format_name() + " (Test)", MB_OK);
}

// An icon given in the type wins. Otherwise OK and OK/Cancel boxes get the exclamation mark and
// the yes/no kinds the question mark; other kinds return 0, which means no picture and no beep in
// OnInitDialog.
UINT CInformation::IconOf(UINT type) {
    UINT bits = type & MB_ICONMASK;
    if (bits == 0) {
        switch (type & MB_TYPEMASK) {
            case MB_OK:
            case MB_OKCANCEL: bits = MB_ICONEXCLAMATION; break;
            case MB_YESNOCANCEL:
            case MB_YESNO: bits = MB_ICONQUESTION; break;
            default: break;
        }
    }
    return bits;
}

// OnInitDialog loads the returned id together with the one after it, so the ids must stay at least
// two apart.
UINT CInformation::IconPicture(UINT bits) {
    switch (bits) {
        case MB_ICONHAND: return 262;
        case MB_ICONQUESTION: return 260;
        case MB_ICONEXCLAMATION: return 258;
        case MB_ICONASTERISK: return 256;
        default: return 0;
    }
}

// Works in two passes: the first creates a DibButton over each wanted template item and removes
// the unwanted items from view, the second spreads the created ones over the client width. A
// button that cannot be created is left out of the row, and the remaining ones close up.
void CInformation::LayOutButtons(BOOL cancelShown, BOOL helpShown) {
    struct Slot {
        UINT id;
        BOOL shown;
        std::unique_ptr<DibButton>* button;
    };
    Slot slots[3] = {{IDOK, TRUE, &m_ok}, {IDCANCEL, cancelShown, &m_cancel}, {ID_HELP, helpShown, &m_help}};
    // The top edge of the template's OK item sets the height of the whole row, so it is measured
    // before anything is created over that item.
    RECT okItem{};
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->GetWindowRect(&okItem);
        ScreenToClient(&okItem);
    }
    std::vector<DibButton*> shown;
    for (Slot& s : slots) {
        CWnd* item = GetDlgItem(static_cast<int>(s.id));
        if (!s.shown) {
            if (item) {
                if (s.id == ID_HELP)
                    item->ShowWindow(SW_HIDE);
                else
                    item->DestroyWindow();
            }
            continue;
        }
        *s.button = std::make_unique<DibButton>();
        if (!(*s.button)->CreateOverItem(s.id, this)) {
            s.button->reset();
            continue;
        }
        if (s.id == ID_HELP && !has_help_file()) (*s.button)->EnableWindow(FALSE);
        shown.push_back(s.button->get());
    }
    RECT client{};
    GetClientRect(&client);
    const int W = client.right - client.left;
    int T = 0;
    for (DibButton* b : shown) {
        RECT r{};
        b->GetWindowRect(&r);
        T += r.right - r.left;
    }
    const int n = static_cast<int>(shown.size());
    if (n == 0) return;
    // The free width is first shared equally between the buttons and both margins. From 16 upwards
    // the gap is held at 15 and the row centred: with W 400 and three buttons of 80, the gap of 40
    // becomes 15 and x is (400 - 240 - 45 + 15) / 2 = 65, leaving 65 on the right too. With W 280
    // the gap stays 10.
    int gap = (W - T) / (n + 1);
    int x = gap;
    if (gap >= 16) {
        gap = 15;
        x = (W - T - 15 * n + 15) / 2;
    }
    for (DibButton* b : shown) {
        RECT r{};
        b->GetWindowRect(&r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        b->MoveWindow(x, okItem.top, w, h, FALSE);
        x += w + gap;
    }
}

BOOL CInformation::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    const UINT kind = m_type & MB_TYPEMASK;
    LayOutButtons(kind == MB_OKCANCEL, g_CourseConfig.IsContextHelp());
    const UINT bits = IconOf(m_type);
    if (const UINT picture = IconPicture(bits)) {
        m_icon = std::make_unique<CImage>();
        // The box must appear even when its picture cannot be loaded, so any exception only clears
        // m_icon, which OnPaint checks.
        try {
            m_icon->LoadBitmap(picture, picture + 1, FALSE);
        } catch (...) {
            m_icon.reset();
        }
        if (CWnd* place = GetDlgItem(kIconPlace)) {
            place->GetWindowRect(&m_iconRect);
            ScreenToClient(&m_iconRect);
        }
        MessageBeep(bits);
    } else {
        m_iconRect = RECT{};
    }
    SetWindowText(m_title);
    RECT textRect{};
    if (CWnd* place = GetDlgItem(kTextPlace)) {
        place->GetWindowRect(&textRect);
        ScreenToClient(&textRect);
        // The place only gives the rectangle: shown, the empty static would
        // paint over the text the box draws there.
        place->ShowWindow(SW_HIDE);
    }
    m_textWindow = std::make_unique<CFenTexte>();
    if (m_textWindow->Create(&textRect, this, 0, nullptr, 0, TRUE, FALSE, TRUE))
        m_textWindow->SetText(m_text, nullptr, 0, TRUE, nullptr, TRUE, FALSE);
    // WM_NEXTDLGCTL with TRUE takes a window handle and, unlike a bare SetFocus, lets the dialog
    // manager update the default button as well. Returning FALSE below keeps it from moving the
    // focus again.
    if (m_help && m_help->m_hWnd) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_help->m_hWnd), TRUE);
    SetForegroundWindow();
    return FALSE;
}

void CInformation::OnPaint() {
    CPaintDC dc(this);
    if (m_icon && m_icon->IsLoaded() && !::IsRectEmpty(&m_iconRect)) {
        const SIZE s = m_icon->m_pSize ? *m_icon->m_pSize : SIZE{0, 0};
        // Centres the picture in its place: between 10 and 50, a picture 32 wide starts at (60 -
        // 32) / 2 = 14.
        const POINT at{(m_iconRect.left + m_iconRect.right - s.cx) / 2, (m_iconRect.top + m_iconRect.bottom - s.cy) / 2};
        m_icon->Draw(&dc, nullptr, &at);
    }
    if (m_textWindow && m_textWindow->m_hWnd) {
        POINT origin{0, 0};
        m_textWindow->Draw(&dc, &origin, nullptr, nullptr);
    }
}

// Opens the help at this box's topic without calling EndDialog, so the box goes on waiting for its
// answer.
void CInformation::OnHelp() {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(m_helpId, HELP_CONTEXT);
}
