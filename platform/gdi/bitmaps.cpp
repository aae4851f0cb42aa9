// Bitmaps: DIB sections, device bitmaps, DIB data in and out, colour
// tables, bitmap resources, and the pixel conversion between depths.
#include <cstring>
#include <unordered_map>

#include "platform/backend/screen_surface.h"
#include "platform/base/byte_order.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/resources/resource.h"
#include "platform/ui/paint.h"

namespace kestrova::gdi {

// The canvas is built in the destructor body because that runs before the members are released, so
// the pixel pointer still refers to live storage while the notes are looked up.
Bitmap::~Bitmap() {
    // Test mode's notes of text drawn here go with the pixels.
    if (bits) forget_text_ink(canvas_of(this));
}

// Picks one conversion mode for a source and destination pair; operator() then just switches on it
// for each pixel. For indexed sources the answers are worked out here, so a converter built before
// a palette or colour table changes goes on giving the old values. Build a new one for each
// transfer.
Converter::Converter(const Canvas& src, const Canvas& dst, Palette* dst_palette, bool colour_match_same_depth)
    : src_(src), dst_(dst), pal_(dst_palette) {
    // Two 16-bit canvases can still differ in layout, 5-5-5 against 5-6-5. Moving raw values
    // between those would shift the colours, so the layout counts as part of the depth.
    bool same_depth = src.bpp == dst.bpp && (src.bpp != 16 || src.rgb565 == dst.rgb565);
    // At 8 bits or fewer, equal depth does not mean equal colours: index 3 may be red in one table
    // and blue in the other. Such pairs move raw when the caller passes false, and otherwise go
    // through the table below.
    if (same_depth && (src.bpp > 8 || !colour_match_same_depth)) {
        mode_ = Mode::same;
    } else if (src.bpp <= 8) {
        mode_ = Mode::lut;
        // A 4-bit source has 16 possible values and an 8-bit one 256, so every value is matched up
        // front and a pixel then costs one lookup instead of a colour search.
        int n = 1 << src.bpp;
        lut_.resize(static_cast<size_t>(n));
        bool identity = true;
        for (int i = 0; i < n; ++i) {
            lut_[static_cast<size_t>(i)] = match_colour(dst, pal_, colour_of_value(src, static_cast<uint32_t>(i)), i);
            identity = identity && lut_[static_cast<size_t>(i)] == static_cast<uint32_t>(i);
        }
        // A table that maps each index to itself is dropped in favour of a plain pass-through. The
        // depth must agree as well: a 1-bit source whose colours land on entries 0 and 1 of an
        // 8-bit target also maps to itself, yet its pixels are stored differently.
        if (identity && src.bpp == dst.bpp) mode_ = Mode::same;
    } else if (dst.bpp > 8) {
        mode_ = Mode::direct;
    } else {
        // Direct colour going down to an index has too many possible inputs for a table, so
        // colours are matched as they come.
        mode_ = Mode::match;
    }
}

uint32_t Converter::operator()(uint32_t v) {
    switch (mode_) {
        case Mode::same: return v;
        case Mode::lut: return v < lut_.size() ? lut_[v] : 0;
        case Mode::direct: return pack_direct(dst_, colour_of_value(src_, v));
        case Mode::match: {
            COLORREF c = colour_of_value(src_, v);
            // Neighbouring pixels often share a colour, so the latest match is remembered and a
            // run of one colour costs a single search.
            if (c != last_in_) {
                last_in_ = c;
                last_out_ = match_colour(dst_, pal_, c);
            }
            return last_out_;
        }
    }
    return v;
}

namespace {

// Rows are padded to whole 32-bit units. A row of 3 pixels at 24 bits holds 72 bits: (72 + 31) /
// 32 is 3, times 4 gives 12 bytes for 9 bytes of pixels.
int dib_stride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

// Width, height, depth and compression of a BITMAPINFO of either header form.
struct DibHeader {
    int width = 0;
    int height = 0;  // signed: negative for top-down rows
    int bpp = 0;
    DWORD compression = BI_RGB;
    // Number of table entries stored; 0 means the full table for the depth.
    DWORD clr_used = 0;
    int header_size = 0;
    // Set for the 12-byte header, whose table entries take 3 bytes instead of 4.
    bool core = false;
    // Red, green and blue masks, left at zero unless the compression is BI_BITFIELDS.
    DWORD masks[3]{};
};

// Brings both header forms into one DibHeader and rejects what the rest of the code can't address.
// On false, h may be partly filled and must not be used.
bool read_header(const BITMAPINFO* info, DibHeader& h) {
    if (!info) return false;
    DWORD size = info->bmiHeader.biSize;
    if (size == sizeof(BITMAPCOREHEADER)) {
        const auto* c = reinterpret_cast<const BITMAPCOREHEADER*>(info);
        h.width = c->bcWidth;
        h.height = c->bcHeight;
        h.bpp = c->bcBitCount;
        h.core = true;
        h.header_size = 12;
    } else if (size >= 40) {
        h.width = info->bmiHeader.biWidth;
        h.height = info->bmiHeader.biHeight;
        h.bpp = info->bmiHeader.biBitCount;
        h.compression = info->bmiHeader.biCompression;
        h.clr_used = info->bmiHeader.biClrUsed;
        h.header_size = static_cast<int>(size);
        if (h.compression == BI_BITFIELDS) {
            const auto* m = reinterpret_cast<const DWORD*>(reinterpret_cast<const uint8_t*>(info) + 40);
            h.masks[0] = m[0];
            h.masks[1] = m[1];
            h.masks[2] = m[2];
        }
    } else {
        return false;
    }
    // Zero sizes are refused, while a negative height is kept as the mark of top-down rows. The
    // limits also let callers negate the height and compute a row's bit count without overflowing
    // an int.
    if (h.width <= 0 || h.height == 0 || h.width > 32768 || h.height > 32768 || h.height < -32768) return false;
    switch (h.bpp) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return false;
    }
    if (h.compression == BI_BITFIELDS && h.bpp != 16 && h.bpp != 32) return false;
    // Run-length and other packed forms are refused, because the views built from this header find
    // a row by multiplying its number by a fixed stride.
    if (h.compression != BI_RGB && h.compression != BI_BITFIELDS) return false;
    return true;
}

// Counts the entries stored after the header, which also tells LoadBitmapA where the pixels begin.
// An 8-bit DIB gives 256 when clr_used is 0 and 16 when it is 16; a count above the depth's
// maximum is ignored.
int table_entries(const DibHeader& h) {
    if (h.bpp > 8) return 0;
    int n = 1 << h.bpp;
    if (!h.core && h.clr_used > 0 && static_cast<int>(h.clr_used) < n) n = static_cast<int>(h.clr_used);
    return n;
}

// Returns the colours in full length for the depth, 2, 16 or 256 entries, so a pixel value can't
// index past the end. Above 8 bits the result is empty.
std::vector<RGBQUAD> read_table(const BITMAPINFO* info, const DibHeader& h, UINT usage, Dc* dc) {
    std::vector<RGBQUAD> t;
    int n = table_entries(h);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(info) + h.header_size;
    if (h.compression == BI_BITFIELDS) p += 12;
    // Needed for DIB_PAL_COLORS, whose entries are positions in the DC's palette and not colours.
    // Without a DC or a palette to find, the default palette answers.
    Palette* pal = dc ? find<Palette>(dc->s.palette, Kind::palette) : nullptr;
    if (!pal) pal = default_palette();
    for (int i = 0; i < n; ++i) {
        if (usage == DIB_PAL_COLORS) {
            // These entries are 16-bit little-endian, 2 bytes apart; a position past the end of
            // the palette gives black.
            WORD idx = kestrova::load_le16(p + 2 * i);
            PALETTEENTRY e = idx < pal->entries.size() ? pal->entries[idx] : PALETTEENTRY{};
            t.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
        } else if (h.core) {
            t.push_back(RGBQUAD{p[3 * i], p[3 * i + 1], p[3 * i + 2], 0});
        } else {
            t.push_back(RGBQUAD{p[4 * i], p[4 * i + 1], p[4 * i + 2], 0});
        }
    }
    // A short table leaves the rest black, as a zero-filled one would.
    if (h.bpp <= 8) t.resize(static_cast<size_t>(1) << h.bpp, RGBQUAD{0, 0, 0, 0});
    return t;
}

// The green mask tells the two 16-bit layouts apart: 0x07E0 has six bits, against the five of
// 0x03E0.
bool is_565(const DibHeader& h) { return h.bpp == 16 && h.compression == BI_BITFIELDS && h.masks[1] == 0x07E0; }

// Makes a zeroed bitmap whose bits point into its own storage. That vector must not be resized
// afterwards, since CreateDIBSection hands the same pointer to its caller.
std::unique_ptr<Bitmap> new_bitmap(int width, int height, int bpp, bool dib) {
    auto bm = std::make_unique<Bitmap>();
    bm->width = width;
    bm->height = height;
    bm->bpp = bpp;
    bm->dib = dib;
    bm->stride = dib_stride(width, bpp);
    // The size is multiplied as size_t because the largest accepted picture, 131072 bytes a row by
    // 32768 rows, does not fit in an int.
    bm->storage.assign(static_cast<size_t>(bm->stride) * static_cast<size_t>(height), 0);
    bm->bits = bm->storage.data();
    return bm;
}

int screen_bpp() { return display::ScreenSurface::instance().format().bits_per_pixel; }

// The depth of device bitmaps compatible with a DC.
int compatible_bpp(Dc* dc, bool* rgb565) {
    *rgb565 = false;
    if (dc && dc->type == DcType::memory) {
        // A memory DC takes its format from the selected bitmap and any other DC from the screen.
        // A 16-bit bitmap that is no DIB section counts as 5-6-5; a DIB section reports its own
        // layout.
        Bitmap* b = selected_bitmap(dc);
        *rgb565 = b->bpp == 16 && (b->rgb565 || !b->dib);
        if (b->dib) *rgb565 = b->rgb565;
        return b->bpp;
    }
    int bpp = screen_bpp();
    *rgb565 = bpp == 16;
    return bpp;
}

// Copies DIB rows [first, first + count) (counted from the bottom for a
// bottom-up DIB, as the scan-line calls count) into a bitmap.
int put_dib_rows(Bitmap* bm, Palette* pal, const DibView& v, int first, int count) {
    Canvas dst = canvas_of(bm);
    // Matching is asked for even at equal depth, since the DIB brings its own table and its
    // indices may stand for other colours than the bitmap's.
    Converter conv(v.canvas, dst, pal, true);
    int h = v.canvas.height;
    int copied = 0;
    for (int k = 0; k < count; ++k) {
        int line = first + k;  // scan line: 0 is the bottom for bottom-up rows
        if (line < 0 || line >= h) continue;
        int src_y = v.bottom_up ? h - 1 - line : line;
        int dst_y = v.bottom_up ? bm->height - 1 - line : line;
        if (dst_y < 0 || dst_y >= bm->height) continue;
        int w = v.canvas.width < bm->width ? v.canvas.width : bm->width;
        for (int x = 0; x < w; ++x) put_px(dst, x, dst_y, conv(get_px(v.canvas, x, src_y)));
        ++copied;
    }
    return copied;
}

}  // namespace

