/*
 * Gives a dialog a tiled texture as its background and draws the frame and caption itself.
 * Erasing, control colouring and frame painting tile from the same texture, with a phase that
 * makes the tiles of static controls line up with those of the dialog. Erasing also repaints the
 * frame, and the frame and activation handlers end in DrawCaption. On palette displays
 * m_bForegroundPalette and m_nCaptionState decide which palette messages lead to a redraw.
 */
#include "display/widgets/dialog_256.h"

#include <string>
#include <vector>

#include "display/bitmaps/dib_dc.h"
#include "display/screens/display_host.h"
#include "display/text/font_table.h"
#include "display/text/owner_menu.h"
#include "display/widgets/textures.h"
#include "platform/afx/afx_constants.h"
#include "platform/base/code_page.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/cursor.h"
#include "platform/ui/display_mode.h"
#include "platform/ui/menu.h"

namespace {

bool palette_exists() { return g_pDisplayPalette && g_pDisplayPalette->GetSafeHandle(); }

// Below 8 bits per pixel the framework paints the caption.
bool few_colours() {
    HDC dc = GetDC(nullptr);
    // Without a DC 8 is assumed, so the dialog draws its own caption.
    const int bits = dc ? GetDeviceCaps(dc, BITSPIXEL) : 8;
    if (dc) ReleaseDC(nullptr, dc);
    return bits < 8;
}

int extent(CDC& dc, const std::string& s) {
    return dc.GetTextExtent(s.data(), static_cast<int>(s.size())).cx;
}

std::string without_end_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The title in lines no wider than `width` in the DC's font: each line ends
// after a path separator or a blank where it can, between two characters
// where one piece is wider still. Blanks at a line's end are not drawn.
std::vector<std::string> break_title(CDC& dc, const CString& title, int width) {
    std::vector<std::string> pieces(1);
    // Steps by whole characters: in a double-byte code page the second byte of a character can
    // equal a backslash and must not be taken for a separator.
    for (LPCSTR p = title.GetString(); *p;) {
        LPCSTR next = CharNextA(p);
        pieces.back().append(p, static_cast<size_t>(next - p));
        // The separator stays at the end of its piece, so "C:\data\report.txt" becomes "C:\",
        // "data\" and "report.txt".
        if (*p == '\\' || *p == '/' || *p == ' ') pieces.emplace_back();
        p = next;
    }
    std::vector<std::string> lines;
    std::string line;
    for (std::string piece : pieces) {
        // If ten characters fit, "C:\data\" (8) is collected, the next piece would make 18, so
        // that line is stored and "report.txt" starts a new one. Trailing blanks do not count
        // towards the width.
        if (extent(dc, without_end_blanks(line + piece)) <= width) {
            line += piece;
            continue;
        }
        if (!line.empty()) lines.push_back(without_end_blanks(line));
        line.clear();
        // A piece wider than a line: as many characters as fit, one at least.
        while (extent(dc, without_end_blanks(piece)) > width) {
            // Starts at one whole character, so a non-empty piece gets shorter even when not one
            // character fits.
            size_t cut = static_cast<size_t>(CharNextA(piece.c_str()) - piece.c_str());
            for (LPCSTR q = piece.c_str() + cut; *q; q = CharNextA(q)) {
                const size_t after = static_cast<size_t>(CharNextA(q) - piece.c_str());
                if (extent(dc, piece.substr(0, after)) > width) break;
                cut = after;
            }
            lines.push_back(piece.substr(0, cut));
            piece.erase(0, cut);
        }
        line = piece;
    }
    // An empty title still gives one empty line, so the result has a first element.
    if (!without_end_blanks(line).empty() || lines.empty()) lines.push_back(without_end_blanks(line));
    return lines;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialogue256, CDialog)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_QUERYNEWPALETTE()
ON_WM_PALETTECHANGED()
ON_WM_SETFOCUS()
ON_WM_MEASUREITEM()
ON_WM_NCPAINT()
ON_WM_NCACTIVATE()
ON_WM_NCLBUTTONDOWN()
ON_WM_NCRBUTTONDOWN()
END_MESSAGE_MAP()

CDialogue256::CDialogue256(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
    m_hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // May be null, so the drawing code tests it before use.
    m_pTexture = Texture::Find(0);
    // The destructor calls StartSplash, so the pair spans the dialog's lifetime.
    GetDisplayHost().StopSplash();
}

CDialogue256::~CDialogue256() { GetDisplayHost().StartSplash(FALSE); }

// The depth from the window's top that OnNcPaint treats as caption: a 3 pixel frame and a 19 pixel
// caption give 28, of which DrawCaption fills 3 to 25.
int CDialogue256::CaptionBandHeight() {
    return GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) + 6;
}

