#pragma once
// Edit and list box controls made as Unicode windows, so that texts of the
// course language show in them whatever the machine's code page: the
// program's byte strings are converted through the code page of the
// character set of the control's font. Off the Unicode platform they are
// the plain controls.
#include "platform/afx/controls.h"

class CEditW : public CEdit {
public:
    CEditW();
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // The code page becomes the ANSI code page of the font's character set
    // (unchanged when that is unknown); then WM_SETFONT.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    void SetWindowText(LPCSTR lpszString);
    void GetWindowText(CString& rString) const;

    BOOL m_bNT;
    WORD m_nCodePage = 0;  // 0: the system's ANSI code page
};

class CListBoxW : public CListBox {
public:
    CListBoxW();
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    int InsertString(int nIndex, LPCSTR lpszItem);
    int AddString(LPCSTR lpszItem);

    BOOL m_bNT;
    WORD m_nCodePage = 0;
};

namespace kestrova::widgets {
// The ANSI code page of a GDI character set; 0 when there is none.
UINT charset_code_page(int charset);
}
