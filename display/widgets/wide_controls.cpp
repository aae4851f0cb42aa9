/*
 * Creates edit and list box controls and converts text between the program's byte strings and the
 * UTF-16 that Unicode windows hold. SetFont takes the code page from the font's character set and
 * keeps it in m_nCodePage; later conversions use that value, so the font has to be set before the
 * first text goes in. When m_bNT is FALSE, the same methods hand the bytes to the base classes
 * unconverted.
 */
#include "display/widgets/wide_controls.h"

#include <vector>

#include "platform/afx/gdi_bridge.h"
#include "platform/afx/wide_window.h"

namespace kestrova::widgets {

// A font with character set 128 gives 932. DEFAULT_CHARSET (1) and other values not listed give 0,
// which code_page_of takes as a sign to keep the current page. Character set 0 gives a fixed 1252,
// so it does not follow the machine's own setting.
UINT charset_code_page(int charset) {
    switch (charset) {
        case 0: return 1252;    // ANSI
        case 128: return 932;   // Shift-JIS
        case 129: return 949;   // Hangul
        case 134: return 936;   // GB2312
        case 136: return 950;   // Big5
        case 161: return 1253;  // Greek
        case 162: return 1254;  // Turkish
        case 163: return 1258;  // Vietnamese
        case 177: return 1255;  // Hebrew
        case 178: return 1256;  // Arabic
        case 186: return 1257;  // Baltic
        case 204: return 1251;  // Russian
        case 222: return 874;   // Thai
        case 238: return 1250;  // Eastern Europe
        default: return 0;
    }
}

namespace {

// The platform of the version information: this system is of the Unicode
// family (windows may be Unicode windows).
BOOL on_nt_platform() { return TRUE; }

WORD code_page_of(CFont* font, WORD current) {
    const UINT cp = charset_code_page(kestrova::afx::font_charset(kestrova::afx::font_handle(font)));
    return cp ? static_cast<WORD>(cp) : current;
}

// A null text counts as an empty one.
std::u16string wide(LPCSTR text, WORD code_page) { return kestrova::afx::to_utf16(text ? text : "", code_page); }

// The class name converted like the texts, as the control's own code page says.
std::u16string class_name(const char* name, WORD code_page) { return wide(name, code_page); }

// The window starts without text; the converting methods set it later. RECT holds edges, so left
// 10 and right 110 become a width of 100. For a child window the menu argument carries the control
// id. Null means failure, which both Create methods turn into FALSE.
HWND make_window(bool nt, WORD code_page, const char* cls, DWORD ex_style, DWORD style, const RECT& r, CWnd* parent,
                 UINT id) {
    kestrova::afx::register_control_classes();
    HWND parent_hwnd = parent ? parent->m_hWnd : nullptr;
    HMENU menu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id));
    if (nt) {
        const std::u16string name = class_name(cls, code_page);
        return CreateWindowExW(ex_style, name.c_str(), nullptr, style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent_hwnd, menu, nullptr, nullptr);
    }
    return CreateWindowExA(ex_style, cls, nullptr, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           parent_hwnd, menu, nullptr, nullptr);
}

}  // namespace

}  // namespace kestrova::widgets

using namespace kestrova::widgets;

CEditW::CEditW() : m_bNT(on_nt_platform()) {}

BOOL CEditW::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    HWND h = make_window(m_bNT != FALSE, m_nCodePage, "EDIT", 0, dwStyle, rect, pParentWnd, nID);
    return h != nullptr && Attach(h);
}

void CEditW::SetFont(CFont* pFont, BOOL bRedraw) {
    m_nCodePage = code_page_of(pFont, m_nCodePage);
    CWnd::SetFont(pFont, bRedraw);
}

void CEditW::SetWindowText(LPCSTR lpszString) {
    if (!m_bNT) {
        CWnd::SetWindowText(lpszString);
        return;
    }
    const std::u16string text = wide(lpszString, m_nCodePage);
    SetWindowTextW(m_hWnd, text.c_str());
}

void CEditW::GetWindowText(CString& rString) const {
    if (!m_bNT) {
        CWnd::GetWindowText(rString);
        return;
    }
    // Room for 8192 UTF-16 units and the closing zero; a longer text comes back cut. The bytes are
    // made with the current code page, so a change of character set after the text was set changes
    // what is returned.
    std::vector<WCHAR> buffer(8192 + 1, 0);
    const int n = GetWindowTextW(m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
    rString = kestrova::afx::from_utf16(std::u16string(buffer.data(), static_cast<size_t>(std::max(n, 0))), m_nCodePage).c_str();
}

CListBoxW::CListBoxW() : m_bNT(on_nt_platform()) {}

BOOL CListBoxW::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    HWND h = make_window(m_bNT != FALSE, m_nCodePage, "LISTBOX", WS_EX_CLIENTEDGE, dwStyle, rect, pParentWnd, nID);
    return h != nullptr && Attach(h);
}

void CListBoxW::SetFont(CFont* pFont, BOOL bRedraw) {
    m_nCodePage = code_page_of(pFont, m_nCodePage);
    CWnd::SetFont(pFont, bRedraw);
}

int CListBoxW::InsertString(int nIndex, LPCSTR lpszItem) {
    if (!m_bNT) return CListBox::InsertString(nIndex, lpszItem);
    const std::u16string text = wide(lpszItem, m_nCodePage);
    // An index of -1 appends at the end. LB_INSERTSTRING does not sort, even in a list with
    // LBS_SORT; failures come back as negative values.
    return static_cast<int>(SendMessageW(m_hWnd, LB_INSERTSTRING, static_cast<WPARAM>(nIndex),
                                         reinterpret_cast<LPARAM>(text.c_str())));
}

int CListBoxW::AddString(LPCSTR lpszItem) {
    if (!m_bNT) return CListBox::AddString(lpszItem);
    const std::u16string text = wide(lpszItem, m_nCodePage);
    // In a list with LBS_SORT the text goes to its sorted place, so the returned index need not be
    // the last one.
    return static_cast<int>(SendMessageW(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}