// clientRect is in client coordinates and origin is where the DC's zero lies in them. A control at
// (30, 40), 100 by 20, is tiled at 0, 0 to 100, 20 with phase (30, 40).
void CDialogue256::TileTexture(CDC* dc, const RECT& clientRect, POINT origin) {
    if (!m_pTexture || !dc) return;
    const RECT inDc{clientRect.left - origin.x, clientRect.top - origin.y, clientRect.right - origin.x,
                    clientRect.bottom - origin.y};
    const POINT phase{origin.x, origin.y};
    m_pTexture->Tile(dc, &inDc, &phase);
}

BOOL CDialogue256::OnEraseBkgnd(CDC* pDC) {
    // While the state is not 1, erasing alternates it between 0 and 2. OnPaletteChanged takes 2 as
    // a reason to redraw even if no colour changed, and the erase in that redraw brings it back to
    // 0.
    if (m_nCaptionState == 0)
        m_nCaptionState = 2;
    else if (m_nCaptionState == 2)
        m_nCaptionState = 0;
    CPalette* old = nullptr;
    if (palette_exists() && pDC) {
        old = pDC->SelectPalette(g_pDisplayPalette, FALSE);
        pDC->RealizePalette();
    }
    RECT client{};
    GetClientRect(&client);
    TileTexture(pDC, client, POINT{0, 0});
    if (old) pDC->SelectPalette(old, FALSE);
    OnNcPaint();
    // Tells the system that the background is done, so it is not erased again with a class brush.
    return TRUE;
}

