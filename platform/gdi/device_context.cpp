// Device contexts: display DCs handed to the window system, memory DCs,
// saved states, origins, object selection and the colour rule of targets.
#include <cstring>

#include "platform/backend/system_palette.h"
#include "platform/gdi/printing.h"
#include "platform/gdi/drawing_host.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/ui/display_mode.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"

namespace kestrova::gdi {

namespace {

// The pixel is registered once, on first use, and then shared by all the memory DCs that hold it.
// That sharing works because it is marked as stock: SelectObject does not tie a stock bitmap to a
// single DC, so many DCs can have it selected at the same time.
Bitmap* default_bitmap() {
    // What a new memory DC holds: one monochrome pixel, as on Windows.
    static Bitmap* b = [] {
        auto bm = std::make_unique<Bitmap>();
        bm->stock = true;
        bm->width = bm->height = 1;
        bm->bpp = 1;
        // Four bytes for a single pixel, since rows of a Windows bitmap are padded to a multiple
        // of 32 bits.
        bm->stride = 4;
        bm->storage.assign(4, 0);
        bm->bits = bm->storage.data();
        return static_cast<Bitmap*>(register_object(std::move(bm)));
    }();
    return b;
}

// Fills in only the handles that need a live stock object; the bitmap slot is left to
// CreateCompatibleDC. RestoreDC falls back to the same four stock objects, so a change of default
// here has to be made there too.
void init_state(DcState& s) {
    s.pen = GetStockObject(BLACK_PEN);
    s.brush = GetStockObject(WHITE_BRUSH);
    s.font = GetStockObject(SYSTEM_FONT);
    s.palette = GetStockObject(DEFAULT_PALETTE);
}

HDC create_display_dc(const ui::WindowDcRequest& req) {
    Guard g(gdi_mutex());
    auto dc = std::make_unique<Dc>();
    dc->type = DcType::display;
    dc->hwnd = req.hwnd;
    dc->ui_kind = req.kind;
    dc->origin = req.origin;
    dc->visible = req.clip;
    // Stamps the DC with the layout its clip and origin were computed for. refresh_visible
    // compares this number with the current generation and recomputes both only when windows have
    // moved since.
    dc->layout = ui::layout_generation();
    init_state(dc->s);
    return static_cast<HDC>(register_object(std::move(dc)));
}

// A handle that is unknown, or that names a memory or metafile DC, is ignored, so this path can
// destroy nothing but display DCs.
void release_display_dc(HDC hdc) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (dc && dc->type == DcType::display) destroy_object(hdc);
}

BOOL erase_background(HWND hwnd, HDC hdc, HBRUSH brush) {
    if (!hdc) return FALSE;
    RECT r{};
    GetClientRect(hwnd, &r);
    return FillRect(hdc, &r, brush) ? TRUE : FALSE;
}

// Copies the region out while the mutex is held, so the caller can go on using its copy after the
// region object changes or is deleted. When the handle is not a region, out is left untouched and
// the result is false.
bool read_region(HRGN h, RectRegion& out) {
    Guard g(gdi_mutex());
    Region* r = find<Region>(h, Kind::region);
    if (!r) return false;
    out = r->rgn;
    return true;
}

}  // namespace

namespace {

// Bridge through which the window code obtains and releases DCs, reads regions and erases
// backgrounds. It holds no state of its own: each call goes straight to a function above, and
// those take the mutex where they touch the object table.
class GdiDrawingHost : public ui::DrawingHost {
public:
    HDC CreateWindowDc(const ui::WindowDcRequest& req) override { return create_display_dc(req); }
    void ReleaseWindowDc(HDC hdc) override { release_display_dc(hdc); }
    bool ReadRegion(HRGN h, ui::RectRegion& out) override { return read_region(h, out); }
    BOOL EraseBackground(HWND hwnd, HDC hdc, HBRUSH brush) override { return erase_background(hwnd, hdc, brush); }
};

}  // namespace

