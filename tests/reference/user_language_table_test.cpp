/*
 * Checks the user-language table row by row against the course table, then the two lookups that
 * give an index into it: LanguageIndexFromLangId from a numeric id and GetUserLanguageIndex from
 * the environment. The first test pins the rows' contents, so the row numbers the other two expect
 * keep their meaning. The locale test changes the process's environment and puts it back at the
 * end.
 */
#include "reference/user_language_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/config/language_table.h"

namespace {

TEST(UserLanguageTable, RepeatsTheCourseLanguageTableButForUrduAndVietnamese) {
    // Equal counts let one index walk both tables.
    static_assert(kLanguageIdCount == kLanguageCount);
    for (int i = 0; i < kLanguageCount; ++i) {
        const auto& row = TableLanguesLangId[i];
        const auto& course = TableLangues[i];
        SCOPED_TRACE(i);
        if (i != 37) {
            EXPECT_STREQ(row.name, course.name);
        }
        EXPECT_LT(std::strlen(row.name), 17u);
        EXPECT_EQ(std::strlen(row.code), 3u);
        EXPECT_EQ(row.charset, course.charset);
        if (i == 37) {
            EXPECT_STREQ(row.name, "Urdu (Pakistan)");
            EXPECT_STREQ(row.code, "URP");
            EXPECT_EQ(row.leftToRight, 0);
        } else {
            EXPECT_STREQ(row.code, course.code);
            EXPECT_EQ(row.leftToRight, course.leftToRight);
        }
        // Row 38 must have code page 1258 whatever the course table holds; every other row, 37
        // included, follows the course table.
        EXPECT_EQ(row.codePage, i == 38 ? 1258 : course.codePage);
    }
}

TEST(UserLanguageTable, AnIdFindsItsRowThenItsPrimaryLanguageThenRowZero) {
    struct Case {
        LANGID id;
        int row;
    };
    // The primary language is the low ten bits of an id: 0x0816 and 0x0416 both give 0x16, so
    // 0x0816, having no row of its own, lands on row 5.
    const Case cases[] = {
        {0x0C0C, 17},  // French (Canada): French by primary language
        {0x040C, 17},  {0x0809, 14},  // English (UK): the first English row
        {0x0409, 15},  // English (US) exactly
        {0x0416, 5},   // Brazilian before Portuguese's 0x0016
        {0x0816, 5},   // Portuguese: Brazilian is the first of its language
        {0x0804, 39},  // simplified Chinese exactly, not PinYin
        {0x0404, 40},  {0x0C04, 9},   {0x0412, 25},  // Korean, only an exact id
        {0x081A, 52},  {0x041A, 10},  {0x0000, 0},  {0x0401, 2},
        {0x007F, 0},   // unknown
        {0x0420, 0},   // Urdu's rows carry French's id, so Urdu finds none
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageIndexFromLangId(c.id), c.row) << std::hex << c.id;
}

TEST(UserLanguageTable, TheUsersLocaleChoosesTheRichEditCode) {
    struct Case {
        const char* locale;
        int row;
        const char* code;
    };
    const Case cases[] = {
        {"fr_CA.UTF-8", 17, "FRA"}, {"en_GB.UTF-8", 14, "ANG"}, {"en_US", 15, "AME"},
        {"ja_JP.UTF-8", 24, "JPN"}, {"C", 0, "XXX"},            {"xx_YY", 0, "XXX"},
    };
    // The optional keeps an unset variable apart from one set to an empty string, so the restore
    // can unset the former.
    std::optional<std::string> saved[3];
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i)
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    for (const auto& c : cases) {
        // LC_ALL overrides the other two variables, so setting it alone decides the locale.
        setenv("LC_ALL", c.locale, 1);
        const int row = GetUserLanguageIndex();
        EXPECT_EQ(row, c.row) << c.locale;
        EXPECT_STREQ(TableLanguesLangId[row].code, c.code) << c.locale;
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
        else unsetenv(names[i]);
    }
}

}  // namespace