HBRUSH CDialogue256::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == 7) nCtlColor = CTLCOLOR_STATIC;
    if (nCtlColor == CTLCOLOR_STATIC && pDC && pWnd) {
        pDC->SetBkMode(TRANSPARENT);
        RECT r{};
        pWnd->GetWindowRect(&r);
        ScreenToClient(&r);
        CPalette* old = nullptr;
        if (palette_exists()) {
            old = pDC->SelectPalette(g_pDisplayPalette, FALSE);
            pDC->RealizePalette();
        }
        // The control's own DC: its origin is the control's top-left corner
        // in the dialog, and the tiles keep the dialog's phase.
        TileTexture(pDC, r, POINT{r.left, r.top});
        if (old) pDC->SelectPalette(old, FALSE);
        // An empty brush keeps the control from painting over the tiles just drawn.
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    if (nCtlColor == CTLCOLOR_BTN && pDC) {
        pDC->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

BOOL CDialogue256::OnQueryNewPalette() {
    // The flag is set by OnPaletteChanged, so the work is done once after another window has
    // changed the palette.
    if (m_bForegroundPalette && palette_exists()) {
        m_bForegroundPalette = FALSE;
        CClientDC dc(this);
        CPalette* old = dc.SelectPalette(g_pDisplayPalette, FALSE);
        // Non-zero means that entries were mapped anew, so what is on screen, frame included, has
        // to be drawn again.
        if (dc.RealizePalette() != 0) {
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
        }
        if (old) dc.SelectPalette(old, FALSE);
    }
    return TRUE;
}

void CDialogue256::OnPaletteChanged(CWnd* pFocusWnd) {
    // Realizing a palette sends this message round; answering one's own would go on in a loop.
    if (pFocusWnd == this || (pFocusWnd && pFocusWnd->m_hWnd == m_hWnd)) return;
    bool force = false;
    if (m_nCaptionState == 2) {
        m_bForegroundPalette = FALSE;
        force = true;
    }
    if (!m_bForegroundPalette && palette_exists()) {
        m_bForegroundPalette = TRUE;
        CClientDC dc(this);
        // TRUE selects it as a background palette, which takes what the active window leaves. The
        // flag then holds off further messages until OnQueryNewPalette clears it.
        CPalette* old = dc.SelectPalette(g_pDisplayPalette, TRUE);
        if (dc.RealizePalette() != 0 || force)
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
        if (old) dc.SelectPalette(old, TRUE);
    }
}

// The message ends here: the base class's handler is not called.
void CDialogue256::OnSetFocus(CWnd*) {}

void CDialogue256::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT mis) {
    if (mis && mis->CtlType == ODT_MENU) {
        // A menu item comes without a control, so its menu is looked up by item id, first in the
        // popup being tracked and then in the menu bar. Menus without a permanent CMenu object go
        // to the base class.
        HMENU root = kestrova::ui::tracked_popup_menu(m_hWnd);
        if (!root) root = ::GetMenu(m_hWnd);
        if (HMENU holder = kestrova::afx::find_menu_holding(root, mis->itemID))
            if (CMenu* menu = CMenu::FromHandlePermanent(holder)) {
                menu->MeasureItem(mis);
                return;
            }
    }
    CDialog::OnMeasureItem(nIDCtl, mis);
}

void CDialogue256::OnNcPaint() {
    RECT w{};
    GetWindowRect(&w);
    const int width = w.right - w.left, height = w.bottom - w.top;
    const int b = CaptionBandHeight();
    CWindowDC dc(this);
    if (m_pTexture) {
        const POINT origin{0, 0};
        const RECT body{0, b, width, height};
        const RECT band{0, 0, width, b};
        m_pTexture->TileFrame(&dc, &body, &origin, FALSE);
        m_pTexture->TileFrame(&dc, &band, &origin, FALSE);
    }
    // Reports windows of this thread only; null means that none of them is active, and the caption
    // is then drawn as active.
    HWND active = ::GetActiveWindow();
    DrawCaption(active == m_hWnd || active == nullptr);
}

BOOL CDialogue256::OnNcActivate(BOOL bActive) {
    m_nCaptionState = bActive ? 1 : 0;
    if (few_colours()) return CDialog::OnNcActivate(bActive);
    DrawCaption(bActive);
    // Returning without the default handling keeps the system from painting its own caption over
    // this one; TRUE lets the activation change go ahead.
    return TRUE;
}

void CDialogue256::DrawCaption(BOOL active) {
    RECT w{};
    GetWindowRect(&w);
    const int width = w.right - w.left;
    const RECT band{3, 3, width - 3, CaptionBandHeight() - 3};
    if (band.right <= band.left || band.bottom <= band.top) return;
    CWindowDC dc(this);
    CPalette* oldPalette = nullptr;
    if (palette_exists()) {
        oldPalette = dc.SelectPalette(g_pDisplayPalette, FALSE);
        dc.RealizePalette();
    }
    if (m_pTexture) {
        const POINT origin{2, 2};
        m_pTexture->Tile(&dc, &band, &origin);
    }
    CString title;
    GetWindowText(title);
    // The title's lines: one in the caption's size when it fits; otherwise
    // the size shrinks and the title wraps until all of it fits the band
    // (a long path in a box's subtitle is read whole).
    const int lineWidth = band.right - band.left - 5, height = band.bottom - band.top;
    std::vector<std::string> lines{std::string(title.GetString())};
    int lineHeight = height;
    CPolice font;
    CFont* oldFont = nullptr;
    if (TableFont(3).GetSafeHandle() && font.CreateCopy(TableFont(3))) {
        constexpr double kSmallest = 4.0;
        // Starts at half the caption height, in whole points: 19 gives 9, then 8.5, 8 and so on.
        // Each size first tries the title on one line, then wrapped.
        for (double points = GetSystemMetrics(SM_CYCAPTION) / 2;; points -= 0.5) {
            // The font leaves the DC before SetSize changes it.
            if (oldFont) dc.SelectObject(oldFont);
            font.SetSize(points, FALSE, FALSE);
            oldFont = dc.SelectObject(&font);
            TEXTMETRICA tm{};
            dc.GetTextMetrics(&tm);
            lineHeight = tm.tmHeight;
            if (extent(dc, lines.front()) <= lineWidth) break;
            std::vector<std::string> wrapped = break_title(dc, title, lineWidth);
            // In a band of 22, two lines of 11 fit but two of 14 do not, so the size goes down
            // again. At 4 points or less the wrapped lines are taken even if they are too tall.
            if (static_cast<int>(wrapped.size()) * lineHeight <= height || points <= kSmallest) {
                lines = std::move(wrapped);
                break;
            }
        }
    }
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const RECT shadow{band.left + 5, band.top, band.right, band.bottom};
    // One pixel left of and above the shadow, which therefore shows at the right and lower edges
    // of the letters.
    const RECT top{band.left + 4, band.top - 1, band.right - 1, band.bottom - 1};
    auto draw = [&](const RECT& r) {
        if (lines.size() == 1) {
            RECT one = r;
            dc.DrawText(CString(lines.front()), &one, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            return;
        }
        // Centres the block of lines; one taller than the band passes it at both ends.
        int y = r.top + (r.bottom - r.top - static_cast<int>(lines.size()) * lineHeight) / 2;
        for (const std::string& line : lines) {
            RECT row{r.left, y, r.right, y + lineHeight};
            dc.DrawText(CString(line), &row, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
            y += lineHeight;
        }
    };
    const COLORREF oldColour = dc.SetTextColor(RGB(128, 128, 128));
    draw(shadow);
    dc.SetTextColor(active ? RGB(0, 0, 0) : RGB(192, 192, 192));
    draw(top);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    // font is destroyed before dc and must not be selected in it then.
    if (oldFont) dc.SelectObject(oldFont);
    if (oldPalette) dc.SelectPalette(oldPalette, FALSE);
}

void CDialogue256::OnNcLButtonDown(UINT nHitTest, CPoint point) {
    if (nHitTest == HTCAPTION) {
        // On a screen up to 1024 wide a dialog not marked movable stays where it is: the click is
        // swallowed and the system's own dragging does not start.
        if (m_bMovable || GetSystemMetrics(SM_CXSCREEN) > 1024)
            SendMessage(WM_SYSCOMMAND, SC_MOVE, MAKELPARAM(point.x, point.y));
        return;
    }
    CDialog::OnNcLButtonDown(nHitTest, point);
}

void CDialogue256::OnNcRButtonDown(UINT nHitTest, CPoint point) {
    if (nHitTest == HTCAPTION) {
        // This window owns the popup, so the chosen item arrives in OnCommand as an ordinary
        // command.
        if (CMenu* menu = GetSystemMenu(FALSE)) menu->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
        return;
    }
    CDialog::OnNcRButtonDown(nHitTest, point);
}

BOOL CDialogue256::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // System command ids are compared by their low word, because that is all WM_COMMAND carries.
    if (id == (SC_MOVE & 0xFFFF)) {
        POINT p{};
        GetCursorPos(&p);
        SendMessage(WM_SYSCOMMAND, SC_MOVE, MAKELPARAM(p.x, p.y));
        return TRUE;
    }
    if (id == (SC_CLOSE & 0xFFFF)) {
        // Named with its class, so an OnCancel override in a derived dialog is not run for this
        // item.
        CDialog::OnCancel();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
