// The name box after one of its own boxes, in the real program under a step
// script, headless and in a real window (SDL on an Xvfb of the test's own):
// once the new-student question is refused (Escape) or the refused-name box
// is closed (Enter), the name box has the keyboard again, so the next name
// typed and Enter reach it, without a click, and the student is created.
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
    std::vector<std::string> steps;  // the name box's first name and its box's answer
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

const BoxCase kCases[] = {
    // "This name is not known yet. Create a new student under this name?"
    {"NewStudentRefused", {"name Ann", "key 27"}},
    // A name the list cannot hold: its box, then the name box again.
    {"RefusedName", {"name A=B", "key 13"}},
};

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class NameBoxKeys : public ::testing::TestWithParam<std::tuple<BoxCase, std::string>> {};

TEST_P(NameBoxKeys, TheNextNameComesFromTheKeyboard) {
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
    // Tab selects the field's text, so that the next name replaces the
    // first; the second Enter accepts the new student Bob.
    std::vector<std::string> steps = box.steps;
    steps.insert(steps.end(), {"key 9", "type Bob", "key 13", "key 13", "close"});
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
    // Only Bob is in the list: the first name was never taken, and the keys
    // after its box reached the name box.
    const std::string list = read_all(run.writable() / "Tracking" / "LISTE.TXT");
    EXPECT_EQ(list, "[Eleve]\r\nBob=BOB00\r\n") << child.output;
}

INSTANTIATE_TEST_SUITE_P(Boxes, NameBoxKeys,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(std::string("headless"), std::string("sdl"))),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

}  // namespace
}  // namespace kestrova::test
