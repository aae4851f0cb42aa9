#pragma once
// The display palette every sample picture is quantised to, and the one the
// program folder's "palette.bmp" and "palacc.bmp" carry. Its layout keeps
// the rules the display code relies on: the 20 static colours at 0-9 and
// 246-255 (246-248 cream and the two greys, which double as the static
// greys), 243-245 black, index 200 left free for the transparent slot, and
// 10-149 the screens' own colours.
#include <array>
#include <cstdint>

namespace kestrova::kit {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, 256>;

// The index no picture may use: the display code maps its transparent colour there.
constexpr int kFreeIndex = 200;

const Palette& display_palette();

// The nearest colour of the palette (squared distance; the lowest index wins
// a tie), never the free index nor the duplicate blacks 243-245.
uint8_t nearest_index(const Palette& palette, Rgb colour);

}  // namespace kestrova::kit
