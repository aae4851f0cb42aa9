/*
 * Checks how the reference pages are divided and how a presentation is found. The letter and
 * chapter tests are pure arithmetic on counts and heights, compared with tables of expected
 * ranges. The presentation tests write folders and ini files under a temporary home, then pass
 * Windows-style paths to the functions that count pages and choose a language section.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fs/windows_path.h"
#include "reference/page_rules.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace kestrova::reference;
using Pages = std::vector<std::pair<int, int>>;

TEST(LetterPages, FillEachColumnAndNeverLeaveAPageEmpty) {
    struct Case {
        const char* name;
        std::vector<int> heights;
        int column;
        Pages pages;
    };
    // Each pair is the first and last entry of a page, both included, numbered from the 10 passed
    // below. With {100, 100, 1} the first two fill the 200 exactly, so entry 12 opens a new page.
    // An entry taller than the column still gets a page of its own.
    const Case cases[] = {
        {"all fit: one page (1/1)", {40, 40, 40}, 200, {{10, 12}}},
        {"exact fit stays", {100, 100}, 200, {{10, 11}}},
        {"overflow starts a page", {100, 100, 1}, 200, {{10, 11}, {12, 12}}},
        {"a tall entry stands alone", {40, 500, 40}, 200, {{10, 10}, {11, 11}, {12, 12}}},
        {"a tall first entry makes no empty page", {500, 40}, 200, {{10, 10}, {11, 11}}},
        {"no entries", {}, 200, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildLetterPages(10, c.heights, c.column), c.pages) << c.name;
}

TEST(ChapterList, SplitsTwelveChaptersAPageOverBothColumns) {
    struct Case {
        int count, page;
        int aFirst, aLast;
        const char* aIndicator;
        int bFirst, bLast;
        const char* bIndicator;
    };
    // A column holds six chapters and the indicators count columns, not pages: 13 chapters need
    // three, so page 2 shows "3/3" in the first column and leaves the second empty (0, 0, "").
    // When one column is enough, it is the second that is used.
    const Case cases[] = {
        {13, 1, 1, 6, "1/3", 7, 12, "2/3"},
        {13, 2, 13, 13, "3/3", 0, 0, ""},
        {5, 1, 0, 0, "", 1, 5, "1/1"},
        {6, 1, 0, 0, "", 1, 6, "1/1"},
        {7, 1, 1, 6, "1/2", 7, 7, "2/2"},
    };
    for (const Case& c : cases) {
        const auto [a, b] = ChapterListColumns(c.count, c.page);
        EXPECT_EQ(a.firstChapter, c.aFirst) << c.count << "/" << c.page;
        EXPECT_EQ(a.lastChapter, c.aLast) << c.count << "/" << c.page;
        EXPECT_EQ(a.indicator, c.aIndicator) << c.count << "/" << c.page;
        EXPECT_EQ(b.firstChapter, c.bFirst) << c.count << "/" << c.page;
        EXPECT_EQ(b.lastChapter, c.bLast) << c.count << "/" << c.page;
        EXPECT_EQ(b.indicator, c.bIndicator) << c.count << "/" << c.page;
    }
    EXPECT_EQ(LastChapterListPage(13), 2);
    EXPECT_EQ(LastChapterListPage(12), 1);
}

// GoogleTest builds a new fixture for each test, so every test works with its own home_.
class Presentation : public ::testing::Test {
protected:
    std::string path(const std::string& relative) {
        return kestrova::fs::to_windows_path((home_.folder().path() / relative).string());
    }
    kestrova::test::TempHome home_;
};

TEST_F(Presentation, PagesAreTheFoldersWithoutAGap) {
    // Counting starts at 1 and stops at the missing 3, so Marketin4 is not reached, and the folder
    // without a number does not count.
    for (const char* f : {"Marketin1/x", "Marketin2/x", "Marketin4/x", "Marketin/x"}) home_.folder().write(f, "");
    EXPECT_EQ(CountPresentationPages(CString(path("Marketin").c_str())), 2);
    EXPECT_EQ(CountPresentationPages(CString(path("Nothing").c_str())), 0);
}

TEST_F(Presentation, SectionFollowsStudentThenAngThenLastCourseThenFirst) {
    struct Case {
        const char* name;
        const char* ini;
        const char* student;
        const char* lastCourse;
        const char* section;  // "" none
    };
    // A course folder name supplies its first three letters, ESP10001 giving ESP. "Ang" comes back
    // in that spelling though the file has [ANG]. The final fallback takes the first section even
    // when its title is empty, and cuts its name to three letters, FRANCAIS to FRA.
    const Case cases[] = {
        {"student's", "[FRA]\nTitle=Bienvenue\n[ANG]\nTitle=Welcome\n", "FRA", "ITA10001", "FRA"},
        {"Ang before the last course", "[FRA]\nTitle=Bienvenue\n[ANG]\nTitle=Welcome\n", "ITA", "FRA10001", "Ang"},
        {"last course's", "[FRA]\nTitle=Bienvenue\n[ESP]\nTitle=Hola\n", "ITA", "ESP10001", "ESP"},
        {"first section, cut", "[FRANCAIS]\nTitle=Bienvenue\n[ESP]\nTitle=\n", "ITA", "ALL10001", "FRA"},
        {"empty student title skipped", "[ITA]\nTitle=\n[FRA]\nTitle=B\n", "ITA", "", "ITA"},
        {"no section", "; nothing\n", "FRA", "", ""},
    };
    for (const Case& c : cases) {
        // All cases share this one path, so each relies on the write replacing the sections of the
        // case before.
        home_.folder().write("Marketin1/Marketin.ini", c.ini);
        CString section;
        const BOOL found =
            ChoosePresentationSection(path("Marketin1/Marketin.ini").c_str(), c.student, c.lastCourse, section);
        EXPECT_EQ(found != FALSE, *c.section != 0) << c.name;
        if (found) {
            EXPECT_STREQ(section, c.section) << c.name;
        }
    }
    CString section;
    // An ini file that does not exist gives FALSE, like one without sections.
    EXPECT_FALSE(ChoosePresentationSection(path("Marketin9/Marketin.ini").c_str(), "FRA", "", section));
}

}  // namespace
