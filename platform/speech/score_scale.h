#pragma once
// From the decoder's goodness (acoustic score per frame of the phrase's
// path above a free phone loop) to the engine's 0..10000 score, a logistic
// curve calibrated on spoken answers (docs/speech-calibration.md).
#include <cstdint>

namespace kestrova::speech {

inline constexpr double kGoodnessCentre = -19.6;  // score 5000
inline constexpr double kGoodnessWidth = 8.8;     // goodness units per e-fold

uint16_t goodness_to_score(double goodness);

}  // namespace kestrova::speech
