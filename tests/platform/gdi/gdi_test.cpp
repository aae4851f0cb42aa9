// The drawing layer checked against what Windows does: blits and raster
// operations on indices, the colour rule of 8-bit targets, palettes and
// animation, clipping, metafile playback.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/paint.h"
#include "tests/support/drawing_host.h"

namespace {

using kestrova::display::ScreenSurface;
using kestrova::display::SurfaceLock;
using kestrova::display::SystemPalette;

// Runs blits, palette calls, clipping, drawing and metafile playback, then checks the pixels that
// result. Cases without a screen build a Dib8, a memory DC with an 8-bit section selected, and
// read palette indices straight from its memory through at(). The ScreenTest cases draw on
// GetDC(nullptr) and share the process-wide ScreenSurface and SystemPalette, which the fixture
// sets up before each case. There the stored indices are read under a SurfaceLock and the
// presented colours through rgb_table, so a change of colour can be told from a change of index.
struct Dib8 {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    BYTE* bits = nullptr;
    int w, h;
    // A bottom-up 8-bit section whose table is a grey ramp with a few colours.
    Dib8(int width, int height, bool top_down = false) : w(width), h(height) {
        // BITMAPINFO declares a single colour entry, so the header and its 256 entries live in a
        // byte buffer of the full size.
        std::vector<BYTE> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* info = reinterpret_cast<BITMAPINFO*>(buf.data());
        info->bmiHeader = BITMAPINFOHEADER{40, width, top_down ? -height : height, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
        for (int i = 0; i < 256; ++i) info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        // RGBQUAD stores blue, green, red, so the third value is the red one. The entry replaces
        // grey 7, as the next one replaces grey 9.
        info->bmiColors[7] = RGBQUAD{0, 0, 255, 0};    // red
        info->bmiColors[9] = RGBQUAD{0, 255, 0, 0};    // green
        dc = CreateCompatibleDC(nullptr);
        void* b = nullptr;
        bm = CreateDIBSection(dc, info, DIB_RGB_COLORS, &b, nullptr, 0);
        bits = static_cast<BYTE*>(b);
        old = SelectObject(dc, bm);
    }
    ~Dib8() {
        // A bitmap cannot be deleted while a DC has it selected, so the earlier one goes back
        // first.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    // Counts y from the top although the default section stores its bottom row first, and pads
    // each row to four bytes. With w = 10 and h = 3, at(5, 1) is bits[1 * 12 + 5].
    BYTE& at(int x, int y) { return bits[(h - 1 - y) * ((w + 3) & ~3) + x]; }
};

TEST(GdiBitmaps, DibSectionsOfEveryDepthAndRowOrder) {
    struct Case {
        int bpp;
        bool top_down;
        COLORREF colour;
        COLORREF expected;  // what GetPixel reads back
    };
    // Each colour exists exactly at its depth, so the read-back needs no tolerance: 250 is an
    // entry of the 8-bit ramp, and full red survives the 16-bit format's five bits a channel.
    const Case cases[] = {
        {1, false, RGB(255, 255, 255), RGB(255, 255, 255)}, {4, true, RGB(0, 0, 0), RGB(0, 0, 0)},
        {8, false, RGB(250, 250, 250), RGB(250, 250, 250)}, {16, true, RGB(255, 0, 0), RGB(255, 0, 0)},
        {24, false, RGB(1, 2, 3), RGB(1, 2, 3)},           {32, true, RGB(10, 20, 30), RGB(10, 20, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        std::vector<BYTE> buf(40 + 256 * 4);
        auto* info = reinterpret_cast<BITMAPINFO*>(buf.data());
        info->bmiHeader = BITMAPINFOHEADER{40, 5, c.top_down ? -3 : 3, 1, WORD(c.bpp), BI_RGB, 0, 0, 0, 0, 0};
        if (c.bpp <= 8) {
            int n = 1 << c.bpp;
            for (int i = 0; i < n; ++i) {
                // Spreads the greys over the full range at each depth: one bit gives 0 and 255,
                // four bits give steps of 17. Depths above 8 have no table to fill.
                BYTE v = BYTE(i * 255 / (n - 1));
                info->bmiColors[i] = RGBQUAD{v, v, v, 0};
            }
        }
        HDC dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HBITMAP bm = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bm, nullptr);
        HGDIOBJ old = SelectObject(dc, bm);
        SetPixel(dc, 1, 0, c.colour);
        EXPECT_EQ(GetPixel(dc, 1, 0), c.expected);
        // Row 0 is the first stored row only when the section is top-down.
        int stride = ((5 * c.bpp + 31) / 32) * 4;
        const BYTE* first = static_cast<BYTE*>(bits);
        // The section has three rows, so the last begins two strides in. At 24 bits a row of 5
        // pixels is 120 bits, which rounds up to 16 bytes.
        const BYTE* last = first + 2 * stride;
        const BYTE* top_row = c.top_down ? first : last;
        bool any = false;
        for (int i = 0; i < stride; ++i) any = any || top_row[i] != 0;
        // Black is stored as zero bytes, so the 4-bit case cannot show which row it went to and is
        // let through.
        EXPECT_TRUE(any || c.colour == RGB(0, 0, 0));
        DIBSECTION ds{};
        // Asking with the size of a DIBSECTION gives the whole structure only for a section; its
        // bmBits must be the pointer CreateDIBSection handed out.
        EXPECT_EQ(GetObject(bm, sizeof ds, &ds), int(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
        EXPECT_EQ(ds.dsBm.bmBits, bits);
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
}

TEST(GdiBlits, RasterOperationsActOnIndices) {
    struct Case {
        DWORD rop;
        BYTE dst, src, expected;
    };
    // The operation works on the bits of the stored index, not on the colour it stands for:
    // SRCINVERT of 0x0F and 0x33 gives index 0x3C, whatever entry 0x3C looks like. DSTINVERT,
    // BLACKNESS and WHITENESS ignore the source.
    const Case cases[] = {
        {SRCCOPY, 0x0F, 0x33, 0x33},   {SRCAND, 0x0F, 0x33, 0x03},    {SRCPAINT, 0x0F, 0x33, 0x3F},
        {SRCINVERT, 0x0F, 0x33, 0x3C}, {DSTINVERT, 0x0F, 0x33, 0xF0}, {BLACKNESS, 0x0F, 0x33, 0x00},
        {WHITENESS, 0x0F, 0x33, 0xFF}, {NOTSRCCOPY, 0x0F, 0x33, 0xCC},
    };
    for (const Case& c : cases) {
        Dib8 src(4, 4), dst(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                src.at(x, y) = c.src;
                dst.at(x, y) = c.dst;
            }
        // Covers columns and rows 1 and 2 of the 4 by 4 target, which leaves (0, 0) and (3, 3) as
        // the corners just outside.
        EXPECT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop));
        EXPECT_EQ(dst.at(1, 1), c.expected) << std::hex << c.rop;
        EXPECT_EQ(dst.at(2, 2), c.expected);
        EXPECT_EQ(dst.at(0, 0), c.dst);  // outside the rectangle
        EXPECT_EQ(dst.at(3, 3), c.dst);
    }
}

TEST(GdiBlits, PatCopyUsesTheBrushAndClipsToTheRegion) {
    Dib8 d(8, 8);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(d.dc, red);
    HRGN clip = CreateRectRgn(2, 2, 4, 4);
    // The DC takes a copy of the region, so the handle stays the test's own to delete at the end.
    SelectClipRgn(d.dc, clip);
    PatBlt(d.dc, 0, 0, 8, 8, PATCOPY);
    EXPECT_EQ(d.at(2, 2), 7);  // the table's red entry
    EXPECT_EQ(d.at(3, 3), 7);
    // Right and bottom of a region are exclusive: 2 to 4 covers pixels 2 and 3. Index 0 is what
    // the section held when it was made.
    EXPECT_EQ(d.at(4, 4), 0);
    EXPECT_EQ(d.at(1, 2), 0);
    RECT box{};
    EXPECT_EQ(GetClipBox(d.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 4);
    SelectObject(d.dc, old);
    DeleteObject(red);
    DeleteObject(clip);
}

TEST(GdiColours, RgbOnA8BitSectionTakesTheNearestTableEntry) {
    Dib8 d(2, 1);
    // Entry 7 is off by only 5, 10 and 10, while a grey near 250 misses green and blue by about
    // 240.
    EXPECT_EQ(GetNearestColor(d.dc, RGB(250, 10, 10)), RGB(255, 0, 0));
    SetPixel(d.dc, 0, 0, RGB(100, 101, 99));
    EXPECT_EQ(d.at(0, 0), 100);  // the grey entry nearest
    // PALETTEINDEX names the table entry itself, so no colour matching takes place.
    SetPixel(d.dc, 1, 0, PALETTEINDEX(42));
    EXPECT_EQ(d.at(1, 0), 42);
}

TEST(GdiColours, DepthConversionThroughTheColourTable) {
    Dib8 src(2, 1);
    src.at(0, 0) = 7;
    src.at(1, 0) = 9;
    std::vector<BYTE> buf(40);
    auto* info = reinterpret_cast<BITMAPINFO*>(buf.data());
    // A 32-bit section needs no colour table, so the 40-byte header is the whole structure here.
    info->bmiHeader = BITMAPINFOHEADER{40, 2, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bm);
    BitBlt(dc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY);
    const auto* px = static_cast<const uint32_t*>(bits);
    // A 32-bit pixel reads as 0x00RRGGBB, the reverse of COLORREF's order, so source index 7
    // arrives with its red in the high byte.
    EXPECT_EQ(px[0], 0x00FF0000u);
    EXPECT_EQ(px[1], 0x0000FF00u);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

// Gives each case a small 8-bit screen and a freshly reset system palette. Both are singletons, so
// entries realized by one case would otherwise change the counts seen by the next.
class ScreenTest : public ::testing::Test {
protected:
    // As a member it is built before SetUp runs and destroyed after TearDown, so the host is in
    // place for the whole case.
    kestrova::test::InstalledDrawingHost drawing;
    void SetUp() override {
        ScreenSurface::instance().set_format({64, 32, 8});
        SystemPalette::instance().reset();
        // Keeps the 20 static colours out of reach of realization; the 236 expected below depends
        // on it.
        SystemPalette::instance().set_static_use(SYSPAL_STATIC);
    }
    void TearDown() override { SystemPalette::instance().reset(); }
};

// Builds 256 entries of red i, green 255 - i and blue 128, so each differs from the others and
// names its own index. With reserved set, entries 10 to 149 carry PC_RESERVED, which
// AnimatePalette requires. The caller deletes the palette.
HPALETTE make_palette(bool reserved) {
    std::vector<BYTE> buf(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
        lp->palPalEntry[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), 128, BYTE(reserved && i >= 10 && i < 150 ? PC_RESERVED : 0)};
    return CreatePalette(lp);
}

TEST_F(ScreenTest, RealizeCountsChangedEntriesAndSparesStaticOnes) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    HPALETTE pal = make_palette(false);
    SelectPalette(screen, pal, FALSE);
    // 256 slots less the ten static ones at each end of the table.
    EXPECT_EQ(RealizePalette(screen), 236u);  // every slot but the 20 static ones
    EXPECT_EQ(RealizePalette(screen), 0u);    // nothing left to change
    PALETTEENTRY e[256];
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, e), 256u);
    EXPECT_EQ(e[100].peRed, 100);
    EXPECT_EQ(e[0].peRed, 0);  // static black stays
    // This is exactly entry 100, since its green is 255 - 100 = 155.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(100, 155, 128)), 100u);
    // A background palette changes nothing.
    HPALETTE other = make_palette(false);
    SelectPalette(screen, other, TRUE);
    EXPECT_EQ(RealizePalette(screen), 0u);
    ReleaseDC(nullptr, screen);
    DeleteObject(pal);
    DeleteObject(other);
}

TEST_F(ScreenTest, AnimatePaletteRecoloursWithoutTouchingIndices) {
    HDC screen = GetDC(nullptr);
    HPALETTE pal = make_palette(true);
    SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    // Index 50 lies inside the reserved range 10 to 149, so the animation below reaches this
    // pixel's colour.
    SetPixel(screen, 5, 5, PALETTEINDEX(50));
    std::vector<BYTE> before;
    {
        // The block ends the lock before the palette is animated; the copy in before outlives it.
        SurfaceLock lock;
        before.assign(lock.bits(), lock.bits() + lock.pitch() * lock.height());
        EXPECT_EQ(lock.pixel(5, 5), 50u);
    }
    std::array<uint32_t, 256> rgb_before{}, rgb_after{};
    SystemPalette::instance().rgb_table(rgb_before, nullptr);
    PALETTEENTRY red[140];
    for (auto& p : red) p = PALETTEENTRY{255, 0, 0, PC_RESERVED};
    // Starts at entry 10 and runs for 140, so it ends at 149, the last reserved entry. That leaves
    // slot 200 as the control.
    EXPECT_TRUE(AnimatePalette(pal, 10, 140, red));
    SystemPalette::instance().rgb_table(rgb_after, nullptr);
    {
        SurfaceLock lock;
        EXPECT_EQ(0, std::memcmp(before.data(), lock.bits(), before.size()));  // indices unchanged
    }
    EXPECT_NE(rgb_before[50], rgb_after[50]);
    EXPECT_EQ(rgb_after[50], 0x00FF0000u);   // presented red
    EXPECT_EQ(rgb_after[200], rgb_before[200]);  // outside the animated range
    ReleaseDC(nullptr, screen);
    DeleteObject(pal);
}

// A transparent draw (mask with SRCAND, then the picture with SRCINVERT)
// under a palette that holds white and black in its own range too: the
// mask's white lands on the static white (all bits set) and its black on
// the static black, so what lies under the transparent part stays.
TEST_F(ScreenTest, AMaskBlitKeepsWhatLiesUnderItsWhite) {
    HDC screen = GetDC(nullptr);
    HPALETTE pal = make_palette(true);
    const PALETTEENTRY white{255, 255, 255, PC_RESERVED}, black{0, 0, 0, PC_RESERVED};
    // The entries must change before RealizePalette, which is what carries them to the system
    // palette, where they then compete with the static white and black.
    SetPaletteEntries(pal, 40, 1, &white);
    SetPaletteEntries(pal, 41, 1, &black);
    SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    for (int x = 0; x < 8; ++x) SetPixel(screen, x, 0, PALETTEINDEX(77));
    // Mask: white on the left half, black on the right.
    const BYTE rows[2] = {0xF0, 0};
    // Rows of CreateBitmap data are padded to 16 bits, hence two bytes for eight pixels. The bits
    // 0xF0 set the left four.
    HBITMAP mask = CreateBitmap(8, 1, 1, 1, rows);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, mask);
    // In a blit from a monochrome bitmap, 0 bits take the text colour and 1 bits the background
    // colour, so these two calls decide what the mask turns into.
    SetTextColor(screen, RGB(0, 0, 0));
    SetBkColor(screen, RGB(255, 255, 255));
    // White as index 0xFF keeps the pixel, 77 & 0xFF = 77, and black as index 0 clears it. Had
    // white gone to slot 40 instead, 77 & 40 would leave 8.
    EXPECT_TRUE(BitBlt(screen, 0, 0, 8, 1, memory, 0, 0, SRCAND));
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(mask);
    ReleaseDC(nullptr, screen);
    DeleteObject(pal);
    SurfaceLock lock;  // the surface's lock comes after the drawing layer's
    for (int x = 0; x < 4; ++x) EXPECT_EQ(lock.pixel(x, 0), 77u) << x;
    for (int x = 4; x < 8; ++x) EXPECT_EQ(lock.pixel(x, 0), 0u) << x;
}

TEST_F(ScreenTest, PlainRgbOnTheScreenTakesAStaticColourUnderTheDefaultPalette) {
    HDC screen = GetDC(nullptr);
    SetPixel(screen, 0, 0, RGB(250, 5, 5));
    ReleaseDC(nullptr, screen);  // the surface's lock comes after the drawing layer's
    // The temporary lock lasts only until the end of this statement.
    uint32_t index = SurfaceLock().pixel(0, 0);
    // The static colours fill slots 0 to 9 and 246 to 255.
    EXPECT_TRUE(index < 10 || index >= 246);
    PALETTEENTRY e = SystemPalette::static_colour(index);
    // Holds only for a red of 128 or 255: 255 gives 128 + 127, 128 gives 128 + 0, and a red of 0
    // would be compared with 128 and fail.
    EXPECT_EQ(e.peRed, 128 + 127 * (e.peRed > 128));  // a red of the static colours
}

TEST(GdiDrawing, LinesLeaveTheirEndPointAndXorPensUndoThemselves) {
    Dib8 d(10, 3);
    HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(0x0F));
    HGDIOBJ old = SelectObject(d.dc, pen);
    MoveToEx(d.dc, 1, 1, nullptr);
    // LineTo stops short of its end point, so this paints columns 1 to 4 and leaves 5 alone.
    LineTo(d.dc, 5, 1);
    EXPECT_EQ(d.at(1, 1), 0x0F);
    EXPECT_EQ(d.at(4, 1), 0x0F);
    EXPECT_EQ(d.at(5, 1), 0);
    // The second pass combines 0x0F with the 0x0F already there, and the result is 0 again.
    SetROP2(d.dc, R2_XORPEN);
    MoveToEx(d.dc, 1, 1, nullptr);
    LineTo(d.dc, 5, 1);
    EXPECT_EQ(d.at(2, 1), 0);
    SelectObject(d.dc, old);
    DeleteObject(pen);
}

// An opaque ExtTextOut of no text fills its rectangle whichever way its
// corners are given (the framework's Draw3dRect draws its right and bottom
// edges with negative widths).
TEST(GdiDrawing, AnOpaqueRectangleFillsInEitherOrder) {
    // All four orders of the corners describe columns 3 and 4 of rows 2 and 3, so each must fill
    // the same four pixels.
    for (const RECT r : {RECT{3, 2, 5, 4}, RECT{5, 2, 3, 4}, RECT{3, 4, 5, 2}, RECT{5, 4, 3, 2}}) {
        Dib8 d(8, 6);
        SetBkColor(d.dc, RGB(40, 40, 40));
        ExtTextOutA(d.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
        int filled = 0;
        // Counts over the whole bitmap, so a fill that spills outside the rectangle fails as well
        // as one that misses.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) filled += d.at(x, y) == 40;
        EXPECT_EQ(filled, 4) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        EXPECT_EQ(d.at(4, 3), 40);
    }
}

TEST(GdiDrawing, RectangleFramesWithThePenAndFillsWithTheBrush) {
    Dib8 d(6, 6);
    HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(1));
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(2));
    SelectObject(d.dc, pen);
    SelectObject(d.dc, brush);
    // Right and bottom are exclusive, so the frame runs from 1 to 4 and (5, 5) stays untouched.
    Rectangle(d.dc, 1, 1, 5, 5);
    EXPECT_EQ(d.at(1, 1), 1);
    EXPECT_EQ(d.at(4, 4), 1);
    EXPECT_EQ(d.at(2, 2), 2);
    EXPECT_EQ(d.at(5, 5), 0);
    // Stock objects take the places of the pen and brush, which must not be selected when they are
    // deleted.
    SelectObject(d.dc, GetStockObject(NULL_BRUSH));
    SelectObject(d.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(GdiMetafiles, PlaybackUsesTheTargetOriginAndClip) {
    // A null name keeps the recording in memory instead of a file.
    HDC mf = CreateMetaFileA(nullptr);
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(3));
    RECT r{0, 0, 4, 4};
    FillRect(mf, &r, b);
    DeleteObject(b);  // the recording keeps its own copy
    HMETAFILE m = CloseMetaFile(mf);
    ASSERT_NE(m, nullptr);
    Dib8 d(10, 10);
    SetViewportOrgEx(d.dc, 3, 3, nullptr);
    IntersectClipRect(d.dc, 0, 0, 2, 2);  // logical: device (3,3)-(5,5)
    // The recorded 4 by 4 fill moves with the origin to pixels 3 to 6, and the clip leaves 3 and 4
    // of it. So (5, 5) is blank because of the clip, and (2, 2) because of the origin.
    EXPECT_TRUE(PlayMetaFile(d.dc, m));
    EXPECT_EQ(d.at(3, 3), 3);
    EXPECT_EQ(d.at(4, 4), 3);
    EXPECT_EQ(d.at(5, 5), 0);  // clipped by the target
    EXPECT_EQ(d.at(2, 2), 0);
    POINT vp{};
    GetViewportOrgEx(d.dc, &vp);
    EXPECT_EQ(vp.x, 3);  // the target's state comes back
    DeleteMetaFile(m);
}

TEST(GdiObjects, StaleHandlesAreRefused) {
    // The DC is made first: a handle is only stale while nothing new has been
    // made in its place, as with Windows handle values.
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(SelectObject(dc, pen), nullptr);
    DeleteDC(dc);
    // The deleted DC is refused as well, and GetPixel reports that through its error colour.
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
}

}  // namespace
