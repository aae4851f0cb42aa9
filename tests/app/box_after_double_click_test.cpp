// A box that a student's double click brings up, in the real program as a
// child with its boxes real, headless and in a real window (SDL on an X
// server of the test's own): the box opens during the first click, and the
// second comes while it is up. It keeps the activation and the keyboard, so
// Escape answers it, and Alt+F4 answers it too without closing the program;
// then the screen behind takes the student's clicks again.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/program_driver.h"
#include "tests/support/virtual_display.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct DoubleClickedBox {
    const char* name;
    std::vector<std::string> opens;  // from start-up to the double click that brings the box up
    std::vector<std::string> after;  // once the box is answered: what shows the screen behind is back
};

void PrintTo(const DoubleClickedBox& b, std::ostream* os) { *os << b.name; }

const DoubleClickedBox kBoxes[] = {
    // The sound gone, the gap filling listens at once: the wave input's
    // error box; answered, the exercises give up and home follows, whose
    // Results button then opens the results.
    {"WaveInputError",
     {"name Ann", "key 13", "nosound", "command 3791", "screen CExercice", "dclick 111 307"},
     {"screen CPravettoView", "click 392 298", "screen CDialogueStatistiques"}},
    // OK of the name box double-clicked: "This name is not known yet...";
    // answered, the name box is back: its Cancel, then OK at "Your work will
    // not be saved", and home.
    {"NewStudentQuestion",
     {"asked", "type Ann", "dclick 260 298"},
     {"click 365 298", "click 280 315", "screen CPravettoView"}},
    // The presentation's Print double-clicked: the printer dialog; answered,
    // the task bar's Welcome goes home.
    {"PrinterDialog",
     {"name Ann", "key 13", "command 3797", "screen CMarketing", "click 496 412", "dclick 346 412"},
     {"screen CMarketing", "click 96 460", "screen CPravettoView"}},
};

const std::string kAnswers[] = {"key 27", "key alt+0x73"};

class BoxAfterDoubleClick
    : public ::testing::TestWithParam<std::tuple<DoubleClickedBox, std::string, std::string>> {};

TEST_P(BoxAfterDoubleClick, TheBoxHasTheKeyboardAndItsAnswerLeavesTheProgramRunning) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const auto& [box, answer, backend] = GetParam();
    const bool sdl = backend == "sdl";
    if (sdl && !VirtualDisplay::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
    ProgramRun run;
    // A box that lost the activation shows its caption light grey on its
    // texture, which the shot's contrast check reports as a text fault.
    std::vector<std::string> steps = box.opens;
    steps.push_back("shot box.png");
    steps.push_back(answer);
    steps.insert(steps.end(), box.after.begin(), box.after.end());
    steps.push_back("close");
    if (!sdl) {
        std::string report;
        EXPECT_EQ(run.run_real_program(steps, &report), 0) << report;
        EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
        EXPECT_EQ(report.find("text fault:"), std::string::npos) << report;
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
    const ChildRun child = run_program_child(
        run.program() / "kestrova",
        {"KESTROVA_HOME=" + run.home().string(), "KESTROVA_BACKEND=sdl", "SDL_VIDEODRIVER=x11",
         "SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.name(), "KESTROVA_STEPS=" + script.string(),
         "KESTROVA_SHOTS=" + (run.root() / "shots").string(), sdl_leak_options(run.root().string())},
        {"KESTROVA_MIC", "WAYLAND_DISPLAY"}, run.root() / "sdl.out", 280);
    ASSERT_FALSE(child.killed) << child.output;
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.output;
    EXPECT_NE(child.output.find("display sdl\n"), std::string::npos) << child.output;
    EXPECT_EQ(child.output.find("FAILED"), std::string::npos) << child.output;
    EXPECT_EQ(child.output.find("text fault:"), std::string::npos) << child.output;
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxAfterDoubleClick,
                         ::testing::Combine(::testing::ValuesIn(kBoxes), ::testing::ValuesIn(kAnswers),
                                            ::testing::Values(std::string("headless"), std::string("sdl"))),
                         [](const auto& info) {
                             const std::string answer = std::get<1>(info.param) == "key 27" ? "Escape" : "AltF4";
                             return std::string(std::get<0>(info.param).name) + "_" + answer + "_" +
                                    std::get<2>(info.param);
                         });

}  // namespace
}  // namespace kestrova::test