// Describes the caller's DIB as a canvas without copying pixels. The canvas points into bits, and
// for indexed depths into out.table, so both must outlive its use; a copied DibView still points
// at the first one's table until it is redirected.
bool view_dib(const BITMAPINFO* info, const void* bits, UINT usage, Dc* dc, DibView& out) {
    DibHeader h;
    if (!bits || !read_header(info, h)) return false;
    out.table = read_table(info, h, usage, dc);
    int height = h.height < 0 ? -h.height : h.height;
    out.bottom_up = h.height > 0;
    Canvas& c = out.canvas;
    c.width = h.width;
    c.height = height;
    c.bpp = h.bpp;
    c.rgb565 = is_565(h);
    ptrdiff_t stride = dib_stride(h.width, h.bpp);
    auto* base = static_cast<uint8_t*>(const_cast<void*>(bits));
    if (out.bottom_up) {
        // The top row of a bottom-up DIB is stored last. With a stride of 12 and 5 rows, top is
        // base + 48 and the next row down is at base + 36, so row 0 is the visual top in both
        // orders.
        c.top = base + stride * (height - 1);
        c.stride = -stride;
    } else {
        c.top = base;
        c.stride = stride;
    }
    if (h.bpp <= 8) {
        c.table = out.table.data();
        c.table_size = static_cast<int>(out.table.size());
    }
    return true;
}

}  // namespace kestrova::gdi

