// The kit's reference files, as the program reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/fs/windows_path.h"
#include "platform/registry/profile.h"
#include "core/course/glossary.h"
#include "reference/glossary_screen.h"
#include "reference/help_file.h"
#include "reference/page_rules.h"
#include "reference/text_dictionary.h"
#include "tools/kit/reference_assets.h"

namespace {

// Checks the built sample data by loading it with the program's own readers and comparing what
// they return with fixed expectations. The inputs lie under KESTROVA_BINARY_DIR, so the bundle and
// the courses must be built before these tests run; only the screen help ids come from the source
// tree. Help and dictionary files go through slurp as raw bytes, and one that cannot be opened
// gives an empty string rather than an error. Glossaries and presentations are opened by folder,
// as a Windows path. The tests share no loaded object, so their order does not matter.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

const std::filesystem::path kBundle = std::filesystem::path(KESTROVA_BINARY_DIR) / "bundle";

TEST(SampleReferenceFiles, HelpFilesHoldTheNamedTopicsAndEveryScreenHelpId) {
    const auto ids = kestrova::kit::screen_help_ids(std::filesystem::path(KESTROVA_SOURCE_DIR) / "sample" / "screens");
    // An empty list would let the loop over ids below pass without checking anything.
    ASSERT_FALSE(ids.empty());
    for (const char* name : {"ANG.HLP", "FRA.HLP"}) {
        // A fresh object for each language, so a topic found in ANG.HLP cannot stand in for one
        // lacking in FRA.HLP.
        kestrova::reference::HelpFile help;
        ASSERT_TRUE(help.Parse(slurp(kBundle / name))) << name;
        // Find takes text, so named topics and numeric ones are looked up alike; the screen ids
        // below go through std::to_string for the same reason.
        for (const char* context : {"contents", "helponhelp", "1", "19701", "19702", "1605", "2300", "2000", "19711",
                                    "20005", "2100", "19800", "1106", "19900"})
            EXPECT_NE(help.Find(context), nullptr) << name << " " << context;
        for (unsigned id : ids) EXPECT_NE(help.Find(std::to_string(id)), nullptr) << name << " " << id;
        EXPECT_FALSE(help.Keywords().empty()) << name;
    }
}

// Every word of both courses' glossaries, as the dictionary screen asks for
// it (an English verb without its "to "), has an article that starts with
// that word and says more of it.
TEST(SampleReferenceFiles, TheDictionaryHasAnArticleForEveryGlossaryWordOfBothCourses) {
    kestrova::reference::TextDictionary dico;
    ASSERT_TRUE(dico.Parse(slurp(kBundle / "FRA_ANG.dic")));
    for (const char* course : {"ANG10001", "ANG10002"}) {
        const std::filesystem::path folder = std::filesystem::path(KESTROVA_BINARY_DIR) / "courses" / course;
        CGlossaire glossary;
        // The path built above has no trailing separator, so the backslash is added here.
        ASSERT_EQ(glossary.Load(CString(kestrova::fs::to_windows_path(folder.string()).c_str()) + "\\", "FRA", 0), 1)
            << course;
        ASSERT_FALSE(glossary.m_forms.empty()) << course;
        for (int i = 0; i < static_cast<int>(glossary.m_forms.size()); ++i) {
            std::string word = glossary.GetFormeNeutreText(i).GetString();
            // Position 0 makes this a prefix test, and the space counts: "to book" becomes "book",
            // while "tomorrow" stays whole.
            if (word.rfind("to ", 0) == 0) word.erase(0, 3);
            // A missing article becomes an empty string, so it is reported with its word by the
            // checks below and the loop goes on.
            const std::string article = dico.Find(word).value_or("");
            // Without a line break substr returns the whole article, so a bare headword passes
            // here and fails on the next check.
            EXPECT_EQ(article.substr(0, article.find('\n')), word) << course << ": the article of " << word;
            EXPECT_NE(article.find('\n'), std::string::npos) << course << ": the article of " << word;
        }
    }
}

}  // namespace

namespace {

TEST(SampleReferenceFiles, PresentationHasTwoPagesAndALinkPage) {
    const std::filesystem::path courses = std::filesystem::path(KESTROVA_BINARY_DIR) / "courses";
    // The base stops before the page number: adding "1\\Marketin.ini" leads into the folder
    // Marketin1.
    const CString base = kestrova::fs::to_windows_path((courses / "Marketin").string()).c_str();
    EXPECT_EQ(kestrova::reference::CountPresentationPages(base), 2);
    CString section;
    ASSERT_TRUE(kestrova::reference::ChoosePresentationSection(base + "1\\Marketin.ini", "FRA", "", section));
    EXPECT_STREQ(section, "FRA");
    char link[100] = {};
    // The empty default means that a missing file, section or key shows up as a failed comparison
    // below.
    GetPrivateProfileStringA("ANG", "Link_Dir", "", link, sizeof link, base + "1\\Marketin.ini");
    EXPECT_STREQ(link, "\\Order\\");
    EXPECT_TRUE(std::filesystem::exists(courses / "MarketinOrder" / "order.rtf"));
    // The second page must have the bitmap whose name starts with TL, and the same name without
    // the T must be absent.
    EXPECT_TRUE(std::filesystem::exists(courses / "Marketin2" / "TL10Mark.bmp"));
    EXPECT_FALSE(std::filesystem::exists(courses / "Marketin2" / "L10Mark.bmp"));
}

}  // namespace

namespace {

// The translation column reads the forms of "FRA" (the French meanings);
// "Default" keeps the English forms; both give the remark as the note.
TEST(SampleReferenceFiles, TheFrenchGlossaryHoldsTheMeaningsAndDefaultTheEnglishForms) {
    const std::filesystem::path courses = std::filesystem::path(KESTROVA_BINARY_DIR) / "courses";
    const CString folder = CString(kestrova::fs::to_windows_path((courses / "ANG10001").string()).c_str()) + "\\";
    // One row for each form set read from the same folder. The escape \xE9 is a single byte and
    // ends at the "s", which is not a hex digit; a following letter from a to f would be swallowed
    // into it.
    struct Case {
        const char* name;
        const char* book;  // the forms of "to book"
        const char* bag;
    } cases[] = {{"FRA", "r\xE9server, retenir", "sac"}, {"Default", "to book", "bag, bags"}};
    for (const Case& c : cases) {
        CGlossaire glossary;
        ASSERT_EQ(glossary.Load(folder, c.name, 0), 1) << c.name;
        // -1 means not found; the ASSERT_GE checks stop the test before such an index reaches the
        // glossary.
        int book = -1, bag = -1;
        for (int i = 0; i < static_cast<int>(glossary.m_forms.size()); ++i) {
            // The entry is found by its English text under "FRA" too: only the forms change with
            // the name loaded.
            if (glossary.GetFormeNeutreText(i) == "to book") book = i;
            if (glossary.GetFormeNeutreText(i) == "bag") bag = i;
        }
        ASSERT_GE(book, 0) << c.name;
        ASSERT_GE(bag, 0) << c.name;
        EXPECT_STREQ(glossary.GetFormeNeutreForms(book), c.book) << c.name;
        EXPECT_STREQ(glossary.GetFormeNeutreForms(bag), c.bag) << c.name;
        EXPECT_STREQ(kestrova::reference::GetFormeNeutreNote(glossary, book), "(verb)") << c.name;
        // An entry without a remark must give an empty string; EXPECT_STREQ would fail on a null
        // pointer.
        EXPECT_STREQ(kestrova::reference::GetFormeNeutreNote(glossary, bag), "") << c.name;
    }
}

}  // namespace
