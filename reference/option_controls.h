#pragma once
// The arithmetic of the option pages' sliders and of the noise level bar,
// kept apart from the windows so that every position can be checked alone.
#include <optional>

#include "platform/base/win_types.h"

namespace kestrova::reference {

// A slider: its track (a layout rectangle) holds max + 1 cells of equal
// width; index v puts the thumb's button at the left of cell v.
struct SliderTrack {
    RECT track;
    int max;  // the largest index

    int CellWidth() const { return (track.right - track.left) / (max + 1); }
    POINT ThumbPosition(int index) const { return {track.left + index * CellWidth(), track.top}; }
};

// A press inside the track steps the index by one towards the pointer
// (thumbX is the thumb button's position). nullopt when the step is refused:
// past either end, or, when acceptMini > 0 (the acceptance slider), a step
// down from an index already below acceptMini.
std::optional<int> StepTowards(const SliderTrack& slider, int index, int thumbX, POINT pointer,
                               int acceptMini = 0);

// The index under a dragging pointer: nullopt at or left of the track's
// left edge; the cell holding the pointer, else the last index (right of
// the track, or above or below it). The acceptance slider never goes below
// acceptMini - 1.
std::optional<int> DragIndex(const SliderTrack& slider, POINT pointer, int acceptMini = 0);

// The level bar of a noise sample: the level is held to 150..32300 and a
// fraction of the bar is filled, yellow, orange or red as it grows.
struct NoiseBar {
    DWORD level;  // the limited level
    RECT fill;    // in the page's coordinates
    COLORREF colour;
};
constexpr DWORD kNoiseLevelMin = 150;
constexpr DWORD kNoiseLevelMax = 32300;
NoiseBar MeasureNoiseBar(const RECT& bar, DWORD level);

}  // namespace kestrova::reference
