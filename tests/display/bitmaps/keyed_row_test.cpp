// Every form of the colour-keyed row copy the machine has, held to the
// plain rule (a source pixel that is not the key replaces the destination
// pixel) at every length, every alignment of either row and every key;
// and the page copy, whose rows may go as one, against the plain copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/bitmaps/dib.h"
#include "display/bitmaps/keyed_row.h"

namespace {

using kestrova::dib::keyed_row_forms;

// Deterministic pixels: stretches of key, of no key, and mixed, so every
// vector step meets all three.
std::vector<uint8_t> row_pixels(int n, uint8_t key, unsigned seed) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    uint32_t r = seed * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        r = r * 1103515245u + 12345u;
        const int zone = (i / 37 + static_cast<int>(seed)) % 3;
        const uint8_t other = static_cast<uint8_t>(key ^ (1 + (r >> 24) % 255));  // never the key
        v[static_cast<size_t>(i)] = zone == 0 ? key : zone == 1 ? other : ((r >> 16) % 3 == 0 ? key : other);
    }
    return v;
}

TEST(KeyedRow, EveryFormKeepsThePixelRuleAtEveryLengthAndAlignment) {
    const auto forms = keyed_row_forms();
    ASSERT_FALSE(forms.empty());
    constexpr int kGuard = 80;
    for (const auto& [name, copy] : forms) {
        SCOPED_TRACE(name);
        for (uint8_t key : {uint8_t{0}, uint8_t{13}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
            for (int w : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 96, 97, 127, 128, 129, 191, 200, 640, 1001}) {
                for (int s_off : {0, 1, 16, 31, 63}) {
                    for (int d_off : {0, 5, 16, 32, 48, 63}) {
                        // The source ends exactly at the row's end, so a read
                        // past it is a fault the sanitiser build reports.
                        const std::vector<uint8_t> pixels = row_pixels(w, key, static_cast<unsigned>(w + s_off));
                        std::vector<uint8_t> src(static_cast<size_t>(s_off), 0x55);
                        src.insert(src.end(), pixels.begin(), pixels.end());
                        std::vector<uint8_t> dst(static_cast<size_t>(kGuard + d_off + w + kGuard));
                        for (size_t i = 0; i < dst.size(); ++i) dst[i] = static_cast<uint8_t>(i * 7 + 3);
                        std::vector<uint8_t> want = dst;
                        uint8_t* d = dst.data() + kGuard + d_off;
                        for (int i = 0; i < w; ++i)
                            if (pixels[static_cast<size_t>(i)] != key) want[static_cast<size_t>(kGuard + d_off + i)] = pixels[static_cast<size_t>(i)];
                        copy(d, src.data() + s_off, w, key);
                        ASSERT_EQ(dst, want) << "key " << int(key) << " width " << w << " source offset " << s_off
                                             << " destination offset " << d_off;
                    }
                }
            }
        }
    }
}

// The page copy with a key against the plain copy: where the source holds
// the key the destination is what it was, elsewhere what the plain copy
// gives. Widths whose rows lie end to end (multiples of 4 copied whole) go
// as one long row; the others row by row; rectangles cut at the edges.
TEST(KeyedRow, PageCopyMatchesThePlainCopyPixelForPixel) {
    struct Case {
        int width, height;   // both pictures
        int dx, dy, w, h;    // the copy
        int sx, sy;
    };
    const Case cases[] = {
        {640, 480, 0, 0, 640, 480, 0, 0},     // whole page, one run of rows
        {1024, 8, 0, 0, 1024, 8, 0, 0},
        {642, 5, 0, 0, 642, 5, 0, 0},         // padded rows: row by row
        {640, 6, 3, 1, 600, 4, 0, 0},         // inside
        {640, 6, -5, -2, 640, 6, 0, 0},       // off the top-left corner
        {640, 6, 100, 3, 640, 6, 7, 1},       // off the bottom-right corner
        {200, 3, 0, 0, 200, 3, 0, 0},
        {64, 64, 0, 0, 64, 64, 0, 0},
    };
    const uint8_t key = 13;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.dx << "," << c.dy);
        CDib256 src, keyed, plain;
        ASSERT_TRUE(src.Create(c.width, c.height));
        ASSERT_TRUE(keyed.Create(c.width, c.height));
        ASSERT_TRUE(plain.Create(c.width, c.height));
        for (int y = 0; y < c.height; ++y) {
            const auto row = row_pixels(c.width, key, static_cast<unsigned>(y));
            for (int x = 0; x < c.width; ++x) {
                *src.GetPixelAddress(x, y) = row[static_cast<size_t>(x)];
                *keyed.GetPixelAddress(x, y) = *plain.GetPixelAddress(x, y) = static_cast<BYTE>(x + 3 * y);
            }
        }
        keyed.Copy(c.dx, c.dy, c.w, c.h, &src, c.sx, c.sy, 0x01000000 | key, nullptr);
        plain.Copy(c.dx, c.dy, c.w, c.h, &src, c.sx, c.sy, -1, nullptr);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int px = x - c.dx + c.sx, py = y - c.dy + c.sy;
                const bool from_source = x >= c.dx && y >= c.dy && x < c.dx + c.w && y < c.dy + c.h && px >= 0 &&
                                         py >= 0 && px < c.width && py < c.height;
                const BYTE before = static_cast<BYTE>(x + 3 * y);
                const BYTE want = from_source && src.GetPixel(px, py) != key ? plain.GetPixel(x, y) : before;
                if (!from_source) {
                    ASSERT_EQ(plain.GetPixel(x, y), before) << x << "," << y;
                }
                ASSERT_EQ(keyed.GetPixel(x, y), want) << x << "," << y;
            }
    }
}

}  // namespace
