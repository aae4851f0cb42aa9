/*
 * Draws flat rectangles straight into the screen surface and text through a device context.
 * Frames, bevels and lines are built from fill, which alone moves client coordinates to the screen
 * and cuts them to the clip; text leaves both to the device context. Two free functions talk to a
 * control's parent, one to ask for its background and one to notify it.
 */
#include "platform/afx/control_paint.h"

#include "platform/backend/screen_surface.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text_watch.h"
#include "platform/ui/gdi_seam.h"
#include "platform/ui/ui.h"

namespace kestrova::afx {

// Clip and origin are read once, so a painter serves one paint of one window and must not be kept
// after the window moves.
PlainPainter::PlainPainter(HWND hwnd)
    : hwnd_(hwnd), clip_(ui::paint_clip_region(hwnd)), origin_(ui::client_origin(hwnd)) {}

void PlainPainter::fill(const RECT& r, COLORREF colour) {
    // With the origin at (100, 50), client {0, 0, 10, 10} becomes {100, 50, 110, 60}; a clip
    // rectangle {105, 0, 200, 55} then leaves {105, 50, 110, 55} to fill.
    RECT screen{r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y};
    if (screen.right <= screen.left || screen.bottom <= screen.top) return;
    const uint32_t value = ui::surface_value_for(colour);
    // Test mode: text the drawing layer drew here is painted over.
    if (gdi::text_watch_on())
        for (const RECT& c : clip_.rects()) {
            RECT part{std::max(c.left, screen.left), std::max(c.top, screen.top), std::min(c.right, screen.right),
                      std::min(c.bottom, screen.bottom)};
            if (part.right > part.left && part.bottom > part.top) gdi::text_ink_painted_on_screen(part);
        }
    // Held across the whole loop, so the pieces of one fill are written under a single lock; the
    // text reports above run before it is taken.
    display::SurfaceLock lock;
    for (const RECT& c : clip_.rects()) {
        RECT part{std::max(c.left, screen.left), std::max(c.top, screen.top), std::min(c.right, screen.right),
                  std::min(c.bottom, screen.bottom)};
        if (part.right > part.left && part.bottom > part.top) lock.fill(part, value);
    }
}

void PlainPainter::frame(const RECT& r, COLORREF colour) {
    fill(RECT{r.left, r.top, r.right, r.top + 1}, colour);
    // Right and bottom are exclusive: for {0, 0, 10, 5} the last row is 4 and the last column 9.
    fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
    fill(RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
    fill(RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
}

void PlainPainter::bevel(const RECT& r, bool sunken) {
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF tl = sunken ? dark : light, br = sunken ? light : dark;
    fill(RECT{r.left, r.top, r.right, r.top + 1}, tl);
    fill(RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
    // Drawn after the top and left edges, so the bottom-left and top-right corner pixels take this
    // colour.
    fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    fill(RECT{r.right - 1, r.top, r.right, r.bottom}, br);
}

void PlainPainter::text(HDC dc, const RECT& r, const char* text, UINT format, COLORREF colour, HFONT font) {
    if (!dc || !text || !*text) return;
    // Font, background mode and text colour are put back by RestoreDC, so the caller's context
    // comes out unchanged.
    const int saved = SaveDC(dc);
    if (font) SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    // DrawText may write to its rectangle (DT_CALCRECT does), so it gets a copy.
    RECT box = r;
    // A disabled control's grey text is its inactive look.
    const gdi::InactiveText inactive(!IsWindowEnabled(hwnd_));
    DrawTextA(dc, text, -1, &box, format);
    RestoreDC(dc, saved);
}

void PlainPainter::text(HDC dc, const RECT& r, const std::u16string& text, UINT format, COLORREF colour, HFONT font) {
    if (!dc || text.empty()) return;
    const int saved = SaveDC(dc);
    if (font) SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    RECT box = r;
    const gdi::InactiveText inactive(!IsWindowEnabled(hwnd_));
    // The length is passed explicitly, so a zero character inside the text does not end it.
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &box, format);
    RestoreDC(dc, saved);
}

void PlainPainter::vline(int x, int top, int bottom, COLORREF colour) { fill(RECT{x, top, x + 1, bottom}, colour); }

std::optional<COLORREF> parent_background(HWND control, HDC dc, UINT ctl_color_message, COLORREF fallback) {
    HWND parent = GetParent(control);
    if (!parent) return fallback;
    const LRESULT brush = SendMessageA(parent, ctl_color_message, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(control));
    if (brush == 0) return fallback;
    // Values 1 to COLOR_INFOBK + 1 are colour indices plus one, not handles: COLOR_WINDOW + 1 is 6
    // and gives GetSysColor(5).
    if (brush >= 1 && brush <= COLOR_INFOBK + 1) return GetSysColor(static_cast<int>(brush - 1));
    return std::nullopt;
}

void notify_parent(HWND control, UINT code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    // The id goes in the low word and the code in the high word. The parent handles it before this
    // returns and may destroy the control meanwhile, so callers should not assume the window still
    // exists.
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

}  // namespace kestrova::afx
