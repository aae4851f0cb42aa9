/*
 * Converts surface pixels of 8, 16 or 32 bits to 0x00RRGGBB and then has the overlays painted on
 * top. convert() does a whole frame: it refreshes the overlay clips, locks the surface, sizes the
 * frame and hands over to convert_area(), which backends may also call for a part. The palette
 * table is cached in the Presenter and reloaded when the palette's generation differs.
 */
#include "platform/backend/present.h"

#include <algorithm>
#include <cstring>

#include "platform/backend/overlay.h"
#include "platform/backend/system_palette.h"

namespace kestrova::display {

namespace {
// Red and blue have 5 bits, green 6, hence the different shifts: red 16 becomes 128 | 4 = 132,
// green 32 becomes 128 | 2 = 130.
inline uint32_t rgb565_to_rgb(uint16_t v) {
    uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
    // Replicate the high bits into the low ones so white stays white.
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return (r << 16) | (g << 8) | b;
}
}  // namespace

uint32_t pixel_to_rgb(uint32_t value, int bits_per_pixel) {
    if (bits_per_pixel == 8) {
        PALETTEENTRY e;
        SystemPalette::instance().get_entries(value & 0xFF, 1, &e);
        return (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue;
    }
    if (bits_per_pixel == 16) return rgb565_to_rgb(static_cast<uint16_t>(value));
    return value & 0x00FFFFFF;
}

void Presenter::refresh_table() {
    if (SystemPalette::instance().generation() != generation_)
        SystemPalette::instance().rgb_table(table_, &generation_);
}

void Presenter::convert(RgbFrame& frame) {
    // This has to come before the SurfaceLock, since clip functions must not run under it.
    OverlayTable::instance().refresh_clips();
    // Held to the end, so that the size read here still fits the pixels converted below.
    SurfaceLock lock;
    frame.width = lock.width();
    frame.height = lock.height();
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    convert_area(lock, RECT{0, 0, frame.width, frame.height}, frame.pixels.data(), frame.width);
}

// `out` is addressed by surface coordinates, so it must point at pixel (0,0) even for a small
// area. out_pitch counts pixels, whereas the surface's pitch counts bytes.
void Presenter::convert_area(const SurfaceLock& lock, const RECT& area, uint32_t* out, int out_pitch) {
    refresh_table();
    int left = std::max<LONG>(area.left, 0), top = std::max<LONG>(area.top, 0);
    int right = std::min<LONG>(area.right, lock.width()), bottom = std::min<LONG>(area.bottom, lock.height());
    if (left >= right || top >= bottom) return;
    int bpp = lock.bits_per_pixel();
    const uint8_t* base = lock.bits();
    for (int y = top; y < bottom; ++y) {
        const uint8_t* src = base + static_cast<size_t>(y) * lock.pitch();
        uint32_t* dst = out + static_cast<size_t>(y) * out_pitch;
        if (bpp == 8) {
            const uint32_t* t = table_.data();
            for (int x = left; x < right; ++x) dst[x] = t[src[x]];
        } else if (bpp == 16) {
            for (int x = left; x < right; ++x) {
                uint16_t v;
                // Copying the bytes reads the value without relying on the alignment or type of
                // the byte buffer.
                std::memcpy(&v, src + x * 2, 2);
                dst[x] = rgb565_to_rgb(v);
            }
        } else {
            for (int x = left; x < right; ++x) {
                uint32_t v;
                std::memcpy(&v, src + x * 4, 4);
                dst[x] = v & 0x00FFFFFF;
            }
        }
    }
    // The overlays go last because the conversion above overwrites whatever was in the area.
    OverlayTable::instance().compose(RECT{left, top, right, bottom}, out, out_pitch, lock.width(), lock.height());
}

}  // namespace kestrova::display
