#pragma once
// The rich-edit control: window class "RICHEDIT" of the built-in module
// "RICHED32.DLL", and its wrapper CRichEditCtrl. A read-only page of rich
// text: content arrives by EM_STREAMIN (RTF, replacing what was there), is
// laid out at the window's resolution and drawn on its background colour;
// the wheel and the navigation keys scroll it. There is no caret, editing
// or selection. EM_FORMATRANGE renders or measures the text into any
// device context at that context's resolution (printing, previews).
#include "platform/afx/afx_constants.h"
#include "platform/afx/wnd.h"

#define RICHEDIT_CLASSA "RICHEDIT"
#define RICHEDIT_CLASS RICHEDIT_CLASSA

// Styles of the rich-edit control beyond those of the edit control.
#define ES_SAVESEL 0x00008000L
#define ES_SUNKEN 0x00004000L
#define ES_DISABLENOSCROLL 0x00002000L

#define EM_CANPASTE (WM_USER + 50)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_FORMATRANGE (WM_USER + 57)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_REQUESTRESIZE (WM_USER + 65)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETOPTIONS (WM_USER + 77)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)
#define EM_GETTEXTRANGE (WM_USER + 75)

// Stream formats (EM_STREAMIN's wParam).
#define SF_TEXT 0x0001
#define SF_RTF 0x0002
#define SFF_SELECTION 0x8000

typedef DWORD (*EDITSTREAMCALLBACK)(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);

struct EDITSTREAM {
    DWORD_PTR dwCookie;
    DWORD dwError;  // the callback's non-zero answer, which stops the stream
    EDITSTREAMCALLBACK pfnCallback;
};

struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;  // -1: to the end
};

// EM_FORMATRANGE: rc and rcPage in twips (1/1440 inch) of the target's
// resolution; hdc is drawn into when wParam is non-zero, else only measured.
struct FORMATRANGE {
    HDC hdc;
    HDC hdcTarget;
    RECT rc;
    RECT rcPage;
    CHARRANGE chrg;
};

// Makes the module "RICHED32.DLL" known (start-up or a test calls it before
// anything loads that name); harmless again. AfxInitRichEdit does it too.
namespace kestrova::afx {
void register_rich_edit_module();
}

// Loads "RICHED32.DLL" once for the process, which registers "RICHEDIT".
BOOL AfxInitRichEdit();

class CRichEditCtrl : public CWnd {
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    CRichEditCtrl() = default;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // SF_RTF (or SF_TEXT): replaces the content; returns the characters read.
    long StreamIn(int nFormat, EDITSTREAM& es) {
        return static_cast<long>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
    }
    // Returns the previous colour; bSysColor: the window colour of the system.
    COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr) {
        return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, bSysColor, static_cast<LPARAM>(cr)));
    }
    // The index of the first character that did not fit; NULL frees the
    // formatting cache.
    long FormatRange(FORMATRANGE* pfr, BOOL bDisplay = TRUE) {
        return static_cast<long>(SendMessage(EM_FORMATRANGE, bDisplay, reinterpret_cast<LPARAM>(pfr)));
    }
    long GetTextLength() const { return static_cast<long>(SendMessage(WM_GETTEXTLENGTH)); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE)); }
    void LineScroll(int nLines, int nChars = 0) {
        SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), static_cast<LPARAM>(nLines));
    }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly)); }
    // The control keeps no selection: answered for callers, changes nothing.
    void HideSelection(BOOL bHide, BOOL bPerm) { SendMessage(EM_HIDESELECTION, bHide, bPerm); }
    DWORD SetEventMask(DWORD dwEventMask) {
        return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(dwEventMask)));
    }
};
