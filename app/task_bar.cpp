// The task bar.
#include "app/task_bar.h"

#include <cstring>
#include <vector>

#include "app/app.h"
#include "core/config/course_config.h"
#include "core/config/language_table.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/bitmap_button.h"
#include "display/text/font_install.h"
#include "display/text/tooltip.h"
#include "platform/base/exception_owner.h"
#include "platform/afx/afx_constants.h"

IMPLEMENT_DYNAMIC(CBarreDesTaches, CDialogBar)

BEGIN_MESSAGE_MAP(CBarreDesTaches, CDialogBar)
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
    ON_WM_SHOWWINDOW()
    ON_COMMAND(3790, OnPronunciation)
    ON_MESSAGE(WM_GETTOOLTIPTEXT, OnGetToolTipText)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

CBarreDesTaches::CBarreDesTaches() {
    // Without an application object the tooltip falls back to language 0.
    CPravettoApp* app = GetPravettoApp();
    m_pToolTip = new ToolTip(app ? app->m_nInterfaceLanguage : 0, 1);
}

CBarreDesTaches::~CBarreDesTaches() {
    DeleteButtons();
    if (m_pToolTip && m_pToolTip->m_hWnd) m_pToolTip->DestroyWindow();
    delete m_pToolTip;
}

// The tooltip window needs the bar's window as its parent, hence the base class goes first. The -1
// is the value of LPSTR_TEXTCALLBACK: no fixed text is given, and OnGetToolTipText finds it from
// the cursor's position.
BOOL CBarreDesTaches::Create(CWnd* parent, UINT templateId, UINT style, UINT id) {
    if (!CDialogBar::Create(parent, templateId, style, id)) return FALSE;
    m_pToolTip->Create(this, 0);
    m_pToolTip->AddTool(this, reinterpret_cast<LPCSTR>(-1));
    return TRUE;
}

// The array holds owning raw pointers, so each window is destroyed before its object is deleted,
// and RemoveAll then drops the dangling pointers.
void CBarreDesTaches::DeleteButtons() {
    for (INT_PTR i = m_buttons.GetSize() - 1; i >= 0; --i) {
        CBouton256* b = m_buttons[i];
        if (b->m_hWnd) b->DestroyWindow();
        delete b;
    }
    m_buttons.RemoveAll();
}

void CBarreDesTaches::AddButtons(StorageStack& storage, BOOL twoSets) {
    // Numbering starts at 1 and ends at the first gap: with Bouton1, Bouton2 and Bouton4 only two
    // are made. A button that cannot be created also ends the loop, freed by its unique_ptr, while
    // those before it stay.
    for (int n = 1;; ++n) {
        CString name;
        name.Format("Bouton%d", n);
        StorageStack button(storage);
        if (!button.OpenStorage(name, FALSE, FALSE)) break;
        auto made = std::make_unique<CBouton256>(TRUE);
        if (!made->CreateFromStorage(this, &button, twoSets)) break;
        m_buttons.Add(made.release());
    }
}

