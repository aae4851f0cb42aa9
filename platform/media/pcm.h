#pragma once
// PCM sample layouts the devices accept and the conversions between them.
// Everything inside the audio path is mono 16-bit; devices convert at their
// edges, so a stream at the mix rate passes bit for bit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/media/mmsystem.h"

namespace kestrova::media {

struct PcmSpec {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t frame_bytes() const { return uint32_t{channels} * (bits / 8u); }
    bool operator==(const PcmSpec&) const = default;
};

// The rates, channel counts and widths our devices take.
bool is_supported(const PcmSpec& spec);
// A WAVEFORMATEX that is plain PCM, consistent (block and byte rate) and
// supported; fills `spec` with the sample layout it describes.
bool spec_from_format(const WAVEFORMATEX* format, PcmSpec& spec);

// The mono 16-bit value of frame `index` of `data` (channels averaged, 8-bit
// widened). The caller keeps index in range.
int16_t read_mono(const uint8_t* data, const PcmSpec& spec, size_t index);
// Writes one mono value as a frame of `spec` (every channel the same).
void write_frame(uint8_t* out, const PcmSpec& spec, int16_t value);

// Whole-buffer rate change of mono samples by linear interpolation; equal
// rates copy.
std::vector<int16_t> resample(const std::vector<int16_t>& in, uint32_t from_rate, uint32_t to_rate);

// Scales by a gain; 1.0 leaves every sample as it is.
inline int16_t apply_gain(int32_t sample, float gain) {
    if (gain == 1.0f) return static_cast<int16_t>(sample);
    float v = static_cast<float>(sample) * gain;
    if (v > 32767.f) v = 32767.f;
    if (v < -32768.f) v = -32768.f;
    return static_cast<int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
}

}  // namespace kestrova::media
