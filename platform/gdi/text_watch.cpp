// Test mode's notes of drawn text (text_watch.h). The notes live beside the
// pictures they were drawn into, keyed by the lowest byte of the picture's
// pixels, so that a DIB section and the DIB bits handed to StretchDIBits over
// the same memory are one picture. Everything here runs under the drawing
// layer's lock.
#include "platform/gdi/text_watch.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <utility>

#include "platform/backend/overlay.h"
#include "platform/backend/screen_surface.h"
#include "platform/base/code_page.h"
#include "platform/gdi/gdi_internal.h"

namespace kestrova::gdi {

namespace {

std::atomic<bool> g_watch{false};

using Note = TextNote;

struct Picture {
    int width = 0;
    int height = 0;
    int bpp = 0;
    unsigned added = 0;
    std::vector<Note> notes;
};

// Never destroyed: pictures freed during exit (the object table goes after
// any static of this file) still forget their notes here.
std::map<const uint8_t*, Picture>& pictures() {
    static auto* p = new std::map<const uint8_t*, Picture>;
    return *p;
}

std::vector<CutLine>& cut_lines() {
    static auto* c = new std::vector<CutLine>;
    return *c;
}

// DrawText runs outside the layer's lock and numbers its call here too.
std::atomic<unsigned> g_next_id{0};

// The DrawText being drawn on this thread: its lines' notes share its id.
struct CurrentCall {
    unsigned id = 0;
    std::string whole;
    bool has_box = false;
    RECT box{};  // logical coordinates of the DC
};
thread_local CurrentCall t_call;
thread_local bool t_inactive = false;
thread_local bool t_given = false;

const uint8_t* key_of(const Canvas& c) {
    if (!c.top || c.height <= 0) return nullptr;
    return c.stride >= 0 ? c.top : c.top + c.stride * (c.height - 1);
}

// The notes of a picture; a picture of another shape at the same memory
// (the old one freed) starts afresh.
Picture* picture_of(const Canvas& c, bool make) {
    const uint8_t* key = key_of(c);
    if (!key) return nullptr;
    auto& all = pictures();
    auto it = all.find(key);
    if (it == all.end()) {
        if (!make) return nullptr;
        it = all.emplace(key, Picture{}).first;
    }
    Picture& p = it->second;
    if (p.width != c.width || p.height != c.height || p.bpp != c.bpp) {
        p = Picture{};
        p.width = c.width;
        p.height = c.height;
        p.bpp = c.bpp;
    }
    return &p;
}

bool inside(const Canvas& c, POINT p) { return p.x >= 0 && p.y >= 0 && p.x < c.width && p.y < c.height; }

// Keeps the pixels of a note that still hold its ink.
void prune(const Canvas& c, Note& n) {
    std::erase_if(n.ink, [&](POINT p) { return !inside(c, p) || get_px(c, p.x, p.y) != n.value; });
}

void prune_all(const Canvas& c, Picture& p) {
    for (Note& n : p.notes) prune(c, n);
    std::erase_if(p.notes, [](const Note& n) { return n.ink.empty(); });
}

// Many drawings of a busy picture: its dead notes go, and past a bound the
// oldest ones.
void keep_bounded(const Canvas& c, Picture& p) {
    constexpr size_t kSweepAbove = 512, kMost = 4096;
    if (p.notes.size() < kSweepAbove || ++p.added % 128 != 0) return;
    prune_all(c, p);
    if (p.notes.size() > kMost) p.notes.erase(p.notes.begin(), p.notes.begin() + (p.notes.size() - kMost));
}

bool same_place(const Note& a, const Note& b) {
    return a.text == b.text && a.bounds.left == b.bounds.left && a.bounds.top == b.bounds.top &&
           a.bounds.right == b.bounds.right && a.bounds.bottom == b.bounds.bottom;
}

bool in_rect(POINT p, const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

void set_text_watch(bool on) {
    Guard g(gdi_mutex());
    g_watch = on;
    if (!on) {
        pictures().clear();
        cut_lines().clear();
    }
}

bool text_watch_on() { return g_watch; }

InactiveText::InactiveText(bool inactive) : was_(t_inactive) { t_inactive = t_inactive || inactive; }
InactiveText::~InactiveText() { t_inactive = was_; }

GivenColours::GivenColours(bool given) : was_(t_given) { t_given = t_given || given; }
GivenColours::~GivenColours() { t_given = was_; }

DrawTextCall::DrawTextCall(const std::string& whole) : active_(g_watch && t_call.id == 0) {
    if (!active_) return;
    t_call.id = ++g_next_id;
    t_call.whole = whole;
}

DrawTextCall::~DrawTextCall() {
    if (active_) t_call = CurrentCall{};
}

void DrawTextCall::line_box(const RECT& box) {
    if (!active_) return;
    t_call.has_box = true;
    t_call.box = box;
}

std::string ansi_of(const WCHAR* text, int n) {
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n) * 2 + 4, '\0');
    const int made = WideCharToMultiByte(CP_ACP, 0, text, n, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(static_cast<size_t>(std::max(made, 0)));
    return out;
}

void note_text_ink(const Target& t, std::string text, COLORREF colour, uint32_t value, std::vector<POINT> ink,
                   const RECT& bounds, int glyph_ink) {
    if (!g_watch) return;
    const int top = bounds.top, bottom = bounds.bottom;
    if (t_call.id && t_call.has_box && bottom > top) {
        // The line's rectangle in the picture's pixels; ink above or below
        // it is cut off (the clip is that rectangle).
        const RECT box{t_call.box.left + t.offset.x, t_call.box.top + t.offset.y, t_call.box.right + t.offset.x,
                       t_call.box.bottom + t.offset.y};
        auto& cut = cut_lines();
        const bool told = std::any_of(cut.begin(), cut.end(), [&](const CutLine& c) {
            return c.text == text && c.box.left == box.left && c.box.top == box.top;
        });
        if ((top < box.top || bottom > box.bottom) && !told) cut.push_back(CutLine{text, box, top, bottom});
    }
    if (ink.empty()) return;
    Picture* p = picture_of(t.canvas, true);
    if (!p) return;
    Note n;
    n.id = ++g_next_id;
    n.call = t_call.id ? t_call.id : n.id;
    n.whole = t_call.id ? t_call.whole : text;
    n.text = std::move(text);
    n.colour = rgb_only(colour);
    n.value = value;
    n.bounds = bounds;
    n.glyph_ink = glyph_ink;
    n.inactive = t_inactive;
    n.given = t_given;
    n.ink = std::move(ink);
    // The same text drawn again in the same place replaces its note.
    std::erase_if(p->notes, [&](const Note& old) { return same_place(old, n); });
    p->notes.push_back(std::move(n));
    keep_bounded(t.canvas, *p);
}

CarriedInk::CarriedInk(const Canvas& src, const RECT& src_rect, const RECT& dst_rect, bool mirrored)
    : src_rect_(src_rect), dst_rect_(dst_rect) {
    if (!g_watch || mirrored || src_rect.right - src_rect.left != dst_rect.right - dst_rect.left ||
        src_rect.bottom - src_rect.top != dst_rect.bottom - dst_rect.top)
        return;
    Picture* from = picture_of(src, false);
    if (!from) return;
    for (Note& n : from->notes) {
        if (n.bounds.right <= src_rect.left || n.bounds.left >= src_rect.right || n.bounds.bottom <= src_rect.top ||
            n.bounds.top >= src_rect.bottom)
            continue;
        prune(src, n);
        Note c = n;
        std::erase_if(c.ink, [&](POINT p) { return !in_rect(p, src_rect); });
        if (!c.ink.empty()) notes_.push_back(std::move(c));
    }
    std::erase_if(from->notes, [](const Note& n) { return n.ink.empty(); });
}

void CarriedInk::land(Target& dst, const std::function<uint32_t(uint32_t)>& convert) {
    if (notes_.empty()) return;
    Picture* to = picture_of(dst.canvas, true);
    if (!to) return;
    const int dx = dst_rect_.left - src_rect_.left, dy = dst_rect_.top - src_rect_.top;
    for (Note& c : notes_) {
        c.value = convert(c.value);
        // Only the pixels the transfer wrote with the ink's value hold it there.
        std::vector<POINT> landed;
        for (POINT p : c.ink) {
            const POINT q{p.x + dx, p.y + dy};
            if (inside(dst.canvas, q) && dst.visible(q.x, q.y) && get_px(dst.canvas, q.x, q.y) == c.value)
                landed.push_back(q);
        }
        if (landed.empty()) continue;
        c.ink = std::move(landed);
        c.bounds = RECT{c.bounds.left + dx, c.bounds.top + dy, c.bounds.right + dx, c.bounds.bottom + dy};
        // The same text at the same place (a copy moved elsewhere, a
        // picture scrolled onto itself, is a note of its own).
        auto same = std::find_if(to->notes.begin(), to->notes.end(), [&](const Note& old) { return same_place(old, c); });
        if (same != to->notes.end() && same->value == c.value) {
            // A part of the text copied again: its other pixels stay.
            std::erase_if(same->ink, [&](POINT p) { return in_rect(p, dst_rect_) && dst.visible(p.x, p.y); });
            same->ink.insert(same->ink.end(), c.ink.begin(), c.ink.end());
            same->id = c.id;
            same->given = c.given;
            continue;
        }
        if (same != to->notes.end()) to->notes.erase(same);
        to->notes.push_back(std::move(c));
    }
    keep_bounded(dst.canvas, *to);
}

void prune_painted(const Canvas& c, const RECT& r) {
    if (!g_watch) return;
    Picture* p = picture_of(c, false);
    if (!p) return;
    for (Note& n : p->notes)
        if (n.bounds.left < r.right && n.bounds.right > r.left && n.bounds.top < r.bottom && n.bounds.bottom > r.top)
            std::erase_if(n.ink, [&](POINT q) { return in_rect(q, r); });
    std::erase_if(p->notes, [](const Note& n) { return n.ink.empty(); });
}

void text_ink_painted(const void* lowest_byte, const RECT& r, const std::function<bool(int x, int y)>& painted) {
    if (!g_watch) return;
    Guard g(gdi_mutex());
    auto it = pictures().find(static_cast<const uint8_t*>(lowest_byte));
    if (it == pictures().end()) return;
    for (Note& n : it->second.notes)
        if (n.bounds.left < r.right && n.bounds.right > r.left && n.bounds.top < r.bottom && n.bounds.bottom > r.top)
            std::erase_if(n.ink, [&](POINT q) { return in_rect(q, r) && (!painted || painted(q.x, q.y)); });
    std::erase_if(it->second.notes, [](const Note& n) { return n.ink.empty(); });
}

void text_ink_painted_on_screen(const RECT& r) {
    if (!g_watch) return;
    Guard g(gdi_mutex());
    const uint8_t* key = nullptr;
    {
        display::SurfaceLock lock;
        key = lock.bits();
    }
    text_ink_painted(key, r);
}

void forget_text_ink(const Canvas& c) {
    const uint8_t* key = key_of(c);
    if (key) pictures().erase(key);
}

std::vector<ShownInk> shown_inks() {
    Guard g(gdi_mutex());
    std::vector<ShownInk> out;
    if (!g_watch) return out;
    // A film's pictures lie over the surface: what they cover is not seen.
    const std::vector<RECT> covered = display::OverlayTable::instance().covered();
    display::SurfaceLock lock;
    Canvas screen;
    screen.top = lock.bits();
    screen.stride = lock.pitch();
    screen.width = lock.width();
    screen.height = lock.height();
    screen.bpp = lock.bits_per_pixel();
    screen.rgb565 = screen.bpp == 16;
    screen.system_indices = screen.bpp == 8;
    Picture* p = picture_of(screen, false);
    if (!p) return out;
    prune_all(screen, *p);
    for (const Note& n : p->notes) {
        if (n.inactive) continue;
        const COLORREF c = colour_of_value(screen, n.value);
        const uint32_t shown = static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
        ShownInk s{n.text, n.call, n.whole, n.colour, shown, n.ink, n.bounds, n.glyph_ink, n.given};
        std::erase_if(s.ink, [&](POINT q) {
            return std::any_of(covered.begin(), covered.end(), [&](const RECT& r) { return in_rect(q, r); });
        });
        if (!s.ink.empty()) out.push_back(std::move(s));
    }
    return out;
}

std::vector<CutLine> take_cut_lines() {
    Guard g(gdi_mutex());
    std::vector<CutLine> out;
    out.swap(cut_lines());
    return out;
}

}  // namespace kestrova::gdi
