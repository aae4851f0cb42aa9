// The crossword grid without a window: generation from a glossary held in
// memory, the placing rules, selection, typing, checks and the archive (a
// damaged record refused).
#include "exercises/crossword_grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/config/context.h"
#include "core/course/glossary.h"
#include "exercises/crossword_rules.h"
#include "platform/base/exceptions.h"
#include "platform/base/message_box.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"
#include "tests/core/course/glossary_fixture.h"

namespace {

using kestrova::test::GlossaryFiles;

constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A glossary of headwords, each translated "<word>-def".
void make_glossary(CGlossaire& g, const std::vector<std::string>& words) {
    GlossaryFiles f;
    for (const std::string& w : words) {
        const int word = f.word(w, 0, 0, 0);
        f.form(w + "-def", static_cast<WORD>(word));
    }
    GlossaryRecordFiles records;
    records.words.assign(f.mot.begin(), f.mot.end());
    records.forms.assign(f.sup.begin(), f.sup.end());
    records.links.assign(f.wrd.begin(), f.wrd.end());
    records.letters.assign(f.idx.begin(), f.idx.end());
    g.DecodeRecords(records);
    g.LoadTextBuffer(std::vector<BYTE>(f.txt.begin(), f.txt.end()));
}

class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = kestrova::set_message_box_hook([this](const kestrova::MessageBoxRequest& r) {
            boxes_.push_back(r.text_id);
            return IDOK;
        });
        grid_.SetGlossary(&glossary_);
        grid_.SetEnglishCourse(FALSE);
    }
    void TearDown() override { kestrova::set_message_box_hook(previous_); }

    void Build(const std::vector<std::string>& words, int size = 5, DWORD seed = 1,
               const char* letters = kLetters) {
        make_glossary(glossary_, words);
        grid_.Init(CSize(size, size), letters, seed, FALSE);
    }
    CGlossaire glossary_;
    FenMotsCroises grid_;
    kestrova::MessageBoxHook previous_;
    std::vector<UINT> boxes_;
};

// Seed 1 draws 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962,
// 24464, 5705, ... First word: 41 % 2 = 1 across, line 18467 % 5 = 2,
// candidate 6334 % 2 = 0 (CAT), positions 0..2, 26500 % 3 = 1. Round one:
// across line 4 (no crossing there). Round two: down column 2, whose pattern
// is [1 1 A 1 1]; candidate 24464 % 2 = 0 is placed already, so TEA, which
// fits only at 0 (its A on row 2).
TEST_F(Grid, SeedOneGivesTheGridWorkedOutByHand) {
    Build({"cat", "tea"});
    ASSERT_EQ(grid_.PlacedWords().size(), 2u);
    const MotGrille& cat = grid_.PlacedWords()[0];
    EXPECT_EQ(cat.word, "CAT");
    EXPECT_EQ(cat.definition, "cat-def");
    EXPECT_EQ(cat.across, 1);
    EXPECT_EQ(cat.line, 2);
    EXPECT_EQ(cat.position, 1);
    const MotGrille& tea = grid_.PlacedWords()[1];
    EXPECT_EQ(tea.word, "TEA");
    EXPECT_EQ(tea.across, 0);
    EXPECT_EQ(tea.line, 2);
    EXPECT_EQ(tea.position, 0);
    // The crossing cell points to both words; the margin stays empty.
    EXPECT_EQ(grid_.CellWords()(2, 2).across, 0);
    EXPECT_EQ(grid_.CellWords()(2, 2).down, 1);
    EXPECT_EQ(grid_.Solution()(2, 0), 'T');
    EXPECT_EQ(grid_.Entries()(2, 0), ' ');
    EXPECT_EQ(grid_.Solution()(5, 2), FenMotsCroises::kEmpty);
    EXPECT_EQ(grid_.Solution().GetFirst(), 6);
    // The first word is current, from its first cell.
    EXPECT_EQ(grid_.GetCurrentWord(), 0);
    EXPECT_TRUE(grid_.IsCurrentAcross());
    EXPECT_EQ(grid_.GetCurrentCell(), CPoint(1, 2));
    EXPECT_EQ(grid_.GetCurrentRect(), CRect(1, 2, 4, 3));
}

