#include "platform/speech/score_scale.h"

#include <cmath>

namespace kestrova::speech {

uint16_t goodness_to_score(double goodness) {
    double s = 10000.0 / (1.0 + std::exp(-(goodness - kGoodnessCentre) / kGoodnessWidth));
    long v = std::lround(s);
    // 0 is kept for "nothing": a phrase that won is worth at least 1.
    return static_cast<uint16_t>(v < 1 ? 1 : v > 10000 ? 10000 : v);
}

}  // namespace kestrova::speech
