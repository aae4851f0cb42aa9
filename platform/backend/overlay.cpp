/*
 * Keeps the list of overlays and paints them over an already converted frame. An overlay shows
 * only when it has both an image from set_image() and visible rectangles from refresh_clips(), and
 * changes to either are reported to the screen surface as dirty areas. Two locks are involved: the
 * presenter calls compose() with the surface lock held, and compose() then takes mutex_. The other
 * methods therefore let go of mutex_ before mark_changed() takes the surface lock, since the
 * opposite order could deadlock.
 */
#include "platform/backend/overlay.h"

#include <algorithm>
#include <cstring>

#include "platform/backend/screen_surface.h"

namespace kestrova::display {

namespace {
// Stores the common part of a and b in out and tells whether it is non-empty. Each side is read
// before the same side is written, so out may be one of the inputs, as compose() does with clip.
bool cut(RECT& out, const RECT& a, const RECT& b) {
    out.left = std::max(a.left, b.left);
    out.top = std::max(a.top, b.top);
    out.right = std::min(a.right, b.right);
    out.bottom = std::min(a.bottom, b.bottom);
    return out.left < out.right && out.top < out.bottom;
}
}  // namespace

OverlayTable& OverlayTable::instance() {
    static auto* t = new OverlayTable;  // presenters may run during exit
    return *t;
}

int OverlayTable::add(ClipFunction clip) {
    std::lock_guard g(mutex_);
    Entry e;
    e.id = next_id_++;
    e.clip = std::move(clip);
    entries_.push_back(std::move(e));
    return entries_.back().id;
}

void OverlayTable::remove(int id) {
    RECT old{};
    {
        std::lock_guard g(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
        if (it == entries_.end()) return;
        // Without an image nothing was on the screen, so old stays empty and mark_changed()
        // ignores it.
        if (it->image) old = it->area;
        entries_.erase(it);
    }
    mark_changed(old);
}

void OverlayTable::set_image(int id, std::shared_ptr<const OverlayImage> image, const RECT& area, const RECT& dest) {
    RECT old{};
    {
        std::lock_guard g(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
        if (it == entries_.end()) return;
        if (it->image) old = it->area;
        it->image = std::move(image);
        it->area = area;
        it->dest = dest;
    }
    mark_changed(old);
    mark_changed(area);
}

void OverlayTable::clear_image(int id) {
    RECT old{};
    {
        std::lock_guard g(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
        // Clearing an overlay that is already hidden returns here and causes no repaint.
        if (it == entries_.end() || !it->image) return;
        old = it->area;
        it->image.reset();
    }
    mark_changed(old);
}

void OverlayTable::refresh_clips() {
    std::vector<std::pair<int, ClipFunction>> work;
    {
        std::lock_guard g(mutex_);
        // The clip functions are copied so they can run without mutex_; they are the owner's code
        // and may take their own time or call back into this table.
        for (auto& e : entries_) work.emplace_back(e.id, e.clip);
    }
    for (auto& [id, clip] : work) {
        // An overlay without a clip function gets no rectangles and so stays invisible.
        std::vector<RECT> rects = clip ? clip() : std::vector<RECT>{};
        RECT changed{};
        {
            std::lock_guard g(mutex_);
            // The entry is looked up again by id, because it may have been removed or moved within
            // the vector while the clip function ran.
            auto it = std::find_if(entries_.begin(), entries_.end(), [id = id](const Entry& e) { return e.id == id; });
            if (it == entries_.end()) continue;
            // The comparison depends on order: the same rectangles listed differently count as a
            // change and cost one extra repaint.
            bool same = rects.size() == it->visible.size() &&
                        std::equal(rects.begin(), rects.end(), it->visible.begin(), [](const RECT& a, const RECT& b) {
                            return std::memcmp(&a, &b, sizeof a) == 0;
                        });
            if (same) continue;
            it->visible = std::move(rects);
            if (it->image) changed = it->area;
        }
        mark_changed(changed);
    }
}

// Entries are painted in the order they were added, so a later overlay covers an earlier one where
// they overlap. `out` points at screen pixel (0,0), not at the corner of `area`.
void OverlayTable::compose(const RECT& area, uint32_t* out, int pitch, int out_width, int out_height) {
    std::lock_guard g(mutex_);
    RECT screen{0, 0, out_width, out_height};
    for (const Entry& e : entries_) {
        if (!e.image) continue;
        const OverlayImage& img = *e.image;
        for (const RECT& v : e.visible) {
            RECT part, clip;
            if (!cut(clip, v, area) || !cut(clip, clip, screen) || !cut(part, clip, e.area)) continue;
            for (int y = part.top; y < part.bottom; ++y) {
                uint32_t* row = out + static_cast<size_t>(y) * pitch;
                int iy = y - e.dest.top;
                bool in_rows = iy >= 0 && iy < img.height && y < e.dest.bottom;
                for (int x = part.left; x < part.right; ++x) {
                    int ix = x - e.dest.left;
                    if (in_rows && ix >= 0 && ix < img.width && x < e.dest.right) {
                        // The run of image pixels on this row, copied at once.
                        int end = std::min<int>({part.right, static_cast<int>(e.dest.right), e.dest.left + img.width});
                        // With part 10..50, dest 20..36 and an image 16 wide, x 10 to 19 turn
                        // black, one copy fills 20 to 35, and 36 to 49 turn black.
                        std::memcpy(row + x, img.pixels.data() + static_cast<size_t>(iy) * img.width + ix,
                                    static_cast<size_t>(end - x) * 4);
                        // The loop's ++x then goes on at `end`, the first pixel not copied.
                        x = end - 1;
                    } else {
                        row[x] = 0;
                    }
                }
            }
        }
    }
}

bool OverlayTable::empty() const {
    std::lock_guard g(mutex_);
    return entries_.empty();
}

// The rectangles are not merged or cut to the screen, so overlapping overlays can yield
// overlapping parts.
std::vector<RECT> OverlayTable::covered() const {
    std::lock_guard g(mutex_);
    std::vector<RECT> out;
    for (const Entry& e : entries_) {
        if (!e.image) continue;
        for (const RECT& v : e.visible) {
            RECT part;
            if (cut(part, v, e.area)) out.push_back(part);
        }
    }
    return out;
}

void OverlayTable::mark_changed(const RECT& r) {
    // Leaving before the lock is taken lets callers pass an empty rectangle for "nothing changed".
    if (r.left >= r.right || r.top >= r.bottom) return;
    SurfaceLock lock;
    lock.changed(r);
}

}  // namespace kestrova::display
