#pragma once
// Printing. A printer's device context draws one US Letter page at a time
// at 300 dots per inch in 32 bits (LOGPIXELS 300, HORZRES/VERTRES the page,
// PHYSICALWIDTH/HEIGHT the same, no physical offsets); StartDoc ... EndDoc
// gather its pages, and EndDoc makes one PDF of them, titled with the
// document's name, for the print system (CUPS) to print on the destination
// chosen, or writes it into $KESTROVA_PRINT_DIR when that is set.
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi.h"

#define SP_ERROR (-1)

typedef struct _DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
} DOCINFOA, *LPDOCINFOA;
typedef DOCINFOA DOCINFO;

// The job's number (> 0), or SP_ERROR (not a printer DC, a job open).
int StartDocA(HDC hdc, const DOCINFOA* info);
inline int StartDoc(HDC hdc, const DOCINFOA* info) { return StartDocA(hdc, info); }
int StartPage(HDC hdc);
int EndPage(HDC hdc);
// Makes the PDF and hands it on; SP_ERROR when that fails.
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);

namespace kestrova::gdi {

inline constexpr int kPrinterDpi = 300;
inline constexpr int kPrinterPageWidth = 2550;   // 8.5 in
inline constexpr int kPrinterPageHeight = 3300;  // 11 in

struct PrinterChoice {
    std::string destination;  // a CUPS destination's name
    int copies = 1;
};

// The print system's destinations, the default one first; none without a
// print system. With $KESTROVA_PRINT_DIR set the one destination is that
// folder.
std::vector<std::string> printer_destinations();
// The printer DC for the choice (DeleteDC ends it), null when no page can
// be made.
HDC create_printer_dc(const PrinterChoice& choice);
// Whether the DC is a printer's, and its capability when it is.
bool printer_device_caps(HDC hdc, int index, int* value);
// DeleteDC of a printer DC: its job and page go.
void forget_printer_dc(HDC hdc);

}  // namespace kestrova::gdi
