#pragma once
// Streaming sample-rate conversion of 16-bit mono, for the 11025 Hz the
// wave input records to the 16000 Hz the acoustic model was trained on.
// A windowed-sinc interpolator: every output sample is computed from the
// input around its exact position, so no rate pair needs a rational table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrova::speech {

class Resampler {
public:
    Resampler(uint32_t input_rate, uint32_t output_rate);
    // Appends the converted samples of the next input block to out.
    void push(const int16_t* in, size_t count, std::vector<int16_t>& out);
    // Forgets the history (a new utterance).
    void reset();

    static constexpr int kTaps = 24;  // input samples each output is made from

private:
    struct Turn {
        double cos, sin;
    };
    uint32_t in_rate_, out_rate_;
    double cutoff_;               // of the input band, 0..0.5 of the input rate
    std::vector<float> history_;  // input samples not yet fully used
    double position_ = 0.0;       // next output position, in input samples from history_[0]
    // Per tap: the fixed angle between its sine (or window cosines) and the
    // output position's.
    std::array<Turn, kTaps> sinc_turn_{}, window_turn_{}, window_turn2_{};
};

}  // namespace kestrova::speech