ui::DrawingHost& drawing_host() {
    static GdiDrawingHost host;
    return host;
}

// Yields null for a handle that is not a DC, which callers turn into their own failure value. The
// callers here hold the GDI mutex for as long as they use the pointer, because DeleteDC on another
// thread would destroy the object behind it.
Dc* find_dc(HDC hdc) { return find<Dc>(hdc, Kind::dc); }

// Falls back to the shared one-pixel bitmap when the handle in the state no longer names a bitmap,
// so callers need no null check.
Bitmap* selected_bitmap(Dc* dc) {
    Bitmap* b = find<Bitmap>(dc->s.bitmap, Kind::bitmap);
    return b ? b : default_bitmap();
}

// Describes the bitmap's pixels without copying them. The canvas borrows the pixel memory and the
// colour table, so it must not outlive the bitmap, and the table must not be resized while the
// canvas is in use.
Canvas canvas_of(Bitmap* bm) {
    Canvas c;
    c.width = bm->width;
    c.height = bm->height;
    c.bpp = bm->bpp;
    c.rgb565 = bm->rgb565;
    if (bm->top_down) {
        c.top = bm->bits;
        c.stride = bm->stride;
    } else {
        // A bottom-up bitmap stores its last row first. Starting at the last stored row and
        // stepping backwards lets drawing code count rows from the top in both layouts. With
        // height 3 and stride 4, top is bits + 8 and the stride is -4, so row 2 lands on bits + 0.
        c.top = bm->bits + static_cast<ptrdiff_t>(bm->height - 1) * bm->stride;
        c.stride = -static_cast<ptrdiff_t>(bm->stride);
    }
    if (bm->dib && bm->bpp <= 8) {
        c.table = bm->table.data();
        c.table_size = static_cast<int>(bm->table.size());
    }
    // An 8-bit device bitmap has no table of its own; its pixel values are indices into the system
    // palette, just as on an 8-bit screen. match_colour then goes through the DC's logical palette
    // instead of a table.
    c.system_indices = !bm->dib && bm->bpp == 8;
    return c;
}

// Brings the clip and origin of a window DC up to date when the window layout has changed since
// they were computed. DCs without a window keep what they were created with. Target::open and
// GetDCOrgEx call this before they read either value.
void refresh_visible(Dc* dc) {
    if (dc->type != DcType::display || !dc->hwnd) return;
    if (dc->ui_kind == ui::DcKind::paint) return;  // the paint area is fixed at BeginPaint
    uint64_t now = ui::layout_generation();
    if (now == dc->layout) return;
    // Every kind but the whole-window one is measured against the client area. Region and origin
    // must be taken for the same area, or drawing would be shifted against its clip.
    bool client = dc->ui_kind != ui::DcKind::window;
    dc->visible = ui::visible_region(dc->hwnd, client);
    dc->origin = client ? ui::client_origin(dc->hwnd) : ui::window_origin(dc->hwnd);
    dc->layout = now;
}

// Reports the collected dirty area once, when drawing ends, while the surface is still locked. A
// target that changed nothing reports nothing, so opening one just to read pixels causes no screen
// update.
Target::~Target() {
    if (lock_ && any_dirty_) lock_->changed(dirty_);
}

