// The name box after one of its own boxes, in the real program under a step
// script, headless and in a real window (SDL on an Xvfb of the test's own),
// typed as a student types: once the box is answered, whichever way, the
// name field has the keyboard again at once, so that Backspace and a new
// name reach it and the next Enter asks for the new name, never the first.
#include <gtest/gtest.h>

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

struct BoxCase {
    const char* name;
    const char* first;   // the first name typed, three characters
    const char* answer;  // the step that answers its box
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

// The boxes at 640 x 480: the new-student box's Cancel is at (320, 315), the
// refused-name box's OK at (280, 315).
const BoxCase kCases[] = {
    // "This name is not known yet. Create a new student under this name?"
    {"NewStudentEscape", "Ann", "key 27"},
    {"NewStudentCancelClicked", "Ann", "click 320 315"},
    // A name the list cannot hold: its box, then the name box again.
    {"RefusedNameEscape", "A=B", "key 27"},
    {"RefusedNameReturn", "A[B", "key 13"},
    {"RefusedNameOkClicked", ";AB", "click 280 315"},
};

class NameBoxKeys : public ::testing::TestWithParam<std::tuple<BoxCase, std::string>> {};

TEST_P(NameBoxKeys, TheNextNameTypedAtOnceIsTheOneStored) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const auto& [box, backend] = GetParam();
    const bool sdl = backend == "sdl";
    if (sdl && !VirtualDisplay::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
    ProgramRun run;  // its folders; the program runs as a child
    VirtualDisplay server;
    std::vector<std::string> env{"KESTROVA_HOME=" + run.home().string(), "KESTROVA_BACKEND=" + backend};
    if (sdl) {
        ASSERT_TRUE(server.start(800, 600, (run.root() / "xvfb.log").string())) << server.failure();
        env.insert(env.end(), {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + server.name(),
                               sdl_leak_options(run.root().string())});
    }
    // The first Enter after Carl asks whether to make the new student; the
    // second accepts.
    const std::vector<std::string> steps{"asked",  "type " + std::string(box.first), "key 13", box.answer,
                                         "key 8",  "key 8", "key 8", "type Carl", "key 13", "key 13", "close"};
    const fs::path script = run.root() / "keys.steps";
    {
        std::ofstream out(script);
        for (const std::string& s : steps) out << s << "\n";
    }
    env.push_back("KESTROVA_STEPS=" + script.string());
    const ChildRun child =
        run_program_child(run.program() / "kestrova", env, {"KESTROVA_MIC", "WAYLAND_DISPLAY"}, run.root() / "keys.out", 280);
    ASSERT_FALSE(child.killed) << child.output;
    ASSERT_NE(child.output.find("display " + backend + "\n"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("ok close"), std::string::npos) << child.output;
    // Only Carl is in the list: the first name was never taken, and the keys
    // after its box reached the field.
    EXPECT_EQ(read_all(run.writable() / "Tracking" / "LISTE.TXT"), "[Eleve]\r\nCarl=CARL00\r\n") << child.output;
}

INSTANTIATE_TEST_SUITE_P(Boxes, NameBoxKeys,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(std::string("headless"), std::string("sdl"))),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

}  // namespace
}  // namespace kestrova::test
