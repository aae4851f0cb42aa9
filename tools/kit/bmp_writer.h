#pragma once
// 8-bit BMP files as the display code reads them: a 14-byte file header, a
// 40-byte info header, BI_RGB, a positive height (rows bottom-up), the full
// 256-entry colour table and biClrUsed 0, so that every reader finds the
// rows in the same place.
#include <cstdint>
#include <vector>

#include "tools/kit/palette.h"
#include "tools/kit/raster.h"

namespace kestrova::kit {

std::vector<uint8_t> write_bmp8(const IndexedPicture& picture, const Palette& palette);

// A picture that only carries the palette (a 16 x 16 sample of it, row by row).
std::vector<uint8_t> write_palette_bmp(const Palette& palette);

}  // namespace kestrova::kit