// Prepares everything a drawing call needs: the pixels, the clip in canvas coordinates and the
// offset from logical to canvas coordinates. It fails for a null DC, so the result of find_dc can
// be passed in unchecked, and for a metafile, which has no pixels. On a display DC the surface
// stays locked for the target's lifetime.
bool Target::open(Dc* d) {
    dc = d;
    if (!d || d->type == DcType::metafile) return false;
    POINT base{};
    if (d->type == DcType::display) {
        refresh_visible(d);
        lock_ = std::make_unique<display::SurfaceLock>();
        canvas.top = lock_->bits();
        canvas.stride = lock_->pitch();
        canvas.width = lock_->width();
        canvas.height = lock_->height();
        canvas.bpp = lock_->bits_per_pixel();
        canvas.rgb565 = canvas.bpp == 16;
        canvas.system_indices = canvas.bpp == 8;
        clip = d->visible;
        base = d->origin;
    } else {
        canvas = canvas_of(selected_bitmap(d));
        clip = RectRegion(RECT{0, 0, canvas.width, canvas.height});
    }
    // The user's clip is kept relative to the DC's origin, so it is shifted by the origin before
    // it is combined with the visible area. The shift is done on a copy; working on the stored
    // region would move it again with each drawing call.
    if (d->s.user_clip) {
        RectRegion uc = *d->s.user_clip;
        uc.offset(base.x, base.y);
        clip.intersect(uc);
    }
    // The last cut to the canvas bounds is what allows pixel writes after a visible() test: a
    // window partly off the screen, or a large user clip, could otherwise lead to addresses
    // outside the pixel memory.
    clip.intersect(RECT{0, 0, canvas.width, canvas.height});
    clip_box = clip.bounds();
    single_rect_ = clip.rects().size() == 1;
    // For a window at 100 with viewport origin 5 and window origin 20, the offset is 100 + 5 - 20
    // = 85, so logical x 30 is drawn at canvas x 115.
    offset = POINT{base.x + d->s.viewport_org.x - d->s.window_org.x, base.y + d->s.viewport_org.y - d->s.window_org.y};
    return true;
}

// Tests the bounding box first, which rejects most outside points cheaply. If the clip is one
// rectangle, the box is the clip and the search through the region can be skipped.
bool Target::visible(int x, int y) const {
    if (x < clip_box.left || y < clip_box.top || x >= clip_box.right || y >= clip_box.bottom) return false;
    return single_rect_ || clip.contains(x, y);
}

// Grows one bounding rectangle around all changes, cut to the clip box, for the destructor to
// report. Callers may therefore pass unclipped rectangles. Memory DCs have no lock and need no
// reporting.
void Target::touched(const RECT& r) {
    if (!lock_) return;
    RECT c{};
    if (!ui::intersect_rect(c, r, clip_box)) return;
    if (!any_dirty_) {
        dirty_ = c;
        any_dirty_ = true;
        return;
    }
    if (c.left < dirty_.left) dirty_.left = c.left;
    if (c.top < dirty_.top) dirty_.top = c.top;
    if (c.right > dirty_.right) dirty_.right = c.right;
    if (c.bottom > dirty_.bottom) dirty_.bottom = c.bottom;
}