using namespace kestrova::gdi;

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    Guard g(gdi_mutex());
    // Cleared before anything can fail, so a caller that gets a null handle also gets a null
    // pointer.
    if (bits) *bits = nullptr;
    DibHeader h;
    if (!read_header(info, h)) return nullptr;
    int height = h.height < 0 ? -h.height : h.height;
    auto bm = new_bitmap(h.width, height, h.bpp, true);
    bm->top_down = h.height < 0;
    bm->rgb565 = is_565(h);
    // The DC matters just for DIB_PAL_COLORS tables, so a null hdc still works with RGB ones.
    if (h.bpp <= 8) bm->table = read_table(info, h, usage, find_dc(hdc));
    bm->header = BITMAPINFOHEADER{40, h.width, h.height, 1, static_cast<WORD>(h.bpp), h.compression,
                                  static_cast<DWORD>(bm->storage.size()), 0, 0, h.bpp <= 8 ? static_cast<DWORD>(bm->table.size()) : 0, 0};
    if (h.compression == BI_BITFIELDS) std::memcpy(bm->masks, h.masks, sizeof bm->masks);
    else if (h.bpp == 16) {
        // Uncompressed 16-bit pixels are 5-5-5, which agrees with is_565 returning false for them.
        bm->masks[0] = 0x7C00;
        bm->masks[1] = 0x03E0;
        bm->masks[2] = 0x001F;
    }
    // Must come before the move below, which leaves bm empty. The pixels stay where they are,
    // since only ownership of the Bitmap passes on.
    if (bits) *bits = bm->bits;
    return static_cast<HBITMAP>(register_object(std::move(bm)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
    Guard g(gdi_mutex());
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768 || planes != 1) return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    auto bm = new_bitmap(width, height, static_cast<int>(bpp), false);
    bm->top_down = true;
    bm->rgb565 = bpp == 16;
    if (bits) {
        // Caller rows are word-aligned, top row first.
        int src_stride = ((width * static_cast<int>(bpp) + 15) / 16) * 2;
        int n = src_stride < bm->stride ? src_stride : bm->stride;
        for (int y = 0; y < height; ++y)
            std::memcpy(bm->row(y), static_cast<const uint8_t*>(bits) + static_cast<size_t>(y) * src_stride, static_cast<size_t>(n));
    }
    return static_cast<HBITMAP>(register_object(std::move(bm)));
}

