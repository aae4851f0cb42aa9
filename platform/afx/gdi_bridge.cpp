#include "platform/afx/gdi_bridge.h"

#include "platform/afx/message_map.h"

namespace kestrova::afx {

namespace {
GdiBridge g_bridge;
}

void set_gdi_bridge(const GdiBridge& bridge) { g_bridge = bridge; }
const GdiBridge& gdi_bridge() { return g_bridge; }

CDC* dc_from_handle(HDC dc) { return dc && g_bridge.dc_from_handle ? g_bridge.dc_from_handle(dc) : nullptr; }
void set_dc_wrapper(CDC* (*wrap)(HDC)) { g_bridge.dc_from_handle = wrap; }
HFONT font_handle(CFont* font) { return font && g_bridge.font_handle ? g_bridge.font_handle(font) : nullptr; }
CFont* font_from_handle(HFONT font) {
    return font && g_bridge.font_from_handle ? g_bridge.font_from_handle(font) : nullptr;
}

int font_charset(HFONT font) { return font && g_bridge.font_charset ? g_bridge.font_charset(font) : -1; }

}  // namespace kestrova::afx
