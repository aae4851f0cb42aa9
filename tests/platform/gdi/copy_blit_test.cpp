// Plain copies (SRCCOPY, same size, same format) of every byte depth land
// byte for byte inside the clip and nowhere else, the fourth byte of 32-bit
// pixels written as 0; copies within one picture read the source as it was.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// A bitmap selected into its own memory DC, with direct access to its bytes, so that tests can set
// and check pixels without drawing calls. The bytes belong to the bitmap and are gone once the
// destructor has run.
struct Section {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    BYTE* bits = nullptr;
    int w, h, bpp, stride;
    Section(int width, int height, int depth, bool top_down) : w(width), h(height), bpp(depth) {
        // Room for the 40-byte header and 256 four-byte colours. The grey table matters only at 8
        // bits.
        std::vector<BYTE> buf(40 + 256 * 4);
        auto* info = reinterpret_cast<BITMAPINFO*>(buf.data());
        // A negative height makes row 0 the first in memory; a positive one stores the bottom row
        // first.
        info->bmiHeader = BITMAPINFOHEADER{40, width, top_down ? -height : height, 1, static_cast<WORD>(depth), BI_RGB, 0, 0, 0, 0, 0};
        for (int i = 0; i < 256; ++i) info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        dc = CreateCompatibleDC(nullptr);
        void* b = nullptr;
        bm = CreateDIBSection(dc, info, DIB_RGB_COLORS, &b, nullptr, 0);
        bits = static_cast<BYTE*>(b);
        SelectObject(dc, bm);
        // DIB rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and a
        // stride of 16.
        stride = ((width * depth / 8) + 3) & ~3;
        top_down_ = top_down;
    }
    ~Section() {
        // The DC goes first, because a bitmap can't be deleted while it is selected into one.
        DeleteDC(dc);
        DeleteObject(bm);
    }
    BYTE* pixel(int x, int y) { return bits + (top_down_ ? y : h - 1 - y) * stride + x * bpp / 8; }
    bool top_down_ = false;
};

TEST(CopyBlits, EveryByteDepthCopiesInsideTheClipOnly) {
    for (int depth : {8, 16, 24, 32}) {
        for (bool top_down : {false, true}) {
            // The two pictures store their rows in opposite orders, so a copy that ignored row
            // order would fail.
            Section src(8, 6, depth, top_down), dst(8, 6, depth, !top_down);
            const int bytes = depth / 8;
            // The values run from 1 to 1 + 49 + 65 + 9 = 124, so they fit a byte and are never the
            // 0 expected of untouched pixels.
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x)
                    for (int b = 0; b < bytes; ++b) src.pixel(x, y)[b] = static_cast<BYTE>(1 + x * 7 + y * 13 + b * 3);
            IntersectClipRect(dst.dc, 2, 1, 6, 5);
            ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 6, 4, src.dc, 1, 0, SRCCOPY));
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x) {
                    // The clip's right and bottom edges are exclusive. The blit covers x 1 to 6
                    // and y 1 to 4, the clip leaves x 2 to 5, and with source origin (1, 0) pixel
                    // (x, y) comes from (x, y - 1).
                    const bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
                    for (int b = 0; b < bytes; ++b) {
                        const BYTE expected = !inside || (depth == 32 && b == 3) ? 0 : src.pixel(x, y - 1)[b];
                        ASSERT_EQ(dst.pixel(x, y)[b], expected) << depth << " bits, " << x << "," << y << " byte " << b;
                    }
                }
        }
    }
}

TEST(CopyBlits, ACopyWithinOnePictureReadsTheSourceAsItWas) {
    Section s(8, 4, 8, true);
    for (int x = 0; x < 8; ++x) s.pixel(x, 0)[0] = static_cast<BYTE>(10 + x);
    // Source and destination overlap. Copying left to right in place would read pixel 2 after it
    // had become 10, and repeat 10, 11 to the end.
    ASSERT_TRUE(BitBlt(s.dc, 2, 0, 6, 1, s.dc, 0, 0, SRCCOPY));
    const BYTE expected[8] = {10, 11, 10, 11, 12, 13, 14, 15};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.pixel(x, 0)[0], expected[x]) << x;
}

TEST(CopyBlits, ASourceReachingPastItsEdgeLeavesThoseDestinationPixels) {
    Section src(4, 4, 8, true), dst(8, 4, 8, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.pixel(x, y)[0] = 50;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) dst.pixel(x, y)[0] = 9;
    // Source columns 2 and 3 exist and fill destination columns 0 and 1; the other six have no
    // source. The call still succeeds.
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 8, 4, src.dc, 2, 0, SRCCOPY));
    EXPECT_EQ(dst.pixel(1, 0)[0], 50);
    EXPECT_EQ(dst.pixel(2, 0)[0], 9);  // beyond the source: untouched
}

}  // namespace
