#include "platform/afx/gdi_bridge.h"

#include "platform/afx/message_map.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/afx_gdi.h"
#include "platform/gdi/gdi.h"

namespace kestrova::afx {

namespace {
GdiBridge g_bridge;

// The drawing layer's own objects, used where no other bridge is set.
CDC* default_dc(HDC dc) { return CDC::FromHandle(dc); }
HFONT default_font_handle(CFont* font) { return static_cast<HFONT>(font->GetSafeHandle()); }
CFont* default_font_object(HFONT font) { return CFont::FromHandle(font); }
int default_font_charset(HFONT font) {
    LOGFONTA lf{};
    return GetObjectA(font, sizeof lf, &lf) == sizeof lf ? lf.lfCharSet : -1;
}
}

void set_gdi_bridge(const GdiBridge& bridge) { g_bridge = bridge; }
const GdiBridge& gdi_bridge() { return g_bridge; }

CDC* dc_from_handle(HDC dc) {
    if (!dc) return nullptr;
    return g_bridge.dc_from_handle ? g_bridge.dc_from_handle(dc) : default_dc(dc);
}
void set_dc_wrapper(CDC* (*wrap)(HDC)) { g_bridge.dc_from_handle = wrap; }
HFONT font_handle(CFont* font) {
    if (!font) return nullptr;
    return g_bridge.font_handle ? g_bridge.font_handle(font) : default_font_handle(font);
}
CFont* font_from_handle(HFONT font) {
    if (!font) return nullptr;
    return g_bridge.font_from_handle ? g_bridge.font_from_handle(font) : default_font_object(font);
}

int font_charset(HFONT font) {
    if (!font) return -1;
    return g_bridge.font_charset ? g_bridge.font_charset(font) : default_font_charset(font);
}

}  // namespace kestrova::afx
