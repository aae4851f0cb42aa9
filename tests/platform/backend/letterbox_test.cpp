// Where the screen's picture lies in a window of another size, and the
// points of each mapped onto the other: the mouse finds on the window the
// pixel the window shows there, and a program's point on the screen lands
// on a window pixel that shows it.
#include <gtest/gtest.h>

#include "platform/backend/letterbox.h"

namespace kestrova::test {
namespace {

using display::Letterbox;

struct Fit {
    int window_w, window_h, screen_w, screen_h;
    int left, top, width, height;
};

TEST(Letterbox, ThePictureIsAsLargeAsFitsWithItsAspectKeptAndCentred) {
    for (const Fit& f : {
             Fit{640, 480, 640, 480, 0, 0, 640, 480},       // 1:1
             Fit{1280, 960, 640, 480, 0, 0, 1280, 960},     // twice
             Fit{1920, 1080, 1024, 768, 240, 0, 1440, 1080},  // bars left and right
             Fit{800, 800, 640, 480, 0, 100, 800, 600},      // bars above and below
             Fit{801, 600, 640, 480, 0, 0, 800, 600},        // an odd pixel left over goes right
             Fit{320, 240, 640, 480, 0, 0, 320, 240},        // smaller than the screen
             Fit{0, 0, 640, 480, 0, 0, 1, 1},                // a window of no size still maps
         }) {
        const Letterbox box = display::fit_letterbox(f.window_w, f.window_h, f.screen_w, f.screen_h);
        EXPECT_EQ((std::vector<int>{box.left, box.top, box.width, box.height}),
                  (std::vector<int>{f.left, f.top, f.width, f.height}))
            << f.window_w << "x" << f.window_h << " for " << f.screen_w << "x" << f.screen_h;
    }
}

// Every screen pixel's window point shows that pixel, at every scale from
// 1:1 up, including scales that are not whole numbers.
TEST(Letterbox, EveryScreenPixelsWindowPointMapsBackToIt) {
    for (auto [ww, wh] : {std::pair{640, 480}, {800, 600}, {1000, 700}, {1366, 768}, {1920, 1080}, {2560, 1440}}) {
        const Letterbox box = display::fit_letterbox(ww, wh, 640, 480);
        int wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                int wx = 0, wy = 0, sx = 0, sy = 0;
                box.to_window(x, y, &wx, &wy);
                box.to_screen(wx, wy, &sx, &sy);
                if ((sx != x || sy != y) && ++wrong <= 3) ADD_FAILURE() << ww << "x" << wh << ": " << x << "," << y;
                if (wx < box.left || wy < box.top || wx >= box.left + box.width || wy >= box.top + box.height)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0) << ww << "x" << wh;
    }
}

TEST(Letterbox, TheBarsLieBeyondTheScreensEdges) {
    const Letterbox box = display::fit_letterbox(1920, 1080, 1024, 768);
    int x = 0, y = 0;
    box.to_screen(0, 0, &x, &y);
    EXPECT_LT(x, 0) << "left of the picture";
    box.to_screen(1919, 540, &x, &y);
    EXPECT_GE(x, 1024) << "right of the picture";
    box.to_screen(box.left, 0, &x, &y);
    EXPECT_EQ(x, 0);
    box.to_screen(box.left + box.width - 1, 1079, &x, &y);
    EXPECT_EQ(x, 1023);
    EXPECT_EQ(y, 767);
}

}  // namespace
}  // namespace kestrova::test
