// The statistics screen in the whole program: opened from home by its
// frame command, drawn from the course's "Synth" under the title strip,
// reset, then home again.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/program_driver.h"
#include "tracking/statistics.h"
#include "tracking/tracking_register.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandStatistics = 3794;
constexpr UINT kCommandHome = 3785;

struct Rgb {
    int r, g, b;
};
Rgb rgb(uint32_t c) { return {static_cast<int>(c >> 16 & 255), static_cast<int>(c >> 8 & 255), static_cast<int>(c & 255)}; }
bool near(Rgb c, Rgb want) { return std::abs(c.r - want.r) + std::abs(c.g - want.g) + std::abs(c.b - want.b) < 60; }
bool is_white(Rgb c) { return c.r > 235 && c.g > 235 && c.b > 235; }
bool is_dark(Rgb c) { return c.r < 90 && c.g < 90 && c.b < 90; }

// Whether a part of the page holds a pixel that passes `test`.
template <class Test>
bool has(const display::RgbFrame& f, int left, int top, int right, int bottom, Test test) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (test(rgb(f.at(x, y)))) return true;
    return false;
}

// The sample's "Synth" at 640 x 480, below the title strip (the "Titre"
// texts end at row 36): headers 3146-3149 in rows 44-68, 140 wide from 40;
// bars 24 wide every 46 pixels from x 32, their pictures from row 92 to
// 330, the labels in rows 334-364; the legend's texts right-aligned in
// (30, 376, 150, 430), each third beside its box at x 156-172.
constexpr int kBarLeft = 32, kBarStep = 46;

TEST(StatisticsInTheProgram, OpensFromHomeLaidOutUnderTheTitleResetsAndGoesHomeAgain) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    tracking::RegisterTrackingClasses();  // as the program's entry does
    g_bResultsReset = 0;
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_EQ(run.top_screen(), "CPravettoView");

    run.probe().post_command(kCommandStatistics);
    ASSERT_EQ(run.top_screen(), "CDialogueStatistiques");
    const auto shot = run.probe().screenshot();

    // Every header's white text lies below the title strip (it used to be
    // drawn across the strip's texts), and nothing is written between.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(has(shot, 40 + 140 * i, 44, 180 + 140 * i, 68, is_white)) << "header " << i;
    EXPECT_FALSE(has(shot, 40, 37, 600, 43, is_white));

    // A fresh student: every bar shows its picture in the grey-blue of the
    // legend's "not done" and no coloured part; the panel around it is
    // lighter.
    const Rgb greyBlue{138, 142, 180};
    for (int i = 0; i < 13; ++i) {
        const int x = kBarLeft + kBarStep * i;
        EXPECT_TRUE(near(rgb(shot.at(x + 12, 300)), greyBlue)) << "bar " << i;
        EXPECT_TRUE(near(rgb(shot.at(x + 12, 120)), greyBlue)) << "bar " << i;
        EXPECT_FALSE(near(rgb(shot.at(x + 1, 300)), greyBlue)) << "bar " << i;
    }
    // The labels keep apart: between two bars' middles some column of the
    // label rows holds no letter.
    for (int i = 0; i + 1 < 13; ++i) {
        const int from = kBarLeft + kBarStep * i + 12, to = from + kBarStep;
        bool gap = false;
        for (int x = from; x < to && !gap; ++x) gap = !has(shot, x, 334, x + 1, 372, is_dark);
        EXPECT_TRUE(gap) << "labels " << i << " and " << i + 1 << " touch";
    }
    // The legend: each box in its colour, its text ending just left of it.
    const Rgb boxes[] = {greyBlue, {255, 0, 0}, {7, 161, 7}};
    for (int k = 0; k < 3; ++k) {
        const int top = 376 + 18 * k;
        EXPECT_TRUE(near(rgb(shot.at(164, top + 9)), boxes[k])) << "legend " << k;
        EXPECT_TRUE(has(shot, 130, top, 151, top + 18, is_dark)) << "legend " << k;
        EXPECT_FALSE(has(shot, 30, top, 80, top + 18, is_dark)) << "legend " << k;
    }

    run.probe().post_command(CDialogueStatistiques::kCommandReset);
    EXPECT_EQ(run.top_screen(), "CDialogueStatistiques");
    EXPECT_EQ(g_bResultsReset, 1);

    run.probe().post_command(kCommandHome);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    g_bResultsReset = 0;
}

}  // namespace
}  // namespace kestrova::test