// Turns a COLORREF into the pixel value for a canvas. A high byte of 1 marks a palette index in
// the low 16 bits instead of an RGB colour. Direct formats pack the colour, tables and palettes
// are searched for the nearest entry, and prefer names an index to keep if its colour matches
// exactly.
uint32_t match_colour(const Canvas& c, Palette* pal, COLORREF colour, int prefer) {
    if (c.bpp > 8) {
        if ((colour >> 24) == 1) {
            UINT i = colour & 0xFFFF;
            if (!pal) pal = default_palette();
            if (i < pal->entries.size()) colour = RGB(pal->entries[i].peRed, pal->entries[i].peGreen, pal->entries[i].peBlue);
        }
        return pack_direct(c, colour);
    }
    if (!pal) pal = default_palette();
    bool indexed = (colour >> 24) == 1;
    if (c.table) {
        if (indexed) {
            UINT i = colour & 0xFFFF;
            if (static_cast<int>(i) < c.table_size) return i;
            if (i >= pal->entries.size()) return 0;
            const PALETTEENTRY& e = pal->entries[i];
            colour = RGB(e.peRed, e.peGreen, e.peBlue);
        }
        colour = rgb_only(colour);
        // A table may hold the same colour twice. If entries 3 and 9 are both pure red and prefer
        // is 9, the answer stays 9, where a plain search could settle on the other one.
        if (prefer >= 0 && prefer < c.table_size) {
            const RGBQUAD& q = c.table[prefer];
            if (RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) == colour) return static_cast<uint32_t>(prefer);
        }
        return static_cast<uint32_t>(nearest_entry(c.table, c.table_size, colour));
    }
    if (c.bpp == 8) {
        int n = static_cast<int>(pal->entries.size());
        int j = -1;
        if (indexed) {
            j = static_cast<int>(colour & 0xFFFF);
            if (j >= n) j = 0;
        } else {
            colour = rgb_only(colour);
            if (prefer >= 0 && prefer < n) {
                const PALETTEENTRY& e = pal->entries[static_cast<size_t>(prefer)];
                if (RGB(e.peRed, e.peGreen, e.peBlue) == colour) j = prefer;
            }
            if (j < 0) j = nearest_entry(pal->entries.data(), n, colour);
        }
        // A realised palette already knows which system slot each of its entries was given, so the
        // slot is the pixel value. Without that mapping, the entry's colour is matched against the
        // 256 current system colours.
        if (pal->realised && j < static_cast<int>(pal->slots.size())) return pal->slots[static_cast<size_t>(j)];
        const PALETTEENTRY& e = pal->entries[static_cast<size_t>(j)];
        const auto& sys = system_colours();
        RGBQUAD q[256];
        for (int i = 0; i < 256; ++i) q[i] = RGBQUAD{GetBValue(sys[i]), GetGValue(sys[i]), GetRValue(sys[i]), 0};
        return static_cast<uint32_t>(nearest_entry(q, 256, RGB(e.peRed, e.peGreen, e.peBlue)));
    }
    // 1- and 4-bit device bitmaps: the nearest of their fixed colours.
    int n = 1 << c.bpp;
    RGBQUAD q[16];
    for (int i = 0; i < n; ++i) {
        COLORREF k = colour_of_value(c, static_cast<uint32_t>(i));
        q[i] = RGBQUAD{GetBValue(k), GetGValue(k), GetRValue(k), 0};
    }
    return static_cast<uint32_t>(nearest_entry(q, n, rgb_only(colour)));
}

// Direct colours are packed at once, as they depend on no palette. Other results are remembered
// for the last colour, because drawing tends to ask for the same one repeatedly. The system
// palette's generation is part of the key, since a palette change can give the same colour another
// index.
uint32_t Target::value(COLORREF colour) {
    if (canvas.bpp > 8 && (colour >> 24) != 1) return pack_direct(canvas, colour);
    uint64_t gen = display::SystemPalette::instance().generation();
    if (colour == last_colour_ && gen == last_gen_) return last_value_;
    Palette* pal = dc ? find<Palette>(dc->s.palette, Kind::palette) : nullptr;
    last_value_ = match_colour(canvas, pal, colour);
    last_colour_ = colour;
    last_gen_ = gen;
    return last_value_;
}

}  // namespace kestrova::gdi

using namespace kestrova::gdi;

// The given DC is only checked for being alive; nothing is copied from it. Null is accepted and
// gives the same result: a DC with default objects and the one-pixel bitmap, so a real bitmap must
// be selected before drawing is of use.
HDC CreateCompatibleDC(HDC hdc) {
    Guard g(gdi_mutex());
    if (hdc && !find_dc(hdc)) return nullptr;
    auto dc = std::make_unique<Dc>();
    dc->type = DcType::memory;
    init_state(dc->s);
    dc->s.bitmap = default_bitmap();
    return static_cast<HDC>(register_object(std::move(dc)));
}

HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
    // Only the display: "DISPLAY" gives a DC of the whole screen.
    if (!driver || strcasecmp(driver, "DISPLAY") != 0) return nullptr;
    kestrova::ui::WindowDcRequest req;
    auto f = kestrova::display::ScreenSurface::instance().format();
    req.clip = RectRegion(RECT{0, 0, f.width, f.height});
    return create_display_dc(req);
}

