/*
 * Checks the rules of the hidden-word game apart from its tab: masks, played letters, the
 * hangman's steps, the placing of keys and the reading of exercise files. Started puts an exercise
 * together in memory and starts a game on it; FindKey then turns a character into a key index, and
 * PlayKey changes the mask or the wrong count and says what happened. Each game carries its state
 * from one play to the next, so the order of plays within a test matters. The hangman and layout
 * functions are checked by their results alone, and only the last test writes files.
 */
#include "exercises/hidden_word_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exercises/exercise_files.h"
#include "tests/support/temp_folder.h"

namespace {

using exo::HiddenWordGame;
using Play = HiddenWordGame::Play;

// The mask has one character for each one of the answer. Accented letters are hidden like plain
// ones, while the opening Spanish marks \xBF and \xA1 stay visible.
TEST(HiddenWord, MaskShowsOnlyTheSeparators) {
    const struct {
        const char* answer;
        const char* mask;
    } cases[] = {
        {"caf\xE9", "____"},
        {"l'eau, oui.", "_'___, ___."},
        {"\xBFQu\xE9?", "\xBF___?"},
        {"\xA1S\xED!", "\xA1__!"},
        {"a-b;c:d", "_-_;_:_"},
        {"x\ty", "___"},  // a tab is hidden like a letter
        {"?! ,", "?! ,"},
    };
    for (const auto& c : cases) EXPECT_EQ(exo::MakeHiddenWordMask(c.answer), CString(c.mask)) << c.answer;
}

// Without a mask argument the mask is made from the answer; a given one plays the part of the
// file's MASK line, even where it disagrees with the answer.
HiddenWordGame Started(const char* answer, const char* extras = "", const char* mask = nullptr) {
    exo::HiddenWordFile file;
    file.answer = answer;
    file.mask = mask ? CString(mask) : exo::MakeHiddenWordMask(answer);
    file.extraLetters = extras;
    HiddenWordGame game;
    game.Start(file);
    return game;
}

TEST(HiddenWord, ALetterUncoversBothCasesButNotItsAccentedForm) {
    HiddenWordGame game = Started("\xC9te E", "\xC9");
    // The 26 letters come first, so the single extra letter has index 26, which the lines below
    // use directly.
    ASSERT_EQ(game.KeyCount(), 27);
    // Both the e and the E are uncovered, turning "___ _" into "__e E"; the capital \xC9 stays
    // hidden because it has a key of its own.
    EXPECT_EQ(game.PlayKey(game.FindKey('e')), Play::uncovered);
    EXPECT_EQ(game.m_mask, CString("__e E"));
    EXPECT_EQ(game.PlayKey(game.FindKey('T')), Play::uncovered);
    // The extra key answers to both cases of its letter.
    EXPECT_EQ(game.FindKey('\xE9'), 26);
    EXPECT_EQ(game.FindKey('\xC9'), 26);
    // The key reports the small letter although the extras were given as a capital.
    EXPECT_EQ(game.KeyEventLetter(26), '\xE9');
    EXPECT_EQ(game.PlayKey(26), Play::solved);
    EXPECT_EQ(game.m_mask, CString("\xC9te E"));
    EXPECT_EQ(game.m_nWrong, 0);
}

TEST(HiddenWord, TheSeventhWrongLetterLosesAndNothingPlaysAfter) {
    HiddenWordGame game = Started("ab");
    // The letters c to h make six wrong plays, one short of losing; i is the seventh.
    for (char c = 'c'; c < 'i'; ++c) EXPECT_EQ(game.PlayKey(game.FindKey(c)), Play::wrong) << c;
    EXPECT_EQ(game.PlayKey(game.FindKey('i')), Play::lost);
    EXPECT_EQ(game.m_nWrong, 7);
    // The a is in the answer, yet a lost game takes no more keys and its mask stays as it was.
    EXPECT_EQ(game.PlayKey(game.FindKey('a')), Play::ignored);
    EXPECT_EQ(game.m_mask, CString("__"));
}

TEST(HiddenWord, AWordCompletedAfterSixWrongLettersIsSolved) {
    HiddenWordGame game = Started("ab");
    for (char c = 'c'; c < 'i'; ++c) game.PlayKey(game.FindKey(c));
    EXPECT_EQ(game.PlayKey(game.FindKey('a')), Play::uncovered);
    EXPECT_EQ(game.PlayKey(game.FindKey('b')), Play::solved);
}

TEST(HiddenWord, SeparatorsOnlyHaveNoTimeAndEveryLetterIsWrong) {
    HiddenWordGame game = Started("?! -");
    EXPECT_EQ(game.TimeAllowance(), 0);
    // With nothing hidden the game is not solved from the start: the letters a to f are six wrong
    // ones and g loses.
    for (char c = 'a'; c < 'g'; ++c) EXPECT_EQ(game.PlayKey(game.FindKey(c)), Play::wrong);
    EXPECT_EQ(game.PlayKey(game.FindKey('g')), Play::lost);
    // Four hidden letters at 100 each.
    EXPECT_EQ(Started("caf\xE9").TimeAllowance(), 400);
}

TEST(HiddenWord, APlayedKeyDoesNothingAgain) {
    HiddenWordGame game = Started("banana");
    EXPECT_EQ(game.PlayKey(game.FindKey('z')), Play::wrong);
    EXPECT_FALSE(game.IsAvailable(game.FindKey('Z')));
    // Both cases share one key, so Z finds the key that z has used up, and the wrong count stays
    // at 1.
    EXPECT_EQ(game.PlayKey(game.FindKey('Z')), Play::ignored);
    EXPECT_EQ(game.m_nWrong, 1);
    // A character without a key gives -1, and PlayKey ignores any index out of range, so a FindKey
    // result can be passed on unchecked.
    EXPECT_EQ(game.FindKey('1'), -1);
    EXPECT_EQ(game.PlayKey(-1), Play::ignored);
    EXPECT_EQ(game.PlayKey(99), Play::ignored);
}

TEST(HiddenWord, AMaskHidingWhatNoKeyMakesCannotBeCompleted) {
    // The file's MASK shows the b and hides the 7.
    HiddenWordGame game = Started("ab7", "", "_b_");
    // The b is already visible, yet playing it is not wrong: the letter is looked up in the
    // answer, not among the hidden places.
    EXPECT_EQ(game.PlayKey(game.FindKey('b')), Play::uncovered);
    EXPECT_EQ(game.PlayKey(game.FindKey('a')), Play::uncovered);
    EXPECT_FALSE(game.IsComplete());
    // A MASK shorter than the answer is never written past.
    HiddenWordGame shorter = Started("aaaa", "", "__");
    // The game is solved once the two places of the mask are filled, though the answer has four
    // letters.
    EXPECT_EQ(shorter.PlayKey(shorter.FindKey('a')), Play::solved);
    EXPECT_EQ(shorter.m_mask, CString("aa"));
}

TEST(HiddenWord, HangmanStepsLoadNoCounterPastSix) {
    const struct {
        int wrong;
        std::vector<UINT> remove, load;
    } steps[] = {
        {0, {}, {1370, 1287}},
        {1, {1370, 1287}, {1371, 1286}},
        {6, {1375, 1282}, {1376, 1281}},
        {7, {1376, 1281}, {1377}},
    };
    // The first number loaded is 1370 plus the wrong count and the second 1287 minus it. Each step
    // removes what the step before loaded, so steps have to be taken one at a time; the seventh
    // removes 1281 and puts no counter in its place.
    for (const auto& s : steps) {
        const exo::HangmanChange change = exo::HangmanStep(s.wrong);
        EXPECT_EQ(change.remove, s.remove) << s.wrong;
        EXPECT_EQ(change.load, s.load) << s.wrong;
    }
}

TEST(HiddenWord, KeysFillRowsAndCentreTheLastOne) {
    const exo::KeyBlock block = exo::PlaceKeys(26, CRect(0, 0, 200, 100), CSize(20, 20));
    ASSERT_EQ(block.keys.size(), 26u);
    // Ten keys of 20 fit in a width of 200, so 26 keys take three rows, 60 high.
    EXPECT_EQ(block.bottom, 60);
    EXPECT_EQ(block.keys[0], CRect(0, 0, 20, 20));
    EXPECT_EQ(block.keys[9], CRect(180, 0, 200, 20));
    EXPECT_EQ(block.keys[10], CRect(0, 20, 20, 40));
    EXPECT_EQ(block.keys[20], CRect(40, 40, 60, 60));  // 6 keys centred in 10
    EXPECT_EQ(block.keys[25], CRect(140, 40, 160, 60));
    // A rectangle wider than whole keys centres the block in it.
    EXPECT_EQ(exo::PlaceKeys(2, CRect(0, 0, 50, 20), CSize(20, 20)).keys[0], CRect(5, 0, 25, 20));
    // A rectangle narrower than a key still takes one a row.
    const exo::KeyBlock narrow = exo::PlaceKeys(3, CRect(10, 5, 15, 50), CSize(20, 10));
    // Three rows of 10 below a top of 5 end at 35.
    EXPECT_EQ(narrow.bottom, 35);
    EXPECT_EQ(narrow.keys[2].top, 25);
}

TEST(HiddenWord, ExtrasGoBelowTheAlphabetOrJoinItWhenBothDoNotFit) {
    const CSize key(20, 20);
    // The alphabet's 60, the gap of 2 and the extras' row of 20 make 82, which fits in 100.
    const std::vector<CRect> apart = exo::LayoutKeys(26, 3, CRect(0, 0, 200, 100), key);
    ASSERT_EQ(apart.size(), 29u);
    EXPECT_EQ(apart[0], CRect(0, 9, 20, 29));    // both blocks moved down by (100 - 82) / 2
    EXPECT_EQ(apart[26], CRect(70, 71, 90, 91));  // 2 pixels below the alphabet, centred

    // Now 82 does not fit in 70, so the 29 keys form one block of 10, 10 and 9 that starts at the
    // top. The last row begins at (200 - 180) / 2 = 10, which puts key 26 at 10 + 6 * 20 = 130.
    const std::vector<CRect> joined = exo::LayoutKeys(26, 3, CRect(0, 0, 200, 70), key);
    ASSERT_EQ(joined.size(), 29u);
    EXPECT_EQ(joined[0], CRect(0, 0, 20, 20));
    EXPECT_EQ(joined[26], CRect(130, 40, 150, 60));  // the extras follow Z in one block
    EXPECT_EQ(joined[20], CRect(10, 40, 30, 60));
}

TEST(HiddenWord, TheFileGivesAnswerMaskHintAndLetters) {
    kestrova::test::TempFolder folder;
    const std::string plain =
        folder.write("Type4.002", "[Type4]\r\nTITLE=a drink\r\nTEXT=caf\xE9\r\nLETTERS=\xC9\r\n").string();
    exo::HiddenWordFile file;
    exo::LoadFailure failure;
    ASSERT_TRUE(exo::LoadHiddenWordFile(plain.c_str(), file, failure));
    EXPECT_EQ(file.answer, CString("caf\xE9"));
    EXPECT_EQ(file.mask, CString("____"));
    EXPECT_EQ(file.hint, CString("\"a drink\""));
    EXPECT_EQ(file.extraLetters, CString("\xC9"));

    const std::string masked = folder.write("Type4.003", "[Type4]\r\nTEXT=chat\r\nMASK=c__t\r\n").string();
    ASSERT_TRUE(exo::LoadHiddenWordFile(masked.c_str(), file, failure));
    EXPECT_EQ(file.mask, CString("c__t"));
    // Without a TITLE the hint is an empty pair of quotes; the title of the file loaded before
    // into the same object does not remain.
    EXPECT_EQ(file.hint, CString("\"\""));

    const std::string parts =
        folder.write("Type4.004", "[Type4]\r\nNBEXO=2\r\nTEXT=no\r\n[Type4_1]\r\nTEXT=yes\r\n").string();
    ASSERT_TRUE(exo::LoadHiddenWordFile(parts.c_str(), file, failure));
    // With NBEXO=2 the answer comes from [Type4_1], not from the TEXT in [Type4].
    EXPECT_EQ(file.answer, CString("yes"));

    const std::string empty = folder.write("Type4.005", "[Type4]\r\nTITLE=x\r\n").string();
    EXPECT_FALSE(exo::LoadHiddenWordFile(empty.c_str(), file, failure));
    // A refused file names the section and key that were lacking, so the caller can report them.
    EXPECT_EQ(failure.section, CString("Type4"));
    EXPECT_EQ(failure.key, CString("...\nTEXT=..."));
}

}  // namespace
