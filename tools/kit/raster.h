#pragma once
// The kit's own small raster: an RGB canvas with the few shapes the sample
// pictures are drawn with, and its quantisation to an indexed picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/kit/palette.h"

namespace kestrova::kit {

class Canvas {
public:
    Canvas(int width, int height, Rgb background);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    // Points outside the canvas are dropped, so shapes may overhang its edges.
    void set(int x, int y, Rgb c);

    void fill_rect(int left, int top, int right, int bottom, Rgb c);  // right, bottom excluded
    void fill_ellipse(int cx, int cy, int rx, int ry, Rgb c);
    void fill_triangle(int x0, int y0, int x1, int y1, int x2, int y2, Rgb c);
    void line(int x0, int y0, int x1, int y1, int thickness, Rgb c);
    // Rows from `top` colour at the first row to `bottom` colour at the last.
    void vertical_gradient(int top_row, int bottom_row, Rgb top, Rgb bottom);

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// Rows top first, one palette index a pixel.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

IndexedPicture quantise(const Canvas& canvas, const Palette& palette);

}  // namespace kestrova::kit
