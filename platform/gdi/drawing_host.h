#pragma once
// The drawing layer's answers to the window system: device contexts of
// windows and the screen, region rectangles, background fills. Start-up (and
// each test that draws in windows) installs it before the first window is
// made: kestrova::ui::SetDrawingHost(&kestrova::gdi::drawing_host()).
#include "platform/ui/gdi_seam.h"

namespace kestrova::gdi {

ui::DrawingHost& drawing_host();

}  // namespace kestrova::gdi
