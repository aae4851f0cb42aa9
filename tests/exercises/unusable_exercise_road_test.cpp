// An exercise file the program cannot use, met on the exercises screen at
// both page sizes: the system's box is titled with the exercise's path (the
// machine's own, in one form), which its caption shows whole (wrapped, in a
// smaller size, nothing cut), and says which entry is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/config/course_config.h"
#include "display/widgets/dialog_256.h"
#include "display/widgets/information.h"
#include "platform/gdi/text_watch.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"

namespace kestrova::test {
namespace {

class UnusableExerciseRoad : public ::testing::TestWithParam<LanguageAndSize> {};

TEST_P(UnusableExerciseRoad, TheBoxTitleShowsTheExercisePathWhole) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options = OneCourseWithoutVoice();
    options.display_mode = std::get<1>(GetParam());
    const auto earlier = options.prepare;
    options.prepare = [earlier](ProgramRun& r) {
        earlier(r);
        // Both associations lose their words: whichever is chosen fails.
        for (const char* name : {"Type1.001", "Type1.002"})
            std::ofstream(r.courses() / "ANG10001" / "EXERCICE" / name, std::ios::binary) << "[Type1]\r\nTYPE=Normal\r\n";
    };
    // The unusable exercise's box is the system's own, shown as a student
    // sees it; the program waits in it until Enter below.
    options.answer = [](const MessageBoxRequest& request) {
        if (request.text.find("[Type1]") == std::string::npos) return default_message_box_answer(request.type);
        return CInformation::ShowRequest(request);
    };
    gdi::set_text_watch(true);
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(ID_FRAME_EXERCISES);
    ASSERT_TRUE(run.probe().wait_idle());

    const auto boxes = run.boxes();
    ASSERT_FALSE(boxes.empty());
    const MessageBoxRequest refused = boxes.back();
    ASSERT_NE(refused.text.find("[Type1]"), std::string::npos) << "no box for the unusable exercise";
    EXPECT_NE(refused.text.find("SRC1"), std::string::npos) << refused.text;
    // The subtitle is the exercise's path, the machine's own.
    const std::string folder = (run.courses() / "ANG10001" / "EXERCICE").string() + "/";
    EXPECT_TRUE(refused.caption == folder + "Type1.001" || refused.caption == folder + "Type1.002") << refused.caption;

    HWND box = GetActiveWindow();
    ASSERT_NE(box, nullptr);
    char text[512] = {};
    GetWindowTextA(box, text, sizeof text);
    const std::string title = text;
    EXPECT_EQ(title, std::string(g_CourseConfig.GetFormatName().GetString()) + " - " + refused.caption);
    RECT w{};
    GetWindowRect(box, &w);
    const RECT band{w.left + 3, w.top + 3, w.right - 3, w.top + CDialogue256::CaptionBandHeight() - 3};
    // The caption's ink on top (black: the box is active), line by line:
    // together the whole title, every glyph's pixels on the screen and in
    // the band.
    std::vector<gdi::ShownInk> lines;
    for (const gdi::ShownInk& ink : gdi::shown_inks())
        if (ink.colour == RGB(0, 0, 0) && ink.bounds.top < band.bottom && ink.bounds.bottom > band.top &&
            ink.bounds.left < band.right && ink.bounds.right > band.left)
            lines.push_back(ink);
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.bounds.top < b.bounds.top; });
    std::string drawn;
    for (const gdi::ShownInk& line : lines) {
        SCOPED_TRACE(line.text);
        drawn += line.text;
        EXPECT_EQ(static_cast<int>(line.ink.size()), line.glyph_ink) << "glyphs cut or hidden";
        EXPECT_GE(line.bounds.left, band.left);
        EXPECT_LE(line.bounds.right, band.right);
        EXPECT_GE(line.bounds.top, band.top);
        EXPECT_LE(line.bounds.bottom, band.bottom);
    }
    EXPECT_EQ(drawn, title) << "the caption does not show the title whole";
    gdi::set_text_watch(false);

    ASSERT_TRUE(run.probe().press_key(VK_RETURN));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_NE(GetActiveWindow(), box);
    EXPECT_EQ(run.close(), 0);
}

// The English interface at both page sizes.
INSTANTIATE_TEST_SUITE_P(BothSizes, UnusableExerciseRoad,
                         ::testing::Combine(::testing::Values("ANG"), ::testing::Values("", "1024x768x8")),
                         LanguageAndSizeName);

}  // namespace
}  // namespace kestrova::test
