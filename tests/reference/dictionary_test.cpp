/*
 * Checks the path from a language pair to a displayed dictionary article: finding the file,
 * loading it through a library, parsing its entries, wrapping an article and cutting it into
 * pages. The search combines three sources: registry values that pair a file suffix with a library
 * name, the MAIN settings, and the folders on disk. Loading uses that search and then offers the
 * data to the library. The loaded dictionary, the settings, the registry and the course host are
 * shared by the whole process, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "platform/afx/app.h"
#include "platform/fs/windows_path.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/afx_gdi.h"
#include "platform/gdi/gdi.h"
#include "platform/registry/registry.h"
#include "reference/article_pages.h"
#include "reference/dictionary.h"
#include "reference/text_dictionary.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::reference::TextDictionary;
using kestrova::reference::WrapArticle;

constexpr BYTE kEnglishUK = 14, kEnglishUS = 15, kFrench = 17;

TEST(TextDictionary, ReadsEntriesByCaseFoldedHeadwordFirstOneWinning) {
    TextDictionary dico;
    // In the data, a backslash followed by n stands for a line break inside an article, and a
    // doubled backslash for a single one. A real line feed ends the entry, with or without a
    // carriage return before it.
    ASSERT_TRUE(dico.Parse("book\tlivre\\nbouquin\r\n"
                           "BOOK\tsecond\n"
                           "\xC9t\xC9\tsummer a\\\\b\n"  // "ÉTÉ" in 1252 upper case
                           "no tab here\n"
                           "\tempty headword\n"));
    // Five lines leave two entries: the second "BOOK" folds to a headword already held, one line
    // has no tab, and one has nothing before its tab.
    EXPECT_EQ(dico.size(), 2u);
    EXPECT_EQ(dico.Find("Book").value(), "livre\nbouquin");
    // Folding covers the accented letters of code page 1252, not just ASCII: 0xE9 finds the
    // headword written with 0xC9.
    EXPECT_EQ(dico.Find("\xE9t\xE9").value(), "summer a\\b");
    EXPECT_FALSE(dico.Find("car").has_value());
    EXPECT_FALSE(dico.Find("no tab here").has_value());
}

TEST(TextDictionary, RefusesOversizeDataAndSkipsOverlongLines) {
    TextDictionary dico;
    // The headword and its tab count towards the line limit, so this line is five characters over
    // it. It is dropped whole, and reading goes on with the next line.
    std::string data = "long\t" + std::string(kestrova::reference::kDictionaryMaxLine, 'x') + "\nshort\tok\n";
    ASSERT_TRUE(dico.Parse(data));
    EXPECT_FALSE(dico.Find("long").has_value());
    EXPECT_TRUE(dico.Find("short").has_value());
    EXPECT_FALSE(dico.Parse(std::string(kestrova::reference::kDictionaryMaxBytes + 1, 'a')));
    // Data that yields no entry makes Parse fail, so success means there is at least one headword
    // to find.
    EXPECT_FALSE(dico.Parse("only\n"));
}

TEST(WrapArticle, BreaksAtBlanksWithinTheWidthAndAtLineBreaks) {
    // Each character measures 10, so "aa bb" is exactly 50 and still fits a width of 50.
    // "toolongword" measures 110 against 30 and stays whole on a line of its own.
    const auto width10 = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
    struct Case {
        const char* article;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"aa bb cc", 50, {"aa bb", "cc"}},
        {"aa bb cc", 80, {"aa bb cc"}},
        {"toolongword x", 30, {"toolongword", "x"}},
        {"one\ntwo", 500, {"one", "two"}},
        {"one\n\nthree", 500, {"one", "", "three"}},
        {"", 100, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapArticle(c.article, c.width, width10), c.lines) << c.article;
}

// A program folder, a course folder and a per-user registry.
class DictionarySearch : public ::testing::Test {
protected:
    DictionarySearch() {
        // A dictionary left loaded by an earlier test would otherwise still be there when this one
        // starts.
        UnloadDictionary();
        kestrova::registry_reset_for_tests();
        // Together with the application name, this puts profile settings under
        // Software\Talvesk\Kestrova, the path created just below.
        app_.SetRegistryKey("Talvesk");
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Talvesk\\Kestrova\\Ver40", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        RegCloseKey(key);
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Talvesk\\Dictionary", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &dictionaryKey_, nullptr);
        g_Parametres = CParametres();
        // The configuration folder is the program folder, the help file's.
        app_.m_pszHelpFilePath = strdup((folder("course") + "ANG.HLP").c_str());
        // Has to follow the help file path, from which the configuration folder is taken.
        g_CourseConfig.RefreshFolder();
        SetCurrentCourseHost(&course_);
    }
    ~DictionarySearch() override {
        UnloadDictionary();
        // course_ is destroyed after this body ends, so the global pointer to it must be cleared
        // here.
        SetCurrentCourseHost(nullptr);
        if (dictionaryKey_) RegCloseKey(dictionaryKey_);
        g_Parametres = CParametres();
        kestrova::registry_reset_for_tests();
    }
    std::string folder(const std::string& relative) {
        // Naming a folder also creates it. The result ends in a backslash, so a file name can be
        // appended directly.
        std::filesystem::create_directories(home_.folder().path() / relative);
        return kestrova::fs::to_windows_path((home_.folder().path() / relative).string()) + "\\";
    }
    void value(const char* name, const char* library) {
        // The size of a REG_SZ value includes its terminating zero, hence the + 1.
        RegSetValueExA(dictionaryKey_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(library),
                       static_cast<DWORD>(strlen(library) + 1));
    }
    void setting(const char* key, const std::string& v) {
        // Writing the profile value alone does not change g_Parametres, so the settings are loaded
        // again after it.
        app_.WriteProfileString("Ver40\\MAIN", key, v.c_str());
        g_Parametres.LoadSettings("Ver40", 0, 0, 0, 0);
    }
    void file(const std::string& relative, const std::string& bytes = "x\ty\n") { home_.folder().write(relative, bytes); }

    struct Course : CurrentCourseHost {
        std::optional<CurrentCourseTexts> CurrentCourse() override { return CurrentCourseTexts{"Course", "ANG"}; }
    } course_;
    kestrova::test::TempHome home_;
    CWinApp app_{"Kestrova"};
    HKEY dictionaryKey_ = nullptr;
};

TEST_F(DictionarySearch, FindsTheFirstBaseNameWithASuffixTheKeyNames) {
    struct Case {
        const char* name;
        BYTE first, second;
        std::vector<std::string> files;  // below the course folder
        const char* defaultName;
        const char* found;  // file name, "" none
    };
    // US English is tried as AME first and then as ANG, on either side of the pair. UK English has
    // no such second try, so FRA_AME.dic is not found for it. The Default name is joined to the
    // course's language, giving GEN_ANG.
    const Case cases[] = {
        {"pair before English rule", kEnglishUS, kFrench, {"AME_FRA.dic", "ANG_FRA.dic"}, "", "AME_FRA.dic"},
        {"EnglishUS first", kEnglishUS, kFrench, {"ANG_FRA.dic"}, "", "ANG_FRA.dic"},
        {"EnglishUS second", kFrench, kEnglishUS, {"FRA_ANG.dic"}, "", "FRA_ANG.dic"},
        {"no English rule for UK", kFrench, kEnglishUK, {"FRA_AME.dic"}, "", ""},
        {"MAIN Default with course language", kFrench, kEnglishUK, {"GEN_ANG.dic"}, "GEN", "GEN_ANG.dic"},
        {"second suffix", kFrench, kEnglishUK, {"FRA_ANG.txd"}, "", "FRA_ANG.txd"},
        {"nothing", kFrench, kEnglishUK, {}, "", ""},
    };
    value(".dic", "TXTDICO.DLL");
    value(".txd", "OTHER.DLL");
    for (const Case& c : cases) {
        // A file kept from the case before could satisfy this one, so the folder starts out empty.
        std::filesystem::remove_all(home_.folder().path() / "course");
        for (const std::string& f : c.files) file("course/" + f);
        // Written even when empty, which removes the "GEN" of an earlier case.
        setting("Default", c.defaultName);
        CString path, library;
        const BOOL found = FindDictionaryFile(c.first, c.second, path, library);
        if (*c.found) {
            EXPECT_TRUE(found) << c.name;
            EXPECT_EQ(std::string(path), folder("course") + c.found) << c.name;
            EXPECT_STREQ(library, std::string(c.found).ends_with(".txd") ? "OTHER.DLL" : "TXTDICO.DLL") << c.name;
        } else {
            EXPECT_FALSE(found) << c.name;
            // A failed search leaves both outputs empty, so neither holds a half-built result.
            EXPECT_TRUE(path.IsEmpty() && library.IsEmpty()) << c.name;
        }
    }
}

TEST_F(DictionarySearch, ALongValueNameEndsTheBaseNameAndNonStringsAreSkipped) {
    // Enumeration order is the key's: the long name first stops the search.
    DWORD number = 1;
    // FRA_ANG.dic exists, but its suffix has a number for data. That value is passed over and the
    // enumeration goes on to ".txd".
    RegSetValueExA(dictionaryKey_, ".dic", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    value(".txd", "TXTDICO.DLL");
    file("course/FRA_ANG.dic");
    file("course/FRA_ANG.txd");
    CString path, library;
    ASSERT_TRUE(FindDictionaryFile(kFrench, kEnglishUK, path, library));
    EXPECT_TRUE(std::string(path).ends_with("FRA_ANG.txd"));

    // ".lexicon" is 8 characters, too long for the name buffer: enumerated
    // before ".txd" (in insertion and in name order), it ends the search.
    RegDeleteValueA(dictionaryKey_, ".dic");
    // Deleted and written again below, so that ".txd" comes after ".lexicon" in insertion order
    // too.
    RegDeleteValueA(dictionaryKey_, ".txd");
    value(".lexicon", "TXTDICO.DLL");
    value(".txd", "TXTDICO.DLL");
    file("course/FRA_ANG.lexicon");
    // Files for both suffixes exist, yet neither is found: the long name stops the enumeration
    // before ".txd" is reached.
    EXPECT_FALSE(FindDictionaryFile(kFrench, kEnglishUK, path, library));
}

TEST_F(DictionarySearch, MainPathNamesTheDataFolderWhenItExists) {
    value(".dic", "TXTDICO.DLL");
    file("dicos/FRA_ANG.dic");
    file("course/FRA_ANG.dic");
    CString path, library;
    setting("Path", folder("dicos"));
    ASSERT_TRUE(FindDictionaryFile(kFrench, kEnglishUK, path, library));
    EXPECT_EQ(std::string(path), folder("dicos") + "FRA_ANG.dic");
    // "missing" is appended outside folder(), so it is not created. A Path that names no folder is
    // ignored and the course folder is searched instead.
    setting("Path", folder("dicos") + "missing");
    ASSERT_TRUE(FindDictionaryFile(kFrench, kEnglishUK, path, library));
    EXPECT_EQ(std::string(path), folder("course") + "FRA_ANG.dic");
}

TEST_F(DictionarySearch, LoadsOnlyABareBuiltInLibraryThatAcceptsTheData) {
    kestrova::reference::RegisterTextDictionaryModule();
    file("course/FRA_ANG.dic", "book\tlivre (nm)\\nbouquin\n");
    // The file is present and readable; the folder part in front of the library name is enough to
    // refuse it.
    value(".dic", "..\\TXTDICO.DLL");
    EXPECT_FALSE(LoadDictionary(kFrench, kEnglishUK));
    EXPECT_FALSE(IsDictionaryLoaded());

    value(".dic", "TXTDICO.DLL");
    // Now the library name is accepted, but the data has no tab and so no entry. The refusal must
    // leave nothing loaded.
    file("course/FRA_ANG.dic", "no entries\n");
    EXPECT_FALSE(LoadDictionary(kFrench, kEnglishUK));
    EXPECT_FALSE(IsDictionaryLoaded());

    file("course/FRA_ANG.dic", "book\tlivre (nm)\\nbouquin\n");
    ASSERT_TRUE(LoadDictionary(kFrench, kEnglishUK));
    EXPECT_TRUE(IsDictionaryLoaded());
    EXPECT_TRUE(LoadDictionary(kFrench, kEnglishUK));  // the same pair: kept

    CFont font;
    LOGFONTA lf{};
    // A negative height asks GDI for the height of the characters, a positive one for that of the
    // whole cell.
    lf.lfHeight = -13;
    strcpy(lf.lfFaceName, "DejaVu Sans");
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    // Each accessor returns a function of the loaded library, which the second parentheses call.
    // The font goes in before the article is made, and the figures are read after it.
    DictionaryPreparerPolice()(font);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    HMETAFILE article = DictionaryTraduire()("BOOK", dc, 400);
    int lines = 0, lineHeight = 0;
    DictionaryGetInfoMetafile()(nullptr, nullptr, &lines, &lineHeight);
    EXPECT_NE(article, nullptr);
    // "livre (nm)" and "bouquin" are split by the article's own line break, and neither needs
    // wrapping at a width of 400.
    EXPECT_EQ(lines, 2);
    EXPECT_GT(lineHeight, 0);
    // The metafile belongs to the caller. The check is needed because EXPECT_NE lets the test go
    // on with a null handle.
    if (article) DeleteMetaFile(article);

    EXPECT_EQ(DictionaryTraduire()("car", dc, 400), nullptr);
    DictionaryGetInfoMetafile()(nullptr, nullptr, &lines, &lineHeight);
    // A word that is not found sets the count back to 0, so the figures of the previous article do
    // not linger.
    EXPECT_EQ(lines, 0);

    UnloadDictionary();
    EXPECT_FALSE(IsDictionaryLoaded());
    // With nothing loaded the accessor itself returns null, so callers must test it before calling
    // through it.
    EXPECT_EQ(DictionaryTraduire(), nullptr);
}

}  // namespace

namespace {

TEST(ArticlePages, CutsTheArticleIntoWholeLinePagesShownTwoAtATime) {
    using kestrova::reference::ComputeArticlePages;
    using kestrova::reference::LastDoublePage;
    struct Case {
        int lines, lineHeight, column;
        bool article;
        int pages, pageHeight, lastDouble;
    };
    // For 21 lines of 20 in a column of 210, 210 / 20 gives 10 whole lines, a page height of 200,
    // and 21 / 10 rounds up to 3 pages. Without a usable article the page count is still 1 and the
    // height 0.
    const Case cases[] = {
        {5, 20, 210, true, 1, 200, 0},    // one page: drawn in column B alone
        {20, 20, 210, true, 2, 200, 0},   // two pages: both buttons off
        {21, 20, 210, true, 3, 200, 1},   // three: the next button on
        {0, 20, 210, false, 1, 0, 0},     // no article
        {5, 0, 210, false, 1, 0, 0},      // a line height of 0 would divide by 0
        {5, -3, 210, false, 1, 0, 0},
        {5, 300, 210, false, 1, 0, 0},    // a line taller than the column
    };
    for (const Case& c : cases) {
        const auto p = ComputeArticlePages(c.lines, c.lineHeight, c.column);
        EXPECT_EQ(p.article, c.article) << c.lines << "/" << c.lineHeight;
        EXPECT_EQ(p.pageCount, c.pages) << c.lines << "/" << c.lineHeight;
        EXPECT_EQ(p.pageHeight, c.pageHeight) << c.lines << "/" << c.lineHeight;
        // The last double page is the page count less 2, but not below 0. With three pages it is
        // 1, which shows the second and third pages side by side.
        EXPECT_EQ(LastDoublePage(p.pageCount), c.lastDouble) << c.lines;
    }
}

}  // namespace