// The definition is the form's texts, the translation the glossary tab
// shows; the remark kept in the form's first bytes (the note beside the
// word there) is no part of it.
TEST_F(Grid, TheDefinitionIsTheFormsTranslationNotItsRemark) {
    GlossaryFiles f;
    const int word = f.word("cat", 0, 0, 0);
    f.form(std::string("chat\0matou", 10), static_cast<WORD>(word));
    const DWORD at = static_cast<DWORD>(f.txt.size());
    f.txt += "(noun)";
    kestrova::store_le32(reinterpret_cast<BYTE*>(f.sup.data()), at);
    kestrova::store_le16(reinterpret_cast<BYTE*>(f.sup.data()) + 4, 6);
    GlossaryRecordFiles records;
    records.words.assign(f.mot.begin(), f.mot.end());
    records.forms.assign(f.sup.begin(), f.sup.end());
    glossary_.DecodeRecords(records);
    glossary_.LoadTextBuffer(std::vector<BYTE>(f.txt.begin(), f.txt.end()));
    grid_.Init(CSize(5, 5), kLetters, 1, FALSE);
    ASSERT_EQ(grid_.PlacedWords().size(), 1u);
    EXPECT_EQ(grid_.PlacedWords()[0].definition, "chat, matou");
}

TEST_F(Grid, TheSameSeedGivesTheSameGridAndEveryWordKeepsTheRules) {
    const std::vector<std::string> words = {"again", "bag", "card", "coffee", "day", "drink", "eat", "fine",
                                            "help", "left", "milk", "name", "next", "nice", "pay", "size",
                                            "take", "tea", "ticket", "train", "try", "two", "sure", "love"};
    for (int size : {5, 8, 11}) {
        for (DWORD seed : {1u, 7u, 12345u}) {
            CGlossaire g;
            make_glossary(g, words);
            FenMotsCroises a, b;
            for (FenMotsCroises* grid : {&a, &b}) {
                grid->SetGlossary(&g);
                grid->SetEnglishCourse(FALSE);
                grid->Init(CSize(size, size), kLetters, seed, FALSE);
            }
            ASSERT_EQ(std::string(a.Solution().Data(), a.Solution().Size()),
                      std::string(b.Solution().Data(), b.Solution().Size()));
            ASSERT_FALSE(a.PlacedWords().empty());
            const auto& s = a.Solution();
            const auto letter = [&](int x, int y) {
                return x >= 0 && y >= 0 && x < size && y < size && s(x, y) != FenMotsCroises::kEmpty;
            };
            for (size_t i = 0; i < a.PlacedWords().size(); ++i) {
                const MotGrille& w = a.PlacedWords()[i];
                const int len = w.word.GetLength();
                EXPECT_GE(len, 3);
                EXPECT_LE(len, size);
                bool crosses = false;
                for (int k = 0; k < len; ++k) {
                    const int x = w.across ? w.position + k : w.line, y = w.across ? w.line : w.position + k;
                    EXPECT_EQ(s(x, y), w.word[k]) << w.word;
                    const Definition& d = a.CellWords()(x, y);
                    if (d.across >= 0 && d.down >= 0) crosses = true;
                    // No parallel neighbour: beside a cell no word of the
                    // other direction crosses, the cells across the line are empty.
                    if ((w.across ? d.down : d.across) < 0) {
                        EXPECT_FALSE(w.across ? letter(x, y - 1) : letter(x - 1, y)) << w.word << " size " << size;
                        EXPECT_FALSE(w.across ? letter(x, y + 1) : letter(x + 1, y)) << w.word << " size " << size;
                    }
                }
                if (i > 0) {
                    EXPECT_TRUE(crosses) << w.word;
                }
                // Never end to end with a word of its line.
                const int bx = w.across ? w.position - 1 : w.line, by = w.across ? w.line : w.position - 1;
                const int ax = w.across ? w.position + len : w.line, ay = w.across ? w.line : w.position + len;
                EXPECT_FALSE(letter(bx, by)) << w.word;
                EXPECT_FALSE(letter(ax, ay)) << w.word;
            }
        }
    }
}

