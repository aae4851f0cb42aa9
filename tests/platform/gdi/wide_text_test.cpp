// The UTF-16 text calls: the same glyphs and extents as the ANSI calls for
// what the code page holds, and the face's own glyphs for what it does not
// (Greek through a Western font), surrogate pairs as one character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

struct Surface {
    HDC dc;
    HBITMAP bm;
    BYTE* bits = nullptr;
    int w, h;
    HFONT font;
    Surface(int width, int height) : w(width), h(height) {
        std::vector<BYTE> buf(40 + 1024);
        auto* info = reinterpret_cast<BITMAPINFO*>(buf.data());
        info->bmiHeader = BITMAPINFOHEADER{40, width, -height, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
        for (int i = 0; i < 256; ++i) info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        dc = CreateCompatibleDC(nullptr);
        void* b = nullptr;
        bm = CreateDIBSection(dc, info, DIB_RGB_COLORS, &b, nullptr, 0);
        bits = static_cast<BYTE*>(b);
        SelectObject(dc, bm);
        font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        clear();
    }
    ~Surface() {
        DeleteDC(dc);
        DeleteObject(bm);
        DeleteObject(font);
    }
    void clear() {
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    std::vector<BYTE> pixels() const { return std::vector<BYTE>(bits, bits + ((w + 3) & ~3) * h); }
};

TEST(WideText, WhatTheCodePageHoldsLooksAndMeasuresAsTheAnsiCallsDo) {
    Surface s(200, 40);
    SIZE a{}, w{};
    ASSERT_TRUE(GetTextExtentPoint32A(s.dc, "Caf\xE9 12", 7, &a));
    ASSERT_TRUE(GetTextExtentPoint32W(s.dc, u"Caf\u00E9 12", 7, &w));
    EXPECT_EQ(a.cx, w.cx);
    EXPECT_EQ(a.cy, w.cy);
    TextOutA(s.dc, 5, 5, "Caf\xE9 12", 7);
    const auto ansi = s.pixels();
    s.clear();
    TextOutW(s.dc, 5, 5, u"Caf\u00E9 12", 7);
    EXPECT_EQ(s.pixels(), ansi);
    // DrawTextW places lines as DrawTextA does.
    RECT ra{0, 0, 60, 40}, rw = ra;
    EXPECT_EQ(DrawTextA(s.dc, "one two three", -1, &ra, DT_WORDBREAK | DT_CALCRECT),
              DrawTextW(s.dc, u"one two three", -1, &rw, DT_WORDBREAK | DT_CALCRECT));
    EXPECT_EQ(ra.right, rw.right);
    EXPECT_EQ(ra.bottom, rw.bottom);
}

TEST(WideText, GreekThroughAWesternFontShowsItsOwnGlyphs) {
    Surface s(200, 40);
    TextOutW(s.dc, 5, 5, u"\u03B1\u03B2\u03B3", 3);
    const auto greek = s.pixels();
    s.clear();
    TextOutA(s.dc, 5, 5, "???", 3);
    EXPECT_NE(s.pixels(), greek);
    SIZE g{}, q{};
    GetTextExtentPoint32W(s.dc, u"\u03B1\u03B2\u03B3", 3, &g);
    GetTextExtentPoint32A(s.dc, "???", 3, &q);
    EXPECT_GT(g.cx, 0);
    INT widths[3] = {};
    ASSERT_TRUE(GetCharWidth32W(s.dc, 0x03B1, 0x03B3, widths));
    EXPECT_EQ(widths[0] + widths[1] + widths[2], g.cx);
}

TEST(WideText, PerCharacterAdvancesAndSurrogatePairs) {
    Surface s(200, 40);
    // With advances given, the second glyph lands where they say.
    const INT dx[2] = {30, 30};
    ExtTextOutW(s.dc, 5, 5, 0, nullptr, u"ll", 2, dx);
    const auto spaced = s.pixels();
    s.clear();
    TextOutW(s.dc, 5, 5, u"l", 1);
    TextOutW(s.dc, 35, 5, u"l", 1);
    EXPECT_EQ(s.pixels(), spaced);
    // A pair is one character: it measures as one glyph, not two.
    SIZE pair{}, lone{};
    GetTextExtentPoint32W(s.dc, u"\U0001F600", 2, &pair);
    GetTextExtentPoint32W(s.dc, u"\xD83D", 1, &lone);
    EXPECT_EQ(pair.cx, lone.cx);  // both the face's missing glyph
}

}  // namespace
