// The shared numbers of the exercise types, from their tables.
#include "exercises/exercise_rules.h"

#include <gtest/gtest.h>

namespace kestrova::test {
namespace {

using namespace exo;

TEST(ExerciseRules, FinalScoresByTypeLevelAndTiming) {
    struct Case {
        int type;
        float score;
        int level;
        BOOL timing;
        int T;
        DWORD limit, elapsed;
        float expected;
    };
    // Without timing the rows fit score × (1 + level / (n - 1)): level 1 gives 2.0 for n = 2 but
    // 1.5 for n = 3. With T = 20 a late result is multiplied by 1.05, and one in time by 2 as
    // well, giving 2.1. The row with T = 2 is 2.0 by voice × 1.5 × 2 = 6.0.
    const Case cases[] = {
        {1, 1.0f, 0, FALSE, 20, 0, 0, 1.0f},           // solved, no timing
        {3, 0.5f, 0, FALSE, 20, 0, 0, 0.5f},
        {2, 1.0f, 0, FALSE, 20, 0, 0, 1.0f},           // by mouse
        {2, 1.0f, 1, FALSE, 20, 0, 0, 2.0f},           // by voice
        {7, 1.0f, 1, FALSE, 20, 0, 0, 2.0f},
        {9, 1.0f, 1, FALSE, 20, 0, 0, 1.5f},           // n = 3
        {9, 1.0f, 2, FALSE, 20, 0, 0, 2.0f},
        {11, 1.0f, 9, FALSE, 20, 0, 0, 2.0f},          // n = 10
        {1, 1.0f, 0, TRUE, 20, 120000, 60000, 2.1f},   // in time: F3 is 2 whatever is left
        {1, 1.0f, 0, TRUE, 20, 120000, 120000, 2.1f},  // exactly at the limit
        {1, 1.0f, 0, TRUE, 20, 120000, 120001, 1.05f}, // late: F2 only
        {2, 1.0f, 1, TRUE, 2, 11500, 100, 6.0f},       // kept above 1.0
        {2, 1.0f, 2, FALSE, 20, 0, 0, 3.0f},
    };
    for (const Case& c : cases) {
        ScoreInputs in;
        in.score = c.score;
        in.level = c.level;
        in.timingEnabled = c.timing;
        in.timing = c.T;
        in.limit = c.limit;
        in.elapsed = c.elapsed;
        // Compared with a float tolerance, since values such as 1.05 and 2.1 have no exact binary
        // form.
        EXPECT_FLOAT_EQ(ComputeFinalScore(c.type, in), c.expected)
            << "type " << c.type << " level " << c.level << " timing " << c.timing << " elapsed " << c.elapsed;
    }
    // Only n varies between the rows.
    for (int type = 1; type <= 11; ++type) {
        const FinalScoreRow& r = FinalScoreRowOf(type);
        EXPECT_EQ(r.n, type == 2 || type == 7 ? 2 : type == 9 ? 3 : type == 11 ? 10 : 1) << type;
        EXPECT_EQ(r.e, 0.3f);
        EXPECT_EQ(r.f, 5);
    }
}

TEST(ExerciseRules, LimitsFollowTheAllowanceAndTheTimingSetting) {
    // The allowance gets 5000 added and is then multiplied by Timing: (2000 + 5000) × 20 = 140000.
    // With timing off the result is 0, whatever the allowance.
    EXPECT_EQ(ComputeLimit(2000, TRUE, 20), 140000u);       // type 7 with the default Timing
    EXPECT_EQ(ComputeLimit(250 * 3, TRUE, 2), 11500u);      // three parts
    EXPECT_EQ(ComputeLimit(1000 * 5, TRUE, 20), 200000u);   // five pairs
    EXPECT_EQ(ComputeLimit(1000 * 5, FALSE, 20), 0u);
}

TEST(ExerciseRules, ExerciseNumbersAndVocabularyNames) {
    // Only an extension made up entirely of digits gives a number, read as decimal, so 042 is 42.
    // Letters among the digits, no dot or an empty path all give 0.
    const std::pair<const char*, int> numbers[] = {
        {"Type1.007", 7}, {"Type1.000", 0}, {"Type11.cfg", 0}, {"Type2.abc", 0},
        {"C:\\Course\\Exos\\Type3.042", 42}, {"Type2.5a1", 0}, {"12", 0}, {"", 0},
    };
    for (const auto& [path, n] : numbers) EXPECT_EQ(ExerciseNumberOf(path), n) << path;

    // The folder is dropped and the name put in lower case. A number above 0 goes in before the
    // extension, while 0 adds nothing. The dot in the folder a.b must not be taken for the start
    // of the extension.
    EXPECT_EQ(VocabularyNameOf("C:\\Course\\Exos\\Type2.005", 0), "type2.005");
    EXPECT_EQ(VocabularyNameOf("C:\\Course\\Exos\\Type2.005", 3), "type2_3.005");
    EXPECT_EQ(VocabularyNameOf("/courses/a.b/TYPE7.010", 1), "type7_1.010");
}

TEST(ExerciseRules, StatesTellTheScreenAboutNextExercise) {
    // Here 1 enables the next exercise, 0 disables it and -1 sends nothing. State 3 is the only
    // one that disables it.
    const int wish[] = {-1, -1, 1, 0, -1, 1, 1, -1};  // states 0 to 7
    for (int s = 0; s < 8; ++s) EXPECT_EQ(NextExerciseWishFor(static_cast<BYTE>(s)), wish[s]) << s;
}

TEST(ExerciseRules, ResultsKeepTheBestAndCanStopCounting) {
    ExoRecord r;
    r.best = 0.5f;
    // Two entries, so that the second can show it is left untouched.
    r.results.resize(2);
    WriteResults(r, TRUE, 2.0f, kSolved);
    EXPECT_EQ(r.last, 2.0f);
    EXPECT_EQ(r.best, 2.0f);
    EXPECT_EQ(r.results[0].state, 6u);
    EXPECT_EQ(r.results[0].highest, 6u);
    EXPECT_EQ(r.results[1].state, 1u);  // only the first entry

    // A weaker later try replaces the last score and the state, while best and highest keep what
    // was reached before.
    WriteResults(r, TRUE, 0.25f, kAnswering);
    EXPECT_EQ(r.last, 0.25f);
    EXPECT_EQ(r.best, 2.0f);
    EXPECT_EQ(r.results[0].state, 3u);
    EXPECT_EQ(r.results[0].highest, 6u);

    // When the result does not count, the score and state passed in are ignored: last falls to 0
    // and the state to 1, but best and highest stay.
    WriteResults(r, FALSE, 1.0f, kSolved);
    EXPECT_EQ(r.last, 0.0f);
    EXPECT_EQ(r.best, 2.0f);
    EXPECT_EQ(r.results[0].state, 1u);
    EXPECT_EQ(r.results[0].highest, 6u);

    ExoRecord bare;  // no result entry: the scores only
    WriteResults(bare, TRUE, 1.0f, kSolved);
    EXPECT_EQ(bare.last, 1.0f);
    EXPECT_TRUE(bare.results.empty());
}

}  // namespace
}  // namespace kestrova::test
