// The real program under a step script (the demo's tour), and a second
// start while the first runs.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/ui/window.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

TEST(RealProgram, PlaysTheDemosTourUnderAStepScript) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    std::string report;
    EXPECT_EQ(run.run_real_program(app::demo_tour_steps(), &report), 0) << report;
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
    for (const char* shot : {"1-home.png", "2-credits.png", "3-home-again.png"})
        EXPECT_TRUE(fs::exists(run.root() / "shots" / shot)) << shot;
    // The session left its student and the course it opened.
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "ANG10001");
    EXPECT_FALSE(ProgramRun::files_below(run.writable() / "Tracking").empty());
}

TEST(SecondInstance, EndsSilentlyAndBringsTheFirstBack) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    HWND main = run.probe().main_window();
    ASSERT_NE(main, nullptr);
    ::ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_TRUE(::IsIconic(main));
    const auto started = std::chrono::steady_clock::now();
    std::string report;
    run.run_real_program({"close"}, &report);
    // No box waits for an answer: the child ends at once.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << report;
    ASSERT_TRUE(run.probe().wait_idle());
    for (int i = 0; i < 100 && ::IsIconic(main); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        run.probe().wait_idle();
    }
    EXPECT_FALSE(::IsIconic(main));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
