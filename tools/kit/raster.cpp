/*
 * Paints simple shapes on an RGB canvas and turns the result into palette indices. The shapes
 * reach the pixels through set, directly or by way of fill_rect, so parts outside the canvas are
 * dropped. Later shapes cover earlier ones. quantise then reads the finished canvas and looks up
 * each colour with nearest_index.
 */
#include "tools/kit/raster.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace kestrova::kit {

Canvas::Canvas(int width, int height, Rgb background)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, background) {}

void Canvas::set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

// Right and bottom are exclusive, so a rectangle from 0 to 4 covers four columns.
void Canvas::fill_rect(int left, int top, int right, int bottom, Rgb c) {
    for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width_); ++x) set(x, y, c);
}

void Canvas::fill_ellipse(int cx, int cy, int rx, int ry, Rgb c) {
    if (rx <= 0 || ry <= 0) return;
    // Integer test so that the picture is the same on every machine.
    const long long rx2 = static_cast<long long>(rx) * rx, ry2 = static_cast<long long>(ry) * ry;
    for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -rx; dx <= rx; ++dx)
            if (dx * dx * ry2 + dy * dy * rx2 <= rx2 * ry2) set(cx + dx, cy + dy, c);
}

void Canvas::fill_triangle(int x0, int y0, int x1, int y1, int x2, int y2, Rgb c) {
    const int left = std::min({x0, x1, x2}), right = std::max({x0, x1, x2});
    const int top = std::min({y0, y1, y2}), bottom = std::max({y0, y1, y2});
    auto edge = [](long ax, long ay, long bx, long by, long px, long py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    // Twice the signed area; its sign tells the winding, and 0 means the corners lie on one line,
    // where nothing is drawn.
    const long area = edge(x0, y0, x1, y1, x2, y2);
    if (area == 0) return;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            long w0 = edge(x1, y1, x2, y2, x, y), w1 = edge(x2, y2, x0, y0, x, y), w2 = edge(x0, y0, x1, y1, x, y);
            // Flipping the signs lets the corners come in either order. For (0,0), (4,0), (0,4)
            // the point (1,1) gives 8, 4 and 4 and is inside; (3,3) gives -8 first and is outside.
            if (area < 0) {
                w0 = -w0;
                w1 = -w1;
                w2 = -w2;
            }
            if (w0 >= 0 && w1 >= 0 && w2 >= 0) set(x, y, c);
        }
}

void Canvas::line(int x0, int y0, int x1, int y1, int thickness, Rgb c) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Bresenham's line, with dy kept negative so one error term serves all directions. Both steps
    // below may happen in one round, which moves diagonally: (0,0) to (4,2) visits (1,1), (2,1)
    // and (3,2).
    int err = dx + dy;
    const int half = thickness / 2;
    for (;;) {
        fill_rect(x0 - half, y0 - half, x0 - half + thickness, y0 - half + thickness, c);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::vertical_gradient(int top_row, int bottom_row, Rgb top, Rgb bottom) {
    // At least 1, so a single row does not divide by zero and takes the top colour. Both end rows
    // are included, and with more rows the last gets exactly the bottom colour.
    const int span = std::max(bottom_row - top_row, 1);
    for (int y = top_row; y <= bottom_row; ++y) {
        const int t = y - top_row;
        auto mix = [&](int a, int b) { return static_cast<uint8_t>(a + (b - a) * t / span); };
        fill_rect(0, y, width_, y + 1, {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)});
    }
}

IndexedPicture quantise(const Canvas& canvas, const Palette& palette) {
    IndexedPicture out;
    out.width = canvas.width();
    out.height = canvas.height();
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    std::map<uint32_t, uint8_t> memo;  // pictures hold few colours
    // Most pixels have the colour of the one before (fills, a gradient's
    // rows): the memo is asked only when the colour changes.
    uint32_t last_key = 0;
    uint8_t last_index = 0;
    // Needed because 0 is also black's key: without the flag, a black first pixel would take index
    // 0 without a lookup.
    bool have_last = false;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const Rgb c = canvas.at(x, y);
            const uint32_t key = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
            if (!have_last || key != last_key) {
                auto it = memo.find(key);
                // Each distinct colour costs one search of the palette, however many pixels have
                // it.
                if (it == memo.end()) it = memo.emplace(key, nearest_index(palette, c)).first;
                last_key = key;
                last_index = it->second;
                have_last = true;
            }
            out.pixels[static_cast<size_t>(y) * out.width + x] = last_index;
        }
    return out;
}

}  // namespace kestrova::kit