HBITMAP CreateBitmapIndirect(const BITMAP* b) {
    if (!b) return nullptr;
    // bmWidthBytes is not consulted; the rows are read with the word-aligned stride CreateBitmap
    // works out.
    return CreateBitmap(b->bmWidth, b->bmHeight, b->bmPlanes, b->bmBitsPixel, b->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc) return nullptr;
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return nullptr;
    bool rgb565 = false;
    int bpp = compatible_bpp(dc, &rgb565);
    auto bm = new_bitmap(width, height, bpp, false);
    bm->top_down = true;
    // A 16-bit device bitmap is 5-6-5 even when the DC holds a 5-5-5 DIB section.
    bm->rgb565 = rgb565 || bpp == 16;
    if (dc->type == DcType::memory) {
        Bitmap* sel = selected_bitmap(dc);
        if (sel->dib && sel->bpp <= 8) {
            // Compatible with a DIB section: a DIB section of the same table.
            bm->dib = true;
            // With the table copied, an index means the same colour in both bitmaps and can move
            // between them unchanged.
            bm->table = sel->table;
            bm->top_down = false;
            bm->header = BITMAPINFOHEADER{40, width, height, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
        }
    }
    return static_cast<HBITMAP>(register_object(std::move(bm)));
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
    if (!header) return nullptr;
    int width, height;
    if (header->biSize == sizeof(BITMAPCOREHEADER)) {
        const auto* c = reinterpret_cast<const BITMAPCOREHEADER*>(header);
        width = c->bcWidth;
        height = c->bcHeight;
    } else {
        width = header->biWidth;
        // Checked before the sign is dropped, as the lowest 32-bit value has no positive
        // counterpart.
        if (header->biHeight < -32768 || header->biHeight > 32768) return nullptr;
        height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    }
    HBITMAP result;
    {
        Guard g(gdi_mutex());
        Dc* dc = find_dc(hdc);
        if (!dc || width <= 0 || height <= 0) return nullptr;
        // CreateCompatibleBitmap locks gdi_mutex again while it is held here, so the mutex has to
        // let one thread lock it more than once.
        result = CreateCompatibleBitmap(hdc, width, height);
    }
    if (result && (init & CBM_INIT) && bits && info) SetDIBits(hdc, result, 0, static_cast<UINT>(height), bits, info, usage);
    return result;
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    Guard g(gdi_mutex());
    Bitmap* bm = find<Bitmap>(bitmap, Kind::bitmap);
    Dc* dc = find_dc(hdc);
    DibView v;
    if (!bm || !view_dib(info, bits, usage, dc, v)) return 0;
    // The bits hold only the lines given: view them as a picture of that height.
    int count = static_cast<int>(lines);
    if (count > v.canvas.height) count = v.canvas.height;
    Palette* pal = dc ? find<Palette>(dc->s.palette, Kind::palette) : nullptr;
    // A band of lines needs its own view: view_dib placed the top row by the full height, but bits
    // holds just count rows.
    if (static_cast<int>(start) > 0 || count < v.canvas.height) {
        BITMAPINFO* copy = nullptr;
        (void)copy;
        // Shift the view so that line `start` is its first stored line.
        int stride = static_cast<int>(v.canvas.stride < 0 ? -v.canvas.stride : v.canvas.stride);
        auto* base = static_cast<uint8_t*>(const_cast<void*>(bits));
        Canvas c = v.canvas;
        c.height = count;
        if (v.bottom_up) {
            c.top = base + static_cast<ptrdiff_t>(stride) * (count - 1);
            c.stride = -stride;
        } else {
            c.top = base;
            c.stride = stride;
        }
        DibView part = v;
        part.canvas = c;
        // The copy has its own table, so its canvas is pointed there instead of at v's.
        part.canvas.table = part.table.data();
        int copied = 0;
        Canvas dst = canvas_of(bm);
        Converter conv(part.canvas, dst, pal, true);
        for (int k = 0; k < count; ++k) {
            int line = static_cast<int>(start) + k;
            // Example: start 20 and 10 lines of a bottom-up DIB, into a bitmap 100 high. The first
            // stored line is row 9 of the band and goes to row 79; the last is row 0 and goes to
            // row 70.
            int src_y = v.bottom_up ? count - 1 - k : k;
            int dst_y = v.bottom_up ? bm->height - 1 - line : line;
            if (dst_y < 0 || dst_y >= bm->height) continue;
            int w = c.width < bm->width ? c.width : bm->width;
            for (int x = 0; x < w; ++x) put_px(dst, x, dst_y, conv(get_px(part.canvas, x, src_y)));
            ++copied;
        }
        return copied;
    }
    return put_dib_rows(bm, pal, v, 0, count);
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
    Guard g(gdi_mutex());
    Bitmap* bm = find<Bitmap>(bitmap, Kind::bitmap);
    if (!bm || !info || !find_dc(hdc)) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < 40) return 0;
    // A bit count of 0 asks for the bitmap's format: the header is filled in and no pixels are
    // copied.
    if (h.biBitCount == 0) {
        h.biWidth = bm->width;
        h.biHeight = bm->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bm->bpp);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(dib_stride(bm->width, bm->bpp) * bm->height);
        h.biClrUsed = 0;
        return bits ? 0 : 1;
    }
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
    if (h.biWidth == 0) h.biWidth = bm->width;
    if (h.biHeight == 0) h.biHeight = bm->height;
    bool top_down = h.biHeight < 0;
    int height = top_down ? -h.biHeight : h.biHeight;
    int stride = dib_stride(h.biWidth, bpp);
    h.biSizeImage = static_cast<DWORD>(stride * height);
    Canvas src = canvas_of(bm);
    // The colour table written out: the bitmap's own when the depth is the
    // same, else the nearest of a standard one.
    std::vector<RGBQUAD> table;
    if (bpp <= 8) {
        int n = 1 << bpp;
        if (bm->bpp == bpp) {
            for (int i = 0; i < n; ++i) {
                COLORREF c = colour_of_value(src, static_cast<uint32_t>(i));
                table.push_back(RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0});
            }
        } else if (bpp == 1) {
            table = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        } else {
            const auto& sys = system_colours();
            for (int i = 0; i < n; ++i) {
                // The 4-bit table takes the first and last eight of the system colours: 0 to 7
                // stay, 8 becomes 248 and 15 becomes 255.
                int k = bpp == 8 ? i : (i < 8 ? i : 248 + (i - 8));
                table.push_back(RGBQUAD{GetBValue(sys[k]), GetGValue(sys[k]), GetRValue(sys[k]), 0});
            }
        }
        if (usage == DIB_RGB_COLORS) std::memcpy(info->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
        h.biClrUsed = 0;
    }
    // Without a buffer the call still leaves the header and table filled in, and reports the
    // height.
    if (!bits) return static_cast<int>(height);
    Canvas dst;
    dst.width = h.biWidth;
    dst.height = height;
    dst.bpp = bpp;
    dst.rgb565 = bpp == 16 && h.biCompression == BI_BITFIELDS;
    auto* base = static_cast<uint8_t*>(bits);
    if (top_down) {
        dst.top = base;
        dst.stride = stride;
    } else {
        dst.top = base + static_cast<ptrdiff_t>(stride) * (height - 1);
        dst.stride = -stride;
    }
    if (bpp <= 8) {
        dst.table = table.data();
        dst.table_size = static_cast<int>(table.size());
    }
    // At equal depth the table written out is the bitmap's own, so indices are passed on raw. At
    // another depth they are matched to the new table.
    Converter conv(src, dst, nullptr, bm->bpp != bpp);
    int copied = 0;
    int w = dst.width < bm->width ? dst.width : bm->width;
    for (UINT k = 0; k < lines; ++k) {
        int line = static_cast<int>(start + k);
        if (line >= height || line >= bm->height) break;
        int dy = top_down ? line : height - 1 - line;
        int sy = top_down ? line : bm->height - 1 - line;
        for (int x = 0; x < w; ++x) put_px(dst, x, dy, conv(get_px(src, x, sy)));
        ++copied;
    }
    return copied;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
    Guard g(gdi_mutex());
    Bitmap* bm = find<Bitmap>(bitmap, Kind::bitmap);
    if (!bm || !bits || size <= 0) return 0;
    int stride = ((bm->width * bm->bpp + 15) / 16) * 2;
    LONG done = 0;
    Canvas c = canvas_of(bm);
    // Only whole rows are copied. For 10 by 10 pixels at 8 bits a row takes 10 bytes, so a size of
    // 25 yields two rows and returns 20.
    for (int y = 0; y < bm->height && done + stride <= size; ++y) {
        std::memcpy(static_cast<uint8_t*>(bits) + done, c.row(y), static_cast<size_t>(stride));
        done += stride;
    }
    return done;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
    Guard g(gdi_mutex());
    Bitmap* bm = find<Bitmap>(bitmap, Kind::bitmap);
    if (!bm || !bits) return 0;
    int stride = ((bm->width * bm->bpp + 15) / 16) * 2;
    DWORD done = 0;
    Canvas c = canvas_of(bm);
    for (int y = 0; y < bm->height && done + static_cast<DWORD>(stride) <= size; ++y) {
        // Values go in as they are, with no colour matching, so the data must already be in the
        // bitmap's depth and layout.
        std::memcpy(c.row(y), static_cast<const uint8_t*>(bits) + done, static_cast<size_t>(stride));
        done += static_cast<DWORD>(stride);
    }
    return static_cast<LONG>(done);
}

