// The name box as start-up shows it in the real program: its prompt drawn
// in the text window over item 1443, on the dialog's texture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/platform/backend/scene.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

bool dark(uint32_t c) { return (c >> 16 & 255) < 90 && (c >> 8 & 255) < 90 && (c & 255) < 90; }

// Dark pixels (text) in a part of a screenshot.
int dark_pixels(const display::RgbFrame& f, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += dark(f.at(x, y)) ? 1 : 0;
    return n;
}

TEST(NameBoxInTheProgram, ShowsItsPromptAboveTheNameField) {
    // Identification obligatory: Enter on an empty name leaves the box up,
    // so that the shot is sure to find it (a step script's first shot could
    // come before start-up shows it).
    ProgramOptions options;
    options.prepare = [](ProgramRun&) { ProgramRun::write_setting_int("Pro", "IdentificationObligatory", 1); };
    ProgramRun run(options);
    const auto shot = run.root() / "name-box.png";
    std::string report;
    EXPECT_EQ(run.run_real_program({"name ", "shot " + shot.string(), "type Anna", "key 13", "key 13", "close"}, &report),
              0)
        << report;
    std::ifstream in(shot, std::ios::binary);
    const auto frame = decode_png(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(frame.width, 640) << report;
    // The box is centred on the 640 x 480 page: 220 x 90 dialog units of
    // its 8-point font make its client area (153, 183) - (487, 323); the
    // prompt's place is its upper part, above the name field (from row
    // 238); "Your name:" is right-aligned there, in black.
    EXPECT_GT(dark_pixels(frame, 160, 186, 484, 236), 40) << "no prompt above the name field";
    EXPECT_EQ(dark_pixels(frame, 160, 186, 300, 236), 0) << "the prompt is right-aligned";
}

}  // namespace
}  // namespace kestrova::test
