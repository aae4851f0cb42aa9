// The clean-up of a recorded utterance: mean removal, cutting to the speech,
// normalising its level.
#include "media/reco_owner.h"

#include <cstdlib>
#include <vector>

#include "media/reco_wrapper.h"

// Works on sums of absolute sample values over 20 ms windows, 220 samples at 11025 Hz. The
// quietest window stands for the background, and a window counts as speech once it passes a tenth
// of the way from the quietest to the loudest.
BOOL CRecoOwner::FindSpeech(const short* samples, DWORD count, int marginMs, DWORD rate, LONG& start, LONG& length) {
    if (rate == 0) rate = 11025;
    const LONG w = static_cast<LONG>(rate * 20 / 1000);
    const LONG m = static_cast<LONG>(rate) * marginMs / 1000;
    const LONG n = static_cast<LONG>(count);
    if (!samples || w <= 0 || n <= 0) return FALSE;
    auto windowSum = [&](LONG from, LONG to) {  // [from, to)
        int64_t s = 0;
        for (LONG i = from < 0 ? 0 : from; i < to && i < n; ++i) s += std::abs(static_cast<int>(samples[i]));
        return s;
    };
    int64_t smallest = static_cast<int64_t>(w) * 32767, largest = 0;
    for (LONG at = 0; at < n; at += w) {
        int64_t s = windowSum(at, at + w);
        // Only whole windows may set the minimum: a short last window sums fewer samples and would
        // pass for silence. Fewer samples than one window leave `smallest` at its start value, so
        // the test below gives FALSE.
        if (at + w <= n && s < smallest) smallest = s;
        if (s > largest) largest = s;
    }
    if (smallest >= largest) return FALSE;
    // With 220-sample windows, a background averaging 10 sums to 2200 and a loudest window
    // averaging 1010 to 222200: the threshold is 24200, an average of 110.
    const int64_t threshold = smallest + (largest - smallest) / 10;
    LONG first = -1;
    for (LONG at = 0; at < n; at += w)
        if (windowSum(at, at + w) > threshold) {
            first = at;
            break;
        }
    LONG last = -1;
    // The windows are laid from the end here, so `last` is the final sample of the last loud
    // window and `length` counts it.
    for (LONG at = n - 1; at >= 0; at -= w)
        if (windowSum(at - w + 1, at + 1) > threshold) {
            last = at;
            break;
        }
    if (first < 0 || last <= first) return FALSE;
    first -= m;
    last += m;
    start = first;
    length = last - first + 1;
    return TRUE;
}

void CRecoOwner::TrimRecording(CReco2& reco, int marginMs) {
    short* samples = nullptr;
    DWORD count = 0, rate = 0;
    WORD bytes = 0;
    if (!reco.GetRecordedSamples(samples, count, rate, bytes) || bytes != 2 || count == 0) return;
    int64_t sum = 0;
    for (DWORD i = 0; i < count; ++i) sum += samples[i];
    const int mean = static_cast<int>(sum / static_cast<int64_t>(count));
    for (DWORD i = 0; i < count; ++i) {
        int v = samples[i] - mean;
        samples[i] = static_cast<short>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
    LONG start = 0, length = 0;
    if (!FindSpeech(samples, count, marginMs, rate, start, length)) return;
    // SetSampleCount caps the length at the ring's size, so the copy back can't overrun it. A
    // separate buffer is needed because a negative start would overwrite samples not yet read;
    // places outside the old `count` become silence.
    std::vector<short> cut(static_cast<size_t>(reco.SetSampleCount(static_cast<DWORD>(length))));
    for (size_t i = 0; i < cut.size(); ++i) {
        LONG from = start + static_cast<LONG>(i);
        cut[i] = from >= 0 && from < static_cast<LONG>(count) ? samples[from] : 0;
    }
    std::copy(cut.begin(), cut.end(), samples);
}

void CRecoOwner::Normalize(short* samples, DWORD count, int percent, int tolerancePerMille, int rounds) {
    if (!samples || count == 0) return;
    const double target = static_cast<double>(percent * 32767 / 100);
    const double allowed = static_cast<double>(tolerancePerMille) * count / 1000.0;
    // Starting from 1 keeps the divisions below defined for an all-zero recording.
    int peak = 1;
    for (DWORD i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    double low = std::max(target / peak, 0.01);
    double high = 65534.0 / peak;
    double gain = low;
    if (tolerancePerMille != 0) {
        for (int k = 0; k < rounds; ++k) {
            double middle = (low + high) / 2;
            // A peak of 10000 with 70 percent gives low 2.29 and high 6.55. The first middle,
            // 4.42, sends every sample beyond 5185 past the target; too many of those lower the
            // high end.
            int limit = static_cast<int>(target / middle);
            DWORD over = 0;
            for (DWORD i = 0; i < count; ++i)
                if (samples[i] > limit || samples[i] < -limit) ++over;
            if (over > allowed)
                high = middle;
            else
                low = middle;
        }
        gain = (low + high) / 2;
    }
    // Samples the gain would carry past 16 bits are pinned instead of wrapping: at gain 3.89 the
    // limit is 8423.
    const int limit = gain > 1.0 ? static_cast<int>(32767 / gain) : 32767;
    for (DWORD i = 0; i < count; ++i) {
        int s = samples[i];
        if (s > limit)
            samples[i] = 32767;
        else if (s < -limit)
            samples[i] = -32767;
        else
            samples[i] = static_cast<short>(s * gain);
    }
}

void CRecoOwner::NormalizeRecording(CReco2& reco, int percent, int tolerancePerMille, int rounds) {
    short* samples = nullptr;
    DWORD count = 0, rate = 0;
    WORD bytes = 0;
    if (!reco.GetRecordedSamples(samples, count, rate, bytes) || bytes != 2) return;
    Normalize(samples, count, percent, tolerancePerMille, rounds);
}