namespace {
// The colour table of the DIB section selected into a memory DC, and how many
// of `count` entries from `start` it holds; null where there is no such table.
Bitmap* dib_colour_table(HDC hdc, UINT start, UINT count, UINT& n) {
    Dc* dc = find_dc(hdc);
    if (!dc || dc->type != DcType::memory) return nullptr;
    Bitmap* bm = selected_bitmap(dc);
    // The test on start also keeps the subtraction below from wrapping. With 256 entries, start
    // 250 and count 20, n becomes 6.
    if (!bm->dib || bm->bpp > 8 || start >= bm->table.size()) return nullptr;
    n = static_cast<UINT>(bm->table.size()) - start;
    if (count < n) n = count;
    return bm;
}
}  // namespace

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colours) {
    Guard g(gdi_mutex());
    UINT n = 0;
    Bitmap* bm = colours ? dib_colour_table(hdc, start, count, n) : nullptr;
    if (!bm) return 0;
    // The pixels keep their indices, so what is already drawn takes on the new colours.
    for (UINT i = 0; i < n; ++i) bm->table[start + i] = RGBQUAD{colours[i].rgbBlue, colours[i].rgbGreen, colours[i].rgbRed, 0};
    return n;
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colours) {
    Guard g(gdi_mutex());
    UINT n = 0;
    Bitmap* bm = colours ? dib_colour_table(hdc, start, count, n) : nullptr;
    if (!bm) return 0;
    std::memcpy(colours, bm->table.data() + start, n * sizeof(RGBQUAD));
    return n;
}

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) {
    std::vector<uint8_t> dib = kestrova::find_bitmap_resource(module, name);
    if (dib.size() < 12) return nullptr;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    DibHeader h;
    if (!read_header(info, h)) return nullptr;
    // The pixels follow the header, any masks and the table. A 4-bit picture with a 40-byte header
    // and a full table starts at 40 + 16 * 4 = 104.
    size_t offset = static_cast<size_t>(h.header_size) + (h.compression == BI_BITFIELDS ? 12 : 0) +
                    static_cast<size_t>(table_entries(h)) * (h.core ? 3 : 4);
    int height = h.height < 0 ? -h.height : h.height;
    size_t need = offset + static_cast<size_t>(dib_stride(h.width, h.bpp)) * static_cast<size_t>(height);
    if (need > dib.size()) return nullptr;  // truncated resource: refused rather than over-read
    HDC screen = GetDC(nullptr);
    HBITMAP result;
    if (h.bpp == 1) {
        // Monochrome resources stay monochrome, as on Windows.
        result = CreateBitmap(h.width, height, 1, 1, nullptr);
        SetDIBits(screen, result, 0, static_cast<UINT>(height), dib.data() + offset, info, DIB_RGB_COLORS);
    } else {
        // Other depths become bitmaps in the screen's format, with their colours matched to it.
        result = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, dib.data() + offset, info, DIB_RGB_COLORS);
    }
    ReleaseDC(nullptr, screen);
    return result;
}