BOOL DeleteDC(HDC hdc) {
    kestrova::gdi::forget_printer_dc(hdc);
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return FALSE;
    // Frees the bitmap for selection elsewhere. If the mark stayed, SelectObject would go on
    // refusing it on behalf of a DC that no longer exists.
    if (Bitmap* b = find<Bitmap>(dc->s.bitmap, Kind::bitmap)) b->selected_in = nullptr;
    destroy_object(hdc);
    return TRUE;
}

// Pushes a copy of the whole state and returns its level, counted from 1; 0 means failure. The
// copy holds handles and does not keep the objects alive, which is why RestoreDC checks them
// again.
int SaveDC(HDC hdc) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return 0;
    record_call(dc, [](HDC target) { SaveDC(target); });
    dc->saved.push_back(dc->s);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return FALSE;
    int n = static_cast<int>(dc->saved.size());
    // Negative levels count back from the newest. With three saved states, -1 becomes 3 and -3
    // becomes 1, while -4 becomes 0 and is refused below.
    if (level < 0) level = n + 1 + level;
    if (level < 1 || level > n) return FALSE;
    int relative = level - (n + 1);  // playback targets have their own stack
    record_call(dc, [relative](HDC target) { RestoreDC(target, relative); });
    void* before = dc->s.bitmap;
    dc->s = dc->saved[static_cast<size_t>(level - 1)];
    // Drops the restored level together with all newer ones: going back to level 1 of 3 leaves the
    // stack empty. The state has to be copied out first, as this destroys it.
    dc->saved.resize(static_cast<size_t>(level - 1));
    // A state can only bring back objects that still exist.
    if (!find_object(dc->s.pen)) dc->s.pen = GetStockObject(BLACK_PEN);
    if (!find_object(dc->s.brush)) dc->s.brush = GetStockObject(WHITE_BRUSH);
    if (!find_object(dc->s.font)) dc->s.font = GetStockObject(SYSTEM_FONT);
    if (!find_object(dc->s.palette)) dc->s.palette = GetStockObject(DEFAULT_PALETTE);
    if (dc->type == DcType::memory && before != dc->s.bitmap) {
        if (Bitmap* b = find<Bitmap>(before, Kind::bitmap)) b->selected_in = nullptr;
        Bitmap* now = find<Bitmap>(dc->s.bitmap, Kind::bitmap);
        if (!now) dc->s.bitmap = default_bitmap();
        else now->selected_in = hdc;
    }
    return TRUE;
}

// Puts the object into the slot for its kind and returns the handle that was there, so the caller
// can select it back later. A region is different: it becomes the clip, and the result is the
// region type code from SelectClipRgn.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    Object* o = find_object(object);
    if (!dc || !o) return nullptr;
    if (o->kind == Kind::pen || o->kind == Kind::brush || o->kind == Kind::font) record_select(dc, o);
    auto swap = [&](void*& slot) {
        void* old = slot;
        slot = object;
        return old;
    };
    switch (o->kind) {
        case Kind::pen: return swap(dc->s.pen);
        case Kind::brush: return swap(dc->s.brush);
        case Kind::font: return swap(dc->s.font);
        case Kind::bitmap: {
            if (dc->type != DcType::memory) return nullptr;
            Bitmap* b = static_cast<Bitmap*>(o);
            if (b->selected_in && b->selected_in != hdc) return nullptr;
            // The old bitmap's mark is cleared before the new one is set. Reversed, selecting the
            // bitmap that is already in this DC would leave it unmarked, and a second DC could
            // take it.
            if (Bitmap* old = find<Bitmap>(dc->s.bitmap, Kind::bitmap)) old->selected_in = nullptr;
            if (!b->stock) b->selected_in = hdc;
            return swap(dc->s.bitmap);
        }
        case Kind::region: return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
        default: return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN: return dc->s.pen;
        case OBJ_BRUSH: return dc->s.brush;
        case OBJ_FONT: return dc->s.font;
        case OBJ_PAL: return dc->s.palette;
        case OBJ_BITMAP: return dc->type == DcType::memory ? dc->s.bitmap : nullptr;
        default: return nullptr;
    }
}