// The line pattern marks empty cells beside letters as blocked; the placing
// table: a crossing is needed after the first word, the cells before and
// after must be open, and a word may cover a shorter one whole.
TEST_F(Grid, ThePlacingRulesAsPatterns) {
    Build({"cat"});
    // CAT across row 2 from column 1.
    EXPECT_EQ(grid_.LinePattern(TRUE, 1), (std::vector<char>{1, 2, 2, 2, 1}));
    EXPECT_EQ(grid_.LinePattern(TRUE, 2), (std::vector<char>{1, 'C', 'A', 'T', 1}));
    EXPECT_EQ(grid_.LinePattern(FALSE, 0), (std::vector<char>{1, 1, 2, 1, 1}));
    EXPECT_EQ(grid_.LinePattern(FALSE, 1), (std::vector<char>{1, 1, 'C', 1, 1}));

    const struct {
        std::vector<char> pattern;
        const char* word;
        BOOL first;
        int position;  // -1: no position
    } cases[] = {
        {{1, 1, 1}, "ACE", TRUE, 0},             // the first word needs no crossing
        {{1, 1, 1}, "ACE", FALSE, -1},           // later words do
        {{1, 1, 'C', 1, 1}, "ACE", FALSE, 1},    // through the C
        {{2, 2, 'C', 2, 2}, "ACE", FALSE, -1},   // beside letters both sides
        {{1, 'A', 'C', 1, 1}, "ACE", FALSE, 1},  // two crossings
        {{'X', 1, 'C', 1, 1}, "ACE", FALSE, -1}, // would begin against the X
        {{1, 1, 'C', 1, 'X'}, "ACE", FALSE, -1}, // would end against the X
        {{1, 1, 'C', 1, 2}, "ACE", FALSE, 1},    // a blocked cell after is open
        {{1, 'A', 'C', 'E', 1}, "ACE", FALSE, 1},// covering a word whole
        {{'A', 'C', 'E', 'S', 1}, "ACE", FALSE, -1}, // end to end with the S
    };
    for (const auto& c : cases) {
        grid_.Candidates().assign(1, MotGrille{c.word, "", 0, 0, 0, 0});
        grid_.CandidateFlags().assign(1, 1);
        int candidate = -1, position = -1;
        const BOOL found = grid_.FindPlacement(c.pattern, 3, c.first, &candidate, &position);
        EXPECT_EQ(found != 0, c.position >= 0) << c.word << " " << std::string(c.pattern.begin(), c.pattern.end());
        if (found) {
            EXPECT_EQ(position, c.position);
        }
    }
    // A placed candidate or a short one is passed over.
    grid_.Candidates().assign(1, MotGrille{"ACE", "", 0, 0, 0, 0});
    grid_.CandidateFlags().assign(1, 0);
    int c = 0, p = 0;
    EXPECT_FALSE(grid_.FindPlacement({1, 1, 1, 1, 1}, 3, TRUE, &c, &p));
    grid_.CandidateFlags().assign(1, 1);
    EXPECT_FALSE(grid_.FindPlacement({1, 1, 1, 1, 1}, 4, TRUE, &c, &p));
}

TEST_F(Grid, EnglishCoursesDropToAndForbiddenLettersKeepWordsOut) {
    grid_.SetEnglishCourse(TRUE);
    // "to go" is too short once "to " goes; "it's" holds an apostrophe.
    Build({"to go", "it's", "to walk"});
    ASSERT_EQ(grid_.PlacedWords().size(), 1u);
    EXPECT_EQ(grid_.PlacedWords()[0].word, "WALK");
    EXPECT_EQ(grid_.PlacedWords()[0].definition, "to walk-def");

    // With the apostrophe among the letters "IT'S" can be placed; the
    // forbidden characters are made afresh at each Init.
    FenMotsCroises other;
    other.SetGlossary(&glossary_);
    other.SetEnglishCourse(FALSE);
    other.Init(CSize(5, 5), CString(kLetters) + "'", 1, FALSE);
    EXPECT_EQ(other.Forbidden(), exo::CrosswordForbiddenCharacters(CString(kLetters) + "'"));
    bool apostrophe = false;
    for (const MotGrille& w : other.PlacedWords()) apostrophe |= w.word == "IT'S";
    EXPECT_TRUE(apostrophe);
    other.Init(CSize(5, 5), kLetters, 1, FALSE);
    EXPECT_EQ(other.Forbidden(), exo::CrosswordForbiddenCharacters(kLetters));
}

