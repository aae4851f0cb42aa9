#pragma once
// The finite-state grammar of one listening: every expected phrase is a path
// from the start to the final state, and beside them a loop of free phones
// that any utterance can take. An utterance that is none of the phrases fits
// the loop better than any phrase and comes out as the loop: a rejection.
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::speech {

// The context-independent phones of the English model, each added to the
// dictionary as the one-phone word "ph_<phone>".
const std::vector<std::string>& loop_phones();
inline constexpr std::string_view kLoopWordPrefix = "ph_";

// The words of a transcript as the dictionary spells them: lower case,
// letters, digits and inner apostrophes; everything else separates words.
std::vector<std::string> dictionary_words(std::string_view transcript);

// How much the loop costs: entering it, and each further phone.
struct LoopPenalties {
    double entry = 0.02;
    double per_phone = 0.0001;
};

// The grammar in the decoder's FSG text form. Phrases are word lists; an
// empty phrase is left out. Empty text when no phrase has a word.
// Competitors are further paths, each as likely as one phrase, so that
// adding them leaves the odds of a phrase against the loop as they were.
std::string phrase_fsg_text(const std::vector<std::vector<std::string>>& phrases, const LoopPenalties& loop,
                            const std::vector<std::vector<std::string>>& competitors = {});

// Sentences of the vocabulary to put beside the expected ones: those that
// share the most words with an expected phrase first (a near miss shares
// wording with the answer), then in vocabulary order; never one whose
// words are those of an expected phrase or of a competitor already taken.
// At most `limit`, so a large vocabulary does not slow the decode.
inline constexpr size_t kMaxCompetitors = 24;
std::vector<std::string> choose_competitors(const std::vector<std::string>& expected,
                                            const std::vector<std::string>& vocabulary,
                                            size_t limit = kMaxCompetitors);

}  // namespace kestrova::speech
