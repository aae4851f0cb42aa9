// The Help of the boxes over the name box, in each interface language and
// size, in the real program as a student meets them: a refused name's box
// and the new student's question open the topic of the name box (what a
// name may hold, what a new student is), not the course's first topic,
// which speaks of the task bar the student has not reached yet.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

struct NameBoxCase {
    InterfaceCase interface;
    const char* topic;  // the name box's topic title in that language's help file
    // Screen points of the boxes' buttons at that size: the refused name's
    // Help and OK, the question's Help (its OK and Cancel before it).
    const char* refusedHelp;
    const char* refusedOk;
    const char* questionHelp;
};
void PrintTo(const NameBoxCase& c, std::ostream* out) { *out << c.interface.name; }

const NameBoxCase kCases[] = {
    {{"English640", "ANG", ""}, "Your name", "357 314", "280 314", "396 314"},
    {{"French640", "FRA", ""}, "Votre nom", "357 314", "280 314", "396 314"},
    {{"English1024", "ANG", "1024x768x8"}, "Your name", "549 458", "472 458", "588 458"},
    {{"French1024", "FRA", "1024x768x8"}, "Votre nom", "549 458", "472 458", "588 458"},
};

class NameBoxHelp : public ::testing::TestWithParam<NameBoxCase> {};

TEST_P(NameBoxHelp, OpensTheNameBoxTopic) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const NameBoxCase& c = GetParam();
    ProgramRun run(InInterface(c.interface));
    const std::string topic = std::string("keyboard ") + c.topic;
    const std::vector<std::string> steps = {
        "asked", "type A=B", "key 13",
        // The refused name's Help, then its OK.
        std::string("click ") + c.refusedHelp, "advance 300", topic, "key 27", "advance 300",
        std::string("click ") + c.refusedOk,
        // Another name, not known yet: the question's Help.
        "keyboard *: 1442", "key 8", "key 8", "key 8", "type Zed", "key 13", std::string("click ") + c.questionHelp,
        "advance 300", topic, "key 27", "close"};
    std::string report;
    EXPECT_EQ(run.run_real_program(steps, &report), 0) << report;
}

INSTANTIATE_TEST_SUITE_P(EveryInterface, NameBoxHelp, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NameBoxCase>& info) {
                             return std::string(info.param.interface.name);
                         });

}  // namespace
}  // namespace kestrova::test
