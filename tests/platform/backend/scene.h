#pragma once
// One screen, drawn the same way for every backend: overlapping windows with
// and without clip styles over a desktop, in palette colours of our own.
#include <vector>

#include "platform/backend/present.h"
#include "platform/ui/ui.h"

namespace kestrova::test {

// Builds the windows and pumps until they have painted. Returns them so the
// caller can destroy them.
std::vector<HWND> build_scene();
void pump_messages();
// The colours of the whole screen as the headless backend shows them.
display::RgbFrame headless_colours();

// A PNG of ours back into pixels (8-bit RGB, filter 0 rows); empty on error.
display::RgbFrame decode_png(const std::string& bytes);

}  // namespace kestrova::test
