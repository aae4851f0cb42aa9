// Block transfers and raster operations: BitBlt, StretchBlt, PatBlt,
// StretchDIBits, SetDIBitsToDevice, and the brush fills they share.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/text_watch.h"
#include "platform/ui/window.h"

namespace kestrova::gdi {

// Combines whole pixel values bit by bit. The inverting codes also set bits above the pixel's
// depth, so callers mask the result before storing it.
uint32_t rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    switch (code) {
        case 0xCC: return s;
        case 0xF0: return p;
        case 0x88: return s & d;
        case 0xEE: return s | d;
        case 0x66: return s ^ d;
        case 0x55: return ~d;
        case 0x00: return 0;
        case 0xFF: return ~0u;
        case 0x5A: return p ^ d;
        case 0x33: return ~s;
        default: break;
    }
    // Any other code from its truth table: bit (p << 2 | s << 1 | d).
    uint32_t r = 0;
    // Each set bit of the code adds one combination of inputs that yields 1. Code 0x22 has bits 1
    // and 5 set: d without s, first without p and then with it, so the result is d & ~s.
    for (int i = 0; i < 8; ++i) {
        if (!(code & (1 << i))) continue;
        uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        r |= term;
    }
    return r;
}

namespace {

// On the 8-bit screen a colour that one of the system's reserved entries
// holds is drawn with that entry: a mask's white is then all ones and its
// black all zeros, so that SRCAND and SRCINVERT leave what lies under a
// transparent picture alone, whatever other entries of the palette selected
// hold the same colour.
uint32_t static_entry_of(const Canvas& c, uint32_t value) {
    // The reserved entries belong to the 8-bit screen format. A canvas with a table of its own
    // gives its indices other meanings, so its values pass through.
    if (c.bpp != 8 || c.table || value >= 256) return value;
    const auto& sys = system_colours();
    const COLORREF colour = sys[value];
    // Covers entries 0 to 9 and 246 to 255. Black and white come first, so they win if another
    // reserved entry holds the same colour.
    for (uint32_t i : {0u, 255u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 246u, 247u, 248u, 249u, 250u, 251u, 252u, 253u, 254u})
        if (sys[i] == colour) return i;
    return value;
}

// The source matters if flipping its bit in the truth table changes the outcome, so entries two
// apart are compared. For 0xCC they differ; for 0x55, which just inverts the destination, they
// agree and the result is 0.
bool uses_source(DWORD rop) { return ((rop >> 2) ^ rop) & 0x330000u; }
// The same test for the pattern, whose bit has weight 4: the two halves of the code are compared.
// 0xF0 differs, 0xCC does not.
bool uses_pattern(DWORD rop) { return ((rop >> 4) ^ rop) & 0x0F0000u; }
uint8_t rop_code(DWORD rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }

// Fills x0 up to but not including x1 without clipping. The caller must pass a span inside the
// canvas with x0 below x1, as the length is turned into an unsigned size.
void fill_span_fast(const Canvas& c, int y, int x0, int x1, uint32_t v) {
    uint8_t* r = c.row(y);
    switch (c.bpp) {
        case 8: std::memset(r + x0, static_cast<int>(v & 0xFF), static_cast<size_t>(x1 - x0)); return;
        case 32: {
            uint32_t* p = reinterpret_cast<uint32_t*>(r) + x0;
            // The fourth byte of a 32-bit pixel is kept at 0, as copy_rows also does.
            for (int x = x0; x < x1; ++x) *p++ = v & 0x00FFFFFFu;
            return;
        }
        default:
            for (int x = x0; x < x1; ++x) put_px(c, x, y, v);
    }
}

}  // namespace

