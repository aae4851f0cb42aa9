// Text: faces found through the fixed map, metrics and extents against the
// ink that is drawn, DrawText layout.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/gdi.h"

namespace {

// Compares what the font and text calls report with the ink that really lands in a Canvas, a white
// 8-bit section in its own memory DC. The canvas has a plain grey table, so a byte is its own
// brightness and ink() can find the text by looking for bytes other than 255. Tests that draw make
// a font with font(), select it, draw, and put SYSTEM_FONT back before deleting it, since a
// selected font must not be deleted.
struct Canvas {
    HDC dc;
    HBITMAP bm;
    BYTE* bits;
    int w, h;
    Canvas(int width, int height) : w(width), h(height) {
        std::vector<BYTE> buf(40 + 1024);
        auto* info = reinterpret_cast<BITMAPINFO*>(buf.data());
        // The negative height stores the top row first, so ink() can index rows by y directly.
        info->bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
        for (int i = 0; i < 256; ++i) info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        dc = CreateCompatibleDC(nullptr);
        void* b = nullptr;
        bm = CreateDIBSection(dc, info, DIB_RGB_COLORS, &b, nullptr, 0);
        bits = static_cast<BYTE*>(b);
        SelectObject(dc, bm);
        RECT all{0, 0, width, height};
        // Index 0 is black, so without this fill an untouched canvas would count as ink all over.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas() {
        // Deleting the DC first releases the bitmap from its selection, so the bitmap can then be
        // deleted.
        DeleteDC(dc);
        DeleteObject(bm);
    }
    int stride() const { return (w + 3) & ~3; }
    // Bounding box of the non-white pixels.
    RECT ink() const {
        // Starts inside out so that the first ink pixel sets all four sides. A blank canvas
        // returns it unchanged, with right and bottom at -1.
        RECT r{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (bits[y * stride() + x] != 255) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    // One past the pixel, which makes right and bottom exclusive as in other
                    // RECTs.
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

// A negative height asks for the em size and a positive one for the whole cell. Escapement is in
// tenths of a degree, counter-clockwise, and also serves as the orientation so that the glyphs
// turn with their line.
HFONT font(const char* face, int height, int escapement = 0) {
    return CreateFontA(height, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

TEST(GdiFonts, WindowsFacesMapToMetricCompatibleOnes) {
    struct Case {
        const char* face;
        const char* family;
    };
    const Case cases[] = {{"Arial", "Liberation Sans"},
                          {"Times New Roman", "Liberation Serif"},
                          {"Courier New", "Liberation Mono"},
                          {"MS Sans Serif", "Liberation Sans"},
                          {"System", "Liberation Sans"}};
    for (const Case& c : cases) {
        LOGFONTA lf{};
        std::strcpy(lf.lfFaceName, c.face);
        EXPECT_EQ(kestrova::gdi::resolve_face(lf).family, c.family) << c.face;
    }
}

TEST(GdiText, MetricsFollowTheWindowsCellRules) {
    Canvas c(10, 10);
    HFONT f = font("Arial", -16);
    SelectObject(c.dc, f);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    // Liberation Sans: winAscent 1854, winDescent 434, 2048 units per em.
    EXPECT_EQ(tm.tmAscent, 14);  // round(1854 * 16 / 2048) = round(14.48)
    EXPECT_EQ(tm.tmDescent, 3);  // round(3.39)
    EXPECT_EQ(tm.tmHeight, 17);
    // Internal leading is the cell less the em: 17 - 16.
    EXPECT_EQ(tm.tmInternalLeading, 1);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    // A positive height is the cell: ppem = 17 * 2048 / 2288 = 15.2 -> 15.
    HFONT cell = font("Arial", 17);
    SelectObject(c.dc, cell);
    GetTextMetricsA(c.dc, &tm);
    EXPECT_EQ(tm.tmHeight, 17);  // round(13.58) + round(3.18) at 15 px: the cell asked for
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(cell);
}

TEST(GdiText, InkStaysInsideTheMeasuredCell) {
    Canvas c(200, 40);
    HFONT f = font("Arial", -16);
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    const char* text = "Hello Wy";
    SIZE sz{};
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, text, 8, &sz));
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    EXPECT_EQ(sz.cy, tm.tmHeight);
    TextOutA(c.dc, 10, 5, text, 8);
    RECT ink = c.ink();
    // H's stem starts one pixel in; y's tail reaches into the descent;
    // nothing passes the cell's extent.
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.left, 12);
    EXPECT_LE(ink.right, 10 + sz.cx);
    // Together with the line above this pins the measured width from both sides, so an extent that
    // is too generous fails too.
    EXPECT_GE(ink.right, 10 + sz.cx - 2);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.top, 5 + tm.tmInternalLeading + 2);
    EXPECT_GT(ink.bottom, 5 + tm.tmAscent);  // descender of y
    EXPECT_LE(ink.bottom, 5 + tm.tmHeight);
    // Character extra adds to every character.
    SetTextCharacterExtra(c.dc, 3);
    SIZE wide{};
    GetTextExtentPoint32A(c.dc, text, 8, &wide);
    // The extra follows the last character as well, so eight characters add 24, not 21.
    EXPECT_EQ(wide.cx, sz.cx + 8 * 3);
    int widths[2];
    // The range includes both ends, so 'H' to 'I' fills two widths.
    GetCharWidthA(c.dc, 'H', 'I', widths);
    SIZE h{};
    // Back to 0 so that the extent of "H" is its bare width, comparable with widths[0].
    SetTextCharacterExtra(c.dc, 0);
    GetTextExtentPoint32A(c.dc, "H", 1, &h);
    EXPECT_EQ(widths[0], h.cx);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, OnlyTwoColoursInAn8BitTarget) {
    Canvas c(60, 30);
    HFONT f = font("Times New Roman", -20);
    SelectObject(c.dc, f);
    SetTextColor(c.dc, RGB(0, 0, 0));
    SetBkMode(c.dc, TRANSPARENT);
    TextOutA(c.dc, 2, 2, "Caf\xE9", 4);  // code page 1252
    // The table has every grey, so smoothed glyph edges would show up here as values between 0 and
    // 255.
    for (int i = 0; i < c.stride() * c.h; ++i) ASSERT_TRUE(c.bits[i] == 0 || c.bits[i] == 255);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, EscapementMinus900RunsDownward) {
    Canvas c(40, 120);
    // Minus 900 tenths is a quarter turn clockwise.
    HFONT f = font("Arial", -16, -900);
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    SIZE sz{};
    GetTextExtentPoint32A(c.dc, "Downward", 8, &sz);
    TextOutA(c.dc, 30, 5, "Downward", 8);
    RECT ink = c.ink();
    EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);  // taller than wide
    // The turned line's length runs down the canvas, so the measured width now limits the height.
    EXPECT_LE(ink.bottom, 5 + sz.cx);
    EXPECT_LE(ink.right, 31);  // the cell lies left of the reference point
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, DrawTextBreaksWordsAndCentres) {
    Canvas c(100, 100);
    HFONT f = font("Arial", -12);
    SelectObject(c.dc, f);
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    RECT r{0, 0, 60, 0};
    // DT_CALCRECT draws nothing: it returns the height and writes it to r.bottom, which starts at
    // 0. The canvas is still blank for the ink check below.
    int h = DrawTextA(c.dc, "one two three four", -1, &r, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(h % tm.tmHeight, 0);
    EXPECT_GE(h / tm.tmHeight, 2);
    EXPECT_EQ(r.bottom, h);
    RECT single{0, 0, 100, 40};
    SetBkMode(c.dc, TRANSPARENT);
    // The ampersand is a prefix that underlines the M and is not drawn itself.
    DrawTextA(c.dc, "&Mid", -1, &single, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT ink = c.ink();
    SIZE sz{};
    GetTextExtentPoint32A(c.dc, "Mid", 3, &sz);
    // The box is 100 by 40, so its centre is (50, 20). The tolerances allow for ink that does not
    // fill its cell evenly.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 50, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 20, 4);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

}  // namespace
