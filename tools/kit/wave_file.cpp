/*
 * Reads and writes mono 16-bit PCM waves and finds where speech lies in them. Chunk scanning and
 * header layout are left to the media code; this side sets the rules, converts samples and words
 * the faults.
 */
#include "tools/kit/wave_file.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/byte_order.h"
#include "platform/media/riff_wave.h"
#include "tools/kit/byte_writer.h"

namespace kestrova::kit {
namespace {

const char* reason(media::WaveFault fault) {
    switch (fault) {
        case media::WaveFault::none: return "";
        case media::WaveFault::not_riff: return "not a RIFF WAVE file";
        case media::WaveFault::bad_format_chunk:
        case media::WaveFault::unsupported_format: return "not mono 16-bit PCM";
        case media::WaveFault::data_before_format: return "samples before the format";
        case media::WaveFault::no_data: return "no sample data";
        case media::WaveFault::chunk_too_long:
        case media::WaveFault::past_end: break;
    }
    // Reached by the two cases that break, and by a value outside the enumeration.
    return "a chunk runs past the end of the file";
}

}  // namespace

std::optional<Sound> parse_wave(const std::vector<uint8_t>& b, std::string* why) {
    media::WaveRules rules;
    // The kit writes what it reads again: a sound cut short is refused.
    rules.cut_long_data = false;
    rules.accept_format = [](const media::WaveChunks& c) {
        return c.format_tag == WAVE_FORMAT_PCM && c.channels == 1 && c.bits == 16;
    };
    media::WaveChunks chunks;
    if (const auto fault = media::scan_wave(b.data(), b.size(), rules, chunks); fault != media::WaveFault::none) {
        if (why) *why = reason(fault);
        return std::nullopt;
    }
    Sound sound;
    sound.rate = chunks.rate;
    ByteReader samples(b.data() + chunks.data_offset, static_cast<size_t>(chunks.data_bytes));
    // Two bytes make a sample, so an odd last byte is dropped: 5 bytes give 2 samples.
    sound.samples.resize(samples.size() / 2);
    for (int16_t& s : sound.samples) s = samples.i16();
    return sound;
}

std::vector<uint8_t> write_wave(const Sound& sound) {
    const uint32_t data_bytes = static_cast<uint32_t>(sound.samples.size() * 2);
    ByteWriter w;
    w.append(media::wave_header(media::PcmSpec{sound.rate, 1, 16}, data_bytes));
    for (int16_t s : sound.samples) w.i16(s);
    return std::move(w.bytes());
}

// Trims quiet samples from both ends and leaves quiet ones inside alone. With threshold 10, the
// samples 0, 3, -50, 2, 60, 1 give begin 2 and end 5; end is one past the last loud sample. A
// sound with nothing loud returns the default span.
SpeechSpan find_speech(const Sound& sound, int threshold) {
    SpeechSpan span;
    const auto& s = sound.samples;
    size_t i = 0;
    while (i < s.size() && std::abs(s[i]) < threshold) ++i;
    if (i == s.size()) return span;
    // Sample i is loud, so the backward scan stops at i + 1 at the latest and the span is not
    // empty.
    size_t j = s.size();
    while (j > i && std::abs(s[j - 1]) < threshold) --j;
    span.begin = i;
    span.end = j;
    return span;
}

}  // namespace kestrova::kit
