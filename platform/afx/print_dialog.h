#pragma once
// The printer dialog: a modal dialog of the program's resources (1538)
// listing the print system's destinations (the default first) and the
// number of copies, in the interface language (English and French, English
// for any other). OK with PD_RETURNDC gives the printer's DC
// (platform/gdi/printing.h); "print to file" is never offered. Without a
// destination OK is grey, and a line in the list's place says why.
#include "platform/base/win_types.h"
#include "platform/ui/ui_types.h"

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_RETURNDC 0x00000100
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000
#define PD_HIDEPRINTTOFILE 0x00100000

typedef struct tagPDA {
    DWORD lStructSize;
    HWND hwndOwner;
    HANDLE hDevMode;
    HANDLE hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
} PRINTDLGA, *LPPRINTDLGA;
typedef PRINTDLGA PRINTDLG;

// TRUE when the student chose OK (and, with PD_RETURNDC, a DC was made).
BOOL PrintDlgA(LPPRINTDLGA pd);
inline BOOL PrintDlg(LPPRINTDLGA pd) { return PrintDlgA(pd); }

namespace kestrova::afx {
// The dialog's template and control ids.
inline constexpr UINT kPrintDialog = 1538;
inline constexpr UINT kPrintDestinations = 1120;
inline constexpr UINT kPrintCopies = 1154;
}  // namespace kestrova::afx
