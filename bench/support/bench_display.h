#pragma once
// The headless display with the hosts start-up installs before any screen:
// without the drawing host a window has no device context, so fonts get no
// metrics and nothing is drawn, and a bench would time an early return.
#include "platform/gdi/drawing_host.h"
#include "platform/resources/resource.h"
#include "platform/ui/display.h"

namespace kestrova::bench {

inline void start_headless_display() {
    ui::SetDrawingHost(&gdi::drawing_host());
    SetStringHost(&resource_string_host());
    ui::start_display({"headless"});
}

}  // namespace kestrova::bench
