// The language table's rows and lookups.
#include "core/config/language_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The codes of rows 0..65, in order, and their code pages.
constexpr const char* kCodes =
    "XXX ALB ARA BAH BEL BRA BUL CAS CAT CHI CRO CZE DAN DUT ANG AME FIN FRA ALL GRE HEB HUN ICE ITA JPN KOR "
    "NOR POL POR RHA ROM RUS SLO ESP SWE THA TUR URD VIE CHS CHT EST PIN KAN AFR BAS BYE FAE FAR IND LAT LIT "
    "SBL SBC SLV UKR RMJ AZL AZC KAZ MAS MAM SWA TAT UZL UZC";
// Entries are matched to kCodes by position only, so a row added or moved must change at the same
// place in all three tables. Row 17, for example, is "FRA" with code page 1252 and charset 0.
constexpr int kCodePages[kLanguageCount] = {
    1252, 1250, 1256, 1252, 1252, 1252, 1250, 1252, 1252, 936,  1250, 1250, 1252, 1252, 1252, 1252, 1252,
    1252, 1252, 1253, 1255, 1250, 1252, 1252, 932,  949,  1252, 1250, 1252, 1252, 1250, 1251, 1250, 1252,
    1252, 874,  1254, 1252, 1252, 936,  950,  1257, 936,  932,  1252, 1252, 1251, 1250, 1256, 1252, 1257,
    1257, 1250, 1251, 1250, 1251, 1252, 1254, 1251, 1251, 1251, 1252, 1252, 1251, 1254, 1251};
// Charsets are listed on their own because the code page does not determine them: 936 goes with
// 136 in row 9 but with 134 in row 39.
constexpr int kCharsets[kLanguageCount] = {
    0, 238, 178, 0, 0, 0, 204, 0, 0, 136, 238, 238, 0,   0,   0,   0,   0,   0,   0,   161, 177, 238,
    0, 0,   128, 129, 0, 238, 0, 0, 238, 204, 238, 0, 0, 222, 162, 0, 163, 134, 136, 186, 134, 128,
    0, 0,   204, 238, 178, 0, 186, 186, 238, 204, 238, 204, 0, 162, 204, 204, 204, 0, 0, 204, 162, 204};

TEST(LanguageTable, EveryRow) {
    for (int row = 0; row < kLanguageCount; ++row) {
        SCOPED_TRACE(row);
        // Each code takes three letters and a space, so row 17 starts at offset 68.
        EXPECT_EQ(std::string(kCodes + 4 * row, 3), LanguageCodeFromIndex(static_cast<BYTE>(row)));
        EXPECT_EQ(LanguageCodePageFromIndex(static_cast<BYTE>(row)), kCodePages[row]);
        EXPECT_EQ(LanguageCharsetFromIndex(static_cast<BYTE>(row)), kCharsets[row]);
        const bool rtl = row == 2 || row == 20 || row == 48;
        EXPECT_EQ(LanguageIsLeftToRight(static_cast<BYTE>(row)), rtl ? 0u : 1u);
        // Row 0 is left to the next test, because 0 is also the answer for a code that is not
        // found.
        if (row > 0) {
            EXPECT_EQ(LanguageIndexFromCode(LanguageCodeFromIndex(static_cast<BYTE>(row))), row);
        }
    }
}

TEST(LanguageTable, Lookups) {
    EXPECT_EQ(LanguageIndexFromCode("fra"), 17);
    EXPECT_EQ(LanguageIndexFromCode("FRANCE"), 17);  // three characters compared
    EXPECT_EQ(LanguageIndexFromCode("XXX"), 0);
    EXPECT_EQ(LanguageIndexFromCode("QQQ"), 0);
    // Fewer than three characters match nothing, even as the start of "FRA".
    EXPECT_EQ(LanguageIndexFromCode("FR"), 0);
    EXPECT_EQ(LanguageIndexFromCode(""), 0);
    EXPECT_EQ(LanguageIndexFromCode(nullptr), 0);
    // 66 is the first index past the last row. Out-of-range indexes answer with row 0's values:
    // "XXX", 1252, charset 0, left to right.
    EXPECT_STREQ(LanguageCodeFromIndex(66), "XXX");
    EXPECT_STREQ(LanguageCodeFromIndex(255), "XXX");
    EXPECT_EQ(LanguageCodePageFromIndex(200), 1252);
    EXPECT_EQ(LanguageCharsetFromIndex(200), 0);
    EXPECT_EQ(LanguageIsLeftToRight(200), 1u);
    EXPECT_STREQ(TableLangues[52].name, "Serbian (Latin)");
}

}  // namespace
