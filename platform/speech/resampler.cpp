#include "platform/speech/resampler.h"

#include <algorithm>
#include <cmath>

namespace kestrova::speech {

namespace {
constexpr int kHalfTaps = 12;  // input samples each side of the output position
static_assert(2 * kHalfTaps == Resampler::kTaps);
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
    // The taps lie a whole number of input samples apart, so each one's sine
    // and cosines are the output position's turned by a fixed angle: those
    // angles' sines and cosines are worked out once here.
    const double sinc_step = kPi * 2.0 * cutoff_;
    const double window_step = kPi / kHalfTaps;
    for (int j = 0; j < kTaps; ++j) {
        const int offset = j - (kHalfTaps - 1);  // k - centre
        sinc_turn_[static_cast<size_t>(j)] = {std::cos(sinc_step * offset), std::sin(sinc_step * offset)};
        const double w = window_step * (kHalfTaps - offset);
        window_turn_[static_cast<size_t>(j)] = {std::cos(w), std::sin(w)};
        window_turn2_[static_cast<size_t>(j)] = {std::cos(2 * w), std::sin(2 * w)};
    }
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
        const int centre = static_cast<int>(std::floor(position_));
        const double frac = position_ - centre;
        // The angles at the position itself; a tap o samples on has the sinc
        // sine sin(a - o*s) and the window cosine cos(b + (half - o)*w).
        const double a = kPi * 2.0 * cutoff_ * frac;
        const double b = kPi / kHalfTaps * frac;
        const double sa = std::sin(a), ca = std::cos(a);
        const double sb = std::sin(b), cb = std::cos(b);
        const double sb2 = std::sin(2 * b), cb2 = std::cos(2 * b);
        const float* h = history_.data() + (centre - (kHalfTaps - 1));
        double acc = 0.0;
        for (int j = 0; j < kTaps; ++j) {
            const int offset = j - (kHalfTaps - 1);
            double d = position_ - (centre + offset);
            double s, wnd;
            if (offset == 0 || offset == 1) {
                // The two taps nearest the position: sin(pi x)/(pi x) near
                // x = 0 needs the sine itself, not a difference of products.
                s = sinc(2.0 * cutoff_ * d);
                wnd = blackman(d, kHalfTaps);
            } else {
                const auto [cs, ss] = sinc_turn_[static_cast<size_t>(j)];
                const double x = 2.0 * cutoff_ * d;
                s = (sa * cs - ca * ss) / (kPi * x);
                const auto [cw, sw] = window_turn_[static_cast<size_t>(j)];
                const auto [cw2, sw2] = window_turn2_[static_cast<size_t>(j)];
                wnd = 0.42 - 0.5 * (cb * cw - sb * sw) + 0.08 * (cb2 * cw2 - sb2 * sw2);
            }
            acc += h[j] * gain * s * wnd;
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
