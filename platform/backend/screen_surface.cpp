/*
 * Holds the one pixel buffer that drawing code writes and presenters read, with a record of what
 * has changed. SurfaceLock gives access to the pixels under the surface's mutex, and its changed()
 * and fill() pass clipped rectangles to note_change(), which gathers them into one bounding box. A
 * presenter collects and resets that box with take_dirty(). set_format() replaces the buffer and
 * marks the whole screen dirty.
 */
#include "platform/backend/screen_surface.h"

#include <algorithm>
#include <cstring>

namespace kestrova::display {

namespace {
// Pitch is in bytes: 641 pixels at 8 bits round up to 644, and 3 pixels at 16 bits take 6 bytes
// and round up to 8.
int pitch_for(const SurfaceFormat& f) {
    int bytes = f.width * (f.bits_per_pixel / 8);
    return (bytes + 3) & ~3;  // rows on 32-bit boundaries, like a DIB
}

bool clip_to(const SurfaceFormat& f, RECT& r) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, f.width);
    r.bottom = std::min<LONG>(r.bottom, f.height);
    return r.left < r.right && r.top < r.bottom;
}
}  // namespace

ScreenSurface& ScreenSurface::instance() {
    static ScreenSurface s;
    return s;
}

// Applying the default format here allocates the buffer, so the surface has pixels before anyone
// sets a mode.
ScreenSurface::ScreenSurface() { set_format(format_); }

void ScreenSurface::set_format(const SurfaceFormat& format) {
    std::lock_guard g(mutex_);
    format_ = format;
    // A depth other than 16 or 32 falls back to 8. This and the clamps must precede pitch_for(),
    // because pitch and buffer size follow from the corrected values.
    if (format_.bits_per_pixel != 16 && format_.bits_per_pixel != 32) format_.bits_per_pixel = 8;
    format_.width = std::clamp(format_.width, 1, 4096);
    format_.height = std::clamp(format_.height, 1, 4096);
    pitch_ = pitch_for(format_);
    // A format change discards the old picture; the new one starts with zeroed pixels.
    pixels_.assign(static_cast<size_t>(pitch_) * format_.height, 0);
    // mark_all_dirty() locks mutex_ again while it is held here, which relies on the mutex being
    // recursive.
    mark_all_dirty();
}

SurfaceFormat ScreenSurface::format() const {
    std::lock_guard g(mutex_);
    return format_;
}

bool ScreenSurface::dirty() const {
    std::lock_guard g(mutex_);
    return dirty_;
}

// Flag and bounds are read and reset under one lock, so a change made by another thread falls
// either into this result or into the next.
bool ScreenSurface::take_dirty(RECT* bounds) {
    std::lock_guard g(mutex_);
    bool was = dirty_;
    if (bounds) *bounds = dirty_rect_;
    dirty_ = false;
    dirty_rect_ = RECT{};
    return was;
}

void ScreenSurface::mark_all_dirty() {
    std::lock_guard g(mutex_);
    note_change(RECT{0, 0, format_.width, format_.height});
}

uint64_t ScreenSurface::change_count() const {
    std::lock_guard g(mutex_);
    return changes_;
}

// The caller must hold mutex_. Two small changes far apart give one large box: (0,0,10,10) and
// (100,100,110,110) become (0,0,110,110).
void ScreenSurface::note_change(const RECT& r) {
    if (!dirty_) {
        dirty_rect_ = r;
    } else {
        dirty_rect_.left = std::min(dirty_rect_.left, r.left);
        dirty_rect_.top = std::min(dirty_rect_.top, r.top);
        dirty_rect_.right = std::max(dirty_rect_.right, r.right);
        dirty_rect_.bottom = std::max(dirty_rect_.bottom, r.bottom);
    }
    dirty_ = true;
    // take_dirty() does not reset this count, so it can reveal changes that a presenter has
    // already collected.
    ++changes_;
}

SurfaceLock::SurfaceLock() : SurfaceLock(ScreenSurface::instance()) {}
// The mutex stays held for the life of the object, so keep its scope short.
SurfaceLock::SurfaceLock(ScreenSurface& surface) : s_(surface), guard_(surface.mutex_) {}

void SurfaceLock::changed(const RECT& r) {
    RECT c = r;
    // A rectangle wholly off the screen leaves both the dirty flag and the change count alone.
    if (clip_to(s_.format_, c)) s_.note_change(c);
}

// Only the low bits that fit the depth are written: 0x1234 stores 0x34 on an 8-bit surface. The
// filled part is marked changed here, so callers need not call changed().
void SurfaceLock::fill(const RECT& r, uint32_t value) {
    RECT c = r;
    if (!clip_to(s_.format_, c)) return;
    int bpp = s_.format_.bits_per_pixel;
    for (LONG y = c.top; y < c.bottom; ++y) {
        uint8_t* p = row(y);
        if (bpp == 8) {
            std::memset(p + c.left, static_cast<int>(value & 0xFF), static_cast<size_t>(c.right - c.left));
        } else if (bpp == 16) {
            auto v = static_cast<uint16_t>(value);
            for (LONG x = c.left; x < c.right; ++x) std::memcpy(p + x * 2, &v, 2);
        } else {
            for (LONG x = c.left; x < c.right; ++x) std::memcpy(p + x * 4, &value, 4);
        }
    }
    s_.note_change(c);
}

uint32_t SurfaceLock::pixel(int x, int y) const {
    const SurfaceFormat& f = s_.format_;
    // Outside the surface the result is 0, which is also a valid pixel value, so callers cannot
    // tell the two apart.
    if (x < 0 || y < 0 || x >= f.width || y >= f.height) return 0;
    const uint8_t* p = s_.pixels_.data() + static_cast<size_t>(y) * s_.pitch_;
    if (f.bits_per_pixel == 8) return p[x];
    if (f.bits_per_pixel == 16) {
        uint16_t v;
        std::memcpy(&v, p + x * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p + x * 4, 4);
    return v;
}

}  // namespace kestrova::display
