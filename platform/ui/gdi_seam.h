#pragma once
// What the drawing layer builds on: the screen surface and the system
// palette (platform/backend/screen_surface.h, system_palette.h), each
// window's visible region on that surface, and the host through which the
// window system asks for device contexts, regions and background fills.
//
// A window DC draws straight into the screen surface at the window's origin,
// clipped to the region handed over here (screen coordinates). The region
// is computed when the DC is made; layout_generation() changes whenever a
// window moves, shows, hides or changes z-order, so a DC kept across
// messages (CS_OWNDC, GetDC without ReleaseDC) can ask again.
#include <vector>

#include "platform/ui/rect_region.h"
#include "platform/ui/ui_types.h"

namespace kestrova::ui {

enum class DcKind { client, window, paint, screen };

struct WindowDcRequest {
    HWND hwnd = nullptr;  // null for the screen DC
    DcKind kind = DcKind::client;
    POINT origin{};       // screen position of the DC's (0, 0)
    RectRegion clip;      // screen coordinates
};

// Draws the text (or bitmap) of a menu item that is not owner-drawn, in the
// menu window's paint DC; `state` holds ODS_SELECTED/ODS_GRAYED/ODS_CHECKED.
struct MenuItemPaint {
    HDC dc;
    RECT rect;  // client coordinates of the menu window
    const char* text;
    HBITMAP bitmap;
    UINT state;
};

// What the window system asks of the drawing layer. Start-up (and each test
// that draws in windows) installs the drawing layer's host
// (kestrova::gdi::drawing_host()) before the first window is made; it is
// never swapped while windows exist. The default draws nothing.
class DrawingHost {
public:
    virtual ~DrawingHost() = default;
    // A device context for a window or the screen; the default makes none.
    virtual HDC CreateWindowDc(const WindowDcRequest&) { return nullptr; }
    virtual void ReleaseWindowDc(HDC) {}
    // Reads the rectangles of a drawing-layer region (for InvalidateRgn,
    // RedrawWindow and GetDCEx); false for an invalid region.
    virtual bool ReadRegion(HRGN, RectRegion&) { return false; }
    // Fills a window's background with its class brush (DefWindowProc's
    // WM_ERASEBKGND); returns whether it filled. The default fills
    // system-colour brushes ((HBRUSH)(COLOR_x + 1)) straight into the surface
    // and leaves other brushes.
    virtual BOOL EraseBackground(HWND hwnd, HDC dc, HBRUSH brush);
    // The default fills item backgrounds only.
    virtual void PaintMenuItem(const MenuItemPaint&) {}
};

// The installed host, or the default one; never null.
DrawingHost& GetDrawingHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetDrawingHost(DrawingHost* host);

// The region of the screen a window's drawing reaches now (screen
// coordinates): its client area or whole window, cut by ancestors, by
// siblings above it with WS_CLIPSIBLINGS (top-level windows always), by its
// children with WS_CLIPCHILDREN, empty when it or an ancestor is hidden.
RectRegion visible_region(HWND hwnd, bool client_area);
std::vector<RECT> visible_rects(HWND hwnd, bool client_area);
// Screen position of a window's client area / window rectangle.
POINT client_origin(HWND hwnd);
POINT window_origin(HWND hwnd);
uint64_t layout_generation();

// The update region in client coordinates; the area being painted between
// BeginPaint and EndPaint, in screen coordinates (already cut to the
// visible region).
RectRegion update_region(HWND hwnd);
RectRegion paint_clip_region(HWND hwnd);
// Adds to / removes from a window's update region (client coordinates):
// InvalidateRgn and ValidateRgn for the drawing layer's regions.
void invalidate_region(HWND hwnd, const RectRegion& region, bool erase);
void validate_region(HWND hwnd, const RectRegion& region);

// The surface value that shows a colour best in the current mode: the
// nearest system palette entry in 8-bit modes, 5-6-5 or 0x00RRGGBB otherwise.
uint32_t surface_value_for(COLORREF colour);

}  // namespace kestrova::ui

