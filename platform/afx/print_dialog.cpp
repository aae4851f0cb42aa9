#include "platform/afx/print_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/afx/controls.h"
#include "platform/afx/dialog.h"
#include "platform/afx/message_map.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/printing.h"
#include "platform/resources/resource.h"

namespace {

constexpr int kMostCopies = 999;
constexpr UINT kPrinterLabel = 1093, kCopiesLabel = 1092, kNoPrinterLine = 1094, kCopiesLine = 1095;

// The dialog's own words, in each interface language the program ships a
// library for (code page 1252), found by the resource language the
// interface library set; any other language reads the English.
struct OwnWords {
    WORD language;  // primary language id
    const char* title;
    const char* printer;
    const char* copies;
    const char* ok;
    const char* cancel;
    const char* noPrinter;
    const char* copiesRefused;  // a count of copies it cannot print
};
constexpr OwnWords kOwnWords[] = {
    {LANG_ENGLISH, "Print", "Printer:", "Copies:", "OK", "Cancel",
     "No printer is set up on this computer, so nothing can be printed.",
     "Type a number of copies from 1 to 999."},
    {LANG_FRENCH, "Imprimer", "Imprimante\xA0:", "Copies\xA0:", "OK", "Annuler",
     "Aucune imprimante n'est install\xE9" "e sur cet ordinateur\xA0: rien ne peut \xEAtre imprim\xE9.",
     "Tapez un nombre de copies de 1 \xE0 999."},
};

const OwnWords& Words() {
    const WORD language = PRIMARYLANGID(kestrova::resource_language());
    for (const OwnWords& w : kOwnWords)
        if (w.language == language) return w;
    return kOwnWords[0];
}

class PrintDialog : public CDialog {
public:
    explicit PrintDialog(CWnd* owner) : CDialog(kestrova::afx::kPrintDialog, owner) {}
    std::string m_destination;
    int m_copies = 1;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Over the page it prints, not at the screen's corner.
        CenterWindow();
        m_destinations = kestrova::gdi::printer_destinations();
        // The list is spoken to by its messages (the item is a plain window here).
        CWnd* list = GetDlgItem(kestrova::afx::kPrintDestinations);
        for (const std::string& d : m_destinations)
            if (list) list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.c_str()));
        if (list && !m_destinations.empty()) list->SendMessage(LB_SETCURSEL, 0);
        if (list) GiveFont(*list);
        SetDlgItemInt(kestrova::afx::kPrintCopies, static_cast<UINT>(m_copies), FALSE);
        const OwnWords& words = Words();
        SetWindowText(words.title);
        SetDlgItemText(kPrinterLabel, words.printer);
        SetDlgItemText(kCopiesLabel, words.copies);
        SetDlgItemText(IDOK, words.ok);
        SetDlgItemText(IDCANCEL, words.cancel);
        // Without a destination only Cancel is left, and the line in the
        // empty list's place says why.
        const bool none = m_destinations.empty();
        if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(none ? FALSE : TRUE);
        if (CWnd* line = GetDlgItem(kNoPrinterLine)) {
            line->SetWindowText(none ? words.noPrinter : "");
            line->ShowWindow(none ? SW_SHOW : SW_HIDE);
        }
        if (none && list) list->ShowWindow(SW_HIDE);
        if (CWnd* line = GetDlgItem(kCopiesLine)) line->ShowWindow(SW_HIDE);
        if (CWnd* cancel = GetDlgItem(IDCANCEL); none && cancel) {
            GotoDlgCtrl(cancel);
            return FALSE;
        }
        return TRUE;
    }
    void OnOK() override {
        CWnd* list = GetDlgItem(kestrova::afx::kPrintDestinations);
        const int chosen = list ? static_cast<int>(list->SendMessage(LB_GETCURSEL)) : -1;
        if (chosen < 0 || chosen >= static_cast<int>(m_destinations.size())) return;
        BOOL read = FALSE;
        const UINT copies = GetDlgItemInt(kestrova::afx::kPrintCopies, &read, FALSE);
        // A count it cannot print is refused, and the line beside the field
        // says which it takes; the count stays as typed, selected, with the
        // keyboard, for the student to type another over it.
        if (!read || copies < 1 || copies > static_cast<UINT>(kMostCopies)) {
            if (CWnd* line = GetDlgItem(kCopiesLine)) {
                line->SetWindowText(Words().copiesRefused);
                line->ShowWindow(SW_SHOW);
            }
            if (CWnd* field = GetDlgItem(kestrova::afx::kPrintCopies)) GotoDlgCtrl(field);
            return;
        }
        m_destination = m_destinations[static_cast<size_t>(chosen)];
        m_copies = static_cast<int>(copies);
        CDialog::OnOK();
    }

    // The window system paints no frame: the dialog draws its own border
    // and caption band with its title.
    afx_msg void OnNcPaint() {
        CRect window;
        GetWindowRect(&window);
        window.OffsetRect(-window.left, -window.top);
        CWindowDC dc(this);
        const int frame = GetSystemMetrics(SM_CXDLGFRAME);
        const int caption = GetSystemMetrics(SM_CYCAPTION);
        for (int i = 0; i < frame; ++i) {
            CRect edge = window;
            edge.DeflateRect(i, i);
            dc.Draw3dRect(&edge, i == 1 ? RGB(255, 255, 255) : RGB(192, 192, 192),
                          i == 0 ? RGB(64, 64, 64) : RGB(128, 128, 128));
        }
        CRect band(frame, frame, window.right - frame, frame + caption);
        dc.FillSolidRect(&band, RGB(0, 0, 128));
        CString title;
        GetWindowText(title);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        band.left += 4;
        dc.DrawText(title, &band, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    DECLARE_MESSAGE_MAP()

private:
    // A list without a font of its own draws its rows in its window's font
    // but measures them by the plain row, a pixel lower than that font's
    // cell: a path's descenders ran out of the row. It takes that font as
    // its own, and its rows are as tall as the font's cell.
    static void GiveFont(CWnd& list) {
        if (list.SendMessage(WM_GETFONT)) return;
        HDC window = ::GetDC(list.m_hWnd);
        if (!window) return;
        HFONT font = static_cast<HFONT>(GetCurrentObject(window, OBJ_FONT));
        ::ReleaseDC(list.m_hWnd, window);
        if (font) list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }

    std::vector<std::string> m_destinations;
};

BEGIN_MESSAGE_MAP(PrintDialog, CDialog)
ON_WM_NCPAINT()
END_MESSAGE_MAP()

}  // namespace

BOOL PrintDlgA(LPPRINTDLGA pd) {
    if (!pd) return FALSE;
    PrintDialog dialog(pd->hwndOwner ? CWnd::FromHandle(pd->hwndOwner) : nullptr);
    if (pd->nCopies > 0) dialog.m_copies = pd->nCopies;
    if (dialog.DoModal() != IDOK) return FALSE;
    pd->nCopies = static_cast<WORD>(dialog.m_copies);
    pd->hDC = nullptr;
    if (pd->Flags & PD_RETURNDC) {
        pd->hDC = kestrova::gdi::create_printer_dc({dialog.m_destination, dialog.m_copies});
        if (!pd->hDC) return FALSE;
    }
    return TRUE;
}
