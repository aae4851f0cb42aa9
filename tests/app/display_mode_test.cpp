// Which page the course is shown at, from the display's mode and the home
// screen files the program folder holds. The modes are the window system's
// virtual ones: nothing of the machine changes.
#include <gtest/gtest.h>

#include "platform/ui/display_mode.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};
Rgb rgb(uint32_t c) { return {static_cast<int>(c >> 16 & 255), static_cast<int>(c >> 8 & 255), static_cast<int>(c & 255)}; }
bool is_black(Rgb c) { return c.r == 0 && c.g == 0 && c.b == 0; }
// The face of the home screen's course-choice button at 640 (#8cb4e6).
bool is_choice_blue(Rgb c) { return c.b > c.r + 50 && c.b > 180; }

void remove_screen_files(ProgramRun& r, const std::string& prefix) {
    for (const auto& e : fs::directory_iterator(r.program()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) fs::remove(e.path());
}

TEST(DisplayMode, TheCurrentModeWithItsHomeFileIsTakenAsItIs) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.display_mode = "1024x768x8";
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    const display::RgbFrame f = run.probe().screenshot();
    EXPECT_EQ(f.width, 1024);
    // The 1024 page fills the display: its button is where 640's x 8/5 is.
    EXPECT_TRUE(is_choice_blue(rgb(f.at(106, 333))));
    EXPECT_EQ(run.close(), 0);
}

// The display at 1024x768 in 32 bits, a course laid out only for 640 pixels
// in 8 bits: the question is asked; Keep (as Escape answers, 2) shows the
// 640x480 page at (192, 144) with black bands, as keep_res does unasked.
class KeptMode : public ::testing::TestWithParam<bool> {};

TEST_P(KeptMode, ShowsThe640PageCentredWithBlackBands) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const bool keepSwitch = GetParam();
    ProgramOptions options;
    options.display_mode = "1024x768x32";
    options.prepare = [](ProgramRun& r) { remove_screen_files(r, "L10"); };
    if (keepSwitch) options.arguments = {"-keep_res"};
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    if (!keepSwitch) {
        // The question comes before the main frame exists.
        EXPECT_EQ(run.top_screen(), "");
        ASSERT_TRUE(run.probe().press_key(0x1B));
    }
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    ASSERT_TRUE(run.enter_name());
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    const display::RgbFrame f = run.probe().screenshot();
    ASSERT_EQ(f.width, 1024);
    EXPECT_TRUE(is_black(rgb(f.at(100, 100))));
    EXPECT_TRUE(is_black(rgb(f.at(900, 700))));
    EXPECT_TRUE(is_choice_blue(rgb(f.at(192 + 66, 144 + 208))));
    EXPECT_EQ(run.close(), 0);
    EXPECT_TRUE(run.box_ids().empty() || run.box_ids() == std::vector<UINT>{4793});
    // The display was never changed.
    EXPECT_EQ(ui::current_display_mode().bits_per_pixel, 32);
}

INSTANTIATE_TEST_SUITE_P(AskedOrSwitch, KeptMode, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "KeepResolutionSwitch" : "KeepAnswered");
                         });

// The same question answered Change (Enter: its default button): the
// display takes the 640x480 mode in 8 bits for the run, and the mode it had
// comes back when the program ends.
TEST(DisplayMode, ChangeSwitchesTheDisplayForTheRunAndRestoresItAtTheEnd) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.display_mode = "1024x768x32";
    options.prepare = [](ProgramRun& r) { remove_screen_files(r, "L10"); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    EXPECT_EQ(run.top_screen(), "");
    ASSERT_TRUE(run.probe().press_key(0x0D));
    ASSERT_TRUE(run.enter_name());
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    const ui::DisplayMode during = ui::current_display_mode();
    EXPECT_EQ(during.width, 640);
    EXPECT_EQ(during.height, 480);
    EXPECT_EQ(during.bits_per_pixel, 8);
    const display::RgbFrame f = run.probe().screenshot();
    ASSERT_EQ(f.width, 640);
    EXPECT_TRUE(is_choice_blue(rgb(f.at(66, 208))));  // no bands: the page is the display
    EXPECT_EQ(run.close(), 0);
    const ui::DisplayMode after = ui::current_display_mode();
    EXPECT_EQ(after.width, 1024);
    EXPECT_EQ(after.height, 768);
    EXPECT_EQ(after.bits_per_pixel, 32);
    for (UINT id : run.box_ids()) EXPECT_EQ(id, 4793u);  // the new student's question only
}

TEST(DisplayMode, NoHomeFileForAnyModeSays4781AndEnds) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.prepare = [](ProgramRun& r) {
        for (const char* name : {"L06Acc.ECR", "L10Acc.ECR"}) fs::remove(r.program() / name);
    };
    ProgramRun run(options);
    run.start();
    run.wait_end();
    EXPECT_EQ(run.box_ids(), std::vector<UINT>{4781});
}

TEST(DisplayMode, AnOutsideChangeMovesThePageToTheNewDisplay) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.display_mode = "1024x768x8";
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    ASSERT_EQ(run.probe().screenshot().width, 1024);
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    mode.dmBitsPerPel = 8;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);
    ASSERT_TRUE(run.probe().wait_idle());
    const display::RgbFrame f = run.probe().screenshot();
    EXPECT_EQ(f.width, 640);
    EXPECT_TRUE(is_choice_blue(rgb(f.at(66, 208))));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
