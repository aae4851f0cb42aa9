// The demo's tour in both interface languages and at both screen sizes, on
// the real program in test mode: every step passes, and no text window says
// that its text does not fit it, that it drew text outside itself, or that
// it is covered, no line of a list or an edit has ink outside its row, no
// text the program draws reads under 4.5:1 on the tour's screenshots, and no
// text asked for is missing from the library, beyond the faults known and
// listed here. The list may only shrink: a fault mended must leave it, a new
// one fails. The texts in colours their screens fix that read under 4.5:1
// are named apart, and are the ones listed. The English tour runs again with the library the kit writes
// without this program's added texts, through the name box and the new
// student's box: every place shows what it shows without them, and each box
// button its own word.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/backend/scene.h"
#include "tests/support/box_faces.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

struct Tour {
    InterfaceCase at;
    // With the library without the added texts in the place of the sample's.
    bool withoutAddedTexts = false;
};
void PrintTo(const Tour& t, std::ostream* out) { *out << t.at.name; }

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

// The texts in colours their screens fix that read under 4.5:1 on the
// sample's grounds, which test mode names apart from the faults. Each
// shares its ground with a text the ground must let read: the credits'
// heading blue with the lines' orange (no ground reads both), the dialogue's
// grey of the parts not expected with the black of those expected, the
// continuous panel's grey "Ready" with the black it has in the dialogue's
// panel (grey reads on a dark ground, black on a light one).
std::set<std::string> KnownGivenColours(const std::string& language) {
    const bool french = language == "FRA";
    return {
        french ? "text in given colours: contrast under 4.5:1 \"Anglais 1\""
               : "text in given colours: contrast under 4.5:1 \"English 1\"",
        "text in given colours: contrast under 4.5:1 \"with milk, please.\"",
        french ? "text in given colours: contrast under 4.5:1 \"Pr\xEAt\""
               : "text in given colours: contrast under 4.5:1 \"Ready\"",
    };
}

std::string joined(const std::set<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

// The tour with the boxes of start-up shot: the name box (the name is
// obligatory, so that Enter on an empty name leaves it up for the shot) and
// the new student's box.
std::vector<std::string> TourThroughTheBoxes() {
    std::vector<std::string> steps = app::demo_tour_steps();
    const auto name = std::find(steps.begin(), steps.end(), "name Anna");
    if (name == steps.end()) return steps;
    const auto at = steps.erase(name);
    steps.insert(at, {"name ", "shot 0-name-box.png", "type Anna", "key 13", "shot 0-new-student-box.png"});
    return steps;
}

// A box as its shot shows it: its buttons' faces (`count` of them) each
// carry a word of their own.
void ExpectEveryFaceNamed(const ProgramRun& run, const std::string& shot, size_t count) {
    SCOPED_TRACE(shot);
    const std::vector<BoxFace> faces = BoxFaces(decode_png(read_all(run.root() / "shots" / shot)));
    ASSERT_EQ(faces.size(), count);
    for (size_t i = 0; i < faces.size(); ++i) {
        EXPECT_GT(faces[i].ink_pixels, 40) << "face " << i << " is blank";
        for (size_t j = 0; j < i; ++j) EXPECT_NE(faces[i].ink, faces[j].ink) << "faces " << j << " and " << i;
    }
}

class Tours : public ::testing::TestWithParam<Tour> {};

TEST_P(Tours, EveryScreenShowsItsTextsWholeAndReadable) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const Tour& tour = GetParam();
    ProgramOptions options = InInterface(tour.at);
    if (tour.withoutAddedTexts)
        options.prepare = [install = WithoutAddedTexts().prepare](ProgramRun& r) {
            install(r);
            ProgramRun::write_setting_int("Pro", "IdentificationObligatory", 1);
        };
    ProgramRun run(options);
    std::string report;
    ASSERT_EQ(run.run_real_program(tour.withoutAddedTexts ? TourThroughTheBoxes() : app::demo_tour_steps(), &report), 0)
        << report;
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;

    const std::set<std::string> faults = TextFaults(report);
    const std::set<std::string> known = KnownFaults(tour.at.language);
    std::set<std::string> fresh, mended;
    for (const std::string& f : faults)
        if (!known.count(f)) fresh.insert(f);
    for (const std::string& k : known)
        if (!faults.count(k)) mended.insert(k);
    EXPECT_TRUE(fresh.empty()) << "faults not known before:\n" << joined(fresh) << "the tour's report:\n" << report;
    EXPECT_TRUE(mended.empty()) << "known faults no longer seen (take them off the list):\n" << joined(mended);
    EXPECT_EQ(joined(GivenColourTexts(report)), joined(KnownGivenColours(tour.at.language))) << report;
    if (tour.withoutAddedTexts) {
        ExpectEveryFaceNamed(run, "0-name-box.png", 2);         // Cancel, OK
        ExpectEveryFaceNamed(run, "0-new-student-box.png", 3);  // OK, Cancel, Help
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, Tours,
                         ::testing::Values(Tour{{"English640", "ANG", ""}}, Tour{{"English1024", "ANG", "1024x768x8"}},
                                           Tour{{"French640", "FRA", ""}}, Tour{{"French1024", "FRA", "1024x768x8"}},
                                           Tour{{"WithoutAddedTexts640", "ANG", ""}, true},
                                           Tour{{"WithoutAddedTexts1024", "ANG", "1024x768x8"}, true}),
                         [](const auto& info) { return std::string(info.param.at.name); });

}  // namespace
}  // namespace kestrova::test