// Loads the bar's file only when its name differs from the one loaded last; otherwise just places
// the window. What is left of the page above the bar goes to `out`.
CRect* CBarreDesTaches::Layout(CRect* out, CDibDC*, RECT page, int, int) {
    const CString name = g_CourseConfig.MakeScreenFileName("Barre");
    if (name != m_strScreenFile) {
        StorageStack root;
        root.OpenFile(name, FALSE, TRUE, FALSE);
        m_controlHelp.clear();
        m_rectHelp.clear();
        ReadHelpMaps(root, m_controlHelp, m_rectHelp);
        DeleteButtons();
        BlackOutPalette(nullptr);
        AddButtons(root, FALSE);
        // The interface language's buttons are added after the common ones and with two sets of
        // pictures. SetTranslationPressed and SetTranslationReleased act on the last button of the
        // array, so this order matters.
        CPravettoApp* app = GetPravettoApp();
        StorageStack language(root);
        if (app && language.OpenStorage(LanguageCodeFromIndex(app->m_nInterfaceLanguage), FALSE, FALSE))
            AddButtons(language, TRUE);
        // Has to follow both AddButtons calls, since one font size is chosen for all the buttons
        // together.
        WriteButtonNames(root);
        // Remembered only once the loading is done, so an exception on the way makes the next
        // Layout load again.
        m_strScreenFile = name;
        int height = 0;
        if (m_buttons.GetSize() > 0) {
            CRect r;
            m_buttons[0]->GetWindowRect(&r);
            height = r.Height();
        }
        // The first button sets the bar's height; with no buttons it is 0. On a page from 0 to 600
        // with buttons 40 high, the bar starts at 560 and `out` ends there.
        m_sizeDefault = CSize(page.right - page.left, height);
        root.CloseAll();
    }
    SetWindowPos(nullptr, page.left, page.bottom - m_sizeDefault.cy, m_sizeDefault.cx, m_sizeDefault.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    *out = CRect(page.left, page.top, page.right, page.bottom - m_sizeDefault.cy);
    return out;
}

namespace {
// The band of each button's pictures that holds its name (button
// coordinates), a layout rectangle of the "Barre" file; a file without it
// gets no names.
constexpr int kNameBand = 3780;
constexpr int kSmallestNameHeight = 7;
}  // namespace

// Writes each button's name, its tooltip text in the interface language,
// under its icon: one font size for the whole bar, the largest at which
// every name fits its band.
void CBarreDesTaches::WriteButtonNames(StorageStack& root) {
    CRect band;
    try {
        band = root.GetLayoutRect(kNameBand);
    } catch (CException* raw) {
        CaughtException<CException> e(raw);
        return;
    }
    if (band.IsRectEmpty() || m_buttons.GetSize() == 0 || !m_buttons[0]->GetNormalLook()->IsLoaded()) return;
    // Kept in the order of m_buttons, since the last loop pairs names and buttons by index.
    std::vector<CString> names;
    for (INT_PTR i = 0; i < m_buttons.GetSize(); ++i) {
        CString text;
        m_buttons[i]->GetToolTipText(&text);
        names.push_back(text);
    }
    CPravettoApp* app = GetPravettoApp();
    const FontDescription& d = GetInstallFont().GetDescriptions(app ? app->m_nInterfaceLanguage : 0)[3];
    LOGFONTA lf{};
    lf.lfWeight = FW_NORMAL;
    // The structure starts zeroed and its last byte is never written, so a long face name is cut
    // but still terminated.
    std::strncpy(lf.lfFaceName, d.face, LF_FACESIZE - 1);
    lf.lfCharSet = d.charset;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    CFont font;
    {
        // Measured on the first picture, released before the names are written.
        CMemoryDC measure(m_buttons[0]->GetNormalLook()->m_pBitmap.get());
        if (!measure.m_hDC) return;
        // A band 14 high tries 14, 13 and so on down to 7, stopping at the first height that fits.
        // When even 7 is too large, the names are still written at 7.
        for (int height = band.Height(); height >= kSmallestNameHeight; --height) {
            if (font.m_hObject) font.DeleteObject();
            lf.lfHeight = -height;
            if (!font.CreateFontIndirect(&lf)) return;
            CFont* old = measure.SelectObject(&font);
            bool fits = true;
            for (const CString& name : names) {
                const CSize extent = measure.GetTextExtent(name);
                // Four pixels of the width stay free: in a band 60 wide a name may take 56.
                fits = fits && extent.cx <= band.Width() - 4 && extent.cy <= band.Height();
            }
            // The font must be out of the device context before the next round deletes it.
            if (old) measure.SelectObject(old);
            if (fits) break;
        }
    }
    for (INT_PTR i = 0; i < m_buttons.GetSize(); ++i) m_buttons[i]->WriteName(names[static_cast<size_t>(i)], band, &font);
}

void CBarreDesTaches::SetTranslationPressed() {
    if (m_buttons.GetSize() == 0) return;
    m_buttons[m_buttons.GetSize() - 1]->UseSecondImages();
}

void CBarreDesTaches::SetTranslationReleased() {
    if (m_buttons.GetSize() == 0) return;
    m_buttons[m_buttons.GetSize() - 1]->UseFirstImages();
}

BOOL CBarreDesTaches::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_LBUTTONDOWN && ::IsChild(m_hWnd, pMsg->hwnd)) {
        // A press on a button takes the keyboard from the control the
        // student was typing in: the bar's command gives it back.
        const HWND focus = ::GetFocus();
        // Focus already inside the bar is not recorded, so a second press does not overwrite the
        // control remembered by the first.
        if (focus != m_hWnd && !::IsChild(m_hWnd, focus)) m_hWndKeyboard = focus;
    }
    switch (pMsg->message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            if ((pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)) && m_pToolTip && m_pToolTip->m_hWnd)
                m_pToolTip->RelayEvent(pMsg);
            break;
        default:
            break;
    }
    return CDialogBar::PreTranslateMessage(pMsg);
}

