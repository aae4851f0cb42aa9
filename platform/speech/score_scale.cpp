/*
 * Judges a decoded utterance by blending its goodness values into one, mapping that to a score and
 * testing whether a competitor fitted better.
 */
#include "platform/speech/score_scale.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kestrova::speech {

// Goodness -25.4 gives 5000; one width higher, -15.1, gives 10000 / (1 + 1/e), or 7311.
uint16_t goodness_to_score(double goodness) {
    double s = 10000.0 / (1.0 + std::exp(-(goodness - kGoodnessCentre) / kGoodnessWidth));
    long v = std::lround(s);
    // 0 is kept for "nothing": a phrase that won is worth at least 1.
    return static_cast<uint16_t>(v < 1 ? 1 : v > 10000 ? 10000 : v);
}

bool is_function_word(const std::string& word) {
    static const std::set<std::string> words = {
        "a",  "an",  "the", "to",  "of",   "in",  "on",  "at",   "and", "or", "i",    "i'm", "i'd",
        "is", "am",  "are", "it",  "it's", "for", "you", "me",   "my",  "we", "be",   "do",  "does",
        "by", "with", "from", "as"};
    return words.count(word) != 0;
}

// With -20 for the path, "the" at -40 and "cat" at -25, the word mean is (-20 - 25) / 1.5 = -30
// and the result -21.
double utterance_goodness(const Hypothesis& h) {
    if (h.words.empty()) return h.goodness;
    double sum = 0, weights = 0;
    for (const auto& w : h.words) {
        const double weight = is_function_word(w.word) ? kFunctionWordWeight : 1.0;
        sum += weight * w.goodness();
        weights += weight;
    }
    return (1.0 - kWordMeanShare) * h.goodness + kWordMeanShare * (sum / weights);
}

bool competitor_beats_phrase(const Hypothesis& h) { return h.competitor >= 0 && h.margin > kCompetitorMargin; }

}  // namespace kestrova::speech
