/*
 * Presents a small fixed list of screen modes through the Windows display-settings,
 * device-capability and system-metrics calls. The current mode is the format of the screen
 * surface, while the stored registry mode is a separate value to which a null change request
 * returns. The first question about modes settles the start mode; later changes go through one
 * path that updates the surface, resizes the desktop window and then notifies the top-level
 * windows.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend/screen_surface.h"
#include "platform/base/code_page.h"
#include "platform/ui/display_mode.h"
#include "platform/ui/wm_internal.h"

namespace kestrova::ui {

namespace {
// The order is visible to callers, as EnumDisplaySettingsA uses the index into this table as its
// mode number.
constexpr DisplayMode kModes[] = {{640, 480, 8}, {640, 480, 16}, {640, 480, 32},
                                  {1024, 768, 8}, {1024, 768, 16}, {1024, 768, 32}};

bool known(const DisplayMode& m) {
    for (const DisplayMode& k : kModes)
        if (k.width == m.width && k.height == m.height && k.bits_per_pixel == m.bits_per_pixel) return true;
    return false;
}

// The mutex covers only the registry mode; the mode in use is read from the screen surface.
struct ModeState {
    std::mutex m;
    DisplayMode registry{640, 480, 8};
};

ModeState& modes() {
    // A static initializer runs once even when threads race for it. It must not call modes() or
    // current_display_mode() itself, as that would re-enter the initialization.
    static ModeState* s = [] {
        auto* st = new ModeState;
        // $KESTROVA_DISPLAY_MODE picks the start mode, as a setting would.
        if (const char* env = std::getenv("KESTROVA_DISPLAY_MODE")) {
            DisplayMode m;
            // All three numbers must be read and form a listed mode. "1024x768x16" is taken;
            // "800x600x16" reads well but is not in the table, so the code below decides.
            if (std::sscanf(env, "%dx%dx%d", &m.width, &m.height, &m.bits_per_pixel) == 3 && known(m)) {
                st->registry = m;
                display::ScreenSurface::instance().set_format({m.width, m.height, m.bits_per_pixel});
                return st;
            }
        }
        // Otherwise the screen's format, when start-up (or a test) chose
        // one of the modes before the first question about modes, is the
        // start mode: asking must not change the screen.
        const auto f = display::ScreenSurface::instance().format();
        const DisplayMode current{f.width, f.height, f.bits_per_pixel};
        // An unlisted screen format is replaced by the default 640x480x8, so that the surface and
        // the registry mode agree from the start.
        if (known(current)) st->registry = current;
        else display::ScreenSurface::instance().set_format({st->registry.width, st->registry.height, st->registry.bits_per_pixel});
        return st;
    }();
    return *s;
}

// Switches to a mode the caller has already checked. The surface changes first, so the windows
// exposed and notified afterwards meet the new format.
void apply(const DisplayMode& m) {
    display::ScreenSurface::instance().set_format({m.width, m.height, m.bits_per_pixel});
    std::vector<HWND> tops;
    {
        detail::Guard g(detail::wm().mutex);
        detail::Window* d = detail::win(detail::wm().desktop);
        d->rect = RECT{0, 0, m.width, m.height};
        detail::bump_layout();
        detail::expose_screen_area(RectRegion(d->rect));
        // The list is copied so that the notifications go out without the lock and are not upset
        // when a receiver creates or destroys windows.
        tops = d->children;
    }
    for (HWND h : tops)
        SendNotifyMessageA(h, WM_DISPLAYCHANGE, static_cast<WPARAM>(m.bits_per_pixel), MAKELPARAM(m.width, m.height));
}
}  // namespace

const DisplayMode* virtual_modes(int* count) {
    if (count) *count = static_cast<int>(sizeof kModes / sizeof kModes[0]);
    return kModes;
}

DisplayMode current_display_mode() {
    // Called for its side effect: it makes sure the start mode is settled before the format is
    // read.
    modes();
    auto f = display::ScreenSurface::instance().format();
    return DisplayMode{f.width, f.height, f.bits_per_pixel};
}

void set_start_display_mode(const DisplayMode& mode) {
    // An unlisted mode is ignored without a report, leaving both the registry and the screen as
    // they were.
    if (!known(mode)) return;
    {
        // The lock ends before apply, which sends messages whose handlers may ask about modes
        // again.
        std::lock_guard g(modes().m);
        modes().registry = mode;
    }
    DisplayMode now = current_display_mode();
    if (now.width != mode.width || now.height != mode.height || now.bits_per_pixel != mode.bits_per_pixel) apply(mode);
}

int screen_device_caps(int index) {
    DisplayMode m = current_display_mode();
    bool palette = m.bits_per_pixel == 8;
    switch (index) {
        case DRIVERVERSION: return 0x4000;
        case TECHNOLOGY: return DT_RASDISPLAY;
        // An inch is 25.4 mm, so width * 25.4 / 96 is scaled by ten to stay in integers: 640 gives
        // 169 and 1024 gives 270, rounded down.
        case HORZSIZE: return m.width * 254 / 960;  // millimetres at 96 pixels per inch
        case VERTSIZE: return m.height * 254 / 960;
        case HORZRES: case DESKTOPHORZRES: return m.width;
        case VERTRES: case DESKTOPVERTRES: return m.height;
        case BITSPIXEL: return m.bits_per_pixel;
        case PLANES: return 1;
        case NUMBRUSHES: case NUMPENS: return -1;
        case NUMFONTS: return 0;
        // On a palette screen this counts the 20 reserved system colours, not the 256 palette
        // entries; -1 stands for more colours than are worth counting.
        case NUMCOLORS: return palette ? 20 : -1;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
                   (palette ? RC_PALETTE : 0);
        case LOGPIXELSX: case LOGPIXELSY: return 96;
        case SIZEPALETTE: return palette ? 256 : 0;
        case NUMRESERVED: return palette ? 20 : 0;
        case COLORRES: return palette ? 18 : 24;
        case VREFRESH: return 60;
        default: return 0;
    }
}

}  // namespace kestrova::ui

using namespace kestrova::ui;

BOOL EnumDisplaySettingsA(LPCSTR, DWORD index, DEVMODEA* out) {
    if (!out) return FALSE;
    DisplayMode m;
    if (index == ENUM_CURRENT_SETTINGS) {
        m = current_display_mode();
    } else if (index == ENUM_REGISTRY_SETTINGS) {
        std::lock_guard g(modes().m);
        m = modes().registry;
    } else {
        int count;
        const DisplayMode* all = virtual_modes(&count);
        // Callers list the modes by counting up from 0 until this FALSE, which comes at index 6.
        if (index >= static_cast<DWORD>(count)) return FALSE;
        m = all[index];
    }
    // The caller's size is saved before the structure is cleared and then put back; a size of zero
    // is replaced by the full structure size.
    WORD size = out->dmSize;
    std::memset(out, 0, sizeof *out);
    std::memcpy(out->dmDeviceName, "DISPLAY", 8);
    out->dmSize = size ? size : sizeof(DEVMODEA);
    out->dmSpecVersion = 0x0401;
    out->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    out->dmBitsPerPel = static_cast<DWORD>(m.bits_per_pixel);
    out->dmPelsWidth = static_cast<DWORD>(m.width);
    out->dmPelsHeight = static_cast<DWORD>(m.height);
    out->dmDisplayFrequency = 60;
    out->dmLogPixels = 96;
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    DisplayMode now = current_display_mode();
    DisplayMode target;
    // A null mode means going back to the registry mode, which undoes a temporary change.
    if (!mode) {
        std::lock_guard g(modes().m);
        target = modes().registry;
    } else {
        // Fields not flagged in dmFields keep their current value. From 640x480x8, a request for
        // 16 bits alone gives 640x480x16, but a width of 1024 alone gives 1024x480x8, which is not
        // listed and is refused.
        target = now;
        if (mode->dmFields & DM_PELSWIDTH) target.width = static_cast<int>(mode->dmPelsWidth);
        if (mode->dmFields & DM_PELSHEIGHT) target.height = static_cast<int>(mode->dmPelsHeight);
        if (mode->dmFields & DM_BITSPERPEL) target.bits_per_pixel = static_cast<int>(mode->dmBitsPerPel);
        if (!known(target)) return DISP_CHANGE_BADMODE;
    }
    // A test request ends here, after the check and before the registry or the screen is touched.
    if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    if (flags & CDS_UPDATEREGISTRY) {
        std::lock_guard g(modes().m);
        modes().registry = target;
    }
    // Asking for the mode already in use succeeds without repainting or notifying the windows.
    if (target.width != now.width || target.height != now.height || target.bits_per_pixel != now.bits_per_pixel)
        apply(target);
    return DISP_CHANGE_SUCCESSFUL;
}

int GetSystemMetrics(int index) {
    DisplayMode m = current_display_mode();
    UINT acp = GetACP();
    switch (index) {
        case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return m.width;
        case SM_CYSCREEN: case SM_CYMAXIMIZED: return m.height;
        // The height left under a caption of 18 rows: 462 on a 480-row screen.
        case SM_CYFULLSCREEN: return m.height - 18;
        case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
        case SM_CYCAPTION: return 18;
        case SM_CXBORDER: case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
        case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
        case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
        case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
        case SM_CYMENU: return 19;
        case SM_CYKANJIWINDOW: return 0;
        case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: case SM_CMONITORS: return 1;
        case SM_DEBUG: case SM_SWAPBUTTON: case SM_MENUDROPALIGNMENT: return 0;
        case SM_CXMIN: return 112;
        case SM_CYMIN: return 27;
        case SM_CXSIZE: case SM_CYSIZE: return 18;
        case SM_CXFRAME: case SM_CYFRAME: return 4;
        case SM_CXMINTRACK: return 112;
        case SM_CYMINTRACK: return 27;
        case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
        // These are the double-byte East Asian code pages; the next case names the Hebrew and
        // Arabic ones. Both answers follow the active code page at the time of the call.
        case SM_DBCSENABLED: return (acp == 932 || acp == 936 || acp == 949 || acp == 950 || acp == 1361) ? 1 : 0;
        case SM_MIDEASTENABLED: return (acp == 1255 || acp == 1256) ? 1 : 0;
        case SM_CMOUSEBUTTONS: return 3;
        case SM_CXEDGE: case SM_CYEDGE: return 2;
        case SM_CXSMICON: case SM_CYSMICON: return 16;
        case SM_CYSMCAPTION: return 15;
        case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
        case SM_CXDRAG: case SM_CYDRAG: return 4;
        default: return 0;
    }
}
