// The framework's message box in the plain look: a modal dialog made in
// memory with the text and the buttons of the box's type.
#include <vector>

#include "platform/afx/app.h"
#include "platform/afx/dialog.h"
#include "platform/afx/dialog_manager.h"
#include "platform/afx/help.h"
#include "platform/resources/resource.h"

namespace kestrova::afx {

namespace {

// Turns a message box request into an in-memory dialog template, runs it modally and returns the
// id of the button that ended it. The button list made from the type drives everything: its order
// gives the layout and the default index, and its ids decide which commands may close the box.
// use_dialog_message_boxes installs show_dialog_message_box as the shower through which requests
// arrive.
struct BoxButton {
    int id;
    const char* text;
};

// The mask drops the icon, default-button and help bits, so MB_YESNO | MB_DEFBUTTON2 still selects
// Yes and No. An unlisted type gets a single OK, so the list is never empty, which the width sum
// and the fallback to button 0 rely on.
std::vector<BoxButton> buttons_of(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
        case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
        case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
        case MB_CANCELTRYCONTINUE: return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "Try Again"}, {IDCONTINUE, "Continue"}};
        default: return {{IDOK, "OK"}};
    }
}

class MessageBoxDialog : public CDialog {
public:
    MessageBoxDialog(std::vector<BoxButton> buttons, UINT help_id, int default_id)
        : buttons_(std::move(buttons)), help_id_(help_id), default_id_(default_id) {}

    // The default button starts with the focus, so Enter presses it.
    BOOL OnInitDialog() override {
        if (CWnd* b = GetDlgItem(default_id_)) GotoDlgCtrl(b);
        // FALSE tells the dialog manager that focus is already set; TRUE would let it move the
        // focus to the first tab stop.
        return FALSE;
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        const int id = LOWORD(wParam);
        // Tested before the loop because Help is in buttons_ too, and the loop would close the box
        // with IDHELP as its answer.
        if (id == IDHELP) {
            if (CWinApp* app = AfxGetApp()) app->WinHelp(help_id_, HELP_CONTEXT);
            return TRUE;
        }
        for (const BoxButton& b : buttons_)
            if (b.id == id) {
                EndDialog(id);
                return TRUE;
            }
        // Escape (IDCANCEL) closes a box without a Cancel button only when it has a single OK.
        if (id == IDCANCEL && buttons_.size() == 1 && buttons_[0].id == IDOK) {
            EndDialog(IDOK);
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    // Empty overrides keep the base class's OK and Cancel handling from ending the box with an id
    // it has no button for: Escape leaves a Yes/No box open.
    void OnCancel() override {}
    void OnOK() override {}

private:
    std::vector<BoxButton> buttons_;
    UINT help_id_;
    int default_id_;
};

// Literal text wins over the string resource; with neither, the result is empty.
std::string text_of(const MessageBoxRequest& r) {
    if (!r.text.empty() || r.text_id == 0) return r.text;
    CString s;
    s.LoadString(r.text_id);
    return static_cast<LPCSTR>(s);
}

}  // namespace

int show_dialog_message_box(const MessageBoxRequest& request) {
    std::vector<BoxButton> buttons = buttons_of(request.type);
    if (request.type & MB_HELP) buttons.push_back({IDHELP, "Help"});
    const std::string text = text_of(request);
    std::string caption = request.caption;
    if (caption.empty() && request.caption_id) {
        CString c;
        c.LoadString(request.caption_id);
        caption = static_cast<LPCSTR>(c);
    }
    if (caption.empty()) {
        CWinApp* app = AfxGetApp();
        caption = app && app->m_pszAppName ? app->m_pszAppName : "";
    }
    // The text's lines and length decide the box's size (plain metrics:
    // 4 dialog units a character, 8 a line).
    int lines = 1, longest = 0, column = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            column = 0;
        } else if (++column > longest) {
            longest = column;
        }
    }
    const short button_w = 50, gap = 6;
    // No gap follows the last button: three take 3 * 56 - 6 = 162 units.
    const short buttons_w = static_cast<short>(buttons.size() * (button_w + gap) - gap);
    const short text_w = static_cast<short>(std::min(std::max(longest * 4, 60), 280));
    // The 16 is an 8-unit margin on each side. Three buttons over a short text give 162 + 16 =
    // 178, so the row starts at x = 8.
    const short width = static_cast<short>(std::max<int>(text_w, buttons_w) + 16);
    const short text_h = static_cast<short>(std::min(lines, 20) * 8);

    DialogTemplate t;
    t.style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = width;
    // 8 above the text, 8 between text and buttons, 14 for the buttons and 8 below make the 38.
    t.cy = static_cast<short>(text_h + 38);
    t.caption = caption;
    t.point_size = 8;
    t.face_name = "MS Sans Serif";
    DialogItem label;
    label.style = WS_CHILD | WS_VISIBLE | SS_LEFT;
    label.x = 8;
    label.y = 8;
    label.cx = static_cast<short>(width - 16);
    label.cy = text_h;
    label.id = 0xFFFF;
    label.class_name = "Static";
    label.text = text;
    t.items.push_back(label);
    // Moves the default-button bits down to a zero-based index: MB_DEFBUTTON2 (0x100) gives 1.
    const UINT def = (request.type & MB_DEFMASK) >> 8;
    short x = static_cast<short>((width - buttons_w) / 2);
    for (size_t i = 0; i < buttons.size(); ++i) {
        DialogItem b;
        b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        b.x = x;
        b.y = static_cast<short>(text_h + 16);
        b.cx = button_w;
        b.cy = 14;
        b.id = static_cast<DWORD>(buttons[i].id);
        b.class_name = "Button";
        b.text = buttons[i].text;
        t.items.push_back(b);
        x = static_cast<short>(x + button_w + gap);
    }
    // An index past the end falls back to the first button: MB_DEFBUTTON3 on a Yes/No box gives 2,
    // so Yes gets the focus.
    MessageBoxDialog box(buttons, request.help_id, buttons[def < buttons.size() ? def : 0].id);
    box.InitModalIndirect(t, CWnd::FromHandle(request.owner));
    const INT_PTR r = box.DoModal();
    // Button ids are positive, so zero or less means the dialog ended without an answer; the
    // request's own nonzero fallback then goes before the default for the type.
    return r <= 0 ? (request.unanswered ? request.unanswered : default_message_box_answer(request.type))
                  : static_cast<int>(r);
}

void use_dialog_message_boxes() {
    // The general slot: a test's own hook still answers first, and the
    // system's own box keeps its slot.
    set_message_box_shower(show_dialog_message_box);
}

}  // namespace kestrova::afx
