/*
 * Passes the framework's questions about device contexts and fonts to the installed host, or to
 * the default one, which asks the drawing layer. The free functions answer for null themselves, so
 * through them a host sees only non-null arguments.
 */
#include "platform/afx/gdi_bridge.h"

#include "platform/afx/message_map.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/afx_gdi.h"
#include "platform/gdi/gdi.h"
#include "platform/base/host_slot.h"

namespace kestrova::afx {

namespace {
kestrova::HostSlot<GdiBridgeHost> g_gdi_bridge_host;
}  // namespace

CDC* GdiBridgeHost::DcFromHandle(HDC dc) { return CDC::FromHandle(dc); }
HFONT GdiBridgeHost::FontHandle(CFont* font) { return static_cast<HFONT>(font->GetSafeHandle()); }
CFont* GdiBridgeHost::FontFromHandle(HFONT font) { return CFont::FromHandle(font); }
int GdiBridgeHost::FontCharset(HFONT font) {
    LOGFONTA lf{};
    // GetObjectA returns the number of bytes it wrote, so anything but a full LOGFONTA gives -1.
    return GetObjectA(font, sizeof lf, &lf) == sizeof lf ? lf.lfCharSet : -1;
}

GdiBridgeHost& GetGdiBridgeHost() { return g_gdi_bridge_host.get(); }
void SetGdiBridgeHost(GdiBridgeHost* host) { g_gdi_bridge_host.set(host); }

CDC* dc_from_handle(HDC dc) { return dc ? GetGdiBridgeHost().DcFromHandle(dc) : nullptr; }
HFONT font_handle(CFont* font) { return font ? GetGdiBridgeHost().FontHandle(font) : nullptr; }
CFont* font_from_handle(HFONT font) { return font ? GetGdiBridgeHost().FontFromHandle(font) : nullptr; }
int font_charset(HFONT font) { return font ? GetGdiBridgeHost().FontCharset(font) : -1; }

}  // namespace kestrova::afx