// The lock covers only the check of the handle and is released before the printer and the screen
// are asked.
int GetDeviceCaps(HDC hdc, int index) {
    {
        Guard g(gdi_mutex());
        if (!find_dc(hdc)) return 0;
    }
    // A printer's DC answers for its page.
    if (int value = 0; kestrova::gdi::printer_device_caps(hdc, index, &value)) return value;
    // The screen surface is the device: its format answers for the mode.
    auto f = kestrova::display::ScreenSurface::instance().format();
    switch (index) {
        case HORZRES: return f.width;
        case VERTRES: return f.height;
        case BITSPIXEL: return f.bits_per_pixel;
        case PLANES: return 1;
        case SIZEPALETTE: return f.bits_per_pixel == 8 ? 256 : 0;
        case NUMRESERVED: return f.bits_per_pixel == 8 ? 20 : 0;
        default: return kestrova::ui::screen_device_caps(index);
    }
}

HWND WindowFromDC(HDC hdc) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    return dc ? dc->hwnd : nullptr;
}

namespace {
// Shared body of the origin setters: the member pointer picks the field, and relative chooses
// between adding and replacing. The old value is stored before the change. For a metafile, the
// brush origin is replayed through the api function, while the other two origins go through
// playback_origin.
BOOL set_point(HDC hdc, POINT DcState::*field, int x, int y, bool relative, LPPOINT old,
              BOOL (*api)(HDC, int, int, LPPOINT)) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return FALSE;
    if (field == &DcState::brush_org) record_call(dc, [api, x, y](HDC target) { api(target, x, y, nullptr); });
    else {
        bool viewport = field == &DcState::viewport_org;
        // Played back relative to the target's own origins.
        record_call(dc, [viewport, x, y, relative](HDC target) { playback_origin(target, viewport, x, y, relative); });
    }
    POINT& p = dc->s.*field;
    if (old) *old = p;
    if (relative) {
        p.x += x;
        p.y += y;
    } else {
        p = POINT{x, y};
    }
    return TRUE;
}
BOOL get_point(HDC hdc, POINT DcState::*field, LPPOINT out) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->s.*field;
    return TRUE;
}
}  // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) { return set_point(hdc, &DcState::viewport_org, x, y, false, old, SetViewportOrgEx); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out) { return get_point(hdc, &DcState::viewport_org, out); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) { return set_point(hdc, &DcState::viewport_org, dx, dy, true, old, OffsetViewportOrgEx); }
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) { return set_point(hdc, &DcState::window_org, x, y, false, old, SetWindowOrgEx); }
BOOL GetWindowOrgEx(HDC hdc, LPPOINT out) { return get_point(hdc, &DcState::window_org, out); }
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) { return set_point(hdc, &DcState::window_org, dx, dy, true, old, OffsetWindowOrgEx); }
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) { return set_point(hdc, &DcState::brush_org, x, y, false, old, SetBrushOrgEx); }
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out) { return get_point(hdc, &DcState::pos, out); }

// Success returns the previous mode, which can only have been MM_TEXT, so nothing is stored. Zero
// reports a bad handle or a refused mode.
int SetMapMode(HDC hdc, int mode) {
    Guard g(gdi_mutex());
    if (!find_dc(hdc)) return 0;
    return mode == MM_TEXT ? MM_TEXT : 0;  // only pixels are served
}
int GetMapMode(HDC hdc) {
    Guard g(gdi_mutex());
    return find_dc(hdc) ? MM_TEXT : 0;
}

// Inverse of LPtoDP. With window origin 10 and viewport origin 30, device 50 becomes logical 30,
// and LPtoDP turns 30 back into 50. Device points here are relative to the DC's own origin, which
// Target::open adds separately.
BOOL DPtoLP(HDC hdc, LPPOINT points, int count) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || (count > 0 && !points)) return FALSE;
    for (int i = 0; i < count; ++i) {
        points[i].x += dc->s.window_org.x - dc->s.viewport_org.x;
        points[i].y += dc->s.window_org.y - dc->s.viewport_org.y;
    }
    return TRUE;
}

