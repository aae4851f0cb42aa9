#pragma once
// 256-colour PCX: version 5, run-length encoding 1, 8 bits in one plane,
// an even number of bytes a line, runs of at most 63 that never cross a line
// (a literal value of 0xC0 or more goes out as a run of one), then the
// marker 0x0C and the 768-byte palette.
#include <cstdint>
#include <vector>

#include "tools/kit/palette.h"
#include "tools/kit/raster.h"

namespace kestrova::kit {

std::vector<uint8_t> write_pcx8(const IndexedPicture& picture, const Palette& palette);

}  // namespace kestrova::kit
