#include "exercises/crossword_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(CrosswordRules, MinimumLengthsAndRounds) {
    const struct {
        int size, longest, mode0, mode1, mode2, rounds2, rounds0;
    } cases[] = {
        {5, 5, 3, 3, 3, 15, 20},
        {11, 11, 3, 8, 6, 44, 44},
        {11, 4, 3, 4, 3, 44, 44},  // short glossary words lower the first word's minimum
        {9, 9, 3, 6, 5, 36, 36},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exo::CrosswordMinimumLength(0, c.size, c.longest), c.mode0) << c.size;
        EXPECT_EQ(exo::CrosswordMinimumLength(1, c.size, c.longest), c.mode1) << c.size;
        EXPECT_EQ(exo::CrosswordMinimumLength(2, c.size, c.longest), c.mode2) << c.size;
        EXPECT_EQ(exo::CrosswordRounds(2, c.size), c.rounds2) << c.size;
        EXPECT_EQ(exo::CrosswordRounds(0, c.size), c.rounds0) << c.size;
    }
}

TEST(CrosswordRules, ForbiddenCharactersComeFromTheLettersAlone) {
    const CString forbidden = exo::CrosswordForbiddenCharacters("ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC9");
    EXPECT_LT(forbidden.Find('a'), 0);
    EXPECT_LT(forbidden.Find('A'), 0);
    EXPECT_LT(forbidden.Find('\xE9'), 0);  // its capital is among the letters
    EXPECT_GE(forbidden.Find('\xE8'), 0);
    EXPECT_GE(forbidden.Find(' '), 0);
    EXPECT_GE(forbidden.Find('-'), 0);
    EXPECT_LT(forbidden.Find('\xFF'), 0);  // 255 is never forbidden
    EXPECT_EQ(forbidden.GetLength(), 254 - 26 * 2 - 2);
    // The same letters give the same list, however often it is made.
    EXPECT_EQ(exo::CrosswordForbiddenCharacters("ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC9"), forbidden);
}

TEST(CrosswordRules, WhichHeadwordsGoInTheGrid) {
    const CString forbidden = exo::CrosswordForbiddenCharacters("ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC9");
    const struct {
        const char* word;
        BOOL english;
        int size;
        BOOL kept;
        const char* grid;
    } cases[] = {
        {"to eat", TRUE, 5, TRUE, "EAT"},
        {"to eat", FALSE, 5, FALSE, ""},      // the blank is forbidden
        {"to be", TRUE, 5, FALSE, ""},        // "be" is too short once stripped
        {"too", TRUE, 5, TRUE, "TOO"},        // not "to " at all
        {"To eat", TRUE, 5, FALSE, ""},       // the prefix is lower case only
        {"caf\xE9", FALSE, 5, TRUE, "CAF\xC9"},
        {"platform", FALSE, 5, FALSE, ""},    // longer than the grid
        {"platform", FALSE, 11, TRUE, "PLATFORM"},
        {"ox", FALSE, 5, FALSE, ""},
        {"re-do", FALSE, 5, FALSE, ""},
    };
    for (const auto& c : cases) {
        CString word = c.word;
        EXPECT_EQ(exo::CrosswordCandidate(word, c.english, c.size, forbidden), c.kept) << c.word;
        if (c.kept) {
            EXPECT_EQ(word, CString(c.grid)) << c.word;
        }
    }
}

}  // namespace
