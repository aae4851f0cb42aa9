/*
 * Runs a modal question whose buttons come from the caller's list. The constructor copies the list
 * and fetches title and text, while the controls wait for OnInitDialog, when the window exists.
 * There the template's items serve as places for the picture, the text and the button row. A click
 * returns through OnCommand, which looks its id up in the copied list and closes the dialog with
 * it. The icon rules are those of CInformation.
 */
#include "display/widgets/info_dialog.h"

#include "core/config/course_config.h"
#include "core/config/interface_texts.h"
#include "display/bitmaps/image.h"
#include "display/screens/dib_button.h"
#include "display/text/text_window.h"
#include "display/widgets/information.h"
#include "platform/afx/afx_constants.h"
#include "platform/afx/app.h"
#include "platform/afx/help.h"
#include "platform/gdi/afx_dc.h"
#include "platform/media/mmsystem.h"

BEGIN_MESSAGE_MAP(InfoDlg, CDialogue256)
ON_WM_PAINT()
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

InfoDlg::InfoDlg(UINT textId, const InfoDlgButton* buttons, UINT type, uint32_t buttonSizeIndex, CWnd* parent,
                 UINT helpId)
    : CDialogue256(kInfoDlgTemplate, parent), m_nSizeIndex(buttonSizeIndex), m_type(type), m_helpId(helpId) {
    // The entries are copied, so the caller's array need not outlive the constructor. A null
    // pointer gives an empty list; otherwise the entry with id 0 is what stops the loop.
    for (const InfoDlgButton* b = buttons; b && b->commandId != 0; ++b) m_descriptions.push_back(*b);
    m_title = g_CourseConfig.GetFormatName();
    LoadUiText(m_text, textId);
}

// The buttons are raw pointers and must be deleted by hand. The text window is destroyed here
// while its object still exists, since the unique_ptr releases it only after this body.
InfoDlg::~InfoDlg() {
    for (CBoutonTexte* b : m_buttons) delete b;
    m_buttons.clear();
    if (m_textWindow && m_textWindow->m_hWnd) m_textWindow->DestroyWindow();
}

// Centres a row of n buttons with gaps of 5; the added 5 makes up for the gap counted after the
// last button. For an area from 0 to 300 with two buttons of 80, (305 - 170) / 2 gives 67, and the
// row ends at 232.
int InfoDlg::FirstButtonX(const RECT& area, int n, int w) { return (area.left + area.right + 5 - n * (w + 5)) / 2; }

BOOL InfoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    const UINT bits = CInformation::IconOf(m_type);
    if (const UINT picture = CInformation::IconPicture(bits)) {
        m_icon = std::make_unique<CImage>();
        // A failed load costs only the picture: m_icon becomes null, OnPaint skips it, and the
        // beep still sounds.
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
    }
    SetWindowText(m_title);
    RECT textRect{};
    if (CWnd* place = GetDlgItem(kTextPlace)) {
        place->GetWindowRect(&textRect);
        ScreenToClient(&textRect);
    }
    m_textWindow = std::make_unique<CFenTexte>();
    if (m_textWindow->Create(&textRect, this, 0, nullptr, 0, TRUE, FALSE, TRUE))
        m_textWindow->SetText(m_text, nullptr, 0, TRUE, nullptr, TRUE, FALSE);

    RECT area{};
    if (CWnd* a = GetDlgItem(kInfoDlgButtonArea)) {
        a->GetWindowRect(&area);
        ScreenToClient(&area);
        // Only a place: hidden so that it never takes the buttons' clicks.
        a->ShowWindow(SW_HIDE);
    }
    for (int id : {IDOK, IDCANCEL, static_cast<int>(ID_HELP)})
        if (CWnd* item = GetDlgItem(id)) item->ShowWindow(SW_HIDE);
    // Escape ends the dialog through its (hidden) Cancel button, which the
    // dialog manager ignores while it is disabled.
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(TRUE);
    for (const InfoDlgButton& d : m_descriptions) {
        CString label;
        LoadUiText(label, d.textId);
        const POINT at{0, 0};
        m_buttons.push_back(new CBoutonTexte(label, this, &at, d.commandId, static_cast<int>(m_nSizeIndex)));
    }
    // The buttons were created at (0, 0) because their size is known only afterwards. The first
    // one's size is then applied to the whole row.
    if (!m_buttons.empty()) {
        RECT first{};
        m_buttons[0]->GetWindowRect(&first);
        const int w = first.right - first.left, h = first.bottom - first.top;
        const int n = static_cast<int>(m_buttons.size());
        int x = FirstButtonX(area, n, w);
        const int y = (area.top + area.bottom - h) / 2;
        for (CBoutonTexte* b : m_buttons) {
            b->MoveWindow(x, y, w, h, TRUE);
            x += w + 5;
        }
        // The keyboard needs a focus in the dialog: Escape and Enter reach
        // it through the first button.
        m_buttons[0]->SetFocus();
    }
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
    // focus to its own choice.
    return FALSE;
}

// The caller's ids are tested before the base class sees the command, so a listed ID_HELP closes
// the dialog with that id instead of reaching OnHelp.
BOOL InfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    for (const InfoDlgButton& d : m_descriptions)
        if (d.commandId == id) {
            EndDialog(static_cast<int>(id));
            return TRUE;
        }
    return CDialogue256::OnCommand(wParam, lParam);
}

void InfoDlg::OnPaint() {
    CPaintDC dc(this);
    if (m_icon && m_icon->IsLoaded() && !::IsRectEmpty(&m_iconRect)) {
        const SIZE s = m_icon->m_pSize ? *m_icon->m_pSize : SIZE{0, 0};
        const POINT at{(m_iconRect.left + m_iconRect.right - s.cx) / 2, (m_iconRect.top + m_iconRect.bottom - s.cy) / 2};
        m_icon->Draw(&dc, nullptr, &at);
    }
    if (m_textWindow && m_textWindow->m_hWnd) {
        POINT origin{0, 0};
        m_textWindow->Draw(&dc, &origin, nullptr, nullptr);
    }
}

void InfoDlg::OnHelp() {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(m_helpId, HELP_CONTEXT);
}
