// CImage: pictures from BMP and PCX files, picture sub-storages and the
// program's bitmap resources, drawn opaque or through their masks, tiled on
// an anchored grid; palettes and their sharing; bad pictures left unloaded.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib.h"
#include "display/bitmaps/dib_dc.h"
#include "display/bitmaps/image.h"
#include "platform/backend/screen_surface.h"
#include "platform/base/byte_order.h"
#include "platform/backend/system_palette.h"
#include "tests/support/temp_folder.h"
#include "tests/support/drawing_host.h"

namespace {

using kestrova::display::ScreenSurface;
using kestrova::display::SystemPalette;
using kestrova::test::TempFolder;
using Pixel = std::function<uint32_t(int x, int y)>;

// Overwrites two bytes in place, low byte first, and drops higher bits of the value. The string
// must already reach past the offset.
void put16(std::string& s, size_t at, uint32_t v) {
    kestrova::store_le16(reinterpret_cast<uint8_t*>(s.data() + at), static_cast<uint16_t>(v));
}
void put32(std::string& s, size_t at, uint32_t v) { kestrova::store_le32(reinterpret_cast<uint8_t*>(s.data() + at), v); }

// A BMP file: 40-byte header, the table, rows bottom-up (or top-down).
// value(x, y) is an index for 1 to 8 bits and 0xRRGGBB for 24.
std::string bmp(int w, int h, int bits, const std::vector<RGBQUAD>& table, const Pixel& value, bool topDown = false) {
    // Rounds the row up to whole 32-bit words: 5 pixels of 8 bits are 40 bits and take 8 bytes, 6
    // pixels of 1 bit take 4.
    int stride = ((w * bits + 31) / 32) * 4;
    size_t offset = 14 + 40 + 4 * table.size();
    // The string starts out as zeros, so row padding and header fields not set below are 0, and a
    // 1-bit pixel needs writing only when it is set.
    std::string s(offset + static_cast<size_t>(stride) * h, '\0');
    s[0] = 'B';
    s[1] = 'M';
    put32(s, 2, static_cast<uint32_t>(s.size()));
    put32(s, 10, static_cast<uint32_t>(offset));
    put32(s, 14, 40);
    put32(s, 18, static_cast<uint32_t>(w));
    put32(s, 22, static_cast<uint32_t>(topDown ? -h : h));
    put16(s, 26, 1);
    put16(s, 28, static_cast<uint32_t>(bits));
    // A count of 0 stands for a full table. Four colours in an 8-bit file are written as 4, and a
    // 24-bit file without a table gets 0.
    put32(s, 46, static_cast<uint32_t>(table.size() == (1u << bits) ? 0 : table.size()));
    for (size_t i = 0; i < table.size(); ++i) std::memcpy(&s[54 + 4 * i], &table[i], 4);
    for (int y = 0; y < h; ++y) {
        // value() counts y from the top. In a bottom-up file of 3 rows, y = 0 goes to stored row
        // 2.
        size_t row = offset + static_cast<size_t>(topDown ? y : h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            uint32_t v = value(x, y);
            if (bits == 24) {
                // Blue comes first in the file, and it is the low byte of 0xRRGGBB.
                s[row + 3 * x] = static_cast<char>(v);
                s[row + 3 * x + 1] = static_cast<char>(v >> 8);
                s[row + 3 * x + 2] = static_cast<char>(v >> 16);
            } else if (bits == 8) {
                s[row + x] = static_cast<char>(v);
            } else if (bits == 1 && v) {
                // The leftmost pixel of a byte is its top bit, so x = 0 sets 0x80 and x = 5 sets
                // 0x04.
                s[row + x / 8] = static_cast<char>(s[row + x / 8] | (0x80 >> (x % 8)));
            }
        }
    }
    return s;
}

// Colours that name their index: entry i is (i, 255 - i, i / 2).
std::vector<RGBQUAD> ramp() {
    std::vector<RGBQUAD> t(256);
    // RGBQUAD begins with blue, so the parts stand in reverse order here. Entry 16 has red 16,
    // green 239 and blue 8.
    for (int i = 0; i < 256; ++i) t[i] = RGBQUAD{BYTE(i / 2), BYTE(255 - i), BYTE(i), 0};
    return t;
}
COLORREF ramp_colour(int i) { return RGB(i, 255 - i, i / 2); }
// Up to 10 columns, each pixel gets an index of its own: a 5 x 3 picture uses 16 to 40. A shifted
// or flipped row therefore shows up as a wrong colour.
uint32_t pattern(int x, int y) { return static_cast<uint32_t>(16 + 10 * y + x); }

// A 256-colour PCX of the same picture, rows run-length coded.
std::string pcx8(int w, int h, const std::vector<RGBQUAD>& table, const Pixel& value, int planes = 1, bool marker = true) {
    // Bytes per line are rounded up to an even number, so a width of 5 gives lines of 6 with a
    // zero at the end.
    int bpl = (w + 1) & ~1;
    std::string s(128, '\0');
    s[0] = 0x0A;
    s[1] = 5;
    s[2] = 1;
    s[3] = 8;
    put16(s, 8, static_cast<uint32_t>(w - 1));
    put16(s, 10, static_cast<uint32_t>(h - 1));
    s[65] = static_cast<char>(planes);
    put16(s, 66, static_cast<uint32_t>(bpl));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < bpl;) {
            BYTE v = x < w ? static_cast<BYTE>(value(x, y)) : 0;
            // A run ends at the end of the line and at 63, the largest count that fits in the low
            // six bits of a count byte.
            int run = 1;
            while (x + run < bpl && run < 63 && (x + run < w ? static_cast<BYTE>(value(x + run, y)) : 0) == v) ++run;
            // A byte from 0xC0 upwards would be read as a count, so even a single one gets a count
            // byte first: 0xC5 is written as 0xC1 0xC5.
            if (run > 1 || v >= 0xC0) s += static_cast<char>(0xC0 | run);
            s += static_cast<char>(v);
            x += run;
        }
    }
    // Without the marker a zero takes its place, so the file keeps its length and only the marker
    // itself is wrong.
    s += static_cast<char>(marker ? 0x0C : 0x00);
    for (const RGBQUAD& c : table) {
        s += static_cast<char>(c.rgbRed);
        s += static_cast<char>(c.rgbGreen);
        s += static_cast<char>(c.rgbBlue);
    }
    return s;
}

