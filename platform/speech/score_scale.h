#pragma once
// From the decoder's goodness (acoustic score per frame of the phrase's
// path above a free phone loop) to the engine's 0..10000 score, a logistic
// curve calibrated on spoken answers (docs/speech-calibration.md).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/speech/sphinx_decoder.h"

namespace kestrova::speech {

inline constexpr double kGoodnessCentre = -25.4;  // score 5000
inline constexpr double kGoodnessWidth = 10.3;    // goodness units per e-fold

// The share of the mean word goodness in the utterance's goodness (each
// word counting alike, however long: a short wrong word weighs as much as
// a long right one), and how much a short function word counts in that
// mean ("a", "to", "the" are said carelessly by right answers too).
inline constexpr double kWordMeanShare = 0.1;
inline constexpr double kFunctionWordWeight = 0.5;
// A competitor that fits better than the phrase by more than this
// (acoustic score per frame) means the learner said that sentence instead.
inline constexpr double kCompetitorMargin = 1.0;

uint16_t goodness_to_score(double goodness);

// The goodness of an utterance for its score: the whole path's goodness
// (frames alike) blended with the mean of its words' (words alike), so a
// badly fitting word pulls it down (docs/speech-calibration.md).
double utterance_goodness(const Hypothesis& h);
bool is_function_word(const std::string& word);
// Another sentence of the vocabulary fitted clearly better: no result.
bool competitor_beats_phrase(const Hypothesis& h);

}  // namespace kestrova::speech
