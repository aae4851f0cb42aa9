#pragma once
// Installs the drawing layer's host for the window system, as start-up does,
// for as long as the object lives. Header-only: only test programs that link
// the drawing layer include it.
#include "platform/gdi/drawing_host.h"

namespace kestrova::test {

class InstalledDrawingHost {
public:
    InstalledDrawingHost() { ui::SetDrawingHost(&gdi::drawing_host()); }
    ~InstalledDrawingHost() { ui::SetDrawingHost(nullptr); }
    InstalledDrawingHost(const InstalledDrawingHost&) = delete;
    InstalledDrawingHost& operator=(const InstalledDrawingHost&) = delete;
};

}  // namespace kestrova::test
