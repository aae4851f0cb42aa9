/*
 * Turns pointer positions into slider indexes and a noise level into a coloured bar, with no state
 * and no windows. StepTowards answers a single press and DragIndex a moving pointer; both take the
 * track's geometry from SliderTrack and leave it to the caller to keep the index.
 */
#include "reference/option_controls.h"

#include <algorithm>

#include "platform/base/geometry.h"

namespace kestrova::reference {

std::optional<int> StepTowards(const SliderTrack& slider, int index, int thumbX, POINT pointer,
                               int acceptMini) {
    const int direction = thumbX > pointer.x ? -1 : (thumbX < pointer.x ? 1 : 0);
    const int next = index + direction;
    // The index is unsigned where it is kept, so a step below 0 is refused
    // as one past the end.
    if (next < 0 || next > slider.max) return std::nullopt;
    // With acceptMini 3, index 3 may still step down to 2, which is level 3, but index 2 may not.
    if (acceptMini > 0 && direction < 0 && index < acceptMini) return std::nullopt;
    return next;
}

std::optional<int> DragIndex(const SliderTrack& slider, POINT pointer, int acceptMini) {
    const RECT& t = slider.track;
    if (pointer.x <= t.left) return std::nullopt;
    const int w = slider.CellWidth();
    int index = slider.max;
    for (int i = 0; i < slider.max; ++i) {
        const RECT cell{t.left + i * w, t.top, t.left + (i + 1) * w, t.bottom};
        if (PtInRect(&cell, pointer)) {
            index = i;
            break;
        }
    }
    if (acceptMini > 0) index = std::max(index, acceptMini - 1);
    return index;
}

NoiseBar MeasureNoiseBar(const RECT& bar, DWORD level) {
    // Clamping first keeps the unsigned subtraction below from wrapping. Level 10150 gives f of
    // about 0.311, so a bar 200 wide is filled 62 wide in yellow.
    const DWORD limited = std::clamp(level, kNoiseLevelMin, kNoiseLevelMax);
    // Single precision throughout, as the bar always was drawn.
    const float f = static_cast<float>(limited - kNoiseLevelMin) * 3.11042e-5f;
    const COLORREF colour = f < 0.33f ? RGB(255, 244, 1) : (f < 0.66f ? RGB(255, 122, 1) : RGB(255, 1, 1));
    const int width = static_cast<int>(static_cast<float>(bar.right - bar.left) * f);
    return {limited, RECT{bar.left, bar.top, bar.left + width, bar.bottom}, colour};
}

}  // namespace kestrova::reference
