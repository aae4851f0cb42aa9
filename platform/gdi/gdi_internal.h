#pragma once
// Inside the drawing layer: the objects behind the handles, the pixel
// targets drawing lands on, and the colour rules shared by every operation.
// Every public call takes the layer's one lock; objects are checked against
// the table of live objects, so a stale or foreign handle is refused.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/screen_surface.h"
#include "platform/base/byte_order.h"
#include "platform/base/lock_order.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/gdi_seam.h"
#include "platform/ui/rect_region.h"

namespace kestrova::gdi {

using ui::RectRegion;

// The layer's one lock (lock_order.h: LockRank::gdi). It also guards the
// framework's handle maps (afx_gdi.cpp), which are filled from object
// queries and emptied from object destruction, both under this lock.
RankedRecursiveMutex& gdi_mutex();
using Guard = std::lock_guard<RankedRecursiveMutex>;

enum class Kind { pen, brush, font, bitmap, palette, region, dc, metafile };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
};

// Registers a new object and answers its handle.
void* register_object(std::unique_ptr<Object> object);
Object* find_object(const void* handle);
template <class T>
T* find(const void* handle, Kind kind) {
    Object* o = find_object(handle);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
void destroy_object(const void* handle);

struct Pen : Object {
    Pen() : Object(Kind::pen) {}
    LOGPEN log{};
};

struct Pattern {
    int width = 0;
    int height = 0;
    int bpp = 0;                     // of the bitmap it was made from
    bool device_indices = false;     // 8-bit values are system palette slots
    std::vector<uint32_t> values;    // the bitmap's own pixel values, top row first
    std::vector<COLORREF> colours;   // the same as colours (mono: 0 black, 1 white)
};

struct Brush : Object {
    Brush() : Object(Kind::brush) {}
    LOGBRUSH log{};
    std::shared_ptr<Pattern> pattern;
};

struct FontFace;  // font.cpp
struct Font : Object {
    Font() : Object(Kind::font) {}
    LOGFONTA log{};
    std::shared_ptr<FontFace> face;  // resolved on first use
};

struct Palette : Object {
    Palette() : Object(Kind::palette) {}
    std::vector<PALETTEENTRY> entries;
    // Logical entry -> system palette slot, as last realised (or matched).
    std::vector<uint8_t> slots;
    bool realised = false;
    bool foreground = false;  // its slots are owned in the system palette
};

struct Region : Object {
    Region() : Object(Kind::region) {}
    RectRegion rgn;
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::bitmap) {}
    ~Bitmap() override;
    int width = 0;
    int height = 0;   // positive
    int bpp = 1;
    bool dib = false;  // a DIB section (else a device bitmap)
    bool top_down = false;
    bool rgb565 = false;
    int stride = 0;    // bytes per stored row, a multiple of 4
    std::vector<uint8_t> storage;
    uint8_t* bits = nullptr;  // first stored row
    std::vector<RGBQUAD> table;  // DIB sections of 8 bits or fewer
    BITMAPINFOHEADER header{};
    DWORD masks[3]{};
    void* selected_in = nullptr;  // the DC holding it

    uint8_t* row(int y) { return bits + static_cast<ptrdiff_t>(top_down ? y : height - 1 - y) * stride; }
};

struct Metafile;  // metafile.cpp

enum class DcType { memory, display, metafile };

struct DcState {
    void* pen = nullptr;
    void* brush = nullptr;
    void* font = nullptr;
    void* palette = nullptr;
    void* bitmap = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF bk = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretch = BLACKONWHITE;
    int poly_fill = ALTERNATE;
    UINT align = TA_LEFT | TA_TOP;
    int char_extra = 0;
    POINT pos{};
    POINT window_org{};
    POINT viewport_org{};
    POINT brush_org{};
    std::optional<RectRegion> user_clip;  // device coordinates of the DC
    bool palette_background = false;
};

struct Dc : Object {
    Dc() : Object(Kind::dc) {}
    DcType type = DcType::memory;
    HWND hwnd = nullptr;
    ui::DcKind ui_kind = ui::DcKind::screen;
    POINT origin{};      // screen position of device (0, 0), display DCs
    RectRegion visible;  // screen coordinates, display DCs
    uint64_t layout = 0;
    bool enhanced = false;
    DcState s;
    std::vector<DcState> saved;
    std::shared_ptr<Metafile> recording;
    void* attribute_dc = nullptr;
};

// A block of pixels drawing lands on or reads from.
struct Canvas {
    uint8_t* top = nullptr;  // row 0 (the top row)
    ptrdiff_t stride = 0;    // from one row to the one below
    int width = 0;
    int height = 0;
    int bpp = 8;
    bool rgb565 = false;
    const RGBQUAD* table = nullptr;  // colour table (DIBs of 8 bits or fewer)
    int table_size = 0;
    bool system_indices = false;     // 8-bit values are system palette slots

    uint8_t* row(int y) const { return top + stride * y; }
};

