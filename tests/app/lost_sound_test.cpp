// The machine's sound going away while the program listens (its sound
// server stopped), the program as a child with real boxes: Alt+F4 at the
// box that says so closes it, and the screen goes home (the listening's own
// end: tests/lessons/road/lost_sound_road_test.cpp).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program_driver.h"
#include "tests/support/virtual_display.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct Listening {
    const char* name;
    std::vector<std::string> steps;  // from the home screen to its listening
    bool sdl;                        // the real window on an X server of its own
};

void PrintTo(const Listening& l, std::ostream* os) { *os << l.name; }

const Listening kListenings[] = {
    {"Dialogue", {"command 3812", "screen CDialogue", "advance 8000"}, false},
    // The word order listens without a break from one answer to the next.
    {"WordOrder", {"command 3791", "command 3799", "screen CExercice", "advance 4000"}, false},
    // Alt+F4 through SDL's keyboard.
    {"DialogueUnderSdl", {"command 3812", "screen CDialogue", "advance 8000"}, true},
};

class LostSoundBox : public ::testing::TestWithParam<Listening> {};

// The program as a child, its boxes real: the sound goes while the screen
// listens, and Alt+F4 at the box closes it as the box's close does; the
// screen goes home, which takes the next command.
TEST_P(LostSoundBox, AltF4ClosesTheBoxAndTheScreenGoesHome) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (GetParam().sdl && !VirtualDisplay::installed())
        GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
    ProgramOptions options;
    options.one_course = true;
    ProgramRun run(options);
    std::vector<std::string> steps{"name Anna", "key 13"};
    steps.insert(steps.end(), GetParam().steps.begin(), GetParam().steps.end());
    for (const char* s : {"nosound", "advance 1000", "key alt+0x73", "screen CPravettoView", "command 3794",
                          "screen CDialogueStatistiques", "close"})
        steps.push_back(s);
    if (!GetParam().sdl) {
        std::string report;
        EXPECT_EQ(run.run_real_program(steps, &report), 0) << report;
        EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
        return;
    }
    VirtualDisplay server;
    ASSERT_TRUE(server.start(800, 600, (run.root() / "xvfb.log").string())) << server.failure();
    const fs::path script = run.root() / "sdl.steps";
    {
        std::ofstream out(script);
        for (const std::string& s : steps) out << s << "\n";
    }
    fs::create_directories(run.root() / "shots");
    // libdbus, which SDL opens on the X server's desktop, keeps one buffer
    // it never frees: the leak checker of a sanitiser build is told so.
    const fs::path suppressions = run.root() / "lsan.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string leaks = std::string(lsan && *lsan ? lsan + std::string(":") : "") +
                              "suppressions=" + suppressions.string() + ":print_suppressions=0";
    const ChildRun sdl = run_program_child(
        run.program() / "kestrova",
        {"KESTROVA_HOME=" + run.home().string(), "KESTROVA_BACKEND=sdl", "SDL_VIDEODRIVER=x11",
         "DISPLAY=" + server.name(), "KESTROVA_STEPS=" + script.string(),
         "KESTROVA_SHOTS=" + (run.root() / "shots").string(), "LSAN_OPTIONS=" + leaks},
        {"KESTROVA_MIC", "WAYLAND_DISPLAY"}, run.root() / "sdl.out", 280);
    ASSERT_FALSE(sdl.killed) << sdl.output;
    EXPECT_TRUE(WIFEXITED(sdl.status) && WEXITSTATUS(sdl.status) == 0) << sdl.output;
    EXPECT_NE(sdl.output.find("display sdl\n"), std::string::npos) << sdl.output;
    EXPECT_EQ(sdl.output.find("FAILED"), std::string::npos) << sdl.output;
}

INSTANTIATE_TEST_SUITE_P(Screens, LostSoundBox, ::testing::ValuesIn(kListenings),
                         [](const ::testing::TestParamInfo<Listening>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
