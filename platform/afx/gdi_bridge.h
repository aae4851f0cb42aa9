#pragma once
// Where the framework meets the drawing layer's C++ objects (CDC, CFont).
// The default host is the drawing layer's own (CDC::FromHandle, the font's
// handle and LOGFONT); tests install one that stands fonts in, before the
// windows that use it are made.
#include "platform/ui/ui_types.h"

class CDC;
class CFont;

namespace kestrova::afx {

class GdiBridgeHost {
public:
    virtual ~GdiBridgeHost() = default;
    virtual CDC* DcFromHandle(HDC dc);
    virtual HFONT FontHandle(CFont* font);
    virtual CFont* FontFromHandle(HFONT font);
    // The character set of a font (its LOGFONT's lfCharSet), -1 unknown.
    virtual int FontCharset(HFONT font);
};

// The installed host, or the default one; never null.
GdiBridgeHost& GetGdiBridgeHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetGdiBridgeHost(GdiBridgeHost* host);

// The host's answers; null for a null object or handle (-1 for the charset).
HFONT font_handle(CFont* font);
CFont* font_from_handle(HFONT font);
int font_charset(HFONT font);

}  // namespace kestrova::afx