// Turns a brush handle into values ready for the target canvas, so the fill loops need no further
// colour matching. A null style or a handle that finds no brush returns with none still set, and
// operations that need a pattern then draw nothing.
BrushPaint brush_paint(Target& t, void* handle) {
    BrushPaint b;
    auto small = reinterpret_cast<ULONG_PTR>(handle);
    // Fills work in canvas pixels. On a display DC its origin is added, so a pattern stays aligned
    // with the DC's own area wherever that lies on the canvas.
    POINT base = t.dc && t.dc->type == DcType::display ? t.dc->origin : POINT{};
    b.org = POINT{base.x + (t.dc ? t.dc->s.brush_org.x : 0), base.y + (t.dc ? t.dc->s.brush_org.y : 0)};
    // Small numbers are not looked up as handles. A value of 6 stands for system colour 5, since
    // callers add 1 to keep colour 0 apart from null.
    if (small >= 1 && small <= 31) {
        // (HBRUSH)(COLOR_x + 1): the system colour's brush.
        b.none = false;
        b.value = t.value(GetSysColor(static_cast<int>(small) - 1));
        return b;
    }
    Brush* br = find<Brush>(handle, Kind::brush);
    if (!br || br->log.lbStyle == BS_NULL) return b;
    b.none = false;
    if (br->log.lbStyle == BS_SOLID) {
        b.value = t.value(br->log.lbColor);
        return b;
    }
    b.solid = false;
    if (br->log.lbStyle == BS_HATCHED) {
        b.pattern_w = b.pattern_h = 8;
        uint32_t ink = t.value(br->log.lbColor);
        // The gaps of a hatch take the DC's background colour, or white without a DC.
        uint32_t paper = t.value(t.dc ? t.dc->s.bk : RGB(255, 255, 255));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = false;
                switch (br->log.lbHatch) {
                    // Lines sit on the last row or column of the 8 by 8 cell, which repeats to
                    // cover the area. Cells are pushed row by row, so y has to be the outer loop.
                    case HS_HORIZONTAL: on = y == 7; break;
                    case HS_VERTICAL: on = x == 7; break;
                    case HS_FDIAGONAL: on = x == y; break;
                    case HS_BDIAGONAL: on = x == 7 - y; break;
                    case HS_CROSS: on = x == 7 || y == 7; break;
                    default: on = x == y || x == 7 - y; break;
                }
                b.pattern.push_back(on ? ink : paper);
            }
        return b;
    }
    const Pattern& p = *br->pattern;
    b.pattern_w = p.width;
    b.pattern_h = p.height;
    // A pattern counts as monochrome only if it has 1 bit and no device indices. It then takes its
    // two colours from the DC now, so the same brush can look different in another DC.
    bool mono = p.bpp == 1 && !p.device_indices && p.colours.size() == p.values.size();
    for (size_t i = 0; i < p.values.size(); ++i) {
        if (p.bpp == 1 && mono && t.dc) {
            // A monochrome pattern paints text colour for 0 and background for 1.
            b.pattern.push_back(t.value(p.values[i] ? t.dc->s.bk : t.dc->s.text));
        } else if (p.device_indices && t.canvas.bpp == 8) {
            // Device indices are already values for the 8-bit canvas; matching their colours could
            // move them to another entry of the same colour.
            b.pattern.push_back(p.values[i]);
        } else {
            b.pattern.push_back(t.value(p.colours[i]));
        }
    }
    return b;
}

// Fills r, given in canvas pixels, within the target's clip. It serves operations without a
// source, so rop3 gets 0 for s.
void fill_canvas_rect(Target& t, const RECT& r, const BrushPaint& brush, uint8_t code) {
    bool needs_pattern = ((code >> 4) ^ code) & 0x0F;
    // A missing brush stops just the codes that use it; 0x55 still inverts the destination.
    if (needs_pattern && brush.none) return;
    uint32_t mask = value_mask(t.canvas.bpp);
    const bool overwrites = text_watch_on() && rop_overwrites(code);
    // A code that reads the destination depends on each pixel being visited once: p ^ d applied
    // twice gives d back, so overlapping clip rectangles would undo it.
    for (const RECT& c : t.clip.rects()) {
        RECT a{};
        if (!ui::intersect_rect(a, r, c)) continue;
        if (overwrites) prune_painted(t.canvas, a);
        for (int y = a.top; y < a.bottom; ++y) {
            if (code == 0xF0 && brush.solid) {
                fill_span_fast(t.canvas, y, a.left, a.right, brush.value);
                continue;
            }
            for (int x = a.left; x < a.right; ++x) {
                uint32_t p = needs_pattern ? brush.at(x, y) : 0;
                uint32_t d = get_px(t.canvas, x, y);
                // The mask removes bits above the canvas depth. Inverting 0x0F gives 0xFFFFFFF0,
                // of which an 8-bit canvas keeps 0xF0.
                put_px(t.canvas, x, y, rop3(code, p, 0, d) & mask);
            }
        }
        t.touched(a);
    }
}

