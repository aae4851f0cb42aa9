// The demo's tour in both interface languages and at both screen sizes, on
// the real program in test mode: every step passes, and no text window says
// that its text does not fit it, that it drew text outside itself, or that
// it is covered, no line of a list or an edit has ink outside its row, and
// no text the program draws reads under 4.5:1 on the tour's screenshots,
// beyond the faults known and listed here. The list may only shrink: a
// fault mended must leave it, a new one fails.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

// The faults known and not yet mended, as display::text_fault_key names
// them, the same at both sizes. The options' disabled labels keep the grey
// a disabled control's label has, which the usual reading-contrast rule
// exempts as an inactive control; it shares its ground with the enabled
// labels, which are black, and no ground reads both at 4.5:1 (black asks
// for a ground lighter than about 0.18 of white's luminance, the grey for
// one darker than about 0.04).
std::set<std::string> KnownFaults(const std::string& language) {
    const bool french = language == "FRA";
    std::set<std::string> known = {
        // The options' disabled labels, in their grey RGB(160, 160, 160) on
        // the page's cream (2.5:1).
        french ? "text fault: contrast under 4.5:1 \"Mauvaises r\xE9" "ponses propos\xE9" "es\""
               : "text fault: contrast under 4.5:1 \"Wrong answers shown\"",
    };
    if (!french) {
        // Disabled with the English interface.
        known.insert("text fault: contrast under 4.5:1 \"Words of the glossary\"");
        known.insert("text fault: contrast under 4.5:1 \"Words of the lesson\"");
    }
    return known;
}

std::string joined(const std::set<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

class Tours : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(Tours, EveryScreenShowsItsTextsWholeAndReadable) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const InterfaceCase& tour = GetParam();
    ProgramRun run(InInterface(tour));
    std::string report;
    ASSERT_EQ(run.run_real_program(app::demo_tour_steps(), &report), 0) << report;
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;

    const std::set<std::string> faults = TextFaults(report);
    const std::set<std::string> known = KnownFaults(tour.language);
    std::set<std::string> fresh, mended;
    for (const std::string& f : faults)
        if (!known.count(f)) fresh.insert(f);
    for (const std::string& k : known)
        if (!faults.count(k)) mended.insert(k);
    EXPECT_TRUE(fresh.empty()) << "faults not known before:\n" << joined(fresh) << "the tour's report:\n" << report;
    EXPECT_TRUE(mended.empty()) << "known faults no longer seen (take them off the list):\n" << joined(mended);
}

INSTANTIATE_TEST_SUITE_P(Demo, Tours, EveryInterface(), InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
