// The grammar chapter list comes back whole when a student leaves a chapter,
// through the real program in either interface language at either size:
// Next past the chapter's last page, and Previous on its first page, show
// the list with its "1/1" under the titles, as a fresh paint of the screen
// shows it (test mode: no text fault, `fresh` the same). Leaving a chapter
// marked only the two columns for redraw, and the indicator below them never
// showed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

class GrammarList : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(GrammarList, ComesBackWithItsIndicatorAfterAChapter) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(InInterface(GetParam()));
    // Points on the small screen's page, laid over either size: the home's
    // Grammar, the first chapter's title, the page buttons.
    const std::vector<std::string> steps{
        "page 640 480", "name Marie",    "key 13",        "click 392 208", "advance 1000", "screen CVueGramDico",
        "shot list.png", "click 455 85", "advance 1500",  "click 510 413", "advance 1500", "click 510 413",
        "advance 1500",  "shot back-by-next.png",         "fresh back-by-next-fresh.png",  "click 455 85",
        "advance 1500",  "click 350 413", "advance 1500", "shot back-by-previous.png",
        "fresh back-by-previous-fresh.png", "close"};
    std::string report;
    EXPECT_EQ(run.run_real_program(steps, &report), 0) << report;
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
    EXPECT_EQ(TextFaults(report), std::set<std::string>{}) << report;
}

INSTANTIATE_TEST_SUITE_P(EveryInterface, GrammarList, EveryInterface(), InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
