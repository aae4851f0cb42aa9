// Mouse input of the text windows: hit testing, the selection of one word per
// group, the hook that follows one press, and the clicks passed on to the
// screen.
#include <algorithm>

#include "core/config/interface_texts.h"
#include "display/text/font_table.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "platform/base/byte_order.h"
#include "platform/fs/file.h"
#include "platform/base/thread.h"
#include "platform/ui/hooks.h"

CFenTexte* CFenTexte::s_pPressed = nullptr;
HHOOK CFenTexte::s_hHook = nullptr;

namespace {
// The record of one "Texte%d" stream.
constexpr UINT kRecordSize = 27;
}  // namespace

CPoint CFenTexte::HitTest(CPoint point) const {
    const CPoint none(-1, -1);
    if (!m_pFont) return none;
    const int h = m_pFont->GetAscent() + m_pFont->GetDescent();
    const int a = static_cast<int>(0.5 * h);
    const int b = static_cast<int>(1.5 * h);
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    const INT_PTR n = m_Lignes.GetSize();
    for (INT_PTR k = 0; k < n; ++k) {
        const int t = m_Lignes[k].m_nTop;
        const int upper = std::max(t - a, k == 0 ? 0 : (m_Lignes[k - 1].m_nTop + h + t) / 2);
        const int lower = std::min(t + b, k + 1 == n ? client.bottom : (t + h + m_Lignes[k + 1].m_nTop) / 2);
        if (point.y < upper || point.y > lower) continue;
        const CLigne& line = m_Lignes[k];
        for (INT_PTR w = 0; w < line.m_Mots.GetSize(); ++w) {
            const CLigne::CMot& word = line.m_Mots[w];
            // Both edges count, so where two words touch, the earlier one gets the shared pixel.
            if (word.m_nX <= point.x && point.x <= word.m_nX + word.m_nWidth) {
                if (word.m_nId == -1) return none;
                return CPoint(static_cast<int>(w), static_cast<int>(k));
            }
        }
        // The first matching band decides; a point between words does not fall through to the next
        // line.
        return none;
    }
    return none;
}

// Marks the word's box dirty in the parent's coordinates, because the parent's screen does the
// drawing. Indexes out of range are ignored, so callers may pass -1.
void CFenTexte::InvalidateWord(int word, int line) {
    if (!m_hWnd || !m_pParent || line < 0 || line >= m_Lignes.GetSize() || word < 0 ||
        word >= m_Lignes[line].m_Mots.GetSize())
        return;
    const CLigne::CMot& w = m_Lignes[line].m_Mots[word];
    const int top = m_Lignes[line].m_nTop;
    const int h = m_pFont ? m_pFont->GetAscent() + m_pFont->GetDescent() : 0;
    CRect box(w.m_nX, top, w.m_nX + w.m_nWidth, top + h + 1);
    MapWindowPoints(m_pParent, &box);
    MarkDirtyInParent(box);
}

void CFenTexte::ClearSelection(BOOL redraw) {
    if (m_nSelWord == -1 && m_nSelLine == -1) return;
    // The indexes are saved before the reset because the repaint still needs to know which word
    // lost its highlight.
    const int word = m_nSelWord;
    const int line = m_nSelLine;
    m_nSelWord = m_nSelLine = -1;
    if (redraw) InvalidateWord(word, line);
}

// Unlike ClearSelection, this also makes the group forget the window, so that m_pSelected does not
// name a window without a selection.
void CFenTexte::DropSelection(BOOL redraw) {
    ClearSelection(redraw);
    if (m_pGroup && m_pGroup->m_pSelected == this) m_pGroup->m_pSelected = nullptr;
}

void CFenTexte::SelectWord(int word, int line) {
    // Every selection in a group first clears the group's.
    if (m_pGroup) {
        // The group is cleared before m_pSelected is set, since its ClearSelection ends by setting
        // that pointer to null.
        m_pGroup->ClearSelection(TRUE);
        m_pGroup->m_pSelected = this;
    }
    // Needed for a window without a group, whose old word has not been cleared yet.
    ClearSelection(TRUE);
    m_nSelWord = word;
    m_nSelLine = line;
    InvalidateWord(word, line);
}

CWnd* CFenTexte::NotifyTarget() const {
    CWnd* owner = m_hWnd ? GetOwner() : nullptr;
    return owner ? owner : m_pParent;
}

void CFenTexte::ForwardToParent(UINT message, UINT flags, CPoint point, BOOL post) {
    if (!m_pParent || !m_pParent->m_hWnd) return;
    // The parent expects mouse positions in its own client coordinates.
    MapWindowPoints(m_pParent, &point, 1);
    const LPARAM lp = MAKELPARAM(point.x, point.y);
    if (post)
        m_pParent->PostMessage(message, flags, lp);
    else
        m_pParent->SendMessage(message, flags, lp);
}

void CFenTexte::EndPress() {
    if (s_hHook) ::UnhookWindowsHookEx(s_hHook);
    s_hHook = nullptr;
    s_pPressed = nullptr;
}

// Watches this thread's mouse messages while a word is pressed. The hook runs before the release
// reaches its window, so a release over the pressed window keeps the pressed word for OnLButtonUp,
// and one over another window clears it. Either way the hook is removed.
LRESULT CFenTexte::MouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
    // The next hook is called first, while s_hHook is still valid; EndPress sets it to null.
    const LRESULT result = ::CallNextHookEx(s_hHook, code, wParam, lParam);
    if (code >= 0 && wParam == WM_LBUTTONUP) {
        const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        // A release elsewhere cancels the press: it never selects.
        if (s_pPressed && (!info || info->hwnd != s_pPressed->m_hWnd))
            s_pPressed->m_nPressedWord = s_pPressed->m_nPressedLine = -1;
        EndPress();
    }
    return result;
}

