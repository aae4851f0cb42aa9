/*
 * Checks slider arithmetic and the noise bar's measurements on plain rectangles and points,
 * without a window. A track's rectangle and last index give its cell width; a press moves the
 * thumb one cell towards the pointer, while a drag goes straight to a cell. An empty optional
 * means the thumb has nowhere to go. The table rows are independent of each other, so their order
 * does not matter.
 */
#include "reference/option_controls.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using kestrova::reference::DragIndex;
using kestrova::reference::MeasureNoiseBar;
using kestrova::reference::SliderTrack;
using kestrova::reference::StepTowards;

// Ten cells of 20 pixels from x 100.
const SliderTrack kTiming{RECT{100, 50, 300, 70}, 9};
// Seven levels; index 0 is level 1.
const SliderTrack kAcceptance{RECT{100, 50, 240, 70}, 6};

TEST(OptionSlider, TheThumbStandsAtTheLeftOfItsCell) {
    EXPECT_EQ(kTiming.CellWidth(), 20);
    EXPECT_EQ(kTiming.ThumbPosition(0).x, 100);
    EXPECT_EQ(kTiming.ThumbPosition(9).x, 280);
    EXPECT_EQ(kTiming.ThumbPosition(4).y, 50);
    // A track that does not divide evenly keeps whole cells; the rest is
    // the last cell's.
    EXPECT_EQ((SliderTrack{RECT{0, 0, 105, 10}, 9}.CellWidth()), 10);
}

TEST(OptionSlider, ClicksRightOfTheThumbStepOneCellEachUpToTheLastNeverBeyond) {
    std::vector<int> seen;
    int index = 0;
    // Twelve clicks are more than the nine steps available. At index 9 the thumb stands at 280,
    // still left of 298, so the tenth click must return nothing; a repeated 9 would lengthen the
    // list and fail the comparison.
    for (int click = 0; click < 12; ++click) {
        const auto next = StepTowards(kTiming, index, kTiming.ThumbPosition(index).x, POINT{298, 60});
        if (!next) break;
        index = *next;
        seen.push_back(index);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(StepTowards(kTiming, 0, 100, POINT{101, 60}), 1);
    EXPECT_EQ(StepTowards(kTiming, 5, 200, POINT{150, 60}), 4);
    EXPECT_EQ(StepTowards(kTiming, 5, 200, POINT{200, 60}), 5) << "on the thumb's own x: no move";
    EXPECT_EQ(StepTowards(kTiming, 0, 100, POINT{99, 60}), std::nullopt) << "below the first";
}

TEST(OptionSlider, TheAcceptanceSliderStaysAtTheMinimumLevelOrAbove) {
    // AcceptLevelMini 3: level 3 is index 2.
    EXPECT_EQ(StepTowards(kAcceptance, 3, 160, POINT{101, 60}, 3), 2);
    // Index 2 is already level 3, so the refused step gives no result, not index 2 again.
    EXPECT_EQ(StepTowards(kAcceptance, 2, 140, POINT{101, 60}, 3), std::nullopt);
    EXPECT_EQ(StepTowards(kAcceptance, 2, 140, POINT{230, 60}, 3), 3) << "upwards is free";
    // x 105 lies in cell (105 - 100) / 20 = 0 and is raised to index 2; x 185 below lies in cell 4
    // and stays.
    EXPECT_EQ(DragIndex(kAcceptance, POINT{105, 60}, 3), 2);
    EXPECT_EQ(DragIndex(kAcceptance, POINT{105, 60}), 0) << "no minimum on other sliders";
    EXPECT_EQ(DragIndex(kAcceptance, POINT{185, 60}, 3), 4);
}

TEST(OptionSlider, ADragSnapsToTheCellUnderThePointerElseTheLast) {
    struct Case {
        POINT pointer;
        std::optional<int> index;
    };
    // Inside the track the index is (x - 100) / 20 rounded down: 279 gives 8, 280 gives 9. The
    // bottom edge, y 70, already counts as outside.
    const Case cases[] = {
        {{100, 60}, std::nullopt}, {{40, 60}, std::nullopt},  // at or left of the track
        {{101, 60}, 0},            {{119, 60}, 0},           {{120, 60}, 1},
        {{279, 69}, 8},            {{280, 60}, 9},           {{299, 60}, 9},
        {{500, 60}, 9},            // past the right end: the last
        {{150, 10}, 9},            {{150, 70}, 9},           // above or below the track: the last too
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragIndex(kTiming, c.pointer), c.index) << c.pointer.x << "," << c.pointer.y;
    EXPECT_EQ(DragIndex(SliderTrack{RECT{0, 0, 105, 10}, 9}, POINT{95, 5}), 9);
}

TEST(NoiseBar, TheLevelIsLimitedAndFillsItsShareOfTheBarInItsColour) {
    constexpr COLORREF yellow = RGB(255, 244, 1), orange = RGB(255, 122, 1), red = RGB(255, 1, 1);
    struct Case {
        DWORD level, limited;
        int width;
        COLORREF colour;
    };
    // The width is 200 x (level - 150) / 32150 rounded down, after limiting the level to 150 to
    // 32300. Level 21369 is exactly 0.66 of the range and still orange; 21370 is red at the same
    // 132 pixels.
    const Case cases[] = {
        {100, 150, 0, yellow},       {150, 150, 0, yellow},        {5000, 5000, 30, yellow},
        {10759, 10759, 65, yellow},  {10760, 10760, 66, orange},   {16225, 16225, 100, orange},
        {21369, 21369, 132, orange}, {21370, 21370, 132, red},     {25000, 25000, 154, red},
        {32300, 32300, 200, red},    {40000, 32300, 200, red},
    };
    const RECT bar{10, 20, 210, 30};
    for (const auto& c : cases) {
        const auto shown = MeasureNoiseBar(bar, c.level);
        SCOPED_TRACE(c.level);
        EXPECT_EQ(shown.level, c.limited);
        EXPECT_EQ(shown.fill.left, 10);
        EXPECT_EQ(shown.fill.right - shown.fill.left, c.width);
        EXPECT_EQ(shown.fill.top, 20);
        EXPECT_EQ(shown.fill.bottom, 30);
        EXPECT_EQ(shown.colour, c.colour);
    }
}

}  // namespace
