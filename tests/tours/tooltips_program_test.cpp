// The tooltips of the exercise screen, hovered as a student does (the
// "presses" verb rests on every button of the tabs' column and of the
// dictation tab): each tip shows its text whole. In French the accents of
// "Écouter tout le texte", "Étiquettes" and "Écrire tout le texte" reached a
// pixel above the tip's text box, which cut them off.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

class Tooltips : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(Tooltips, ShowTheirTextsWholeAccentsIncluded) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(InInterface(GetParam()));
    std::string report;
    ASSERT_EQ(run.run_real_program({"name Anna", "key 13", "presses CExercice 3791 3802", "close"}, &report), 0)
        << report;
    EXPECT_EQ(CutTexts(report), "") << report;
    EXPECT_EQ(report.find(": 0 buttons pressed"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, Tooltips,
                         ::testing::Values(InterfaceCase{"French640", "FRA", ""},
                                           InterfaceCase{"English640", "ANG", ""}),
                         InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
