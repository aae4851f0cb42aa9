// The demo's tour on the display students use: the real program under SDL
// on an X server of the test's own, its steps pushed into SDL's queue and
// its shots read from the window's surface, against the same tour headless.
// Every step passes under both, and every shot under SDL is the headless
// one, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/platform/backend/scene.h"
#include "tests/support/program_driver.h"
#include "tests/support/virtual_display.h"
#include "tools/kit/kit_build.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> shots_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
    return names;
}

TEST(SdlTour, EveryShotUnderSdlIsTheHeadlessShot) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!VirtualDisplay::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
    ProgramRun run;
    VirtualDisplay server;
    ASSERT_TRUE(server.start(800, 600, (run.root() / "xvfb.log").string())) << server.failure();
    // Both clocks start at the same second: the exercises shuffle by the
    // time of day.
    setenv("KESTROVA_CLOCK_START", "1700000000", 1);

    std::string headless;
    ASSERT_EQ(run.run_real_program(app::demo_tour_steps(), &headless), 0) << headless;
    ASSERT_NE(headless.find("display headless\n"), std::string::npos) << headless;

    // The same on a home of its own, seeded as the first one.
    const fs::path home = run.root() / "sdl-home", shots = run.root() / "sdl-shots";
    const fs::path script = run.root() / "sdl-tour.steps";
    kit::seed_hive(home, run.courses());
    fs::create_directories(shots);
    {
        std::ofstream out(script);
        for (const std::string& s : app::demo_tour_steps()) out << s << "\n";
    }
    const ChildRun sdl = run_program_child(
        run.program() / "kestrova",
        {"KESTROVA_HOME=" + home.string(), "KESTROVA_BACKEND=sdl", "SDL_VIDEODRIVER=x11",
         "DISPLAY=" + server.name(), "KESTROVA_STEPS=" + script.string(), "KESTROVA_SHOTS=" + shots.string(),
         sdl_leak_options(run.root().string())},
        {"KESTROVA_MIC", "WAYLAND_DISPLAY"}, run.root() / "sdl-tour.out", 280);
    ASSERT_FALSE(sdl.killed) << sdl.output;
    ASSERT_TRUE(WIFEXITED(sdl.status) && WEXITSTATUS(sdl.status) == 0) << sdl.output;
    ASSERT_NE(sdl.output.find("display sdl\n"), std::string::npos) << "the program did not open its window:\n"
                                                                   << sdl.output;
    EXPECT_EQ(sdl.output.find("FAILED"), std::string::npos) << sdl.output;

    const std::set<std::string> names = shots_in(run.root() / "shots");
    ASSERT_GT(names.size(), 10u);
    EXPECT_EQ(shots_in(shots), names);
    for (const std::string& name : names) {
        const display::RgbFrame want = decode_png(read_all(run.root() / "shots" / name));
        const display::RgbFrame got = decode_png(read_all(shots / name));
        ASSERT_GT(want.width, 0) << name;
        ASSERT_EQ(got.width, want.width) << name;
        ASSERT_EQ(got.height, want.height) << name;
        int wrong = 0, first_x = 0, first_y = 0;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x)
                if (got.at(x, y) != want.at(x, y) && wrong++ == 0) {
                    first_x = x;
                    first_y = y;
                }
        EXPECT_EQ(wrong, 0) << name << ": " << wrong << " pixels differ, the first at " << first_x << "," << first_y
                            << " (SDL " << std::hex << got.at(first_x, first_y) << ", headless "
                            << want.at(first_x, first_y) << ")";
    }
}

}  // namespace
}  // namespace kestrova::test
