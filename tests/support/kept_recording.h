#pragma once
// The recording the program keeps of an answer, against what the
// microphone was given: whether it holds the answer whole.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/riff_wave.h"

namespace kestrova::test {

// `count` loud samples (11025 Hz) no stretch of which repeats another,
// none of them 0.
inline std::vector<int16_t> LoudUnlikeItself(size_t count) {
    std::vector<int16_t> v(count);
    uint32_t x = 2463534242u;
    for (int16_t& s : v) {
        x = x * 1103515245u + 12345u;
        s = static_cast<int16_t>((static_cast<int32_t>(x >> 16) - 32768) % 12000);
        if (s == 0) s = 1;
    }
    return v;
}

// A mono 16-bit WAV file at 11025 Hz.
inline void WriteMonoWave(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes =
        media::wave_header(media::PcmSpec{11025, 1, 16}, static_cast<uint32_t>(samples.size() * 2));
    const auto* data = reinterpret_cast<const uint8_t*>(samples.data());
    bytes.insert(bytes.end(), data, data + samples.size() * 2);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Whether `kept` holds `said` whole and in order, as a saved recording's
// treatment leaves it (its mean taken off, one gain, clipped at full
// scale): "" when it does, with `*at` where it starts; else what it holds.
inline std::string HoldsWhole(const std::vector<int16_t>& kept, const std::vector<int16_t>& said, size_t* at) {
    constexpr size_t kRun = 256;
    if (said.size() < kRun) return "the answer is too short to look for";
    double ww = 0;
    for (size_t i = 0; i < kRun; ++i) ww += double(said[i]) * said[i];
    size_t best = kept.size();
    for (size_t o = 0; o + kRun <= kept.size() && best == kept.size(); ++o) {
        double kw = 0, kk = 0;
        for (size_t i = 0; i < kRun; ++i) {
            kw += double(kept[o + i]) * said[i];
            kk += double(kept[o + i]) * kept[o + i];
        }
        if (kw > 0 && kw * kw >= 0.999 * kk * ww) best = o;
    }
    if (best == kept.size())
        return "the answer's start is nowhere in the " + std::to_string(kept.size()) + " samples kept";
    *at = best;
    if (best + said.size() > kept.size())
        return "the kept recording ends " + std::to_string(best + said.size() - kept.size()) +
               " samples before the answer does";
    // kept = gain * said + offset, to within the truncations.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < said.size(); ++i) {
        const double x = said[i], y = kept[best + i];
        if (std::abs(y) >= 32767) continue;
        n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double gain = (n * sxy - sx * sy) / (n * sxx - sx * sx), offset = (sy - gain * sx) / n;
    for (size_t i = 0; i < said.size(); ++i) {
        const double want = gain * said[i] + offset, got = kept[best + i];
        const bool clipped = std::abs(got) >= 32767 && std::abs(want) >= 32765 && (got > 0) == (want > 0);
        if (!clipped && std::abs(got - want) > 2.5)
            return "sample " + std::to_string(i) + " of the answer is kept as " + std::to_string(kept[best + i]) +
                   ", not " + std::to_string(want);
    }
    return "";
}

}  // namespace kestrova::test
