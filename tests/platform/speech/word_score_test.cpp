// The parts of the score that need no model: which sentences of the
// vocabulary compete with the expected one, how the grammar holds them, and
// how one badly fitting word pulls an utterance down.
#include <gtest/gtest.h>

#include "platform/speech/phrase_grammar.h"
#include "platform/speech/score_scale.h"

namespace kestrova::test {
namespace {

using speech::choose_competitors;

TEST(Competitors, SharedWordsFirstThenVocabularyOrderWithoutRepeats) {
    const std::vector<std::string> vocabulary = {
        "Good morning.",         // shares nothing
        "To eat in, please.",    // the expected sentence itself
        "To take away, please.", // shares "to" and "please"
        "A cup of tea, please.", // shares "please"
        "to EAT in please",      // the expected words in other spelling
        "To take away please!",  // the same words as one already taken
        "",                      // no words
        "Please.",               // shares "please"
    };
    struct Case {
        size_t limit;
        std::vector<std::string> want;
    } cases[] = {
        {24, {"To take away, please.", "A cup of tea, please.", "Please.", "Good morning."}},
        {2, {"To take away, please.", "A cup of tea, please."}},
        {0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choose_competitors({"To eat in, please."}, vocabulary, c.limit), c.want) << "limit " << c.limit;
}

TEST(Competitors, SeveralExpectedPhrasesAreNeverTheirOwnCompetitors) {
    auto got = choose_competitors({"Yes.", "No."}, {"No.", "Yes, please.", "Yes."});
    EXPECT_EQ(got, std::vector<std::string>{"Yes, please."});
}

TEST(Competitors, GrammarGivesEachCompetitorThePhraseOdds) {
    const std::string alone = speech::phrase_fsg_text({{"to", "eat", "in"}}, {});
    const std::string both = speech::phrase_fsg_text({{"to", "eat", "in"}}, {}, {{"to", "take", "away"}});
    // The phrase's first word keeps its probability; the competitor's path
    // starts with the same one and leads to the final state on its own.
    const std::string first = "TRANSITION 0 2 0.98 to\n";
    EXPECT_NE(alone.find(first), std::string::npos) << alone;
    EXPECT_NE(both.find(first), std::string::npos) << both;
    EXPECT_NE(both.find(" 0.98 to\n", both.find(first) + first.size()), std::string::npos) << both;
    EXPECT_NE(both.find(" 1 1 away\n"), std::string::npos) << both;
    EXPECT_EQ(speech::phrase_fsg_text({}, {}, {{"to", "take", "away"}}), "");
}

speech::WordFit word(const char* text, int first, int last, double goodness) {
    speech::WordFit w;
    w.word = text;
    w.first_frame = first;
    w.last_frame = last;
    w.path = goodness * (last - first + 1);
    w.reference = 0;
    return w;
}

TEST(UtteranceGoodness, OneBadContentWordPullsTheUtteranceDownMoreThanABadFunctionWord) {
    speech::Hypothesis fits;
    fits.phrase = 0;
    fits.goodness = -10;
    fits.words = {word("to", 0, 9, -10), word("eat", 10, 39, -8), word("in", 40, 59, -12)};
    speech::Hypothesis bad_content = fits;
    bad_content.words[1] = word("eat", 10, 39, -60);
    speech::Hypothesis bad_function = fits;
    bad_function.words[0] = word("to", 0, 9, -60);
    speech::Hypothesis unsegmented = fits;
    unsegmented.words.clear();

    const double good = speech::utterance_goodness(fits);
    // The words' mean, function words counting half: (-5 - 8 - 6) / 2.
    EXPECT_NEAR(good, 0.9 * -10 + 0.1 * -9.5, 1e-9);
    EXPECT_LT(speech::utterance_goodness(bad_content), speech::utterance_goodness(bad_function));
    EXPECT_LT(speech::utterance_goodness(bad_function), good);
    EXPECT_DOUBLE_EQ(speech::utterance_goodness(unsegmented), -10);
    // Scores stay on 1..10000 however far out the goodness is.
    EXPECT_EQ(speech::goodness_to_score(-1e9), 1);
    EXPECT_EQ(speech::goodness_to_score(1e9), 10000);
    EXPECT_LT(speech::goodness_to_score(speech::utterance_goodness(bad_content)),
              speech::goodness_to_score(good));
}

TEST(UtteranceGoodness, OnlyACompetitorClearlyBetterBeatsThePhrase) {
    struct Case {
        int competitor;
        double margin;
        bool beats;
    } cases[] = {{-1, 50, false}, {0, -3, false}, {0, speech::kCompetitorMargin, false},
                 {2, speech::kCompetitorMargin + 0.01, true}};
    for (const auto& c : cases) {
        speech::Hypothesis h;
        h.phrase = 0;
        h.competitor = c.competitor;
        h.margin = c.margin;
        EXPECT_EQ(speech::competitor_beats_phrase(h), c.beats) << c.competitor << " " << c.margin;
    }
}

}  // namespace
}  // namespace kestrova::test