TEST_F(Grid, AGlossaryWithoutAFittingWordTellsAndLeavesAnEmptyGrid) {
    Build({"ab", "toolongword"});
    EXPECT_EQ(boxes_, std::vector<UINT>{4785});
    EXPECT_TRUE(grid_.PlacedWords().empty());
    EXPECT_EQ(grid_.GetCurrentWord(), -1);
    // Typing into it writes nothing.
    grid_.TypeLetter('A', 1, 1, TRUE);
    for (int i = 0; i < grid_.Entries().Size(); ++i) EXPECT_EQ(grid_.Entries().Data()[i], FenMotsCroises::kEmpty);
    EXPECT_EQ(grid_.GetRightFraction(), 0.0);
    // Check finds nothing solved; the reveal leaves it unsolved.
    EXPECT_FALSE(grid_.CheckEntries());
    EXPECT_FALSE(grid_.RevealSolution());
}

TEST_F(Grid, KeysMoveAlongTheWordAndAClickOnTheCurrentCellToggles) {
    Build({"cat", "tea"});
    // CAT across row 2 from column 1; TEA down column 2 from row 0.
    EXPECT_TRUE(grid_.HandleKey(VK_END));
    EXPECT_EQ(grid_.GetCurrentCell(), CPoint(3, 2));
    EXPECT_TRUE(grid_.HandleKey(VK_HOME));
    EXPECT_EQ(grid_.GetCurrentCell(), CPoint(1, 2));
    // Backspace in the first cell writes a blank and stays.
    grid_.TypeLetter('x', 1, 1, TRUE);
    EXPECT_EQ(grid_.Entries()(1, 2), 'X');
    EXPECT_EQ(grid_.GetCurrentCell(), CPoint(2, 2));
    EXPECT_TRUE(grid_.HandleKey(VK_LEFT));
    EXPECT_TRUE(grid_.HandleKey(VK_BACK));
    EXPECT_EQ(grid_.Entries()(1, 2), ' ');
    EXPECT_EQ(grid_.GetCurrentCell(), CPoint(1, 2));
    // Left of the word there is no word: nothing changes.
    EXPECT_TRUE(grid_.HandleKey(VK_LEFT));
    EXPECT_EQ(grid_.GetCurrentCell(), CPoint(1, 2));
    // Up from the crossing cell goes into TEA (its only word there).
    grid_.SelectGridCell(2, 2, TRUE);
    EXPECT_TRUE(grid_.HandleKey(VK_UP));
    EXPECT_EQ(grid_.GetCurrentWord(), 1);
    EXPECT_FALSE(grid_.IsCurrentAcross());
    EXPECT_EQ(grid_.GetCurrentCell(), CPoint(2, 1));
    // The crossing cell: selected in TEA, then the same cell again reports
    // the crossing word, which the click then selects.
    grid_.SelectGridCell(2, 2, FALSE);
    EXPECT_TRUE(grid_.SelectGridCell(2, 2, FALSE));
    EXPECT_FALSE(grid_.SelectGridCell(2, 2, TRUE));
    EXPECT_EQ(grid_.GetCurrentWord(), 0);
    EXPECT_TRUE(grid_.IsCurrentAcross());
    // A cell without a word, and one outside, do nothing.
    EXPECT_FALSE(grid_.SelectGridCell(0, 0, TRUE));
    EXPECT_FALSE(grid_.SelectGridCell(9, 9, TRUE));
    EXPECT_EQ(grid_.GetCurrentWord(), 0);
    // The last cell keeps the letter typed and stays.
    grid_.SelectGridCell(3, 2, TRUE);
    grid_.TypeLetter('q', 1, 1, TRUE);
    grid_.TypeLetter('t', 1, 1, TRUE);
    EXPECT_EQ(grid_.Entries()(3, 2), 'T');
    EXPECT_EQ(grid_.GetCurrentCell(), CPoint(3, 2));
    // Delete blanks without moving; a forbidden character is not typed.
    grid_.TypeLetter('1', 1, 1, TRUE);
    EXPECT_EQ(grid_.Entries()(3, 2), 'T');
    EXPECT_TRUE(grid_.HandleKey(VK_DELETE));
    EXPECT_EQ(grid_.Entries()(3, 2), ' ');
    EXPECT_FALSE(grid_.HandleKey('A'));
}

struct FinishCount {
    int calls = 0;
    static void Call(void* self) { ++static_cast<FinishCount*>(self)->calls; }
};