namespace {

// One transfer: destination rectangle (canvas pixels of t) from a source
// canvas sampled with nearest pixels, values converted before the ROP.
struct Transfer {
    // Both canvases are held by reference, so the Target and the source view must outlive the
    // Transfer.
    Target& dst;
    const Canvas& src;
    // Callers pass it through ordered_rect, so by then left is not beyond right and any flip is
    // carried by the two flags.
    RECT src_rect;  // source canvas pixels, may be mirrored (right < left)
    RECT dst_rect;  // destination canvas pixels, ordered
    bool mirror_x = false;
    bool mirror_y = false;
};

// The general path: stretches, mirrors, converts and combines in two passes. The first fills a
// buffer the size of the destination rectangle with converted source pixels; the second applies
// the operation inside the clip.
template <class Convert>
void run_transfer(Transfer& tr, Convert&& convert, DWORD rop, const BrushPaint& brush) {
    uint8_t code = rop_code(rop);
    bool pattern = uses_pattern(rop);
    if (pattern && brush.none) return;
    int dw = tr.dst_rect.right - tr.dst_rect.left;
    int dh = tr.dst_rect.bottom - tr.dst_rect.top;
    int sw = tr.src_rect.right - tr.src_rect.left;
    int sh = tr.src_rect.bottom - tr.src_rect.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    // The source is read whole first, so a DC blitting onto itself reads
    // the pixels as they were before the transfer.
    std::vector<uint32_t> cols(static_cast<size_t>(dw));
    std::vector<int> src_x(static_cast<size_t>(dw));
    for (int i = 0; i < dw; ++i) {
        // Maps a destination column to its nearest source column, in 64 bits as the product may
        // not fit in an int. Stretching 2 columns to 5 picks 0, 0, 0, 1, 1, or 1, 1, 1, 0, 0 when
        // mirrored.
        int k = static_cast<int>((static_cast<int64_t>(i) * sw) / dw);
        src_x[static_cast<size_t>(i)] = tr.mirror_x ? tr.src_rect.right - 1 - k : tr.src_rect.left + k;
    }
    std::vector<uint32_t> buffer(static_cast<size_t>(dw) * static_cast<size_t>(dh));
    // Marks the positions that had a source pixel. A separate flag is needed because 0 is also a
    // valid pixel value.
    std::vector<uint8_t> present(buffer.size());
    for (int j = 0; j < dh; ++j) {
        int k = static_cast<int>((static_cast<int64_t>(j) * sh) / dh);
        int sy = tr.mirror_y ? tr.src_rect.bottom - 1 - k : tr.src_rect.top + k;
        if (sy < 0 || sy >= tr.src.height) continue;
        for (int i = 0; i < dw; ++i) {
            int sx = src_x[static_cast<size_t>(i)];
            if (sx < 0 || sx >= tr.src.width) continue;
            size_t at = static_cast<size_t>(j) * dw + i;
            buffer[at] = convert(get_px(tr.src, sx, sy));
            present[at] = 1;
        }
    }
    uint32_t mask = value_mask(tr.dst.canvas.bpp);
    const bool overwrites = text_watch_on() && rop_overwrites(code);
    for (const RECT& c : tr.dst.clip.rects()) {
        RECT a{};
        if (!ui::intersect_rect(a, tr.dst_rect, c)) continue;
        if (overwrites) prune_painted(tr.dst.canvas, a);
        for (int y = a.top; y < a.bottom; ++y) {
            // The buffer is laid out by the whole destination rectangle and not by the clipped
            // part, so positions are taken from its top left corner.
            size_t row = static_cast<size_t>(y - tr.dst_rect.top) * dw;
            for (int x = a.left; x < a.right; ++x) {
                size_t at = row + (x - tr.dst_rect.left);
                if (!present[at]) continue;  // outside the source: left alone
                uint32_t s = buffer[at];
                // A plain copy skips reading the destination, and its values are already converted
                // to the canvas format.
                if (code == 0xCC) {
                    put_px(tr.dst.canvas, x, y, s);
                    continue;
                }
                uint32_t p = pattern ? brush.at(x, y) : 0;
                put_px(tr.dst.canvas, x, y, rop3(code, p, s, get_px(tr.dst.canvas, x, y)) & mask);
            }
        }
        tr.dst.touched(a);
    }
}

// SRCCOPY between canvases of one format, unstretched and unmirrored, from
// inside the source: rows copied whole per clip rectangle. False (nothing
// done) when the transfer needs the general path, or when the two canvases
// share memory (the general path reads the whole source first).
bool copy_rows(Transfer& tr) {
    const Canvas& sc = tr.src;
    const Canvas& dc = tr.dst.canvas;
    // Below 8 bits several pixels share a byte, so rows can't be copied by byte offset.
    if (tr.mirror_x || tr.mirror_y || sc.bpp != dc.bpp || sc.bpp < 8 || sc.rgb565 != dc.rgb565) return false;
    const int w = tr.dst_rect.right - tr.dst_rect.left, h = tr.dst_rect.bottom - tr.dst_rect.top;
    // An empty rectangle counts as done, which saves the caller the general path.
    if (w <= 0 || h <= 0) return true;
    if (tr.src_rect.right - tr.src_rect.left != w || tr.src_rect.bottom - tr.src_rect.top != h) return false;
    // A source rectangle that reaches outside its canvas needs the general path, which leaves the
    // unmatched destination pixels as they are.
    if (tr.src_rect.left < 0 || tr.src_rect.top < 0 || tr.src_rect.right > sc.width || tr.src_rect.bottom > sc.height)
        return false;
    // Finds the lowest and the end address of a canvas. Bottom-up canvases have their first row at
    // the highest address, hence the min and max and the absolute stride.
    auto span = [](const Canvas& c) {
        const uint8_t* a = c.row(0);
        const uint8_t* b = c.row(c.height - 1);
        const ptrdiff_t stride = c.stride < 0 ? -c.stride : c.stride;
        return std::pair<const uint8_t*, const uint8_t*>(std::min(a, b), std::max(a, b) + stride);
    };
    const auto [s0, s1] = span(sc);
    const auto [d0, d1] = span(dc);
    // The ranges exclude their ends, so canvases that merely touch in memory still take this path.
    if (s0 < d1 && d0 < s1) return false;
    const int bytes = sc.bpp / 8;
    const bool watch = text_watch_on();
    for (const RECT& c : tr.dst.clip.rects()) {
        RECT a{};
        if (!ui::intersect_rect(a, tr.dst_rect, c)) continue;
        if (watch) prune_painted(tr.dst.canvas, a);
        // Clipping moves the source start by the same amount: with the destination at 100, a clip
        // starting at 120 and the source at 5, copying begins at source column 25.
        const int sx = tr.src_rect.left + (a.left - tr.dst_rect.left);
        const size_t n = static_cast<size_t>(a.right - a.left);
        for (int y = a.top; y < a.bottom; ++y) {
            const int sy = tr.src_rect.top + (y - tr.dst_rect.top);
            uint8_t* to = dc.row(y) + static_cast<ptrdiff_t>(a.left) * bytes;
            const uint8_t* from = sc.row(sy) + static_cast<ptrdiff_t>(sx) * bytes;
            if (bytes != 4) {
                std::memcpy(to, from, n * static_cast<size_t>(bytes));
                continue;
            }
            // 32 bits: the fourth byte is always written as 0.
            for (size_t i = 0; i < n; ++i) {
                to[4 * i] = from[4 * i];
                to[4 * i + 1] = from[4 * i + 1];
                to[4 * i + 2] = from[4 * i + 2];
                to[4 * i + 3] = 0;
            }
        }
        tr.dst.touched(a);
    }
    return true;
}

// Turns a negative extent into an ordered rectangle and reports the flip. With x 10 and w -4 it
// covers columns 6 to 9 and sets mx.
RECT ordered_rect(int x, int y, int w, int h, bool* mx, bool* my) {
    *mx = w < 0;
    *my = h < 0;
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return RECT{x, y, x + w, y + h};
}

// The shared path of BitBlt, StretchBlt and PatBlt. It opens the destination, settles operations
// without a source early, then chooses how source values become destination values.
BOOL blit(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    Guard g(gdi_mutex());
    Dc* d = find_dc(dest);
    if (!d) return FALSE;
    if (d->type == DcType::metafile) {
        // Blits from another DC are recorded only without a source.
        if (uses_source(rop)) return FALSE;
        // The original coordinates are recorded; offsets and the brush are taken from whichever DC
        // the call is later played on.
        record_call(d, [=](HDC t) { PatBlt(t, x, y, w, h, rop); });
        return TRUE;
    }
    Target dt;
    if (!dt.open(d)) return FALSE;
    BrushPaint brush = uses_pattern(rop) ? brush_paint(dt, d->s.brush) : BrushPaint{};
    bool dmx, dmy;
    RECT dr = ordered_rect(x + dt.offset.x, y + dt.offset.y, w, h, &dmx, &dmy);
    // Decided before src is looked up, which lets PatBlt pass a null DC and empty source extents.
    if (!uses_source(rop)) {
        fill_canvas_rect(dt, dr, brush, rop_code(rop));
        return TRUE;
    }
    Dc* s = find_dc(src);
    if (!s) return FALSE;
    Target st;
    if (s == d) {
        // Same DC: read through the destination's canvas.
        st.canvas = dt.canvas;
        st.offset = dt.offset;
        st.dc = d;
    } else if (!st.open(s)) {
        return FALSE;
    }
    bool smx, smy;
    RECT sr = ordered_rect(sx + st.offset.x, sy + st.offset.y, sw, sh, &smx, &smy);
    // Flipping both sides cancels out, so an axis is mirrored only when one of the two extents was
    // negative.
    Transfer tr{dt, st.canvas, sr, dr, dmx != smx, dmy != smy};
    // Test mode: the notes of text in the copied pixels follow them.
    CarriedInk carried(st.canvas, sr, dr, tr.mirror_x || tr.mirror_y);
    const Canvas& sc = st.canvas;
    const Canvas& dc = dt.canvas;
    bool src_mono_device = sc.bpp == 1 && !sc.table;
    bool dst_mono_device = dc.bpp == 1 && !dc.table;
    if (src_mono_device && !dst_mono_device) {
        // Monochrome into colour: 0 takes the text colour, 1 the background.
        uint32_t zero = static_entry_of(dc, dt.value(d->s.text)), one = static_entry_of(dc, dt.value(d->s.bk));
        run_transfer(tr, [&](uint32_t v) { return v ? one : zero; }, rop, brush);
        carried.land(dt, [&](uint32_t v) { return v ? one : zero; });
    } else if (dst_mono_device && !src_mono_device) {
        // Colour into monochrome: the source's background colour becomes 1.
        COLORREF bk = rgb_only(s->s.bk);
        run_transfer(tr, [&](uint32_t v) { return colour_of_value(sc, v) == bk ? 1u : 0u; }, rop, brush);
    } else {
        Palette* pal = find<Palette>(d->s.palette, Kind::palette);
        // Between targets of 8 bits or fewer of the same depth, indices move unchanged.
        Converter conv(sc, dc, pal, false);
        // copy_rows writes nothing when it returns false, so the general path can still do the
        // whole transfer.
        if (!(conv.identity() && rop == SRCCOPY && copy_rows(tr))) {
            if (conv.identity()) run_transfer(tr, [](uint32_t v) { return v; }, rop, brush);
            else run_transfer(tr, conv, rop, brush);
        }
        carried.land(dt, [&conv](uint32_t v) { return conv(v); });
    }
    return TRUE;
}

}  // namespace
}  // namespace kestrova::gdi