inline uint32_t get_px(const Canvas& c, int x, int y) {
    const uint8_t* r = c.row(y);
    switch (c.bpp) {
        case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4: return (x & 1) ? (r[x >> 1] & 0x0Fu) : (r[x >> 1] >> 4);
        case 8: return r[x];
        case 16: return kestrova::load_le16(r + 2 * x);
        case 24: return static_cast<uint32_t>(r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16));
        default: return static_cast<uint32_t>(r[4 * x] | (r[4 * x + 1] << 8) | (r[4 * x + 2] << 16));
    }
}

inline void put_px(const Canvas& c, int x, int y, uint32_t v) {
    uint8_t* r = c.row(y);
    switch (c.bpp) {
        case 1: {
            uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
            r[x >> 3] = static_cast<uint8_t>((v & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit));
            break;
        }
        case 4:
            if (x & 1) r[x >> 1] = static_cast<uint8_t>((r[x >> 1] & 0xF0) | (v & 0x0F));
            else r[x >> 1] = static_cast<uint8_t>((r[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
            break;
        case 8: r[x] = static_cast<uint8_t>(v); break;
        case 16: kestrova::store_le16(r + 2 * x, static_cast<uint16_t>(v)); break;
        case 24:
            r[3 * x] = static_cast<uint8_t>(v);
            r[3 * x + 1] = static_cast<uint8_t>(v >> 8);
            r[3 * x + 2] = static_cast<uint8_t>(v >> 16);
            break;
        default:
            r[4 * x] = static_cast<uint8_t>(v);
            r[4 * x + 1] = static_cast<uint8_t>(v >> 8);
            r[4 * x + 2] = static_cast<uint8_t>(v >> 16);
            r[4 * x + 3] = 0;
            break;
    }
}

inline uint32_t value_mask(int bpp) { return bpp >= 32 ? 0x00FFFFFFu : bpp == 24 ? 0xFFFFFFu : (1u << bpp) - 1u; }

// Colours of pixel values of a canvas, and the value nearest a colour.
COLORREF colour_of_value(const Canvas& c, uint32_t value);
int nearest_entry(const RGBQUAD* table, int count, COLORREF colour);
int nearest_entry(const PALETTEENTRY* table, int count, COLORREF colour);
inline COLORREF rgb_only(COLORREF c) { return c & 0x00FFFFFFu; }
inline uint32_t pack_direct(const Canvas& c, COLORREF colour) {
    uint32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    if (c.bpp == 16) return c.rgb565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3) : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    return (r << 16) | (g << 8) | b;
}

// The canvas value nearest a colour under the layer's colour rule (gdi.h),
// with `pal` the DC's selected palette (null: the default one). When
// `prefer` names an entry of exactly that colour it wins over an earlier
// duplicate, so identical tables map index to index.
uint32_t match_colour(const Canvas& c, Palette* pal, COLORREF colour, int prefer = -1);

// Pixel values of one canvas turned into values of another.
class Converter {
public:
    Converter(const Canvas& src, const Canvas& dst, Palette* dst_palette, bool colour_match_same_depth);
    uint32_t operator()(uint32_t v);
    bool identity() const { return mode_ == Mode::same; }

private:
    enum class Mode { same, lut, direct, match };
    Mode mode_ = Mode::same;
    Canvas src_, dst_;
    Palette* pal_;
    std::vector<uint32_t> lut_;
    COLORREF last_in_ = CLR_INVALID;
    uint32_t last_out_ = 0;
};

// A DIB handed in as header and bits, seen as a canvas (colours resolved
// through the DC's palette for DIB_PAL_COLORS). False for a header the
// layer cannot draw (compressed, unknown depth).
struct DibView {
    Canvas canvas;
    std::vector<RGBQUAD> table;
    bool bottom_up = true;
};
bool view_dib(const BITMAPINFO* info, const void* bits, UINT usage, Dc* dc, DibView& out);

// The system palette as colours (refreshed when it changes).
const std::array<COLORREF, 256>& system_colours();
// The 20 static colours as the default palette's entries.
Palette* default_palette();

// A DC opened for one operation: its canvas, clip (canvas pixels) and the
// offset from logical coordinates to canvas pixels. Display targets hold
// the surface lock until finished and report what changed.
class Target {
public:
    Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    ~Target();

    bool open(Dc* dc);
    Dc* dc = nullptr;
    Canvas canvas;
    RectRegion clip;
    RECT clip_box{};
    POINT offset{};  // canvas pixel = logical + offset

    // The canvas value that shows a colour on this target (the layer's
    // colour rule, gdi.h).
    uint32_t value(COLORREF colour);
    bool visible(int x, int y) const;  // canvas pixel inside the clip
    void touched(const RECT& r);       // canvas pixels

private:
    std::unique_ptr<display::SurfaceLock> lock_;
    RECT dirty_{};
    bool any_dirty_ = false;
    bool single_rect_ = false;
    COLORREF last_colour_ = CLR_INVALID;
    uint32_t last_value_ = 0;
    uint64_t last_gen_ = 0;
};

Dc* find_dc(HDC hdc);
Bitmap* selected_bitmap(Dc* dc);
// A canvas over a bitmap's pixels.
Canvas canvas_of(Bitmap* bm);
// Refreshes a display DC's visible region after windows moved.
void refresh_visible(Dc* dc);

// Raster operations on pixel values.
uint32_t rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d);
inline uint32_t rop2(int mode, uint32_t pen, uint32_t d) {
    uint32_t r = 0;
    int t = mode - 1;
    if (t & 1) r |= ~pen & ~d;
    if (t & 2) r |= ~pen & d;
    if (t & 4) r |= pen & ~d;
    if (t & 8) r |= pen & d;
    return r;
}

// Brush fill of a canvas span, honouring the DC's brush origin.
struct BrushPaint {
    bool none = true;
    bool solid = true;
    uint32_t value = 0;
    std::vector<uint32_t> pattern;  // canvas values, pattern_w x pattern_h
    int pattern_w = 0;
    int pattern_h = 0;
    POINT org{};
    uint32_t at(int x, int y) const {
        if (solid) return value;
        int px = ((x - org.x) % pattern_w + pattern_w) % pattern_w;
        int py = ((y - org.y) % pattern_h + pattern_h) % pattern_h;
        return pattern[static_cast<size_t>(py) * pattern_w + px];
    }
};
BrushPaint brush_paint(Target& t, void* brush_handle);
// Fills canvas rectangle r (already in canvas pixels) with the brush
// through the raster operation (ternary code byte), inside the clip.
void fill_canvas_rect(Target& t, const RECT& r, const BrushPaint& brush, uint8_t rop);

// Text and fonts (font.cpp).
struct GlyphRun;
std::shared_ptr<FontFace> face_for(Font* font);
Font* selected_font(Dc* dc);

// Metafile recording (metafile.cpp): on a metafile DC the call is kept
// for playback (as a call of the same function on the target DC) and true
// is answered: the caller draws nothing. Selections record a copy of the
// object's description.
bool record_call(Dc* dc, std::function<void(HDC)> call);
void record_select(Dc* dc, Object* object);
// An origin call of a recording, applied on top of the target's origins as
// they were when playback began.
void playback_origin(HDC target, bool viewport, int x, int y, bool relative);

// Called with the handle of every destroyed object.
void notify_destroyed(void* handle);

// Test mode's notes of drawn text (text_watch.h), made by the text calls and
// carried by the transfers; nothing happens while the watch is off.
// The lines of one DrawText, while it draws them: each line's notes share
// the call and its whole text, and a line's ink is checked against its box.
class DrawTextCall {
public:
    explicit DrawTextCall(const std::string& whole);
    ~DrawTextCall();
    DrawTextCall(const DrawTextCall&) = delete;
    DrawTextCall& operator=(const DrawTextCall&) = delete;
    // The rectangle (logical coordinates) the next lines must keep their ink in.
    void line_box(const RECT& box);

private:
    bool active_;
};
std::string ansi_of(const WCHAR* text, int n);
// A text call painted `ink` (picture pixels, holding `value`); `bounds`
// encloses all of its glyphs' ink, clipped or not, `glyph_ink` pixels.
void note_text_ink(const Target& t, std::string text, COLORREF colour, uint32_t value, std::vector<POINT> ink,
                   const RECT& bounds, int glyph_ink);
// One text call's note: the pixels of a picture that hold its ink.
struct TextNote {
    unsigned id = 0;    // the drawing it came from; carried copies keep it
    unsigned call = 0;  // the DrawText it was a line of, else its own id
    std::string text;
    std::string whole;
    COLORREF colour = 0;
    uint32_t value = 0;  // the picture's value of its ink
    RECT bounds{};       // the whole text as drawn, in the picture's pixels
    int glyph_ink = 0;   // how many pixels all its glyphs' ink takes, clipped or not
    bool inactive = false;  // drawn by an inactive control
    bool given = false;     // in colours its screen fixes (GivenColours)
    std::vector<POINT> ink;
};
// The notes of the text in a rectangle of a picture, taken before a
// transfer copies it (the transfer may paint over them: a picture copied
// onto itself), and landed where the transfer put the pixels. Only straight
// copies carry notes: a stretched or mirrored picture is not read as text.
class CarriedInk {
public:
    CarriedInk(const Canvas& src, const RECT& src_rect, const RECT& dst_rect, bool mirrored);
    // After the transfer into the target, each value turned by `convert`.
    void land(Target& dst, const std::function<uint32_t(uint32_t)>& convert);

private:
    std::vector<TextNote> notes_;
    RECT src_rect_{};
    RECT dst_rect_{};
};
// A picture's pixels are freed.
void forget_text_ink(const Canvas& c);
// Pixels of r (canvas pixels) are written whatever they held.
void prune_painted(const Canvas& c, const RECT& r);
// Whether a raster operation's result leaves the destination's pixel out.
inline bool rop_overwrites(uint8_t code) { return (((code >> 1) ^ code) & 0x55) == 0; }

// WM_PALETTECHANGED to every top-level window, outside the layer's lock.
void broadcast_palette_changed(HWND from);

}  // namespace kestrova::gdi
