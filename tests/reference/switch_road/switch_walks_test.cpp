// The random walks that once crashed or hung the program in a course switch
// (Back, a command, the clock or the close while the switch's waiting box
// is up), replayed through the real program from their step scripts
// (walks/): their "meanwhile" steps act while the switch is held under its
// box, and the program ends cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

const char* const kWalks[] = {"walk-title-strip-close", "walk-wait-dialog-uaf", "walk-course-switch-close-recursion",
                              "walk-course-switch-deadlock"};

std::vector<std::string> ScriptOf(const std::string& walk) {
    std::ifstream in(fs::path(KESTROVA_SOURCE_DIR) / "tests/reference/switch_road/walks" / (walk + ".steps"));
    std::vector<std::string> steps;
    for (std::string line; std::getline(in, line);) steps.push_back(line);
    return steps;
}

class SwitchWalks : public ::testing::TestWithParam<const char*> {};

TEST_P(SwitchWalks, ActDuringTheSwitchAndEndCleanly) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    const std::vector<std::string> steps = ScriptOf(GetParam());
    ASSERT_FALSE(steps.empty()) << GetParam();
    std::string report;
    EXPECT_EQ(run.run_real_program(steps, &report), 0) << report;
    // Every meanwhile step came while the switch was held: the one that
    // started it, and each after it.
    std::vector<std::string> meanwhile, during;
    for (const std::string& s : steps)
        if (s.rfind("meanwhile ", 0) == 0) meanwhile.push_back("ok " + s + ": while a waiting dialog's worker is held");
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ok meanwhile ", 0) == 0) during.push_back(line);
    ASSERT_GE(meanwhile.size(), 2u);
    EXPECT_EQ(during, meanwhile) << report;
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Repro, SwitchWalks, ::testing::ValuesIn(kWalks), [](const auto& info) {
    std::string name;
    for (const char* c = info.param; *c; ++c)
        if (*c != '-') name += *c;
    return name;
});

}  // namespace
}  // namespace kestrova::test
