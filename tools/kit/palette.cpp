/*
 * Lays out the 256 display colours and finds the closest one for a given colour. The table is
 * built once, on first use, from fixed colours, a colour cube and four ramps, and is then shared
 * by reference. The search skips the entries reserved for other uses, so a picture quantised
 * through it does not use them.
 */
#include "tools/kit/palette.h"

namespace kestrova::kit {
namespace {

constexpr std::array<Rgb, 10> kStaticLow = {{{0, 0, 0},
                                             {128, 0, 0},
                                             {0, 128, 0},
                                             {128, 128, 0},
                                             {0, 0, 128},
                                             {128, 0, 128},
                                             {0, 128, 128},
                                             {192, 192, 192},
                                             {192, 220, 192},
                                             {166, 202, 240}}};
constexpr std::array<Rgb, 10> kStaticHigh = {{{255, 251, 240},
                                              {160, 160, 164},
                                              {128, 128, 128},
                                              {255, 0, 0},
                                              {0, 255, 0},
                                              {255, 255, 0},
                                              {0, 0, 255},
                                              {255, 0, 255},
                                              {0, 255, 255},
                                              {255, 255, 255}}};

// Spreads step i evenly over 0-255, rounding down: four levels give 0, 85, 170 and 255.
uint8_t level(int i, int levels) { return static_cast<uint8_t>(i * 255 / (levels - 1)); }

Palette build() {
    Palette p{};
    for (int i = 0; i < 10; ++i) {
        p[i] = kStaticLow[i];
        p[246 + i] = kStaticHigh[i];
    }
    // 10-149: a 5 x 7 x 4 colour cube, green finest because the eye is.
    int n = 10;
    // The entry for (r, g, b) is 10 + 28r + 4g + b, so the last one, (4, 6, 3), lands on 149.
    for (int r = 0; r < 5; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 4; ++b) p[n++] = {level(r, 5), level(g, 7), level(b, 4)};
    // 150-242: ramps for the pictures' skies, skin, wood and shadows.
    n = 150;
    // One ramp of 24 and three of 23 make 93 entries, which fill 150-242 exactly. A longer ramp
    // would run into the blacks at 243.
    for (int i = 0; i < 24; ++i) p[n++] = {level(i, 24), level(i, 24), level(i, 24)};
    for (int i = 0; i < 23; ++i) p[n++] = {static_cast<uint8_t>(120 + i * 5), static_cast<uint8_t>(170 + i * 3), 255};
    for (int i = 0; i < 23; ++i)
        p[n++] = {static_cast<uint8_t>(140 + i * 5), static_cast<uint8_t>(90 + i * 6), static_cast<uint8_t>(50 + i * 5)};
    for (int i = 0; i < 23; ++i)
        p[n++] = {static_cast<uint8_t>(40 + i * 4), static_cast<uint8_t>(100 + i * 6), static_cast<uint8_t>(30 + i * 3)};
    // Must follow the ramps, because index 200 lies inside the third one (197-219) and its fourth
    // colour is overwritten here.
    p[kFreeIndex] = {254, 0, 254};
    for (int i = 243; i <= 245; ++i) p[i] = {0, 0, 0};
    return p;
}

}  // namespace

const Palette& display_palette() {
    static const Palette palette = build();
    return palette;
}

uint8_t nearest_index(const Palette& palette, Rgb c) {
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < 256; ++i) {
        if (i == kFreeIndex || (i >= 243 && i <= 245)) continue;
        const long dr = palette[i].r - c.r, dg = palette[i].g - c.g, db = palette[i].b - c.b;
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the first of equal entries: black gives index 0, although 10
        // and 150 are black too. The -1 start lets the first entry in.
        if (best_distance < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace kestrova::kit
