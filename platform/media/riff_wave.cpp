#include "platform/media/riff_wave.h"

#include <cstring>
#include <fstream>

namespace kestrova::media {

namespace {
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
}  // namespace

size_t riff_image_size(const uint8_t* image) {
    if (!image || std::memcmp(image, "RIFF", 4) != 0) return 0;
    return size_t{8} + le32(image + 4);
}

bool parse_wave(const uint8_t* image, size_t size, WaveLayout& layout) {
    if (!image || size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
        return false;
    bool have_fmt = false;
    PcmSpec spec;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const uint8_t* chunk = image + pos;
        uint32_t chunk_size = le32(chunk + 4);
        size_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunk_size < 16 || body + 16 > size) return false;
            if (le16(image + body) != WAVE_FORMAT_PCM) return false;
            spec.channels = le16(image + body + 2);
            spec.rate = le32(image + body + 4);
            spec.bits = le16(image + body + 14);
            if (!is_supported(spec)) return false;
            have_fmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_fmt) return false;
            size_t available = size - body;
            size_t bytes = chunk_size < available ? chunk_size : available;
            bytes -= bytes % spec.frame_bytes();
            layout = WaveLayout{spec, body, bytes};
            return true;
        }
        // Chunks are padded to even sizes.
        uint64_t next = static_cast<uint64_t>(body) + chunk_size + (chunk_size & 1u);
        if (next > size) return false;
        pos = static_cast<size_t>(next);
    }
    return false;
}

bool load_wave_file(const std::string& native_path, std::vector<uint8_t>& bytes, WaveLayout& layout,
                    size_t max_bytes) {
    std::ifstream in(native_path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    if (length <= 0) return false;
    size_t n = static_cast<size_t>(length) < max_bytes ? static_cast<size_t>(length) : max_bytes;
    in.seekg(0);
    bytes.resize(n);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n))) return false;
    return parse_wave(bytes.data(), bytes.size(), layout);
}

std::vector<uint8_t> wave_header(const PcmSpec& spec, uint32_t data_bytes) {
    std::vector<uint8_t> h;
    h.reserve(44);
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    put32(h, data_bytes + 36);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(h, 16);
    put16(h, WAVE_FORMAT_PCM);
    put16(h, spec.channels);
    put32(h, spec.rate);
    put32(h, spec.rate * spec.frame_bytes());
    put16(h, static_cast<uint16_t>(spec.frame_bytes()));
    put16(h, spec.bits);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    put32(h, data_bytes);
    return h;
}

}  // namespace kestrova::media