// A 32-bit memory DC to draw into, filled with one colour.
class Target {
public:
    // The negative height makes the section top-down. The bitmap selected before is remembered,
    // because the destructor has to put it back.
    Target(int w, int h, COLORREF fill = kFill) : m_w(w), m_h(h) {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc.CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(dc.m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_old = SelectObject(dc.m_hDC, m_bitmap);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    // GDI does not delete a bitmap while it is selected into a DC, so the old one is selected
    // first. The DC member goes away only after this body has run.
    ~Target() {
        SelectObject(dc.m_hDC, m_old);
        DeleteObject(m_bitmap);
    }
    COLORREF at(int x, int y) const { return dc.GetPixel(x, y); }
    // True when every pixel still has the fill colour.
    bool untouched() const {
        // Compares with kFill, so it tells something only about a target that was made with the
        // default fill.
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
                if (at(x, y) != kFill) return false;
        return true;
    }
    // This colour is not in the ramp, since entry 7 has green 248, so a pixel that was not drawn
    // cannot pass for a drawn one.
    static constexpr COLORREF kFill = RGB(7, 77, 177);
    CDC dc;

private:
    int m_w, m_h;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

// Gives each test the same screen, 640 x 480 in 32 bits, with a reset system palette. Both belong
// to the whole process, and one test below switches to 8 bits.
class ImageTest : public ::testing::Test {
protected:
    kestrova::test::InstalledDrawingHost drawing;
    void SetUp() override {
        ScreenSurface::instance().set_format({640, 480, 32});
        SystemPalette::instance().reset();
    }
    // The global is a plain pointer to a palette that an image owns, so it must not carry over
    // into the next test.
    void TearDown() override { g_pSharedImagePalette = nullptr; }
    CString file(const std::string& name, const std::string& bytes) { return folder.write(name, bytes).string().c_str(); }
    // Every pixel of a w x h picture drawn at (0, 0) has the ramp colour of pattern().
    static void expect_pattern(const Target& t, int w, int h) {
        // ASSERT inside a helper leaves only the helper, so the caller goes on with its own checks
        // after a mismatch.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(t.at(x, y), ramp_colour(pattern(x, y))) << x << "," << y;
    }
    TempFolder folder;
};

TEST_F(ImageTest, BmpAndPcxFilesDrawTheirPixels) {
    struct Case {
        const char* name;
        std::string bytes;
        BOOL dibMode;
    };
    // Width 5 is chosen because rows then carry padding, 3 bytes in a BMP and 1 in a PCX line,
    // which a reader has to skip.
    const Case cases[] = {
        {"bottom_up.bmp", bmp(5, 3, 8, ramp(), pattern), FALSE},
        {"top_down.bmp", bmp(5, 3, 8, ramp(), pattern, true), FALSE},
        {"dib_mode.bmp", bmp(5, 3, 8, ramp(), pattern), TRUE},
        {"picture.pcx", pcx8(5, 3, ramp(), pattern), FALSE},
        {"dib_mode.pcx", pcx8(5, 3, ramp(), pattern), TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image(c.dibMode);
        image.LoadFile(file(c.name, c.bytes), "", FALSE);
        ASSERT_TRUE(image.IsLoaded());
        EXPECT_EQ(image.m_pSize->cx, 5);
        EXPECT_EQ(image.m_pSize->cy, 3);
        EXPECT_TRUE(image.m_pImage.empty());  // the file's memory goes once converted
        EXPECT_EQ(image.m_hScreenDC, nullptr);
        Target t(8, 8);
        POINT at{0, 0};
        image.Draw(&t.dc, nullptr, &at);
        expect_pattern(t, 5, 3);
        // These two pixels lie just past the right and the bottom edge and show that the padding
        // is not drawn.
        EXPECT_EQ(t.at(5, 0), Target::kFill);
        EXPECT_EQ(t.at(0, 3), Target::kFill);
    }
}

TEST_F(ImageTest, DrawTakesTheSourceRectangleToThePoint) {
    CImage image;
    image.LoadFile(file("p.bmp", bmp(5, 3, 8, ramp(), pattern)), "", FALSE);
    Target t(8, 8);
    // The right and bottom edges are not included: the rectangle is 3 x 2 and covers columns 4 to
    // 6 and rows 5 to 6 of the target.
    RECT source{1, 1, 4, 3};
    POINT at{4, 5};
    image.Draw(&t.dc, &source, &at);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
            // The target starts at (4, 5) and the source at (1, 1), hence the shift by 3 and 4.
            // Pixel (4, 5) shows source (1, 1), which is index 27.
            EXPECT_EQ(t.at(x, y), inside ? ramp_colour(pattern(x - 3, y - 4)) : Target::kFill) << x << "," << y;
        }
}

TEST_F(ImageTest, BadPicturesLeaveTheImageEmpty) {
    const std::string good = bmp(5, 3, 8, ramp(), pattern);
    // Offsets count from the start of the file: 10 is the pixel offset, 14 the header length, 18
    // the width, 22 the height and 30 the compression.
    auto patched = [&](size_t at, uint32_t value) {
        std::string s = good;
        put32(s, at, value);
        return s;
    };
    const std::string pcx = pcx8(5, 3, ramp(), pattern);
    struct Case {
        const char* name;
        std::string bytes;
        bool fileHeaderOnly = false;  // DIB mode finds the rows after the table, not at the file's offset
    };
    // Several values aim at arithmetic. 0x40000000 colours of 4 bytes make 2 to the 32nd, which is
    // 0 in 32 bits. The height 0x80000000 has no positive counterpart in 32 bits. A last PCX row
    // of 0xFFFF plus one wraps to a height of 0 in 16 bits.
    const Case cases[] = {
        {"two bytes", "BM"},
        {"unknown kind", "GIF89a" + std::string(100, '\0')},
        {"header cut short", good.substr(0, 30)},
        {"rows cut short", good.substr(0, good.size() - 3)},
        {"pixel offset past the end", patched(10, 100000), true},
        {"pixel offset inside the file header", patched(10, 4), true},
        {"colour count beyond the file", [&] { std::string s = patched(30 + 16, 0x40000000); put16(s, 28, 24); return s; }()},
        {"zero width", patched(18, 0)},
        {"huge height", patched(22, 0x7FFFFFFF)},
        {"most negative height", patched(22, 0x80000000)},
        {"long header", patched(14, 124)},
        {"run-length rows", patched(30, 1 /* BI_RLE8 */)},
        {"unknown depth", [&] { std::string s = good; put16(s, 28, 7); return s; }()},
        {"pcx header cut short", pcx.substr(0, 100)},
        {"pcx of three planes", pcx8(5, 3, ramp(), pattern, 3)},
        {"pcx without the palette marker", pcx8(5, 3, ramp(), pattern, 1, false)},
        {"pcx too short for its palette", pcx.substr(0, 128 + 700)},
        {"pcx with lines shorter than the width", [&] { std::string s = pcx; put16(s, 66, 2); return s; }()},
        {"pcx of zero height", [&] { std::string s = pcx; put16(s, 10, 0xFFFF); return s; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (BOOL dibMode : {FALSE, TRUE}) {
            if (dibMode && c.fileHeaderOnly) continue;
            CImage image(dibMode);
            image.LoadFile(file("bad", c.bytes), "", TRUE);
            EXPECT_EQ(image.m_nState, 0);
            EXPECT_FALSE(image.IsLoaded());
            EXPECT_EQ(image.m_pPalette, nullptr);
            Target t(8, 8);
            // An image that did not load accepts both drawing calls and draws nothing, so callers
            // need not ask IsLoaded first.
            image.Draw(&t.dc, nullptr, nullptr);
            RECT area{0, 0, 8, 8};
            image.BlitClipped(&t.dc, &area, 0, 0);
            EXPECT_TRUE(t.untouched());
        }
    }
    CImage missing;
    missing.LoadFile("no/such/picture.bmp", "", FALSE);
    EXPECT_EQ(missing.m_nState, 0);
}

TEST_F(ImageTest, ReloadingAfterAFailureEmptiesTheImage) {
    CImage image;
    image.LoadFile(file("p.bmp", bmp(5, 3, 8, ramp(), pattern)), "", FALSE);
    ASSERT_TRUE(image.IsLoaded());
    // A failed load does not fall back to the earlier picture. That one is gone, and its size with
    // it.
    image.LoadFile(file("bad.bmp", "BMxx"), "", FALSE);
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(image.m_pSize, nullptr);
}

// A 6 x 4 picture whose left half is transparent (black in the picture,
// white in the mask).
TEST_F(ImageTest, MaskedPairDrawsOnlyTheOpaquePart) {
    auto opaque = [](int x, int) { return x >= 3; };
    // Index 1 is white, so the mask's set bits are the transparent pixels.
    std::vector<RGBQUAD> mono{{0, 0, 0, 0}, {255, 255, 255, 0}};
    std::string mask = bmp(6, 4, 1, mono, [&](int x, int y) { return opaque(x, y) ? 0u : 1u; });
    // Entry 0 must be black for the picture's transparent part.
    std::vector<RGBQUAD> table = ramp();
    table[0] = RGBQUAD{0, 0, 0, 0};
    std::string picture = bmp(6, 4, 8, table, [&](int x, int y) { return opaque(x, y) ? pattern(x, y) : 0u; });

    CImage image;
    image.LoadFile(file("pic.bmp", picture), file("mask.bmp", mask), FALSE);
    ASSERT_TRUE(image.IsLoaded());
    ASSERT_NE(image.m_pMaskBitmap, nullptr);
    EXPECT_EQ(image.m_hScreenDC, nullptr);  // released after the mask
    Target t(8, 8);
    image.Draw(&t.dc, nullptr, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(t.at(x, y), opaque(x, y) ? ramp_colour(pattern(x, y)) : Target::kFill) << x << "," << y;

    // A mask that cannot be read leaves the picture, drawn opaque, and no
    // screen DC held.
    CImage unmasked;
    unmasked.LoadFile(file("pic.bmp", picture), "no/such/mask.bmp", FALSE);
    ASSERT_TRUE(unmasked.IsLoaded());
    EXPECT_EQ(unmasked.m_pMaskBitmap, nullptr);
    EXPECT_EQ(unmasked.m_hScreenDC, nullptr);
    Target u(8, 8);
    unmasked.Draw(&u.dc, nullptr, nullptr);
    // Pixel (0, 0) lies in the half that should be transparent. Black instead of the fill colour
    // shows that the picture was drawn without its mask.
    EXPECT_EQ(u.at(0, 0), RGB(0, 0, 0));

    // No picture: the mask alone is not loaded.
    CImage maskOnly;
    // The mask file here is good, yet without a picture nothing of it is kept.
    maskOnly.LoadFile("no/such/picture.bmp", file("mask.bmp", mask), FALSE);
    EXPECT_EQ(maskOnly.m_nState, 0);
    EXPECT_EQ(maskOnly.m_pMaskBitmap, nullptr);
}

// Palette kinds: entries 243-245 black make kind 2, and 246-248 the
// system's cream and greys besides make kind 3.
std::vector<RGBQUAD> kind_table(int kind, BYTE marker) {
    std::vector<RGBQUAD> t(256);
    // Blue carries the marker and green the index, so a palette entry tells both which table it
    // came from and its place there.
    for (int i = 0; i < 256; ++i) t[i] = RGBQUAD{marker, BYTE(i), 0, 0};
    if (kind >= 2) t[243] = t[244] = t[245] = RGBQUAD{0, 0, 0, 0};
    if (kind == 3) {
        t[246] = RGBQUAD{240, 251, 255, 0};
        t[247] = RGBQUAD{164, 160, 160, 0};
        t[248] = RGBQUAD{128, 128, 128, 0};
    }
    return t;
}

TEST_F(ImageTest, PaletteKindsAndTheSharedPalette) {
    // All pixels use index 0, since only the colour tables matter here.
    auto zero = [](int, int) { return 0u; };
    CImage course;
    course.LoadFile(file("palette.bmp", bmp(4, 4, 8, kind_table(3, 200), zero)), "", TRUE);
    ASSERT_NE(course.m_pPalette, nullptr);
    EXPECT_EQ(course.m_nPaletteKind, 3);
    // From here on, images loaded with useShared may take entries from this palette. The image
    // still owns it, and the global only points to it.
    course.SetSharedPalette(TRUE);
    EXPECT_EQ(g_pSharedImagePalette, course.m_pPalette.get());

    struct Case {
        const char* name;
        std::vector<RGBQUAD> table;
        BOOL useShared;
        int kind;
        bool sharedTail;  // entries 150-255 from the shared palette
    };
    std::vector<RGBQUAD> entry244 = kind_table(2, 50);
    // A blue of 1 is almost black but not black. One such entry among 243 to 245 is enough to make
    // the palette kind 1, which does not share.
    entry244[244] = RGBQUAD{1, 0, 0, 0};
    const Case cases[] = {
        {"kind 2 sharing", kind_table(2, 50), TRUE, 2, true},
        {"kind 3 sharing", kind_table(3, 50), TRUE, 3, true},
        {"kind 2 without useShared", kind_table(2, 50), FALSE, 2, false},
        {"entry 244 not black", entry244, TRUE, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image;
        image.LoadFile(file("pic.bmp", bmp(4, 4, 8, c.table, zero)), "", c.useShared);
        ASSERT_NE(image.m_pPalette, nullptr);
        EXPECT_EQ(image.m_nPaletteKind, c.kind);
        ASSERT_EQ(image.m_pPalette->GetEntryCount(), 256);
        PALETTEENTRY e[256];
        image.m_pPalette->GetPaletteEntries(0, 256, e);
        // Entries 10 and 100 lie below 150 and come from the picture's own table in all cases.
        // Entry 160 has blue 200 only when the tail was taken from the shared palette.
        EXPECT_EQ(e[10].peBlue, 50);
        EXPECT_EQ(e[100].peGreen, 100);
        EXPECT_EQ(e[160].peBlue, c.sharedTail ? 200 : 50);
        EXPECT_EQ(e[160].peGreen, 160);
        for (const PALETTEENTRY& p : e) ASSERT_EQ(p.peFlags, PC_NOCOLLAPSE);
    }

    // A picture with a short table gets a palette of that many entries.
    const std::vector<RGBQUAD> full = ramp();
    std::vector<RGBQUAD> four(full.begin(), full.begin() + 4);
    CImage small;
    // The table has 4 entries and the header says so. Entries 243 to 248 do not exist, and the
    // kind is then 1.
    small.LoadFile(file("small.bmp", bmp(4, 4, 8, four, [](int x, int) { return uint32_t(x); })), "", TRUE);
    ASSERT_NE(small.m_pPalette, nullptr);
    EXPECT_EQ(small.m_pPalette->GetEntryCount(), 4);
    EXPECT_EQ(small.m_nPaletteKind, 1);
    Target t(4, 4);
    small.Draw(&t.dc, nullptr, nullptr);
    EXPECT_EQ(t.at(3, 0), ramp_colour(3));
    // 24-bit pictures have no palette.
    CImage rgb;
    rgb.LoadFile(file("rgb.bmp", bmp(3, 2, 24, {}, [](int x, int y) { return uint32_t(0x102030 + x + 16 * y); })), "", TRUE);
    ASSERT_TRUE(rgb.IsLoaded());
    EXPECT_EQ(rgb.m_pPalette, nullptr);
    Target r(4, 4);
    rgb.Draw(&r.dc, nullptr, nullptr);
    // The blue part is 0x30 + 2 + 16 = 66 at (2, 1), so x and y both leave their trace in it.
    EXPECT_EQ(r.at(2, 1), RGB(0x10, 0x20, 0x30 + 2 + 16));

    // The shared palette never outlives its image.
    course.LoadFile(file("palette.bmp", bmp(4, 4, 8, kind_table(3, 200), zero)), "", TRUE);
    EXPECT_EQ(g_pSharedImagePalette, nullptr);
    course.SetSharedPalette(TRUE);
    EXPECT_NE(g_pSharedImagePalette, nullptr);
    course.Free();
    EXPECT_EQ(g_pSharedImagePalette, nullptr);
}

// Adds screen files that hold a picture as two streams, one for the info header with its table and
// one for the rows. The 14-byte BMP file header is left out.
class ImageStorageTest : public ImageTest {
protected:
    // A screen file with sub-storage "UP" holding the picture's two streams.
    CString screen_file(const std::string& info, const std::string& rows, const char* name = "UP") {
        CString path = (folder.path() / "screen.ecr").string().c_str();
        StorageStack root;
        EXPECT_TRUE(root.CreateFile(path, TRUE, FALSE));
        StorageStack picture;
        // EXPECT is used instead of ASSERT because this function returns a value.
        EXPECT_TRUE(picture.CreateStorage(root, name, TRUE));
        CStream s;
        s.CreateStream(picture.GetTop(), "BITMAPINFO");
        s.Write(info.data(), static_cast<UINT>(info.size()));
        // One stream object serves both streams, so it is closed before the second one is created.
        s.Close();
        s.CreateStream(picture.GetTop(), "DONNEES");
        s.Write(rows.data(), static_cast<UINT>(rows.size()));
        s.Close();
        // The inner storage is closed before the outer one commits. The root then goes out of
        // scope on return, and the caller opens the file afresh.
        picture.CloseAll();
        EXPECT_TRUE(root.Commit(TRUE));
        return path;
    }
    // The BMP's info header with its table, and its rows.
    static std::string info_of(const std::string& bmp) { return bmp.substr(14, 40 + 1024); }
    // Both helpers rely on a 40-byte header and a full table of 256 entries, which puts the rows
    // at byte 1078.
    static std::string rows_of(const std::string& bmp) { return bmp.substr(14 + 40 + 1024); }
};

TEST_F(ImageStorageTest, PictureSubStorageDraws) {
    const std::string picture = bmp(5, 3, 8, ramp(), pattern);
    for (BOOL dibMode : {FALSE, TRUE}) {
        SCOPED_TRACE(dibMode);
        CString path = screen_file(info_of(picture), rows_of(picture));
        // The stack is declared inside the loop, so the file is closed before the next pass
        // creates it again under the same name.
        StorageStack stack;
        ASSERT_TRUE(stack.OpenFile(path, FALSE, TRUE, FALSE));
        CImage image(dibMode);
        image.LoadFromStorage(&stack, "UP", TRUE);
        ASSERT_TRUE(image.IsLoaded());
        EXPECT_EQ(image.m_pSize->cx, 5);
        Target t(8, 8);
        image.Draw(&t.dc, nullptr, nullptr);
        expect_pattern(t, 5, 3);
    }
}

TEST_F(ImageStorageTest, BadPictureStoragesLeaveTheImageEmpty) {
    const std::string picture = bmp(5, 3, 8, ramp(), pattern);
    std::string wide = info_of(picture);
    // With no file header in front, the width is at byte 4. Three rows of 5000 bytes are asked for
    // where 24 bytes exist.
    put32(wide, 4, 5000);  // rows no longer hold the picture
    struct Case {
        const char* name;
        std::string info, rows;
        const char* storage;
    };
    // In the first case the picture is stored as DOWN while UP is asked for. Full rows are 24
    // bytes, so 20 leave the last one incomplete, and the long header exceeds 40 + 1024 bytes by
    // 8.
    const Case cases[] = {
        {"no such storage", info_of(picture), rows_of(picture), "DOWN"},
        {"rows cut short", info_of(picture), rows_of(picture).substr(0, 20), "UP"},
        {"header cut short", info_of(picture).substr(0, 30), rows_of(picture), "UP"},
        {"header longer than a full table", info_of(picture) + std::string(8, '\0'), rows_of(picture), "UP"},
        {"width beyond the rows", wide, rows_of(picture), "UP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString path = screen_file(c.info, c.rows, c.storage);
        StorageStack stack;
        ASSERT_TRUE(stack.OpenFile(path, FALSE, TRUE, FALSE));
        CImage image(TRUE);
        image.LoadFromStorage(&stack, "UP", TRUE);
        EXPECT_EQ(image.m_nState, 0);
        Target t(8, 8);
        image.Draw(&t.dc, nullptr, nullptr);
        EXPECT_TRUE(t.untouched());
    }
    // A storage without the rows stream.
    CString path = (folder.path() / "half.ecr").string().c_str();
    {
        // The block closes the root and its file before the file is opened for reading below.
        StorageStack root;
        ASSERT_TRUE(root.CreateFile(path, TRUE, FALSE));
        StorageStack up;
        ASSERT_TRUE(up.CreateStorage(root, "UP", TRUE));
        CStream s;
        s.CreateStream(up.GetTop(), "BITMAPINFO");
        std::string info = info_of(picture);
        s.Write(info.data(), static_cast<UINT>(info.size()));
        s.Close();
        up.CloseAll();
        ASSERT_TRUE(root.Commit(TRUE));
    }
    StorageStack stack;
    ASSERT_TRUE(stack.OpenFile(path, FALSE, TRUE, FALSE));
    CImage image;
    image.LoadFromStorage(&stack, "UP", TRUE);
    EXPECT_EQ(image.m_nState, 0);
    // A null stack counts as a picture that cannot be found: the image stays empty.
    image.LoadFromStorage(nullptr, "UP", TRUE);
    EXPECT_EQ(image.m_nState, 0);
}

// The program's message-box icon 262 (32 x 32, a disc) with its mask 263
// (white outside the disc).
TEST_F(ImageTest, ProgramResourcesWithMasks) {
    auto draw = [](CImage& image) {
        // The target owns GDI handles, so it is handed back by pointer instead of being copied.
        auto t = std::make_unique<Target>(32, 32);
        image.Draw(&t->dc, nullptr, nullptr);
        return t;
    };
    CImage dib(TRUE);
    dib.LoadBitmap(262, 263, TRUE);
    ASSERT_TRUE(dib.IsLoaded());
    ASSERT_NE(dib.m_pMaskBitmap, nullptr);
    EXPECT_NE(dib.m_pPalette, nullptr);  // DIB mode converts with the picture's palette
    EXPECT_EQ(dib.m_pSize->cx, 32);
    EXPECT_EQ(dib.m_pSize->cy, 32);
    auto a = draw(dib);
    EXPECT_EQ(a->at(0, 0), Target::kFill);    // outside the disc: transparent
    EXPECT_EQ(a->at(31, 31), Target::kFill);
    EXPECT_NE(a->at(16, 12), Target::kFill);  // the disc
    EXPECT_EQ(a->at(16, 12), RGB(255, 0, 0));

    // This constructor loads the two resources itself, so no LoadBitmap call is needed.
    CImage plain(262, 263);  // outside DIB mode: the platform's bitmaps
    ASSERT_TRUE(plain.IsLoaded());
    EXPECT_EQ(plain.m_pPalette, nullptr);
    auto b = draw(plain);
    CImage named(TRUE);
    // A name of # and digits stands for the numeric identifier, as Windows has it for resource
    // names.
    named.LoadBitmap("#262", "#263", TRUE);
    auto c = draw(named);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The same icon is loaded by number in DIB mode, by number outside it and by name. All
            // three must agree in each pixel, the transparent ones included.
            ASSERT_EQ(b->at(x, y), a->at(x, y)) << x << "," << y;
            ASSERT_EQ(c->at(x, y), a->at(x, y)) << x << "," << y;
        }

    // A mask that does not load is dropped: the picture draws opaque.
    CImage noMask(TRUE);
    noMask.LoadBitmap("#262", "NO_SUCH_MASK", TRUE);
    ASSERT_TRUE(noMask.IsLoaded());
    EXPECT_EQ(noMask.m_pMaskBitmap, nullptr);
    EXPECT_EQ(draw(noMask)->at(0, 0), RGB(0, 0, 0));
    // Named resources, and missing ones.
    CImage ok(TRUE);
    ok.LoadBitmap("OK", nullptr, FALSE);
    ASSERT_TRUE(ok.IsLoaded());
    EXPECT_EQ(ok.m_pSize->cx, 4 * 62);
    for (BOOL dibMode : {FALSE, TRUE}) {
        CImage none(dibMode);
        // The mask 263 exists, but without its picture it is not kept.
        none.LoadBitmap("NO_SUCH_PICTURE", "#263", TRUE);
        EXPECT_EQ(none.m_nState, 0);
        EXPECT_EQ(none.m_pMaskBitmap, nullptr);
        EXPECT_TRUE(draw(none)->untouched());
    }
}

TEST_F(ImageTest, SetBitmapsTakesBitmapsLoadedElsewhere) {
    // The bitmap is allocated here and not freed here: SetBitmaps takes it over.
    auto* picture = new CBitmap;
    ASSERT_TRUE(picture->LoadBitmap(262));
    CImage image;
    image.SetBitmaps(picture, nullptr);
    ASSERT_TRUE(image.IsLoaded());
    EXPECT_EQ(image.m_pSize->cx, 32);
    image.SetBitmaps(new CBitmap, nullptr);  // no handle: nothing to draw
    EXPECT_FALSE(image.IsLoaded());
}

// A 32 x 32 picture whose pixel (x, y) is the colour (8x, 8y, 1).
TEST_F(ImageTest, BlitClippedTilesOnTheAnchoredGrid) {
    CImage image;
    // Red carries the column and green the row in steps of 8, up to 248, so each of the 1024
    // pixels has its own colour and any shift of the tiles shows.
    image.LoadFile(file("tile.bmp", bmp(32, 32, 24, {}, [](int x, int y) { return uint32_t(0x010000 * 8 * x + 0x100 * 8 * y + 1); })),
                   "", FALSE);
    ASSERT_TRUE(image.IsLoaded());
    auto tile = [](int x, int y) { return RGB(8 * x, 8 * y, 1); };
    // In C++ the remainder of a negative number is negative: -40 % 32 is -8. Adding 32 and taking
    // the remainder again gives 24.
    auto mod = [](int v) { return ((v % 32) + 32) % 32; };
    struct Case {
        RECT area;
        int ox, oy;
    };
    const Case cases[] = {
        {{10, 10, 50, 20}, 0, 0},    // the pieces (10,10)-(32,20) and (32,10)-(50,20)
        {{3, 2, 70, 40}, 5, 3},
        {{0, 0, 64, 64}, -40, -7},   // a grid corner left of and above the area
        {{20, 20, 21, 21}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ox << "," << c.oy);
        // The target is larger than each of the areas, so pixels past their right and bottom edges
        // can be checked as well.
        Target t(72, 72);
        image.BlitClipped(&t.dc, &c.area, c.ox, c.oy);
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 72; ++x) {
                bool inside = x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom;
                // The origin is added to the target position. With (5, 3), the pixel at (3, 2)
                // shows (8, 5) of the tile, and with (-40, -7), the pixel at (0, 0) shows (24,
                // 25).
                ASSERT_EQ(t.at(x, y), inside ? tile(mod(x + c.ox), mod(y + c.oy)) : Target::kFill) << x << "," << y;
            }
    }
    Target t(8, 8);
    // Left and right are equal, so the area has a height but no width, and nothing may be drawn.
    RECT empty{5, 5, 5, 9};
    image.BlitClipped(&t.dc, &empty, 0, 0);
    EXPECT_TRUE(t.untouched());
}

// In 8-bit modes the picture is converted under the display palette: a
// picture quantised to that palette lands in the back buffer with its own
// indices.
TEST_F(ImageTest, EightBitScreenKeepsIndicesOfTheDisplayPalette) {
    // The 8-bit format and the display palette must be in place before the image loads, because
    // the conversion happens then.
    ScreenSurface::instance().set_format({640, 480, 8});
    SystemPalette::instance().reset();
    CDib256 main_pic, screen_pic;
    // Both pictures get the same 256 colours, so the display palette can hold each of them at its
    // own index.
    for (int i = 0; i < 256; ++i) {
        main_pic.GetColorTable()[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 3), 0};
        screen_pic.GetColorTable()[i] = main_pic.GetColorTable()[i];
    }
    ASSERT_TRUE(MakeDisplayPalette(&main_pic, &screen_pic));
    std::vector<RGBQUAD> table(main_pic.GetColorTable(), main_pic.GetColorTable() + 256);
    CImage image;
    image.LoadFile(file("p.bmp", bmp(5, 3, 8, table, pattern)), "", FALSE);
    ASSERT_TRUE(image.IsLoaded());
    CDibDC buffer;
    ASSERT_TRUE(buffer.Create(8, 8, 8));
    CPaletteDib256 palette;
    ASSERT_TRUE(palette.CreateFromDib(&main_pic));
    // The buffer gets the same colours in the same order as the file. An index that changes on the
    // way to the buffer would therefore be a fault of the conversion.
    buffer.SetColorTable(&palette);
    image.Draw(&buffer, nullptr, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(buffer.m_pDib->GetPixel(x, y), pattern(x, y)) << x << "," << y;
    // Back in 32 bits, MakeDisplayPalette returns FALSE, which is the expected result here and not
    // a failure of the test.
    ScreenSurface::instance().set_format({640, 480, 32});
    EXPECT_FALSE(MakeDisplayPalette(&main_pic, &screen_pic));  // no display palette left behind
}

}  // namespace

namespace {

// The picture of bmp(5, 3, 8, ramp(), pattern) with its rows run-length coded:
// one run per pixel, an end of line per row, the end of the picture.
std::string rle8_picture() {
    // Keeps the headers and the table of an ordinary file and replaces only the rows.
    std::string s = bmp(5, 3, 8, ramp(), pattern).substr(0, 14 + 40 + 1024);
    // Run-length coded rows come bottom first, so the loop starts at y = 2.
    for (int y = 2; y >= 0; --y) {
        // Each pair is a count of 1 and the index. The zero pair ends a row, and 0, 1 ends the
        // picture, which makes 3 * 12 + 2 = 38 bytes.
        for (int x = 0; x < 5; ++x) s += {'\x01', static_cast<char>(pattern(x, y))};
        s += {'\0', '\0'};
    }
    s += {'\0', '\x01'};
    put32(s, 30, 1 /* BI_RLE8 */);
    // The file size can be written only now, when the rows have been added.
    put32(s, 2, static_cast<uint32_t>(s.size()));
    return s;
}

// The same picture with a 12-byte OS/2 header and a table of 3-byte entries.
std::string os2_picture() {
    const std::vector<RGBQUAD> table = ramp();
    const std::string forty = bmp(5, 3, 8, table, pattern);
    std::string s(14 + 12, '\0');
    s[0] = 'B';
    s[1] = 'M';
    // The short header has 16-bit fields: width at 18, height at 20, planes at 22 and bits per
    // pixel at 24.
    put32(s, 14, 12);
    put16(s, 18, 5);
    put16(s, 20, 3);
    put16(s, 22, 1);
    put16(s, 24, 8);
    for (const RGBQUAD& c : table) s += {static_cast<char>(c.rgbBlue), static_cast<char>(c.rgbGreen), static_cast<char>(c.rgbRed)};
    // The pixel offset is the length so far, 26 + 3 * 256 = 794, so this must come after the table
    // and before the rows.
    put32(s, 10, static_cast<uint32_t>(s.size()));
    // The rows are the same in both formats and are taken over with their padding.
    s += forty.substr(14 + 40 + 1024);
    put32(s, 2, static_cast<uint32_t>(s.size()));
    return s;
}

}  // namespace

TEST_F(ImageTest, EveryReaderTakesTheSameBmpFilesByOneRule) {
    std::string insideHeader = bmp(5, 3, 8, ramp(), pattern);
    put32(insideHeader, 10, 4);
    // Three ways of reading are compared: CImage, ReadFile of an existing picture and
    // CreateDibFromFile. They must agree on what is refused as well as on the pixels.
    const struct {
        const char* name;
        std::string bytes;
        bool read;
    } cases[] = {
        {"run-length rows", rle8_picture(), true},
        {"OS/2 header", os2_picture(), true},
        {"pixel offset inside the file header", insideHeader, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString path = file("one-rule.bmp", c.bytes);
        CImage image;
        image.LoadFile(path, "", FALSE);
        CDib256 dib;
        const BOOL read = dib.ReadFile(path);
        std::unique_ptr<CDib> made(CreateDibFromFile(path));
        ASSERT_EQ(image.IsLoaded(), c.read);
        ASSERT_EQ(read, c.read);
        // This check also guards the use of the pointer below, which is null for a refused file.
        ASSERT_EQ(made != nullptr, c.read);
        if (!c.read) continue;
        Target t(5, 3);
        image.Draw(&t.dc, nullptr, nullptr);
        expect_pattern(t, 5, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(dib.GetPixel(x, y), pattern(x, y)) << x << "," << y;
                EXPECT_EQ(made->GetPixel(x, y), pattern(x, y)) << x << "," << y;
            }
    }
}
