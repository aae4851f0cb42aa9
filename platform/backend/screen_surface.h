#pragma once
// The emulated screen: one surface of the current display mode. In 8-bit
// modes it holds palette indices that the system palette turns into colours
// only when presented, so a palette change recolours what is already drawn.
// 16-bit pixels are RGB 5-6-5, 32-bit pixels are 0x00RRGGBB (blue first in
// memory), as a Windows display stores them. Any thread draws into it while
// holding a SurfaceLock.
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/base/lock_order.h"
#include "platform/base/win_types.h"

namespace kestrova::display {

struct SurfaceFormat {
    int width = 640;
    int height = 480;
    int bits_per_pixel = 8;  // 8, 16 or 32
};

class SurfaceLock;

class ScreenSurface {
public:
    // The one screen of the program.
    static ScreenSurface& instance();

    // Resizes to a new mode; the contents become black (index 0).
    void set_format(const SurfaceFormat& format);
    SurfaceFormat format() const;

    // Whether anything changed since the last take_dirty(), and the bounding
    // rectangle of the changes (cleared by the call).
    bool dirty() const;
    bool take_dirty(RECT* bounds);
    // Marks the whole surface changed (palette changes, mode changes).
    void mark_all_dirty();
    // Counts every change (drawing, palette, mode): lets a backend see that
    // something happened without taking the dirty state.
    uint64_t change_count() const;

private:
    friend class SurfaceLock;
    ScreenSurface();
    void note_change(const RECT& r);

    mutable RankedRecursiveMutex mutex_{LockRank::screen_surface, "screen surface (platform/backend)"};
    SurfaceFormat format_;
    int pitch_ = 0;
    std::vector<uint8_t> pixels_;
    bool dirty_ = true;
    RECT dirty_rect_{};
    uint64_t changes_ = 1;
};

// Exclusive access to the surface's pixels. Writers report what they changed
// so presentation can skip idle frames.
class SurfaceLock {
public:
    SurfaceLock();
    explicit SurfaceLock(ScreenSurface& surface);
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

    uint8_t* bits() { return s_.pixels_.data(); }
    const uint8_t* bits() const { return s_.pixels_.data(); }
    uint8_t* row(int y) { return s_.pixels_.data() + static_cast<size_t>(y) * s_.pitch_; }
    int pitch() const { return s_.pitch_; }
    int width() const { return s_.format_.width; }
    int height() const { return s_.format_.height; }
    int bits_per_pixel() const { return s_.format_.bits_per_pixel; }

    // Reports a changed rectangle (clipped to the surface).
    void changed(const RECT& r);
    // Fills a rectangle with one pixel value (an index in 8-bit modes).
    void fill(const RECT& r, uint32_t value);
    // Reads one pixel value; 0 outside the surface.
    uint32_t pixel(int x, int y) const;

private:
    ScreenSurface& s_;
    std::lock_guard<RankedRecursiveMutex> guard_;
};

}  // namespace kestrova::display
