#pragma once
// Turns the screen surface into the colours a monitor shows: 0x00RRGGBB
// pixels, 8-bit indices through the system palette.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/backend/screen_surface.h"

namespace kestrova::display {

struct RgbFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width*height, rows top to bottom, 0x00RRGGBB
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Keeps the palette's colour table between frames.
class Presenter {
public:
    // Converts the whole surface into `frame` (resized as needed).
    void convert(RgbFrame& frame);
    // Converts only `area` of the surface into `out`, which has the surface's
    // size; used by backends that keep their own frame.
    void convert_area(const SurfaceLock& lock, const RECT& area, uint32_t* out, int out_pitch_pixels);

private:
    void refresh_table();
    std::array<uint32_t, 256> table_{};
    uint64_t generation_ = 0;
};

// The colour of one surface pixel value in the current mode and palette.
uint32_t pixel_to_rgb(uint32_t value, int bits_per_pixel);

}  // namespace kestrova::display
