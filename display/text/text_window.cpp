/*
 * Holds one laid-out text and paints it into the back buffer of the screen that owns it. Creation
 * joins the window to a group, which shares one selection, and Clear returns it to the empty state
 * that the constructor sets up. Draw reads the lines, the selected word and the fit result, and
 * leaves the layout unchanged. Word positions are relative to the window, so Draw adds the
 * window's place in its parent and then the buffer origin.
 */
#include "display/text/text_window.h"

#include "core/config/context.h"
#include "display/text/font_table.h"
#include "display/text/text_checks.h"
#include "display/text/text_window_list.h"
#include "platform/afx/message_map.h"
#include "platform/gdi/afx_dc.h"

IMPLEMENT_DYNAMIC(CFenTexte, CFenFille)

BEGIN_MESSAGE_MAP(CFenTexte, CFenFille)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
ON_WM_CONTEXTMENU()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFenTexte::CFenTexte() {
    m_Lignes.SetSize(0, 5);
    m_GapTexts.SetSize(0, 5);
    m_GapPositions.SetSize(0, 5);
    m_pFont = &TableFont(0);
}

CFenTexte::~CFenTexte() {
    // A window that goes while one of its words is pressed takes the press
    // with it: the next release must not reach a freed window.
    if (s_pPressed == this) EndPress();
    // Clear runs while m_pGroup is still set, so that DropSelection can also reset the group's
    // m_pSelected.
    Clear(m_hWnd != nullptr && ::IsWindow(m_hWnd));
    if (m_pGroup) m_pGroup->Unlink(this);
    m_pGroup = nullptr;
}

BOOL CFenTexte::Create(const RECT* rect, CWnd* parent, UINT id, CListeFenTexte* group, int alignment,
                       BOOL spreadLines, BOOL framed, BOOL severalLines) {
    if (!parent || !rect) return FALSE;
    if (!CFenFille::Create(*rect, parent, id)) return FALSE;
    // The group is joined only once the window exists. After a failed creation no list refers to
    // this object, and the caller can simply delete it.
    if (group) {
        group->Add(this);
        m_pGroup = group;
    }
    m_dwStyle = spreadLines ? (m_dwStyle | kSpreadLines) : (m_dwStyle & ~kSpreadLines);
    m_dwStyle = severalLines ? (m_dwStyle | kSeveralLines) : (m_dwStyle & ~kSeveralLines);
    m_nAlign = alignment;
    m_bFramed = framed == 1 ? 1 : 0;
    if (framed) Invalidate();
    return TRUE;
}

void CFenTexte::Clear(BOOL redraw) {
    // The selection goes first because its indexes point into m_Lignes, which is emptied next.
    DropSelection(FALSE);
    m_nPressedWord = m_nPressedLine = -1;
    m_Lignes.RemoveAll();
    m_Lignes.SetSize(0, 5);
    m_GapTexts.RemoveAll();
    m_GapTexts.SetSize(0, 5);
    m_GapPositions.RemoveAll();
    m_GapPositions.SetSize(0, 5);
    // The spread and several-lines flags stay, since they belong to the window and not to the text
    // it shows.
    m_dwStyle &= ~(kGapMode | kPressable);
    m_nFit = kFits;
    m_nId = 0;
    // Only an owned font is deleted. The table's font is shared, so the ownership flag must be
    // reset together with the pointer.
    if (m_bOwnsFont) delete m_pFont;
    m_pFont = &TableFont(0);
    m_bOwnsFont = FALSE;
    if (redraw && m_hWnd) Invalidate();
}

BYTE CFenTexte::Show(BYTE shown) {
    if (shown != m_bShown) {
        m_bShown = shown;
        if (m_hWnd) Invalidate();
    }
    return m_bShown;
}

void CFenTexte::SetColors(COLORREF text, COLORREF background, BOOL given) {
    m_crText = text;
    m_crBackground = background;
    m_bGivenColors = given;
    DropSelection(FALSE);
    if (m_hWnd) Invalidate();
}

CContexte* CFenTexte::GetContext() const {
    if (m_nId < 256) return nullptr;
    auto* context = new CContexte(static_cast<DWORD>(m_nId));
    // A context is returned even when no valid word is selected; it then carries only the code.
    if (m_nSelLine >= 0 && m_nSelLine < m_Lignes.GetSize() && m_nSelWord >= 0 &&
        m_nSelWord < m_Lignes[m_nSelLine].m_Mots.GetSize()) {
        const CLigne::CMot& word = m_Lignes[m_nSelLine].m_Mots[m_nSelWord];
        // Word numbers are passed on one higher: the word with m_nId 0 becomes word 1 in the
        // context.
        context->SetWord(word.m_nId + 1);
        context->SetText(word.m_strText);
    }
    return context;
}

