#pragma once
// Mono 16-bit PCM sound as the course reads it: a 44-byte RIFF header with
// the samples right after it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::kit {

// Where write_wave puts the first sample byte.
constexpr uint32_t kWaveHeaderBytes = 44;

struct Sound {
    uint32_t rate = 11025;
    std::vector<int16_t> samples;

    // Milliseconds, rounded down.
    uint32_t duration_ms() const { return static_cast<uint32_t>(uint64_t{samples.size()} * 1000 / rate); }
};

// Parses a RIFF WAVE file of mono 16-bit PCM, whatever chunks it holds;
// nothing (with the reason) for any other file.
std::optional<Sound> parse_wave(const std::vector<uint8_t>& bytes, std::string* why = nullptr);
std::vector<uint8_t> write_wave(const Sound& sound);

// Where speech is in the sound: the first and one past the last sample whose
// magnitude reaches the threshold ({0, 0} for silence).
struct SpeechSpan {
    size_t begin = 0, end = 0;
};
SpeechSpan find_speech(const Sound& sound, int threshold = 300);

}  // namespace kestrova::kit
