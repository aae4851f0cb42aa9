// The dialogue's arithmetic: the answer font's fitting, the part scores and
// the comprehension proposals drawn from the runtime generator.
#include <gtest/gtest.h>

#include "lessons/dialogue_rules.h"
#include "platform/base/crt_rand.h"

using namespace kestrova::lessons;

namespace {

TEST(AnswerFontFitting, TheNextSizeFromTheSizeThatFits) {
    struct {
        // The current size, the size at which the text would fit, and the size to try next. A
        // difference of exactly two points still takes the small step: 13 against 11 gives 12. A
        // larger fitting size never makes the font grow.
        double s, f, next;
    } cases[] = {
        {13.0, 10.0, 11.8},  // far above: 0.6 S + 0.4 F
        {13.0, 12.0, 12.0},  // within two points: one point less
        {13.0, 11.0, 12.0},
        {13.0, 13.0, 13.0},  // fits: kept
        {13.0, 16.0, 13.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NextAnswerFontSize(c.s, c.f), c.next) << c.s << " " << c.f;
}

TEST(AnswerFontFitting, TheLoopShrinksUntilTheSizeFitsAndStops) {
    // The fitting size grows as the font shrinks (fewer lines).
    int passes = 0;
    // By the step rule above, 13 against 10 gives 11.8; there the estimate is 10.6, within two
    // points, so 10.8 follows; its estimate of 11.1 fits and ends the loop.
    const double size = FitAnswerFont(13.0, 20.0, [](double s) { return 10.0 + (13.0 - s) * 0.5; }, &passes);
    // The estimate is worked out again at the returned size, so this checks that the result itself
    // fits and not just the size before it.
    EXPECT_LE(size, 10.0 + (13.0 - size) * 0.5);
    EXPECT_LT(size, 13.0);
    EXPECT_LE(passes, 6);
    // An estimate that never fits still ends.
    FitAnswerFont(13.0, 20.0, [](double) { return -100.0; }, &passes);
    EXPECT_LE(passes, kMaxFitPasses);
    // A course that fits at once keeps the first size.
    EXPECT_DOUBLE_EQ(FitAnswerFont(13.0, 20.0, [](double) { return 14.0; }), 13.0);
}

TEST(AnswerFontFitting, EmptyTextsCountOneLine) {
    // The three counts are added, 2 + 5 + 1 = 8, but a sum of 0 is raised to 1 so that later
    // arithmetic has a line to work with.
    EXPECT_EQ(LineTotal(0, 0, 0), 1);
    EXPECT_EQ(LineTotal(2, 5, 1), 8);
    EXPECT_EQ(FitTableFor(640).firstSize, 13.0);
    EXPECT_EQ(FitTableFor(1024).limit, 32.0);
}

TEST(PartScores, DialogueLevelsGiveTheSinglePrecisionScores) {
    // The level in sevenths of a hundred, cut down to a whole number: 4 gives 57.14 and so 57.
    // Level 7 gives 99 and not 100, so exact whole-number arithmetic would break this table.
    const int expected[] = {0, 14, 28, 42, 57, 71, 85, 99};
    for (int level = 0; level <= 7; ++level) EXPECT_EQ(DialogueScore(level), expected[level]) << level;
}

TEST(PartScores, ComprehensionScoresGrowWithTheWrongAnswers) {
    // Rows are the wrong answers 1 to 5, columns the levels 1 to 7. A row's full score is 100 + 25
    // for each wrong answer, shared out in sevenths and cut down: two wrong answers at level 3
    // give 150 x 3 / 7 = 64.
    const int table[5][7] = {
        {17, 35, 53, 71, 89, 107, 125}, {21, 42, 64, 85, 107, 128, 150}, {25, 50, 75, 100, 125, 150, 175},
        {28, 57, 85, 114, 142, 171, 200}, {32, 64, 96, 128, 160, 192, 225},
    };
    for (int wrong = 1; wrong <= 5; ++wrong)
        for (int level = 1; level <= 7; ++level)
            EXPECT_EQ(CompreScore(wrong, level, true), table[wrong - 1][level - 1]) << wrong << " " << level;
    // A clicked answer has no level and scores as a spoken one of level 2 would: these are the
    // second column of the table.
    const int clicked[] = {35, 42, 50, 57, 64};
    for (int wrong = 1; wrong <= 5; ++wrong) EXPECT_EQ(CompreScore(wrong, 0, false), clicked[wrong - 1]);
}

TEST(PartScores, WrongAnswerCountIsClamped) {
    struct {
        int setting;
        bool test;
        int count;
    } cases[] = {{0, false, 1}, {1, false, 1}, {4, false, 4}, {9, false, 4}, {-3, false, 1}, {2, true, 5}};
    for (const auto& c : cases) EXPECT_EQ(WrongAnswerCount(c.setting, c.test), c.count);
}

// First parts numbered 100 x question + answer.
WORD FirstPart(WORD q, WORD a) { return static_cast<WORD>(100 * q + a); }

// Lays out a record as three runs of six words: right answers from 1, the wrong answers from 7 and
// their questions from 13. Unused words stay 0 and end a run, so neither list may hold more than
// six entries.
CCompreInfo Record(std::initializer_list<WORD> right, std::initializer_list<std::pair<WORD, WORD>> wrong) {
    CCompreInfo r;
    int i = 0;
    for (WORD a : right) r.words[1 + i++] = a;
    i = 0;
    for (auto [q, a] : wrong) {
        r.words[7 + i] = a;
        // The index moves on in this second write, so the answer and its question land at the same
        // place in their runs.
        r.words[13 + i++] = q;
    }
    return r;
}

// The same picks worked out from the generator's values.
ProposalPick ByHand(unsigned seed, const CCompreInfo& rec, WORD q, int wrongCount) {
    // The order of the draws is the point here: first one for each wrong answer, then one for the
    // right answer, then one for its place. A different order gives other picks from the same
    // seed.
    crt_srand(seed);
    std::vector<WORD> pool;
    for (int i = 0; i < 6 && rec.words[7 + i]; ++i) pool.push_back(FirstPart(rec.words[13 + i], rec.words[7 + i]));
    ProposalPick p;
    for (int k = 0; k < wrongCount && !pool.empty(); ++k) {
        const int r = crt_rand();
        // Scales a draw of 0 to 32767 to an index below the pool's size: 16384 with five entries
        // left gives 2.
        const size_t at = static_cast<size_t>(r) * pool.size() / 32768;
        p.proposals.push_back(pool[at]);
        // A chosen entry leaves the pool, so no wrong answer is proposed twice and the next draw
        // is scaled to the smaller size.
        pool.erase(pool.begin() + static_cast<long>(at));
    }
    int rights = 0;
    while (rights < 6 && rec.words[1 + rights]) ++rights;
    const WORD right = rec.words[1 + crt_rand() * rights / 32768];
    p.rightIndex = crt_rand() * static_cast<int>(p.proposals.size() + 1) / 32768;
    p.proposals.insert(p.proposals.begin() + p.rightIndex, FirstPart(q, right));
    return p;
}

TEST(Proposals, PicksFollowTheRuntimeGeneratorSeededWithTheTime) {
    const CCompreInfo rec = Record({1, 2}, {{2, 1}, {2, 3}, {3, 1}, {4, 2}, {5, 1}});
    for (unsigned seed : {0u, 1u, 1700000000u, 1800000123u}) {
        // The record holds five wrong answers, so a count of 5 empties the pool and the smaller
        // counts leave some over.
        for (int wrong : {1, 4, 5}) {
            SCOPED_TRACE(testing::Message() << seed << " " << wrong);
            const ProposalPick pick = PickProposals(rec, 7, wrong, 3, seed, FirstPart);
            const ProposalPick hand = ByHand(seed, rec, 7, wrong);
            EXPECT_EQ(pick.proposals, hand.proposals);
            EXPECT_EQ(pick.rightIndex, hand.rightIndex);
            ASSERT_EQ(pick.proposals.size(), static_cast<size_t>(wrong + 1));
            // Dividing the part number by 100 gives its question. The wrong answers come from
            // questions 2 to 5, so 7 marks the right one.
            EXPECT_EQ(pick.proposals[pick.rightIndex] / 100, 7);
        }
    }
}

TEST(Proposals, AShortRecordPlacesTheRightAnswerAmongThoseProposed) {
    const CCompreInfo rec = Record({1}, {{2, 1}});
    for (unsigned seed = 0; seed < 200; ++seed) {
        // Four wrong answers are asked for but the record has one, so the place must be drawn from
        // the two proposals present and not from five.
        const ProposalPick pick = PickProposals(rec, 3, 4, 2, seed, FirstPart);
        ASSERT_EQ(pick.proposals.size(), 2u);
        ASSERT_GE(pick.rightIndex, 0);
        ASSERT_LT(pick.rightIndex, 2);
        EXPECT_EQ(pick.proposals[pick.rightIndex], FirstPart(3, 1));
    }
}

TEST(Proposals, ARecordWithoutRightAnswersProposesNothing) {
    for (const CCompreInfo& rec : {Record({}, {{2, 1}, {3, 1}}), CCompreInfo{}}) {
        const ProposalPick pick = PickProposals(rec, 3, 2, 2, 5, FirstPart);
        EXPECT_TRUE(pick.proposals.empty());
        // An index of -1 goes with the empty list; a caller has to test for it before using it to
        // read a proposal.
        EXPECT_EQ(pick.rightIndex, -1);
    }
    // Right answers beyond the question's own count are not offered.
    EXPECT_EQ(PickProposals(Record({1}, {}), 3, 2, 0, 5, FirstPart).rightIndex, -1);
}

}  // namespace
