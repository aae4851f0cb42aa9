#pragma once
// The sample's pictures, drawn with the kit's raster: one small scene per
// name ("cafe", "station", "park", "shop", "town", "home"), at any size.
#include <string>

#include "tools/kit/raster.h"

namespace kestrova::kit {

// Throws std::runtime_error for a name it cannot draw.
Canvas draw_scene(const std::string& name, int width, int height);

}  // namespace kestrova::kit
