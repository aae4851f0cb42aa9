#pragma once
// The plain look of the standard controls: flat faces, one-pixel frames and
// bevels, drawn straight into the screen surface within the area being
// painted (until the drawing layer's device contexts take over). Text is
// left to the drawing layer; without it a caption shows as nothing.
#include <optional>
#include <string>

#include "platform/ui/rect_region.h"
#include "platform/ui/ui_types.h"

namespace kestrova::afx {

class PlainPainter {
public:
    // Paints a window during WM_PAINT (BeginPaint already called): the
    // clip is the area being painted.
    explicit PlainPainter(HWND hwnd);
    // Rectangles in the window's client coordinates.
    void fill(const RECT& r, COLORREF colour);
    void frame(const RECT& r, COLORREF colour);
    // Raised (a button at rest) or sunken (pressed, or an edit's well).
    void bevel(const RECT& r, bool sunken);
    // Text through the drawing layer's device context (nothing without one),
    // on a transparent background, in the control's font when it has one.
    void text(HDC dc, const RECT& r, const char* text, UINT format, COLORREF colour, HFONT font = nullptr);
    // UTF-16 text, drawn whatever the ANSI code page can show.
    void text(HDC dc, const RECT& r, const std::u16string& text, UINT format, COLORREF colour, HFONT font = nullptr);
    // The caret or a focus mark: a one-pixel vertical line.
    void vline(int x, int top, int bottom, COLORREF colour);

private:
    HWND hwnd_;
    ui::RectRegion clip_;
    POINT origin_{};
};

// Plain-look metrics: the average character cell of the control font
// (the edit's caret and selection are placed by them).
inline constexpr int kPlainCharWidth = 6;
inline constexpr int kPlainLineHeight = 13;

// The background a control's parent chooses (WM_CTLCOLORxxx): nothing
// answered gives `fallback`; a system-colour brush ((HBRUSH)(COLOR_x + 1))
// gives that colour; any other brush belongs to the drawing layer (a
// hollow brush: the parent's picture shows through), and nothing is filled.
std::optional<COLORREF> parent_background(HWND control, HDC dc, UINT ctl_color_message, COLORREF fallback);

// Sends the control's notification code to its parent as WM_COMMAND.
void notify_parent(HWND control, UINT code);

}  // namespace kestrova::afx
