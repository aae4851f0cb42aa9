#include "platform/speech/resampler.h"

#include <algorithm>
#include <cmath>

namespace kestrova::speech {

namespace {
constexpr int kHalfTaps = 12;  // input samples each side of the output position
constexpr double kPi = 3.14159265358979323846;

double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }
double blackman(double x, double half) {
    double t = (x + half) / (2 * half);
    return 0.42 - 0.5 * std::cos(2 * kPi * t) + 0.08 * std::cos(4 * kPi * t);
}
}  // namespace

Resampler::Resampler(uint32_t input_rate, uint32_t output_rate)
    : in_rate_(input_rate ? input_rate : 1), out_rate_(output_rate ? output_rate : 1) {
    // Keep below both Nyquist limits, with a little room for the window.
    cutoff_ = 0.45 * std::min(1.0, static_cast<double>(out_rate_) / in_rate_);
    reset();
}

void Resampler::reset() {
    // Start as if preceded by silence so the first samples come out at once.
    history_.assign(kHalfTaps, 0.0f);
    position_ = kHalfTaps;
}

void Resampler::push(const int16_t* in, size_t count, std::vector<int16_t>& out) {
    history_.insert(history_.end(), in, in + count);
    const double step = static_cast<double>(in_rate_) / out_rate_;
    const double gain = 2.0 * cutoff_;
    while (position_ + kHalfTaps < static_cast<double>(history_.size())) {
        int centre = static_cast<int>(std::floor(position_));
        double acc = 0.0;
        for (int k = centre - kHalfTaps + 1; k <= centre + kHalfTaps; ++k) {
            double d = position_ - k;
            acc += history_[static_cast<size_t>(k)] * gain * sinc(2.0 * cutoff_ * d) * blackman(d, kHalfTaps);
        }
        long v = std::lround(acc);
        out.push_back(static_cast<int16_t>(std::clamp(v, -32768L, 32767L)));
        position_ += step;
    }
    // Drop what no later output can reach.
    size_t keep_from = static_cast<size_t>(std::max(0.0, std::floor(position_) - kHalfTaps));
    if (keep_from > 0) {
        history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(keep_from));
        position_ -= static_cast<double>(keep_from);
    }
}

}  // namespace kestrova::speech