TEST_F(Grid, TheLastRightLetterFinishesAndChecksColourTheCells) {
    Build({"cat", "tea"});
    FinishCount finish;
    grid_.SetFinishCallback(&FinishCount::Call, &finish);
    grid_.TypeLetter('c', 1, 1, TRUE);
    grid_.TypeLetter('o', 1, 1, TRUE);
    EXPECT_FALSE(grid_.CheckEntries());
    EXPECT_EQ(grid_.Colours()(1, 2), FenMotsCroises::kRight);
    EXPECT_EQ(grid_.Colours()(2, 2), FenMotsCroises::kWrong);
    EXPECT_EQ(grid_.Colours()(3, 2), 0u);
    EXPECT_DOUBLE_EQ(grid_.GetRightFraction(), 1.0 / 5.0);
    EXPECT_EQ(finish.calls, 0);
    // CAT whole, then TEA: its E is the last letter missing (its A is CAT's).
    grid_.SelectGridCell(1, 2, TRUE);
    for (char c : {'c', 'a', 't'}) grid_.TypeLetter(c, 1, 1, TRUE);
    grid_.SelectGridCell(2, 0, FALSE);
    grid_.TypeLetter('t', 1, 1, TRUE);
    EXPECT_EQ(finish.calls, 0);
    grid_.TypeLetter('e', 1, 1, TRUE);
    EXPECT_EQ(finish.calls, 1);
    EXPECT_DOUBLE_EQ(grid_.GetRightFraction(), 1.0);
    EXPECT_TRUE(grid_.CheckEntries());
    EXPECT_TRUE(grid_.IsSolutionShown());
    // Once shown, typing is refused.
    grid_.SelectGridCell(1, 2, TRUE);
    grid_.TypeLetter('z', 1, 1, TRUE);
    EXPECT_EQ(grid_.Entries()(1, 2), 'C');
}

TEST_F(Grid, RevealingAnIncompleteGridLeavesNothingRight) {
    Build({"cat", "tea"});
    grid_.TypeLetter('c', 1, 1, TRUE);
    EXPECT_DOUBLE_EQ(grid_.GetRightFraction(), 0.2);
    EXPECT_EQ(grid_.GetSolvedContext(), nullptr);
    EXPECT_FALSE(grid_.RevealSolution());
    EXPECT_TRUE(grid_.IsSolutionShown());
    EXPECT_EQ(grid_.GetRightFraction(), 0.0);
    // Shown, the context names the current word's headword.
    std::unique_ptr<CContexte> context(grid_.GetSolvedContext());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetGlossaryIndex(), glossary_.m_forms[static_cast<size_t>(grid_.PlacedWords()[0].form)].word);
}

TEST_F(Grid, TheArchiveKeepsTheWholeGridAndRefusesADamagedOne) {
    Build({"cat", "tea"});
    grid_.TypeLetter('c', 1, 1, TRUE);
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        grid_.Serialize(out);
    }
    file.SeekToBegin();
    FenMotsCroises back;
    {
        CArchive in(&file, CArchive::load);
        back.Serialize(in);
    }
    EXPECT_TRUE(back.IsRestored());
    EXPECT_EQ(std::string(back.Solution().Data(), back.Solution().Size()),
              std::string(grid_.Solution().Data(), grid_.Solution().Size()));
    EXPECT_EQ(back.Entries()(1, 2), 'C');
    ASSERT_EQ(back.PlacedWords().size(), 2u);
    EXPECT_EQ(back.PlacedWords()[1].word, "TEA");
    EXPECT_EQ(back.CellWords()(2, 2).down, 1);
    EXPECT_EQ(back.GetCurrentCell(), grid_.GetCurrentCell());
    EXPECT_EQ(back.GetCurrentRect(), grid_.GetCurrentRect());
    // Restored, Init does not generate again.
    back.SetGlossary(&glossary_);
    back.Init(CSize(5, 5), kLetters, 99, FALSE);
    EXPECT_EQ(back.Entries()(1, 2), 'C');

    // A grid side beyond 12, or unequal sides, is refused.
    for (DWORD sides : {13u, 0u}) {
        CMemFile bad;
        {
            CArchive out(&bad, CArchive::store);
            out << sides << DWORD(6);
        }
        bad.SeekToBegin();
        CArchive in(&bad, CArchive::load);
        FenMotsCroises g;
        EXPECT_THROW(
            {
                try {
                    g.Serialize(in);
                } catch (CArchiveException* e) {
                    e->Delete();
                    throw 1;
                }
            },
            int);
    }
}

