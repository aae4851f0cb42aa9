/*
 * Computes where the screen's picture sits in a window and maps points both ways. fit_letterbox()
 * fills a Letterbox whose sizes are at least 1, so the divisions in to_screen() and to_window()
 * have a positive divisor.
 */
#include "platform/backend/letterbox.h"

#include <algorithm>
#include <cstdint>

namespace kestrova::display {

namespace {
// floor(a / b) for b > 0, a of either sign.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Rounding up is rounding down with the sign turned: 800/640 gives -floor(-800/640) = 2.
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }
}  // namespace

// For a 640x480 screen in a 1000x600 window, 1000*480 exceeds 600*640, so the height is 600, the
// width 600*640/480 = 800 and left is 100.
Letterbox fit_letterbox(int window_width, int window_height, int screen_width, int screen_height) {
    Letterbox box;
    box.screen_width = std::max(screen_width, 1);
    box.screen_height = std::max(screen_height, 1);
    const int64_t ww = std::max(window_width, 1), wh = std::max(window_height, 1);
    // The side that runs out of room first sets the scale.
    if (ww * box.screen_height <= wh * box.screen_width) {
        box.width = static_cast<int>(ww);
        box.height = static_cast<int>(std::max<int64_t>(ww * box.screen_height / box.screen_width, 1));
    } else {
        box.height = static_cast<int>(wh);
        box.width = static_cast<int>(std::max<int64_t>(wh * box.screen_width / box.screen_height, 1));
    }
    box.left = static_cast<int>((ww - box.width) / 2);
    box.top = static_cast<int>((wh - box.height) / 2);
    return box;
}

// Rounding down keeps points left of the picture negative: with left 100 and 640 shown as 800,
// window x 99 gives -1, not 0.
void Letterbox::to_screen(int wx, int wy, int* x, int* y) const {
    *x = static_cast<int>(floor_div(int64_t{wx - left} * screen_width, width));
    *y = static_cast<int>(floor_div(int64_t{wy - top} * screen_height, height));
}

void Letterbox::to_window(int x, int y, int* wx, int* wy) const {
    *wx = left + static_cast<int>(ceil_div(int64_t{x} * width, screen_width));
    *wy = top + static_cast<int>(ceil_div(int64_t{y} * height, screen_height));
}

}  // namespace kestrova::display
