#include "tools/kit/wave_file.h"

#include <cstdlib>
#include <cstring>

#include "tools/kit/byte_writer.h"

namespace kestrova::kit {
namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

bool fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

}  // namespace

std::optional<Sound> parse_wave(const std::vector<uint8_t>& b, std::string* why) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        fail(why, "not a RIFF WAVE file");
        return std::nullopt;
    }
    Sound sound;
    bool have_format = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint32_t size = le32(b, at + 4);
        const size_t body = at + 8;
        if (size > b.size() - body) {
            fail(why, "a chunk runs past the end of the file");
            return std::nullopt;
        }
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || le16(b, body) != 1 || le16(b, body + 2) != 1 || le16(b, body + 14) != 16) {
                fail(why, "not mono 16-bit PCM");
                return std::nullopt;
            }
            sound.rate = le32(b, body + 4);
            have_format = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (!have_format) {
                fail(why, "samples before the format");
                return std::nullopt;
            }
            sound.samples.resize(size / 2);
            for (size_t i = 0; i < sound.samples.size(); ++i)
                sound.samples[i] = static_cast<int16_t>(le16(b, body + 2 * i));
            return sound;
        }
        at = body + size + (size & 1);
    }
    fail(why, "no sample data");
    return std::nullopt;
}

std::vector<uint8_t> write_wave(const Sound& sound) {
    const uint32_t data_bytes = static_cast<uint32_t>(sound.samples.size() * 2);
    ByteWriter w;
    w.text("RIFF");
    w.u32(36 + data_bytes);
    w.text("WAVEfmt ");
    w.u32(16);
    w.u16(1);
    w.u16(1);
    w.u32(sound.rate);
    w.u32(sound.rate * 2);
    w.u16(2);
    w.u16(16);
    w.text("data");
    w.u32(data_bytes);
    for (int16_t s : sound.samples) w.u16(static_cast<uint16_t>(s));
    return std::move(w.bytes());
}

SpeechSpan find_speech(const Sound& sound, int threshold) {
    SpeechSpan span;
    const auto& s = sound.samples;
    size_t i = 0;
    while (i < s.size() && std::abs(s[i]) < threshold) ++i;
    if (i == s.size()) return span;
    size_t j = s.size();
    while (j > i && std::abs(s[j - 1]) < threshold) --j;
    span.begin = i;
    span.end = j;
    return span;
}

}  // namespace kestrova::kit
