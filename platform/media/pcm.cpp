/*
 * Turns PCM frames of the device layouts into mono 16-bit samples and back, and changes the rate
 * of such samples. read_mono and write_frame check nothing themselves, so a layout must pass
 * is_supported, directly or through spec_from_format, before it reaches them. No state is kept
 * between calls.
 */
#include "platform/media/pcm.h"

#include <cstring>

namespace kestrova::media {

bool is_supported(const PcmSpec& spec) {
    return (spec.channels == 1 || spec.channels == 2) && (spec.bits == 8 || spec.bits == 16) &&
           spec.rate >= 4000 && spec.rate <= 96000;
}

bool spec_from_format(const WAVEFORMATEX* format, PcmSpec& spec) {
    if (!format || format->wFormatTag != WAVE_FORMAT_PCM) return false;
    PcmSpec s{format->nSamplesPerSec, format->nChannels, format->wBitsPerSample};
    if (!is_supported(s)) return false;
    // The support check comes first, so a frame is 1 to 4 bytes and the byte rate, at most 384000,
    // can't overflow.
    if (format->nBlockAlign != s.frame_bytes() || format->nAvgBytesPerSec != s.rate * s.frame_bytes()) return false;
    spec = s;
    return true;
}

int16_t read_mono(const uint8_t* data, const PcmSpec& spec, size_t index) {
    const uint8_t* p = data + index * spec.frame_bytes();
    int32_t sum = 0;
    for (unsigned c = 0; c < spec.channels; ++c) {
        if (spec.bits == 8) {
            // Unsigned 8-bit samples centre on 128: 0 becomes -32768 and 255 becomes 32512.
            sum += (static_cast<int32_t>(p[c]) - 128) * 256;
        } else {
            int16_t v;
            std::memcpy(&v, p + 2 * c, 2);  // images may sit at odd offsets
            sum += v;
        }
    }
    return static_cast<int16_t>(sum / spec.channels);
}

void write_frame(uint8_t* out, const PcmSpec& spec, int16_t value) {
    for (unsigned c = 0; c < spec.channels; ++c) {
        if (spec.bits == 8) {
            out[c] = static_cast<uint8_t>((value >> 8) + 128);
        } else {
            std::memcpy(out + 2 * c, &value, 2);
        }
    }
}

std::vector<int16_t> resample(const std::vector<int16_t>& in, uint32_t from_rate, uint32_t to_rate) {
    if (from_rate == to_rate || in.empty() || from_rate == 0 || to_rate == 0) return in;
    size_t n = static_cast<size_t>(static_cast<uint64_t>(in.size()) * to_rate / from_rate);
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t pos = static_cast<uint64_t>(i) * from_rate;  // in units of 1/to_rate source frames
        // k stays inside the input because i < n. Going from rate 1 to 2 with three samples, i = 5
        // gives k = 2 and frac = 1; no neighbour follows, so the last sample is held.
        size_t k = static_cast<size_t>(pos / to_rate);
        uint64_t frac = pos % to_rate;
        int32_t a = in[k];
        int32_t b = k + 1 < in.size() ? in[k + 1] : a;
        out[i] = static_cast<int16_t>(a + (b - a) * static_cast<int64_t>(frac) / static_cast<int64_t>(to_rate));
    }
    return out;
}

}  // namespace kestrova::media
