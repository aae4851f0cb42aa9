#pragma once
// Where the framework meets the drawing layer's C++ objects (CDC, CFont):
// by default the drawing layer's own (CDC::FromHandle, the font's handle
// and LOGFONT); a bridge set here replaces each conversion it names (tests
// use it to stand fonts in).
#include "platform/ui/ui_types.h"

class CDC;
class CFont;

namespace kestrova::afx {

struct GdiBridge {
    CDC* (*dc_from_handle)(HDC) = nullptr;
    HFONT (*font_handle)(CFont*) = nullptr;
    CFont* (*font_from_handle)(HFONT) = nullptr;
    // The character set of a font (its LOGFONT's lfCharSet), -1 unknown.
    int (*font_charset)(HFONT) = nullptr;
};
void set_gdi_bridge(const GdiBridge& bridge);
const GdiBridge& gdi_bridge();
HFONT font_handle(CFont* font);
CFont* font_from_handle(HFONT font);
int font_charset(HFONT font);

}  // namespace kestrova::afx
