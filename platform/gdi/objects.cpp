// The table of live drawing objects, stock objects, pens, brushes and the
// object queries (GetObject, GetObjectType, DeleteObject).
#include <cstring>
#include <unordered_map>

#include "platform/backend/system_palette.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/ui/window.h"

namespace kestrova::gdi {

// Built on first use. It must be recursive because the entry points call each other while holding
// it, as CreateBrushIndirect does inside a metafile playback closure's callees.
RankedRecursiveMutex& gdi_mutex() {
    static RankedRecursiveMutex m(LockRank::gdi, "drawing layer (platform/gdi)");
    return m;
}

namespace {
// Owns each live object, keyed by the object's own address, which is also the handle callers see.
std::unordered_map<const void*, std::unique_ptr<Object>>& table() {
    static std::unordered_map<const void*, std::unique_ptr<Object>> t;
    return t;
}
void (*g_destroyed_listener)(void*) = nullptr;
}  // namespace

// The address is read before the pointer is moved away. No lock is taken here, so the caller must
// hold gdi_mutex().
void* register_object(std::unique_ptr<Object> object) {
    void* h = object.get();
    table()[h] = std::move(object);
    return h;
}

// Compares the handle with known addresses and does not dereference it, so a stale or foreign
// value simply finds nothing. The result is valid only while the lock is held.
Object* find_object(const void* handle) {
    if (!handle) return nullptr;
    auto it = table().find(handle);
    return it == table().end() ? nullptr : it->second.get();
}

void destroy_object(const void* handle) {
    auto it = table().find(handle);
    if (it == table().end()) return;
    // Moving the object out first means the listener can no longer find it in the table, while its
    // memory stays allocated until this function returns. The address therefore cannot be handed
    // to a new object during the notification.
    std::unique_ptr<Object> doomed = std::move(it->second);
    table().erase(it);
    notify_destroyed(const_cast<void*>(handle));
}

void notify_destroyed(void* handle) {
    if (g_destroyed_listener) g_destroyed_listener(handle);
}

// There is a single slot: a new listener replaces the old one, and null turns notification off.
void set_handle_destroyed_listener(void (*listener)(void* handle)) {
    Guard g(gdi_mutex());
    g_destroyed_listener = listener;
}

namespace {
// Both colour tables are searched alike; `rgb` reads one entry's components.
template <typename Entry, typename Rgb>
int nearest_in(const Entry* t, int count, COLORREF c, Rgb rgb) {
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    int best = 0;
    // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so the first entry is
    // always accepted. An empty table returns index 0.
    int best_d = 1 << 30;
    for (int i = 0; i < count; ++i) {
        auto [er, eg, eb] = rgb(t[i]);
        int dr = er - r, dg = eg - g, db = eb - b;
        int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index when two entries are equally near.
        if (d < best_d) {
            best_d = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}
}  // namespace

int nearest_entry(const RGBQUAD* t, int count, COLORREF c) {
    return nearest_in(t, count, c, [](const RGBQUAD& q) { return std::array<int, 3>{q.rgbRed, q.rgbGreen, q.rgbBlue}; });
}

int nearest_entry(const PALETTEENTRY* t, int count, COLORREF c) {
    return nearest_in(t, count, c,
                      [](const PALETTEENTRY& e) { return std::array<int, 3>{e.peRed, e.peGreen, e.peBlue}; });
}

// Returns a cached copy of the system palette as COLORREFs, refilled only when the palette's
// generation has moved on. The reference is to shared storage, so a later call may change its
// contents.
const std::array<COLORREF, 256>& system_colours() {
    static std::array<COLORREF, 256> colours{};
    static uint64_t generation = ~0ull;
    auto& sp = display::SystemPalette::instance();
    if (sp.generation() != generation) {
        PALETTEENTRY e[256];
        sp.get_entries(0, 256, e);
        for (int i = 0; i < 256; ++i) colours[i] = RGB(e[i].peRed, e[i].peGreen, e[i].peBlue);
        generation = sp.generation();
    }
    return colours;
}

// Turns a raw pixel value into a COLORREF according to the canvas depth. Indexed depths use the
// canvas's own colour table if it has one, and otherwise fixed or system colours.
COLORREF colour_of_value(const Canvas& c, uint32_t v) {
    switch (c.bpp) {
        case 1:
        case 4:
        case 8:
            if (c.table) {
                // An index past the end of a short table reads as black instead of running off the
                // table.
                if (static_cast<int>(v) >= c.table_size) return RGB(0, 0, 0);
                const RGBQUAD& q = c.table[v];
                return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
            }
            if (c.bpp == 1) return v ? RGB(255, 255, 255) : RGB(0, 0, 0);
            if (c.bpp == 4) {
                // A 4-bit device bitmap: the 16 standard colours.
                static const COLORREF vga[16] = {
                    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
                    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
                return vga[v & 15];
            }
            return system_colours()[v & 0xFF];
        case 16: {
            uint32_t r, g, b;
            if (c.rgb565) {
                r = (v >> 11) & 31;
                g = (v >> 5) & 63;
                b = v & 31;
                // The top bits are repeated in the freed low bits so that full intensity stays
                // full: 31 becomes 248 | 7 = 255, and green's 63 becomes 252 | 3 = 255. A plain
                // shift would stop at 248 and 252.
                return RGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
            }
            r = (v >> 10) & 31;
            g = (v >> 5) & 31;
            b = v & 31;
            return RGB((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
        }
        // Deeper pixels hold red in bits 16 to 23, the reverse of a COLORREF, so red and blue
        // change places here.
        default: return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
}

// Builds the 20-entry stock palette once, on first use, and marks it as already realised.
Palette* default_palette() {
    static Palette* p = [] {
        auto pal = std::make_unique<Palette>();
        pal->stock = true;
        for (UINT i = 0; i < 20; ++i) {
            // The static colours sit at both ends of the system palette: entries 0 to 9 use slots
            // 0 to 9, entry 10 uses 246 and entry 19 uses 255.
            UINT slot = i < 10 ? i : 236 + i;
            pal->entries.push_back(display::SystemPalette::static_colour(slot));
            pal->entries.back().peFlags = 0;
            pal->slots.push_back(static_cast<uint8_t>(slot));
        }
        pal->realised = true;
        return static_cast<Palette*>(register_object(std::move(pal)));
    }();
    return p;
}

namespace {

// Stores the style and width as given; CreatePen does the masking and clamping before it gets
// here.
void* make_pen(int style, int width, COLORREF colour, bool stock = false) {
    auto p = std::make_unique<Pen>();
    p->log.lopnStyle = static_cast<UINT>(style);
    p->log.lopnWidth = POINT{width, 0};
    p->log.lopnColor = colour;
    p->stock = stock;
    return register_object(std::move(p));
}

void* make_brush(UINT style, COLORREF colour, ULONG_PTR hatch, bool stock = false) {
    auto b = std::make_unique<Brush>();
    b->log = LOGBRUSH{style, colour, hatch};
    b->stock = stock;
    return register_object(std::move(b));
}

void* make_stock_font(int height, int weight, BYTE pitch, const char* face) {
    auto f = std::make_unique<Font>();
    f->log.lfHeight = height;
    f->log.lfWeight = weight;
    f->log.lfCharSet = ANSI_CHARSET;
    f->log.lfPitchAndFamily = pitch;
    // Copies at most 31 characters, which leaves the last byte of the 32-byte name for the
    // terminator.
    std::strncpy(f->log.lfFaceName, face, LF_FACESIZE - 1);
    f->stock = true;
    return register_object(std::move(f));
}

// Filled once, by the first GetStockObject call, which holds the lock. Slot 9 has no stock object
// and stays null.
struct StockObjects {
    void* objects[20]{};
    StockObjects() {
        objects[WHITE_BRUSH] = make_brush(BS_SOLID, RGB(255, 255, 255), 0, true);
        objects[LTGRAY_BRUSH] = make_brush(BS_SOLID, RGB(192, 192, 192), 0, true);
        objects[GRAY_BRUSH] = make_brush(BS_SOLID, RGB(128, 128, 128), 0, true);
        objects[DKGRAY_BRUSH] = make_brush(BS_SOLID, RGB(64, 64, 64), 0, true);
        objects[BLACK_BRUSH] = make_brush(BS_SOLID, RGB(0, 0, 0), 0, true);
        objects[NULL_BRUSH] = make_brush(BS_NULL, 0, 0, true);
        objects[WHITE_PEN] = make_pen(PS_SOLID, 1, RGB(255, 255, 255), true);
        objects[BLACK_PEN] = make_pen(PS_SOLID, 1, RGB(0, 0, 0), true);
        objects[NULL_PEN] = make_pen(PS_NULL, 1, 0, true);
        objects[OEM_FIXED_FONT] = make_stock_font(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
        objects[ANSI_FIXED_FONT] = make_stock_font(13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
        objects[ANSI_VAR_FONT] = make_stock_font(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        objects[SYSTEM_FONT] = make_stock_font(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
        // Shares the handle of SYSTEM_FONT instead of making a second font, as DC_BRUSH and DC_PEN
        // do below with the white brush and black pen.
        objects[DEVICE_DEFAULT_FONT] = objects[SYSTEM_FONT];
        objects[DEFAULT_PALETTE] = default_palette();
        objects[SYSTEM_FIXED_FONT] = make_stock_font(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
        objects[DEFAULT_GUI_FONT] = make_stock_font(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        objects[DC_BRUSH] = objects[WHITE_BRUSH];
        objects[DC_PEN] = objects[BLACK_PEN];
    }
};

StockObjects& stock() {
    static StockObjects s;
    return s;
}

}  // namespace
}  // namespace kestrova::gdi

using namespace kestrova::gdi;

HGDIOBJ GetStockObject(int index) {
    Guard g(gdi_mutex());
    if (index < 0 || index >= 20) return nullptr;
    return stock().objects[index];
}

// Refuses DCs and metafiles, which have their own ways to be freed, and a bitmap that is still
// selected into a DC.
BOOL DeleteObject(HGDIOBJ object) {
    Guard g(gdi_mutex());
    Object* o = find_object(object);
    if (!o || o->kind == Kind::dc || o->kind == Kind::metafile) return FALSE;
    // Reports success without removing anything, so code that deletes whatever it was given can
    // carry on.
    if (o->stock) return TRUE;  // stock objects live for the whole program
    if (o->kind == Kind::bitmap && static_cast<Bitmap*>(o)->selected_in) return FALSE;
    destroy_object(object);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) {
    Guard g(gdi_mutex());
    Object* o = find_object(object);
    if (!o) return 0;
    switch (o->kind) {
        case Kind::pen: return OBJ_PEN;
        case Kind::brush: return OBJ_BRUSH;
        case Kind::font: return OBJ_FONT;
        case Kind::bitmap: return OBJ_BITMAP;
        case Kind::palette: return OBJ_PAL;
        case Kind::region: return OBJ_REGION;
        case Kind::metafile: return OBJ_METAFILE;
        case Kind::dc: {
            Dc* dc = static_cast<Dc*>(o);
            // Recording DCs are told apart by the flag set at creation, the same one
            // close_metafile_dc checks.
            if (dc->type == DcType::metafile) return dc->enhanced ? OBJ_ENHMETADC : OBJ_METADC;
            return dc->type == DcType::memory ? OBJ_MEMDC : OBJ_DC;
        }
    }
    return 0;
}

// Copies out an object's description, returning the number of bytes written or 0 for an unknown
// handle or unsupported kind.
int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    Guard g(gdi_mutex());
    Object* o = find_object(object);
    if (!o) return 0;
    // Without a buffer the answer is the size needed. Otherwise the copy is cut to the caller's
    // size, and a zero or negative size writes nothing.
    auto give = [&](const void* data, int n) {
        if (!out) return n;
        int k = size < n ? size : n;
        if (k <= 0) return 0;
        std::memcpy(out, data, static_cast<size_t>(k));
        return k;
    };
    switch (o->kind) {
        case Kind::pen: return give(&static_cast<Pen*>(o)->log, sizeof(LOGPEN));
        case Kind::brush: return give(&static_cast<Brush*>(o)->log, sizeof(LOGBRUSH));
        case Kind::font: return give(&static_cast<Font*>(o)->log, sizeof(LOGFONTA));
        case Kind::palette: {
            // A palette reports only its entry count as one WORD, not the entries themselves.
            WORD n = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
            return give(&n, sizeof n);
        }
        case Kind::bitmap: {
            Bitmap* b = static_cast<Bitmap*>(o);
            // Starts zeroed, so fields not set below read as zero. For a device bitmap 17 pixels
            // wide at 1 bit, the row size is (17 + 15) / 16 * 2 = 4 bytes.
            DIBSECTION ds{};
            ds.dsBm.bmType = 0;
            ds.dsBm.bmWidth = b->width;
            ds.dsBm.bmHeight = b->height;
            // Device bitmaps report word-aligned rows, DIB sections their own.
            ds.dsBm.bmWidthBytes = b->dib ? b->stride : ((b->width * b->bpp + 15) / 16) * 2;
            ds.dsBm.bmPlanes = 1;
            ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bpp);
            ds.dsBm.bmBits = b->dib ? b->bits : nullptr;
            // The long form needs both a DIB section and room for all of it; a smaller buffer gets
            // the BITMAP part alone. A size query with a null buffer is also decided by the size
            // argument.
            if (!b->dib || size < static_cast<int>(sizeof(DIBSECTION))) return give(&ds.dsBm, sizeof(BITMAP));
            ds.dsBmih = b->header;
            std::memcpy(ds.dsBitfields, b->masks, sizeof ds.dsBitfields);
            return give(&ds, sizeof ds);
        }
        default: return 0;
    }
}

BOOL UnrealizeObject(HGDIOBJ object) {
    Guard g(gdi_mutex());
    Object* o = find_object(object);
    if (!o) return FALSE;
    // Only palettes have this state; for any other live object the call succeeds and changes
    // nothing.
    if (o->kind == Kind::palette) static_cast<Palette*>(o)->realised = false;
    return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    Guard g(gdi_mutex());
    // Widths below 1, including 0, become 1. Style bits above the low four are dropped, so 0x10001
    // is stored as PS_DASH.
    return static_cast<HPEN>(make_pen(style & PS_STYLE_MASK, width < 1 ? 1 : width, colour));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return nullptr;
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    Guard g(gdi_mutex());
    return static_cast<HBRUSH>(make_brush(BS_SOLID, colour, 0));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
    Guard g(gdi_mutex());
    // Checked on creation, so hatch brushes made here carry one of the six HS_ values.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    return static_cast<HBRUSH>(make_brush(BS_HATCHED, colour, static_cast<ULONG_PTR>(hatch)));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    Guard g(gdi_mutex());
    Bitmap* bm = find<Bitmap>(bitmap, Kind::bitmap);
    if (!bm || bm->width <= 0 || bm->height <= 0) return nullptr;
    auto p = std::make_shared<Pattern>();
    // The brush keeps a copy: later changes of the bitmap do not reach it.
    int w = bm->width < 64 ? bm->width : 64;
    int h = bm->height < 64 ? bm->height : 64;
    p->width = w;
    p->height = h;
    p->bpp = bm->bpp;
    Canvas c = canvas_of(bm);
    p->device_indices = c.system_indices;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels are stored row by row, so (x, y) is at y * w + x in both lists. The raw value
            // is kept beside its colour, which is resolved now and so does not follow later
            // changes to the colour table.
            uint32_t v = get_px(c, x, y);
            p->values.push_back(v);
            p->colours.push_back(colour_of_value(c, v));
        }
    auto b = std::make_unique<Brush>();
    // Records the source handle for GetObjectA; the pixels come from the pattern, so the brush
    // does not need the bitmap to stay alive.
    b->log = LOGBRUSH{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
    b->pattern = std::move(p);
    return static_cast<HBRUSH>(register_object(std::move(b)));
}

// Passes each supported style to its own creator. BS_NULL returns the shared stock brush, not a
// new object, and other styles yield null.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    switch (brush->lbStyle) {
        case BS_SOLID: return CreateSolidBrush(brush->lbColor);
        case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
        case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
        default: return nullptr;
    }
}

// Makes one brush per colour index and hands out the same handle from then on. The colour is read
// when the index is first asked for.
HBRUSH GetSysColorBrush(int index) {
    Guard g(gdi_mutex());
    static std::unordered_map<int, void*> brushes;
    auto it = brushes.find(index);
    if (it != brushes.end()) return static_cast<HBRUSH>(it->second);
    // Marked as stock so that DeleteObject leaves it alone; deleting it would leave a dangling
    // handle in the cache.
    void* b = make_brush(BS_SOLID, GetSysColor(index), 0, true);
    brushes[index] = b;
    return static_cast<HBRUSH>(b);
}

BOOL GdiFlush() { return TRUE; }
