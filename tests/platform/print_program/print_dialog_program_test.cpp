// The printer dialog as a student opens it in the real program, from the
// presentation page's print button: centred on the main window, under a
// caption band with its title.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/platform/backend/scene.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

bool caption_blue(uint32_t c) { return (c >> 16 & 255) < 40 && (c >> 8 & 255) < 40 && (c & 255) > 100; }
bool white(uint32_t c) { return (c >> 16 & 255) > 230 && (c >> 8 & 255) > 230 && (c & 255) > 230; }

TEST(PrintDialogInTheProgram, OpensCentredOnTheMainWindowWithItsCaption) {
    ProgramRun run;
    const auto shot = run.root() / "print.png";
    std::string report;
    // The presentation page's third button (330, 396, 32 x 32 on the 640 x
    // 480 page, "Print" beside it) prints; Escape leaves the dialog.
    EXPECT_EQ(run.run_real_program({"name Anna", "key 13", "command 3797", "screen CMarketing", "click 346 412",
                                    "shot " + shot.string(), "key 27", "screen CMarketing", "close"},
                                   &report),
              0)
        << report;
    std::ifstream in(shot, std::ios::binary);
    const auto f = decode_png(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(f.width, 640) << report;

    // The caption band: the first row holding a run of its blue, and that
    // run's ends.
    int top = -1, left = -1, right = -1;
    for (int y = 0; y < f.height && top < 0; ++y) {
        int run_left = -1, run_right = -1;
        for (int x = 0; x < f.width; ++x)
            if (caption_blue(f.at(x, y))) {
                if (run_left < 0) run_left = x;
                run_right = x;
            }
        if (run_left >= 0 && run_right - run_left > 100) top = y, left = run_left, right = run_right;
    }
    ASSERT_GE(top, 0) << "no caption band";
    EXPECT_LE(std::abs((left + right) / 2 - 320), 3) << "the band runs from " << left << " to " << right;
    EXPECT_GT(top, 60) << "the dialog is at the top of the page";
    // Its title, in white on the band.
    bool title = false;
    for (int y = top; y < top + 18 && !title; ++y)
        for (int x = left; x < left + 60 && !title; ++x) title = white(f.at(x, y));
    EXPECT_TRUE(title) << "no title in the caption band";
}

}  // namespace
}  // namespace kestrova::test
