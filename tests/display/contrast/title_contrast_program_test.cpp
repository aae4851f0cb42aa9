// The title strip's texts (the course's title, the screen's name) against
// what lies behind them on the sample's screens, in the running program:
// at least the usual reading contrast of 4.5 to 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "display/text/text_checks.h"
#include "lessons/register_lessons.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

double title_contrast(const display::RgbFrame& f) {
    std::map<uint32_t, int> counts;
    for (int y = 6; y < 28; ++y)
        for (int x = 60; x < 580; ++x) ++counts[f.at(x, y)];
    const uint32_t ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double best = 1;
    for (const auto& [c, n] : counts) best = std::max(best, display::contrast_ratio(c, ground));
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