void CFenTexte::OnLButtonDown(UINT flags, CPoint point) {
    if (m_dwStyle & kPressable) {
        const CPoint hit = HitTest(point);
        m_nPressedWord = hit.x;
        m_nPressedLine = hit.y;
        if (hit.x != -1) {
            // An earlier hook is removed first; otherwise its handle would be overwritten and
            // could no longer be unhooked.
            if (s_hHook) EndPress();
            s_hHook = ::SetWindowsHookEx(WH_MOUSE, &CFenTexte::MouseHookProc, nullptr, ::GetCurrentThreadId());
            s_pPressed = this;
        }
    }
    // The raw click is posted before WM_TEXTCLICK, so a parent that gets both sees them in that
    // order. Both go out even when no word was hit.
    ForwardToParent(WM_LBUTTONDOWN, flags, point, TRUE);
    if (CWnd* target = NotifyTarget())
        target->PostMessage(WM_TEXTCLICK, reinterpret_cast<WPARAM>(this), static_cast<LPARAM>(m_nId));
}

void CFenTexte::OnLButtonUp(UINT flags, CPoint point) {
    if ((m_dwStyle & kPressable) && m_nPressedWord != -1) {
        const CPoint hit = HitTest(point);
        // Only a release on the word that was pressed counts. Pressing word 2 and releasing on
        // word 3 leaves the selection as it was; a second click on the selected word clears it.
        if (hit.x == m_nPressedWord && hit.y == m_nPressedLine) {
            if (hit.x == m_nSelWord && hit.y == m_nSelLine) {
                if (m_pGroup)
                    m_pGroup->ClearSelection(TRUE);
                else
                    ClearSelection(TRUE);
            } else {
                SelectWord(hit.x, hit.y);
            }
        }
    }
    m_nPressedWord = m_nPressedLine = -1;
    ForwardToParent(WM_LBUTTONUP, flags, point, FALSE);
}

void CFenTexte::OnLButtonDblClk(UINT flags, CPoint point) {
    if (CWnd* target = NotifyTarget())
        target->PostMessage(WM_TEXTDBLCLICK, reinterpret_cast<WPARAM>(this), static_cast<LPARAM>(m_nId));
    CFenFille::OnLButtonDblClk(flags, point);
}

void CFenTexte::OnMouseMove(UINT flags, CPoint point) { ForwardToParent(WM_MOUSEMOVE, flags, point, FALSE); }

BOOL CFenTexte::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    (void)wnd;
    if (m_pParent && m_pParent->m_hWnd)
        m_pParent->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(hitTest, message));
    // TRUE ends the cursor handling here, whatever the parent answered.
    return TRUE;
}

void CFenTexte::OnContextMenu(CWnd* wnd, CPoint point) {
    (void)wnd;
    if (m_dwStyle & kPressable) {
        CPoint client = point;
        // HitTest takes client coordinates, while this message brings screen coordinates; the
        // parent is given the original point.
        ScreenToClient(&client);
        const CPoint hit = HitTest(client);
        const bool selected = hit.x != -1 && hit.x == m_nSelWord && hit.y == m_nSelLine;
        // A right click on the selected word keeps it. Elsewhere the old selection goes, and a
        // word under the pointer is selected before the parent gets the message, so its menu can
        // use that word.
        if (!selected) {
            if (m_pGroup)
                m_pGroup->ClearSelection(TRUE);
            else
                ClearSelection(TRUE);
            if (hit.x != -1) SelectWord(hit.x, hit.y);
        }
    }
    if (m_pParent && m_pParent->m_hWnd)
        m_pParent->PostMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(point.x, point.y));
}

void CFenTexte::OnDestroy() {
    // Ends the press while the handle is still valid, so that the hook does not outlive the
    // window.
    if (s_pPressed == this) EndPress();
    CWnd::OnDestroy();
    // The screen repaints what the text covered.
    Invalidate();
}

BOOL CFenTexte::LoadFromStream(CWnd* parent, CFile* stream, CListeFenTexte* group) {
    // The zeros stand in for whatever a short stream does not supply; a text number of 0 then
    // means no text is set.
    BYTE record[kRecordSize] = {};
    if (stream) {
        UINT got = 0;
        // Read may return fewer bytes than asked, so it is repeated until the record is full or
        // nothing more comes.
        while (got < kRecordSize) {
            const UINT n = stream->Read(record + got, kRecordSize - got);
            if (n == 0) break;
            got += n;
        }
    }
    kestrova::ByteReader in(record, kRecordSize);
    const UINT controlId = in.u32();
    const UINT textId = in.u32();
    RECT rect;
    rect.left = in.i32();
    rect.top = in.i32();
    rect.right = in.i32();
    rect.bottom = in.i32();
    const BYTE alignment = in.u8();
    const BYTE spread = in.u8();
    const BYTE framed = in.u8();
    // The list is joined only when the window was made; LoadFromScreen deletes an object left
    // without a handle.
    if (parent && CFenFille::Create(rect, parent, controlId) && group) {
        group->Add(this);
        m_pGroup = group;
    }
    // Only the lowest bit of this byte counts, so 3 spreads the lines and 2 does not.
    m_dwStyle = (spread & 1) ? (m_dwStyle | kSpreadLines) : (m_dwStyle & ~kSpreadLines);
    m_dwStyle |= kSeveralLines;
    m_bFramed = framed == 1 ? 1 : 0;
    m_nAlign = alignment;
    if (framed && m_hWnd) Invalidate();
    if (textId != 0) SetText(GetUiText(textId), nullptr, textId, FALSE, nullptr, TRUE, FALSE);
    return TRUE;
}