using namespace kestrova::gdi;

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
    return blit(dest, x, y, width, height, src, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth, int sheight,
                DWORD rop) {
    return blit(dest, x, y, width, height, src, sx, sy, swidth, sheight, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    // A code that needs a source is refused, as there is no DC to read one from.
    if (uses_source(rop)) return FALSE;
    return blit(hdc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int sx, int sy, int swidth, int sheight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    Guard g(gdi_mutex());
    Dc* d = find_dc(hdc);
    if (!d) return 0;
    DibView v;
    if (!view_dib(info, bits, usage, d, v)) return 0;
    if (d->type == DcType::metafile) {
        // Keep a copy of the picture: the caller's bits may not outlive the recording.
        int stride = static_cast<int>(v.canvas.stride < 0 ? -v.canvas.stride : v.canvas.stride);
        size_t header = static_cast<size_t>(info->bmiHeader.biSize) + v.table.size() * 4 + 12;
        // Shared ownership keeps the picture alive for as long as the recorded call, including
        // copies of it.
        auto copy = std::make_shared<std::vector<uint8_t>>(header + static_cast<size_t>(stride) * v.canvas.height);
        std::memcpy(copy->data(), info, info->bmiHeader.biSize);
        // view_dib has already turned palette positions into colours, so the stored table is plain
        // RGB and the replay passes DIB_RGB_COLORS whatever usage was given.
        std::memcpy(copy->data() + info->bmiHeader.biSize, v.table.data(), v.table.size() * 4);
        reinterpret_cast<BITMAPINFO*>(copy->data())->bmiHeader.biCompression =
            info->bmiHeader.biCompression == BI_BITFIELDS && info->bmiHeader.biBitCount == 16 ? BI_RGB : info->bmiHeader.biCompression;
        std::memcpy(copy->data() + header, bits, static_cast<size_t>(stride) * v.canvas.height);
        record_call(d, [=](HDC t) {
            StretchDIBits(t, x, y, width, height, sx, sy, swidth, sheight, copy->data() + header,
                          reinterpret_cast<const BITMAPINFO*>(copy->data()), DIB_RGB_COLORS, rop);
        });
        return sheight;
    }
    Target dt;
    if (!dt.open(d)) return 0;
    // A bottom-up DIB counts source rows from its bottom row.
    bool smx, smy, dmx, dmy;
    RECT sr = ordered_rect(sx, sy, swidth, sheight, &smx, &smy);
    if (v.bottom_up) {
        // The canvas counts rows from the top, so the rectangle is turned over. In a DIB 100 high,
        // sy 10 with 20 rows covers 10 to 30 from the bottom, which is 70 to 90 from the top.
        int top = v.canvas.height - sr.bottom;
        sr = RECT{sr.left, top, sr.right, top + (sr.bottom - sr.top)};
    }
    RECT dr = ordered_rect(x + dt.offset.x, y + dt.offset.y, width, height, &dmx, &dmy);
    Transfer tr{dt, v.canvas, sr, dr, dmx != smx, dmy != smy};
    CarriedInk carried(v.canvas, sr, dr, tr.mirror_x || tr.mirror_y);
    BrushPaint brush = uses_pattern(rop) ? brush_paint(dt, d->s.brush) : BrushPaint{};
    // Indices are matched by colour even at equal depth, because the DIB's table need not agree
    // with the target's.
    Converter conv(v.canvas, dt.canvas, find<Palette>(d->s.palette, Kind::palette), true);
    if (!(conv.identity() && rop == SRCCOPY && copy_rows(tr))) {
        if (conv.identity()) run_transfer(tr, [](uint32_t p) { return p; }, rop, brush);
        else run_transfer(tr, conv, rop, brush);
    }
    carried.land(dt, [&conv](uint32_t v) { return conv(v); });
    return sheight < 0 ? -sheight : sheight;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
    if (!info || !bits) return 0;
    // The bits hold scan lines [start, start + lines): seen as a DIB of that height.
    std::vector<uint8_t> header(static_cast<size_t>(info->bmiHeader.biSize) + 256 * 4 + 12);
    size_t table_bytes = info->bmiHeader.biSize >= 40 && info->bmiHeader.biBitCount <= 8
                             ? (static_cast<size_t>(1) << info->bmiHeader.biBitCount) * (usage == DIB_PAL_COLORS ? 2 : 4)
                             : 12;
    std::memcpy(header.data(), info, info->bmiHeader.biSize + table_bytes);
    auto* h = reinterpret_cast<BITMAPINFO*>(header.data());
    if (h->bmiHeader.biSize < 40) return 0;
    bool bottom_up = info->bmiHeader.biHeight > 0;
    // The copied header gets the height of the band, keeping its sign, so view_dib places the rows
    // by the lines really supplied.
    h->bmiHeader.biHeight = bottom_up ? static_cast<LONG>(lines) : -static_cast<LONG>(lines);
    int full = bottom_up ? info->bmiHeader.biHeight : -info->bmiHeader.biHeight;
    // Source y counts from the top for top-down DIBs and from the bottom row otherwise.
    int part_sy = bottom_up ? sy - static_cast<int>(start) : sy - static_cast<int>(start);
    (void)full;
    // Source and destination extents are equal, so nothing is stretched. Success reports the
    // number of lines supplied, however many the clip let through.
    return StretchDIBits(hdc, x, y, static_cast<int>(width), static_cast<int>(height), sx, part_sy, static_cast<int>(width),
                         static_cast<int>(height), bits, h, usage, SRCCOPY) ? static_cast<int>(lines) : 0;
}