BOOL CFenTexte::Draw(CDC* buffer, POINT* origin, const RECT* clip, CDib* background) {
    if (!m_bShown) return TRUE;
    if (!CFenFille::Draw(buffer, origin, clip, background)) return FALSE;
    if (!buffer) return TRUE;
    const POINT o = origin ? *origin : POINT{0, 0};
    const CRect window = GetRectInParent();
    CRect area = window;
    // The clip is in parent coordinates, so it is applied before the origin is added. A window
    // wholly outside it counts as drawn.
    if (clip && !area.IntersectRect(&area, clip)) return TRUE;
    area.OffsetRect(o.x, o.y);
    if (m_crBackground != kNoColor) buffer->FillSolidRect(&area, m_crBackground);
    if (m_nFit != kFits && kestrova::display::text_checks_on()) {
        CRect placed;
        GetWindowRect(&placed);
        kestrova::display::report_text_fault(m_nFit == kLinesDropped ? "does not fit" : "a word is cut",
                                             m_strLaidOut.GetString(), placed);
    }
    // Leaving here, before any change to the device context, means there is nothing to restore.
    if (m_Lignes.GetSize() == 0) return TRUE;

    if (m_nCharExtra) buffer->SetTextCharacterExtra(m_nCharExtra);
    CFont* oldFont = m_pFont && m_pFont->GetSafeHandle() ? buffer->SelectObject(m_pFont) : nullptr;
    const COLORREF oldText = buffer->GetTextColor();
    const COLORREF oldBack = buffer->GetBkColor();
    const kestrova::gdi::GivenColours given(m_bGivenColors);
    const int height = m_pFont ? m_pFont->GetAscent() + m_pFont->GetDescent() : 0;
    const int left = window.left + o.x;
    const int top = window.top + o.y;
    const bool gaps = (m_dwStyle & kGapMode) != 0;
    // Test mode: a word's box that leaves the window's client area.
    bool outside = false;
    const bool checking = kestrova::display::text_checks_on();
    for (INT_PTR l = 0; l < m_Lignes.GetSize(); ++l) {
        const CLigne& line = m_Lignes[l];
        for (INT_PTR k = 0; k < line.m_Mots.GetSize(); ++k) {
            const CLigne::CMot& w = line.m_Mots[k];
            // Empty words must be skipped before the gap test below reads their first character.
            if (w.m_strText == "\n" || w.m_strText.IsEmpty()) continue;
            if (gaps && w.m_strText[0] == '_') continue;
            if (clip) {
                // The box leaves out the buffer origin because the clip does too. With the window
                // at 100, a word at 2 with width 30 covers 102 to 132; a clip that starts at 132
                // does not meet it and the word is skipped.
                const CRect box(window.left + w.m_nX, window.top + line.m_nTop, window.left + w.m_nX + w.m_nWidth,
                                window.top + line.m_nTop + height);
                CRect meet;
                if (!meet.IntersectRect(&box, clip)) continue;
            }
            // The selected word is drawn inverted: white on a ground of the text colour, which
            // needs OPAQUE mode.
            if (l == m_nSelLine && k == m_nSelWord) {
                buffer->SetTextColor(RGB(255, 255, 255));
                buffer->SetBkColor(m_crText);
                buffer->SetBkMode(OPAQUE);
            } else {
                buffer->SetTextColor(m_crText);
                buffer->SetBkMode(TRANSPARENT);
            }
            buffer->TextOut(left + w.m_nX, top + line.m_nTop, w.m_strText);
            // In a window 200 wide, a word at 180 with width 30 ends at 210 and is reported. The
            // flag gathers such words so that one report covers the whole text.
            if (checking && (w.m_nX < 0 || line.m_nTop < 0 || w.m_nX + w.m_nWidth > window.Width() ||
                             line.m_nTop + height > window.Height()))
                outside = true;
        }
    }
    if (outside) {
        CRect placed;
        GetWindowRect(&placed);
        kestrova::display::report_text_fault("drawn outside its window", kestrova::display::text_of(*this), placed);
    }
    // Spacing and background mode are set back to the GDI defaults, not to saved values; the font
    // and both colours return to what the caller had.
    if (m_nCharExtra) buffer->SetTextCharacterExtra(0);
    if (oldFont) buffer->SelectObject(oldFont);
    buffer->SetBkMode(OPAQUE);
    buffer->SetTextColor(oldText);
    buffer->SetBkColor(oldBack);
    return TRUE;
}
