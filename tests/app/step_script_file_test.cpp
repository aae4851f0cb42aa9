// A step script that cannot be read, through the real program: the program
// ends at once with a message that names the file and a status that is not
// 0, rather than starting unscripted at the name box until it is killed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct Unreadable {
    const char* name;
    std::function<fs::path(ProgramRun&)> make;  // the file KESTROVA_STEPS names
};

const Unreadable kUnreadable[] = {
    {"NotThere", [](ProgramRun& r) { return r.root() / "not-there.steps"; }},
    {"AFolder",
     [](ProgramRun& r) {
         fs::create_directories(r.root() / "a-folder.steps");
         return r.root() / "a-folder.steps";
     }},
};

void PrintTo(const Unreadable& u, std::ostream* os) { *os << u.name; }

class UnreadableSteps : public ::testing::TestWithParam<Unreadable> {};

TEST_P(UnreadableSteps, EndTheProgramAtOnceNamingTheFile) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    const fs::path steps = GetParam().make(run);
    // A program that starts unscripted waits at the name box: the limit
    // ends it, and the test fails.
    const ChildRun child =
        run_program_child(run.program() / "kestrova",
                          {"KESTROVA_HOME=" + run.home().string(), "KESTROVA_BACKEND=headless", "KESTROVA_STEPS=" + steps.string()},
                          {"KESTROVA_MIC"}, run.root() / "program.out", 120);
    ASSERT_FALSE(child.killed) << child.output;
    ASSERT_TRUE(WIFEXITED(child.status)) << child.output;
    EXPECT_NE(WEXITSTATUS(child.status), 0) << child.output;
    EXPECT_NE(child.output.find("the step script " + steps.string() + " cannot be read"), std::string::npos)
        << child.output;
    EXPECT_EQ(child.output.find("display "), std::string::npos) << child.output;
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSteps, ::testing::ValuesIn(kUnreadable),
                         [](const ::testing::TestParamInfo<Unreadable>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
