#pragma once
// Pictures shown over the screen surface without going through it: a video
// window's frames. The presenter composites each overlay in true colour over
// the converted surface, in every display mode, only inside the overlay's
// visible rectangles, so a menu or box above the window covers the video.
//
// An overlay has an area (screen coordinates) filled black and, inside it,
// the destination where its image is drawn 1:1 (the image is already at the
// destination's size). A windowed video has area == destination; a full
// screen one has the whole screen as area and the picture centred.
//
// The visible rectangles come from a clip function its owner gives (it
// asks the window system); refresh_clips() runs them, outside the surface
// lock, before each present and screenshot.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova::display {

struct OverlayImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom
};

class OverlayTable {
public:
    static OverlayTable& instance();

    using ClipFunction = std::function<std::vector<RECT>()>;
    // A new overlay, shown once it has an image.
    int add(ClipFunction clip);
    void remove(int id);
    // A new picture and place; marks the old and new areas changed.
    void set_image(int id, std::shared_ptr<const OverlayImage> image, const RECT& area, const RECT& dest);
    // Hides the overlay until the next set_image.
    void clear_image(int id);
    // Runs every clip function (no surface lock may be held); a changed clip
    // marks its area changed.
    void refresh_clips();
    // Composites every overlay over `area` of `out` (a frame of the
    // surface's size with `pitch` pixels a row).
    void compose(const RECT& area, uint32_t* out, int pitch, int out_width, int out_height);
    bool empty() const;
    // The parts of the screen the overlays' pictures cover now (the area of
    // each one with an image, inside its visible rectangles).
    std::vector<RECT> covered() const;

private:
    struct Entry {
        int id = 0;
        ClipFunction clip;
        std::vector<RECT> visible;
        std::shared_ptr<const OverlayImage> image;
        RECT area{}, dest{};
    };
    void mark_changed(const RECT& r);
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    int next_id_ = 1;
};

}  // namespace kestrova::display
