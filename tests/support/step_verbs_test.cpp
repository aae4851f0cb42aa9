// The step script's pointer verbs (move, down, up, drag, button) through the
// running program: a hover lights a button of the home screen and leaves it
// again, the ordering exercise's parts are placed by dragging them and not by
// passing over them, and a press on a place the probe names reaches it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/app/main_frame.h"
#include "exercises/exercise_screen.h"
#include "exercises/ordering.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandExercises = 3791;
constexpr UINT kTabOrdering = 3799;

std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

int Steps(ProgramRun& run, const std::vector<std::string>& steps) {
    return app::run_step_script(run.probe(), steps, stderr, run.root());
}

// The colours of a rectangle of the screen.
std::vector<uint32_t> Patch(ProgramRun& run, int left, int top, int width, int height) {
    const display::RgbFrame f = run.probe().screenshot();
    std::vector<uint32_t> out;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) out.push_back(f.at(x, y));
    return out;
}

TEST(StepVerbs, AHoverLightsTheCreditsButtonAndLeavingItPutsItBack) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    ASSERT_EQ(run.top_screen(), "CPravettoView");
    // The home screen's credits button: 344, 360, 96x56.
    ASSERT_EQ(Steps(run, {"move 20 20"}), 0);
    const std::vector<uint32_t> plain = Patch(run, 344, 360, 96, 56);
    ASSERT_EQ(Steps(run, {"move 392 388"}), 0);
    EXPECT_NE(Patch(run, 344, 360, 96, 56), plain);
    EXPECT_EQ(run.top_screen(), "CPravettoView");  // a hover presses nothing
    ASSERT_EQ(Steps(run, {"move 20 20"}), 0);
    EXPECT_EQ(Patch(run, 344, 360, 96, 56), plain);
    // A press held on it: the button acts on the press, the release is
    // the screen's it lands on.
    ASSERT_EQ(Steps(run, {"move 392 388", "down 392 388", "screen CVueCredit", "up 392 388"}), 0);
    EXPECT_EQ(run.close(), 0);
}

TEST(StepVerbs, OrderingPartsAreDraggedIntoTheRowAndAHoverMovesNone) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    run.probe().post_command(kCommandExercises);
    ASSERT_EQ(run.top_screen(), "CExercice");
    run.probe().post_command(kTabOrdering);
    ASSERT_TRUE(run.probe().wait_idle());
    auto* screen = run.top<CExercice>();
    ASSERT_NE(screen, nullptr);
    auto* order = dynamic_cast<CType2*>(screen->GetCurrentExercise());
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->Order().size(), 3u);
    // Each part's middle and its place in the row, on the screen.
    std::vector<CPoint> from, to;
    const int xs[] = {100, 300, 500};
    for (size_t p = 0; p < 3; ++p) {
        CPoint a = order->Zones().Zone(order->Order()[p]).m_rect.CenterPoint(), b(xs[p], 260);
        order->ClientToScreen(&a);
        order->ClientToScreen(&b);
        from.push_back(a);
        to.push_back(b);
    }
    // The pointer passes over every part to its place with no button down.
    std::vector<std::string> hover;
    for (size_t p = 0; p < 3; ++p) {
        hover.push_back("move " + At(from[p].x, from[p].y));
        hover.push_back("move " + At(to[p].x, to[p].y));
    }
    ASSERT_EQ(Steps(run, hover), 0);
    EXPECT_EQ(order->Zones().Selection().size(), 0u);
    // The first by hand (press, a move half way, release), the others by
    // drag.
    const CPoint half((from[0].x + to[0].x) / 2, (from[0].y + to[0].y) / 2);
    ASSERT_EQ(Steps(run, {"down " + At(from[0].x, from[0].y), "move " + At(half.x, half.y),
                        "up " + At(to[0].x, to[0].y)}),
              0);
    EXPECT_EQ(order->Zones().Selection().size(), 1u);
    ASSERT_EQ(Steps(run, {"drag " + At(from[1].x, from[1].y) + " " + At(to[1].x, to[1].y),
                        "drag " + At(from[2].x, from[2].y) + " " + At(to[2].x, to[2].y)}),
              0);
    EXPECT_EQ(order->Zones().Selection().size(), 3u);
    EXPECT_EQ(order->GetState(), 6);  // placed in order: solved
    EXPECT_EQ(run.close(), 0);
}

TEST(StepVerbs, AButtonStepPressesAPlaceTheScreenOffers) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    ASSERT_EQ(run.top_screen(), "CPravettoView");
    // Some place of the home screen leads elsewhere: every place is tried
    // from the home screen until one does.
    int x = 0, y = 0;
    ASSERT_TRUE(run.probe().button_point(0, &x, &y));
    bool left_home = false;
    for (unsigned n = 0; n < 12 && !left_home; ++n) {
        ASSERT_EQ(Steps(run, {"button " + std::to_string(n)}), 0);
        left_home = run.top_screen() != "CPravettoView";
        if (left_home) break;
    }
    EXPECT_TRUE(left_home);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
