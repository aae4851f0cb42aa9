#include "core/config/text_1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Text1252, CaseTablesKeepTheirOddities) {
    struct Case {
        int c, upper, lower;
    } cases[] = {
        {'a', 'A', 'a'}, {'Z', 'Z', 'z'}, {'1', '1', '1'},
        {233, 201, 233},  // é / É
        {201, 201, 233},
        {247, 215, 247},  // ÷ upper-cases to × (the whole 224-254 range moves)
        {215, 215, 247},  // and × lower-cases to ÷
        {255, 159, 255},  // ÿ / Ÿ
        {159, 159, 255},
        {156, 140, 156},  // œ / Œ
        {140, 140, 156},
        {154, 154, 154},  // š is not in the table
        {223, 223, 223},  // ß has no capital here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUpper1252(c.c), c.upper) << c.c;
        EXPECT_EQ(ToLower1252(c.c), c.lower) << c.c;
    }
}

TEST(Text1252, FoldAccentKeepsCase) {
    EXPECT_EQ(FoldAccent1252(248), 'o');
    EXPECT_EQ(FoldAccent1252(216), 'O');
    EXPECT_EQ(FoldAccent1252(159), 'Y');
    EXPECT_EQ(FoldAccent1252(255), 'y');
    EXPECT_EQ(FoldAccent1252(199), 'C');
    EXPECT_EQ(FoldAccent1252(241), 'n');
    for (int c : {198, 208, 215, 222, 223, 230, 240, 247, 254, int{'e'}, 140}) EXPECT_EQ(FoldAccent1252(c), c) << c;
}

TEST(Text1252, ChangeCaseModes) {
    struct Case {
        const char* in;
        int mode;
        BOOL keep;
        const char* out;
    } cases[] = {
        {"\xE9l\xE8ve", 3, TRUE, "\xC9L\xC8VE"},   // élève -> ÉLÈVE
        {"\xE9l\xE8ve", 3, FALSE, "ELEVE"},
        {"\xC9L\xC8VE", 1, TRUE, "\xC9l\xE8ve"},   // ÉLÈVE -> Élève
        {"\xC9L\xC8VE", 1, FALSE, "Eleve"},
        {"\xC9L\xC8VE", 0, TRUE, "\xE9l\xE8ve"},
        {"\xC9L\xC8VE", 2, FALSE, "eleve"},
        {"\xC9L\xC8VE", 7, TRUE, "\xC9L\xC8VE"},   // an unknown mode changes no case
        {"\xC9L\xC8VE", 7, FALSE, "ELEVE"},        // but accents still go
        {"", 3, TRUE, ""},
    };
    for (const auto& c : cases) {
        CString text(c.in);
        ChangeCase(text, c.mode, c.keep);
        EXPECT_EQ(text.str(), c.out) << c.in << " mode " << c.mode;
    }
}

}  // namespace
