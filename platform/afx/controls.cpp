/*
 * Registers the window classes of the standard controls and wraps their messages in C++ calls. The
 * Create methods register the classes first, so a control can be made before any dialog exists.
 * The wrappers hold no text or selection of their own: they pack arguments into a message, send it
 * to the window and unpack the answer. Owner-draw messages come back the other way, through
 * OnChildNotify into virtual methods that a derived class overrides.
 */
#include "platform/afx/controls.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace kestrova::afx {

WNDPROC button_window_proc();
WNDPROC static_window_proc();
WNDPROC edit_window_proc();
WNDPROC list_box_window_proc();

void register_control_classes() {
    // Create methods call this each time; call_once makes the later calls do nothing, also when
    // two threads arrive together.
    static std::once_flag once;
    std::call_once(once, [] {
        struct Class {
            const char* name;
            WNDPROC proc;
            UINT style;
            LPCSTR cursor;
        };
        // CS_DBLCLKS is needed for a window to receive double-click messages. Only the button also
        // repaints whole when its size changes.
        const Class classes[] = {
            {"Button", button_window_proc(), CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
            {"Static", static_window_proc(), CS_DBLCLKS, IDC_ARROW},
            {"Edit", edit_window_proc(), CS_DBLCLKS, IDC_IBEAM},
            {"ListBox", list_box_window_proc(), CS_DBLCLKS, IDC_ARROW},
        };
        for (const Class& c : classes) {
            WNDCLASSA wc{};
            wc.style = c.style | CS_GLOBALCLASS;
            wc.lpfnWndProc = c.proc;
            // Room for one pointer with each window, for the window procedures to use.
            wc.cbWndExtra = sizeof(void*);
            wc.hCursor = LoadCursorA(nullptr, c.cursor);
            wc.lpszClassName = c.name;
            RegisterClassA(&wc);
        }
    });
}

}  // namespace kestrova::afx

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)

namespace {
RECT rect_of(const RECT& r) { return r; }
}

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    kestrova::afx::register_control_classes();
    return CWnd::Create("Button", lpszCaption, dwStyle, rect_of(rect), pParentWnd, nID);
}

// Draws nothing: a button with BS_OWNERDRAW needs a derived class that overrides this.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    // Tells the sender that the item was drawn; the return value tells the caller that the message
    // needs no further handling.
    if (pResult) *pResult = TRUE;
    return TRUE;
}

BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    kestrova::afx::register_control_classes();
    return CWnd::Create("Static", lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    kestrova::afx::register_control_classes();
    return CWnd::Create("Edit", nullptr, dwStyle, rect, pParentWnd, nID);
}

// Reads both ends through 32-bit variables, so positions above 65535 survive, which the packed
// result of the other GetSel cannot hold.
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
}

void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
    // The halves are sign-extended so that -1 keeps its meaning: 0xFFFF0000 becomes start 0 and
    // end -1, which selects the whole text. Positions above 32767 need the overload with two ints.
    SetSel(static_cast<int>(static_cast<SHORT>(LOWORD(dwSelection))), static_cast<int>(static_cast<SHORT>(HIWORD(dwSelection))),
           bNoScroll);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    if (!bNoScroll) SendMessage(EM_SCROLLCARET);
}

void CEdit::ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo) {
    SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
}

int CEdit::GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const {
    // The size is written into the first two bytes of the buffer, so a smaller buffer cannot be
    // used.
    if (!lpszBuffer || nMaxLength < 2) return 0;
    // The size travels as a 16-bit word, so 70000 is sent as 65535 rather than wrapping to 4464.
    const WORD max = static_cast<WORD>(std::min(nMaxLength, 0xFFFF));
    std::memcpy(lpszBuffer, &max, sizeof max);
    // EM_GETLINE adds no terminating zero; the caller must go by the returned count.
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}

CPoint CEdit::PosFromChar(UINT nChar) const {
    const LRESULT r = SendMessage(EM_POSFROMCHAR, nChar);
    // Signed halves, because a character scrolled out of view has negative coordinates: 0xFFFB
    // means -5.
    return CPoint(static_cast<SHORT>(LOWORD(r)), static_cast<SHORT>(HIWORD(r)));
}

int CEdit::CharFromPos(CPoint pt) const {
    return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y)));
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    kestrova::afx::register_control_classes();
    return CWnd::Create("ListBox", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListBox::AddString(LPCSTR lpszItem) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)));
}
// Unlike AddString, this puts the row where it is told even in a sorted list; -1 appends it.
int CListBox::InsertString(int nIndex, LPCSTR lpszItem) {
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszItem)));
}
// The caller's buffer must hold GetTextLen(nIndex) + 1 bytes; no size is sent along to limit the
// copy.
int CListBox::GetText(int nIndex, LPSTR lpszBuffer) const {
    return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}
void CListBox::GetText(int nIndex, CString& rString) const {
    const int n = GetTextLen(nIndex);
    // A negative length is LB_ERR, for instance for a row that does not exist; the string comes
    // back empty.
    if (n < 0) {
        rString.Empty();
        return;
    }
    // Zero-filled, so the text is always terminated. The extra pointer size leaves room for the
    // item value that an owner-drawn list without strings copies in place of text. A length of 5
    // gives 14 bytes with 8-byte pointers.
    std::vector<char> buf(static_cast<size_t>(n) + sizeof(ULONG_PTR) + 1, 0);
    GetText(nIndex, buf.data());
    rString = buf.data();
}
int CListBox::FindString(int nStartAfter, LPCSTR lpszItem) const {
    return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
}
int CListBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind)));
}
int CListBox::SelectString(int nStartAfter, LPCSTR lpszItem) {
    return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// Zero means equal, so a sorted owner-drawn list needs an override to get an order.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
        case WM_DRAWITEM: DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
        case WM_MEASUREITEM: MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); break;
        case WM_COMPAREITEM: {
            const int r = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
            if (pResult) *pResult = r;
            // Returns early because the result is the comparison itself (negative, zero or
            // positive), which the TRUE below would overwrite.
            return TRUE;
        }
        case WM_DELETEITEM: DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); break;
        default: return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    if (pResult) *pResult = TRUE;
    return TRUE;
}
