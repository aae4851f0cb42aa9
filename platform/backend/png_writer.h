#pragma once
// Writes screenshots as PNG files (8-bit RGB, no interlace).
#include <string>

#include "platform/backend/present.h"

namespace kestrova::display {

// Returns false (and leaves no partial file behind) when the file cannot be written.
bool write_png(const std::string& path, const RgbFrame& frame);

// The PNG bytes of a frame, for callers that store them elsewhere.
std::string encode_png(const RgbFrame& frame);

}  // namespace kestrova::display