BOOL LPtoDP(HDC hdc, LPPOINT points, int count) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || (count > 0 && !points)) return FALSE;
    for (int i = 0; i < count; ++i) {
        points[i].x += dc->s.viewport_org.x - dc->s.window_org.x;
        points[i].y += dc->s.viewport_org.y - dc->s.window_org.y;
    }
    return TRUE;
}

BOOL GetDCOrgEx(HDC hdc, LPPOINT out) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !out) return FALSE;
    refresh_visible(dc);
    *out = dc->type == DcType::display ? dc->origin : POINT{};
    return TRUE;
}

// Attributes.
namespace {
// Shared body of the attribute setters. It returns the previous value, or fail for a bad handle.
// The api argument is the public setter itself, so that playback repeats the call on its target
// DC. Values are not checked here; setters with a limited range test them first.
template <class T>
T set_attr(HDC hdc, T DcState::*field, T value, T fail, T (*api)(HDC, T)) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return fail;
    T old = dc->s.*field;
    dc->s.*field = value;
    record_call(dc, [api, value](HDC target) { api(target, value); });
    return old;
}
template <class T>
T get_attr(HDC hdc, T DcState::*field, T fail) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    return dc ? dc->s.*field : fail;
}
}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF c) { return set_attr(hdc, &DcState::text, c, CLR_INVALID, SetTextColor); }
COLORREF GetTextColor(HDC hdc) { return get_attr(hdc, &DcState::text, CLR_INVALID); }
COLORREF SetBkColor(HDC hdc, COLORREF c) { return set_attr(hdc, &DcState::bk, c, CLR_INVALID, SetBkColor); }
COLORREF GetBkColor(HDC hdc) { return get_attr(hdc, &DcState::bk, CLR_INVALID); }
int SetBkMode(HDC hdc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return set_attr(hdc, &DcState::bk_mode, mode, 0, SetBkMode);
}
int GetBkMode(HDC hdc) { return get_attr(hdc, &DcState::bk_mode, 0); }
int SetROP2(HDC hdc, int mode) {
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return set_attr(hdc, &DcState::rop2, mode, 0, SetROP2);
}
int GetROP2(HDC hdc) { return get_attr(hdc, &DcState::rop2, 0); }
int SetStretchBltMode(HDC hdc, int mode) { return set_attr(hdc, &DcState::stretch, mode, 0, SetStretchBltMode); }
int GetStretchBltMode(HDC hdc) { return get_attr(hdc, &DcState::stretch, 0); }
int SetPolyFillMode(HDC hdc, int mode) { return set_attr(hdc, &DcState::poly_fill, mode, 0, SetPolyFillMode); }
UINT SetTextAlign(HDC hdc, UINT align) { return set_attr(hdc, &DcState::align, align, GDI_ERROR, SetTextAlign); }
UINT GetTextAlign(HDC hdc) { return get_attr(hdc, &DcState::align, GDI_ERROR); }
// The error value is the lowest integer instead of 0, because 0 and small negative numbers are
// valid extra spacings.
int SetTextCharacterExtra(HDC hdc, int extra) {
    return set_attr(hdc, &DcState::char_extra, extra, static_cast<int>(0x80000000u), SetTextCharacterExtra);
}
int GetTextCharacterExtra(HDC hdc) { return get_attr(hdc, &DcState::char_extra, static_cast<int>(0x80000000u)); }

// Converts the colour to a pixel value and back, which gives the colour that drawing would really
// leave on this DC. No pixel is written.
COLORREF GetNearestColor(HDC hdc, COLORREF colour) {
    Guard g(gdi_mutex());
    Target t;
    if (!t.open(find_dc(hdc))) return CLR_INVALID;
    return colour_of_value(t.canvas, t.value(colour));
}