// A grid record of side 2 (one free cell) with one word across at
// `position` of line 0, no word in any cell's list and the current word's
// rectangle `current`.
void WriteSideTwoRecord(CMemFile& file, DWORD position, RECT current) {
    {
        CArchive out(&file, CArchive::store);
        out << DWORD(2) << DWORD(2);
        out.Write("A A     ", 8);  // solution, then entries
        for (int i = 0; i < 4; ++i) out << DWORD(0xFFFFFFFF) << DWORD(0xFFFFFFFF);
        for (int i = 0; i < 4; ++i) out << DWORD(0);
        out << DWORD(1) << CString("A") << CString("") << DWORD(1) << DWORD(0) << position << DWORD(0);
        out.Write(&current, sizeof current);
        const POINT cell{0, 0};
        out << DWORD(0);
        out.Write(&cell, sizeof cell);
        out << DWORD(0) << DWORD(1);
    }
    file.SeekToBegin();
}

bool Loads(CMemFile& file) {
    CArchive in(&file, CArchive::load);
    FenMotsCroises g;
    try {
        g.Serialize(in);
    } catch (CArchiveException* e) {
        e->Delete();
        return false;
    }
    return true;
}

// Numbers whose sum with the word's length or a step from the rectangle's
// edge would pass the int range are refused like any record past the grid,
// not wrapped back into it.
TEST(CrosswordArchive, ARecordReachingPastTheGridIsRefused) {
    struct Case {
        const char* name;
        DWORD position;
        RECT current;
        bool loads;
    } cases[] = {
        {"the word and its rectangle in the grid", 0, {0, 0, 1, 1}, true},
        {"the word at the end of the range", 0x7FFFFFFF, {0, 0, 1, 1}, false},
        {"the word past the grid", 1, {0, 0, 1, 1}, false},
        {"the rectangle at the start of the range", 0, {0, 0, INT_MIN, INT_MIN}, false},
        {"the rectangle past the grid", 0, {0, 0, 3, 1}, false},
        {"the rectangle before the grid", 0, {-1, 0, 1, 1}, false},
    };
    for (const Case& c : cases) {
        CMemFile file;
        WriteSideTwoRecord(file, c.position, c.current);
        EXPECT_EQ(Loads(file), c.loads) << c.name;
    }
}

TEST(CrosswordKeys, BlocksOfKeysInRows) {
    const CSize key(24, 20);
    // 26 keys in an area 10 keys wide: 10, 10 and 6, the last row centred.
    std::vector<CPoint> at;
    const CRect block = exo::LayLetterBlock(26, CRect(0, 100, 240, 300), key, &at);
    ASSERT_EQ(at.size(), 26u);
    EXPECT_EQ(block, CRect(0, 100, 240, 160));
    EXPECT_EQ(at[0], CPoint(0, 100));
    EXPECT_EQ(at[9], CPoint(216, 100));
    EXPECT_EQ(at[10], CPoint(0, 120));
    EXPECT_EQ(at[20], CPoint(48, 140));  // (240 - 6 * 24) / 2
    // Two blocks that fit are centred down the area, the second 2 pixels
    // below the first.
    at = exo::LayLetterKeys(26, 2, CRect(0, 0, 240, 100), key);
    ASSERT_EQ(at.size(), 28u);
    // First block 60 high, second 20 from 62: 82, shift (100 - 82) / 2 = 9.
    EXPECT_EQ(at[0], CPoint(0, 9));
    EXPECT_EQ(at[26], CPoint(96, 71));
    // When the second does not fit, one joined block fills the area.
    at = exo::LayLetterKeys(26, 2, CRect(0, 0, 240, 70), key);
    ASSERT_EQ(at.size(), 28u);
    EXPECT_EQ(at[0], CPoint(0, 0));
    EXPECT_EQ(at[20], CPoint(24, 40));  // 8 on the last row: (240 - 192) / 2
    EXPECT_EQ(at[27], CPoint(24 + 7 * 24, 40));
}

}  // namespace
