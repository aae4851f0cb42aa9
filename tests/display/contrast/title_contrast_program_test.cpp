// The title strip's texts (the course's title, the screen's name) against
// what lies behind them on the sample's screens, in the running program:
// at least the usual reading contrast of 4.5 to 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "lessons/register_lessons.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

double luminance(uint32_t c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c >> 16 & 255) + 0.7152 * channel(c >> 8 & 255) + 0.0722 * channel(c & 255);
}

double contrast(uint32_t a, uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strip's texts lie in rows 6 to 28 from x 60 to 580 of the 640 x 480
// page (a screen's own heading may start below): the part's commonest
// colour is the ground, and the pixel farthest from it the ink.
double title_contrast(const display::RgbFrame& f) {
    std::map<uint32_t, int> counts;
    for (int y = 6; y < 28; ++y)
        for (int x = 60; x < 580; ++x) ++counts[f.at(x, y)];
    const uint32_t ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double best = 1;
    for (const auto& [c, n] : counts) best = std::max(best, contrast(c, ground));
    return best;
}

struct Visit {
    const char* screen;
    std::vector<UINT> commands;  // from home
};
void PrintTo(const Visit& v, std::ostream* out) { *out << v.screen; }

class TitleContrast : public ::testing::TestWithParam<Visit> {};

TEST_P(TitleContrast, IsReadable) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    for (UINT command : GetParam().commands) {
        run.probe().post_command(command);
        ASSERT_TRUE(run.probe().advance(1000));
    }
    ASSERT_EQ(run.top_screen(), GetParam().screen);
    EXPECT_GE(title_contrast(run.probe().screenshot()), 4.5);
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(SampleScreens, TitleContrast,
                         ::testing::Values(Visit{"CDialogue", {3787}}, Visit{"CVueChoixPronon", {3790}},
                                           Visit{"CVueVideoEx", {3792, 3902}}),
                         [](const auto& info) { return std::string(info.param.screen); });

}  // namespace
}  // namespace kestrova::test
