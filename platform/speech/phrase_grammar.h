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
std::string phrase_fsg_text(const std::vector<std::vector<std::string>>& phrases, const LoopPenalties& loop);

}  // namespace kestrova::speech