BOOL CBarreDesTaches::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Taken and cleared at once, so a remembered window serves one command and cannot be used by a
    // later one.
    const HWND to = m_hWndKeyboard;
    m_hWndKeyboard = nullptr;
    // The task bar is no place to type: the keyboard goes back to the
    // control that had it, when that is still there to take it, before the
    // command acts (a help window opened by it gives it back there too).
    const HWND focus = ::GetFocus();
    // Focus moves only while it is still inside the bar; if another window took it since the
    // press, it stays there.
    if (to && focus && ::IsChild(m_hWnd, focus) && ::IsWindow(to) && ::IsWindowVisible(to) && ::IsWindowEnabled(to) &&
        ::GetAncestor(to, GA_ROOT) == ::GetAncestor(m_hWnd, GA_ROOT))
        ::SetFocus(to);
    return CDialogBar::OnCommand(wParam, lParam);
}

// Draws nothing but clears the update region; otherwise Windows would keep sending WM_PAINT.
void CBarreDesTaches::OnPaint() { ValidateRect(nullptr); }

void CBarreDesTaches::OnSetFocus(CWnd*) {}

void CBarreDesTaches::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialogBar::OnShowWindow(bShow, nStatus);
    if (m_pToolTip && m_pToolTip->m_hWnd) m_pToolTip->Activate(bShow);
}

// Passes the command on to the main window as 3810, posted so that it runs after this handler has
// returned.
void CBarreDesTaches::OnPronunciation() {
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, 3810, 0);
}

// wParam carries the CString to fill. Cursor and button rectangles are both in screen coordinates;
// 0 means no button was hit and the string is untouched.
LRESULT CBarreDesTaches::OnGetToolTipText(WPARAM wParam, LPARAM) {
    auto* out = reinterpret_cast<CString*>(wParam);
    POINT cursor;
    ::GetCursorPos(&cursor);
    for (INT_PTR i = 0; i < m_buttons.GetSize(); ++i) {
        CRect r;
        m_buttons[i]->GetWindowRect(&r);
        if (r.PtInRect(cursor)) {
            m_buttons[i]->GetToolTipText(out);
            return 1;
        }
    }
    return 0;
}

// Takes a screen point and tries the bar's direct child there, then the help rectangles, then the
// entry under id 0, which stands for the bar itself. A child without an entry falls through to the
// rectangles; 0 means no help.
UINT CBarreDesTaches::HelpAt(POINT point) {
    HWND hit = ::WindowFromPoint(point);
    if (hit && ::GetParent(hit) == m_hWnd) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(hit));
        if (id != 0) {
            auto found = m_controlHelp.find(id);
            if (found != m_controlHelp.end()) return found->second;
        }
    }
    POINT client = point;
    ::ScreenToClient(m_hWnd, &client);
    // The first rectangle containing the point wins, so their order decides where they overlap.
    for (const HelpRect& area : m_rectHelp)
        if (::PtInRect(&area.rect, client)) return area.helpId;
    auto own = m_controlHelp.find(0);
    return own == m_controlHelp.end() ? 0 : own->second;
}

LRESULT CBarreDesTaches::OnHelpHitTest(WPARAM, LPARAM lParam) {
    // The SHORT casts keep the sign: a low word of 0xFFFF is -1, not 65535. The point arrives in
    // client coordinates, while HelpAt expects screen ones.
    POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    ::ClientToScreen(m_hWnd, &p);
    return HelpAt(p);
}
