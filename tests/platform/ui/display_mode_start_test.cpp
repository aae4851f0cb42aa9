// The first question about display modes keeps the screen's format: a
// screen set to one of the modes before it (by start-up or a test) is the
// start mode, not reset to 640x480x8. Run alone (as ctest runs each test)
// this test asks the first question of its process.
#include <gtest/gtest.h>

#include "platform/backend/screen_surface.h"
#include "platform/ui/display_mode.h"

namespace {

TEST(DisplayModes, TheFirstQuestionKeepsAFormatSetBeforeIt) {
    auto& surface = kestrova::display::ScreenSurface::instance();
    surface.set_format({1024, 768, 16});
    EXPECT_EQ(kestrova::ui::screen_device_caps(BITSPIXEL), 16);
    EXPECT_EQ(kestrova::ui::screen_device_caps(HORZRES), 1024);
    const auto f = surface.format();
    EXPECT_EQ(f.width, 1024);
    EXPECT_EQ(f.bits_per_pixel, 16);
    // Back to the mode the other tests start from.
    kestrova::ui::set_start_display_mode({640, 480, 8});
    surface.set_format({640, 480, 8});
}

}  // namespace
