/*
 * Finds the format and the samples in RIFF wave images and writes headers for new ones. The walk
 * in the first scan_wave pulls bytes through a reader callback, and the memory overload wraps a
 * pointer in such a reader. On top of it parse_wave adds the players' format check and cuts the
 * data to whole frames, and load_wave_file feeds it a file's contents. When a walk ends in a
 * fault, chunks may already be partly filled.
 */
#include "platform/media/riff_wave.h"

#include <cstring>
#include <fstream>

#include "platform/base/byte_order.h"

namespace kestrova::media {

namespace {

bool is_id(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// The players accept every plain PCM format chunk our devices take.
bool playable(const WaveChunks& c) {
    return c.format_tag == WAVE_FORMAT_PCM && is_supported(PcmSpec{c.rate, c.channels, c.bits});
}

}  // namespace

WaveFault scan_wave(const WaveBytes& read, uint64_t size, const WaveRules& rules, WaveChunks& chunks) {
    uint8_t head[12];
    // The RIFF size at byte 4 is not consulted; the walk is bounded by size alone.
    if (size < 12 || !read(0, head, 12) || !is_id(head, "RIFF") || !is_id(head + 8, "WAVE"))
        return WaveFault::not_riff;
    bool have_format = false;
    uint64_t pos = 12;
    // A tail shorter than a chunk header ends the walk with no_data.
    while (pos + 8 <= size) {
        uint8_t chunk[8];
        if (!read(pos, chunk, 8)) return WaveFault::past_end;
        uint64_t chunk_size = load_le32(chunk + 4);
        const uint64_t body = pos + 8;
        const bool first = pos == 12;
        if (rules.format_first && first && !is_id(chunk, "fmt ")) return WaveFault::bad_format_chunk;
        // With format_first set, a later "fmt " is skipped like other chunks; without it, a later
        // one replaces the fields of the one before.
        if (is_id(chunk, "fmt ") && (first || !rules.format_first)) {
            if (chunk_size < 16) return WaveFault::bad_format_chunk;
            if (chunk_size > rules.max_format_bytes) return WaveFault::chunk_too_long;
            uint8_t format[16];
            if (body + 16 > size || !read(body, format, 16)) return WaveFault::past_end;
            ByteReader f(format, sizeof format);
            chunks.format_tag = f.u16();
            chunks.channels = f.u16();
            chunks.rate = f.u32();
            f.skip(6);  // byte rate and block size follow from the rest
            chunks.bits = f.u16();
            if (rules.accept_format && !rules.accept_format(chunks)) return WaveFault::unsupported_format;
            have_format = true;
        } else if (is_id(chunk, "data")) {
            if (!have_format) return WaveFault::data_before_format;
            const uint64_t available = size - body;
            if (chunk_size > available) {
                if (!rules.cut_long_data) return WaveFault::past_end;
                chunk_size = available;
            }
            chunks.data_offset = body;
            chunks.data_bytes = chunk_size;
            return WaveFault::none;
        } else if (chunk_size > rules.max_skipped_chunk) {
            return WaveFault::chunk_too_long;
        }
        // Only the body is held against size, so a pad byte may be absent at the very end. An odd
        // body of 5 bytes at 20 moves pos to 26.
        if (body + chunk_size > size) return WaveFault::past_end;
        pos = body + chunk_size + (rules.pad_odd_chunks ? (chunk_size & 1u) : 0u);
    }
    return WaveFault::no_data;
}

WaveFault scan_wave(const uint8_t* image, size_t size, const WaveRules& rules, WaveChunks& chunks) {
    if (!image) return WaveFault::not_riff;
    const auto read = [image, size](uint64_t offset, void* out, size_t n) {
        // Testing offset first keeps size - offset from wrapping around.
        if (offset > size || n > size - offset) return false;
        std::memcpy(out, image + offset, n);
        return true;
    };
    return scan_wave(WaveBytes(read), size, rules, chunks);
}

// Reads up to 8 bytes with no length to check against, so the caller must have that many. A RIFF
// size of 136 gives 144.
size_t riff_image_size(const uint8_t* image) {
    if (!image || !is_id(image, "RIFF")) return 0;
    return size_t{8} + load_le32(image + 4);
}

bool parse_wave(const uint8_t* image, size_t size, WaveLayout& layout) {
    WaveRules rules;
    rules.accept_format = playable;
    WaveChunks c;
    if (scan_wave(image, size, rules, c) != WaveFault::none) return false;
    const PcmSpec spec{c.rate, c.channels, c.bits};
    // playable has passed the format, so the divisor is not zero. With 4-byte frames, 1003 data
    // bytes become 1000.
    const size_t bytes = static_cast<size_t>(c.data_bytes - c.data_bytes % spec.frame_bytes());
    layout = WaveLayout{spec, static_cast<size_t>(c.data_offset), bytes};
    return true;
}

bool load_wave_file(const std::string& native_path, std::vector<uint8_t>& bytes, WaveLayout& layout,
                    size_t max_bytes) {
    std::ifstream in(native_path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    // Covers an empty file and the -1 that tellg gives on failure.
    if (length <= 0) return false;
    // A longer file is read up to max_bytes; parse_wave then cuts a data chunk that reaches past
    // the limit.
    size_t n = static_cast<size_t>(length) < max_bytes ? static_cast<size_t>(length) : max_bytes;
    in.seekg(0);
    bytes.resize(n);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n))) return false;
    return parse_wave(bytes.data(), bytes.size(), layout);
}

void write_wave_header(uint8_t* out, const PcmSpec& spec, uint32_t data_bytes) {
    std::vector<uint8_t> h;
    h.reserve(kWaveHeaderBytes);
    ByteWriter w(h);
    w.bytes("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the data.
    w.u32(data_bytes + 36);
    w.bytes("WAVEfmt ", 8);
    w.u32(16);
    w.u16(WAVE_FORMAT_PCM);
    w.u16(spec.channels);
    w.u32(spec.rate);
    w.u32(spec.rate * spec.frame_bytes());
    w.u16(static_cast<uint16_t>(spec.frame_bytes()));
    w.u16(spec.bits);
    w.bytes("data", 4);
    w.u32(data_bytes);
    // The fields above must add up to exactly kWaveHeaderBytes, since the copy takes that many
    // from h; out needs the same room.
    std::memcpy(out, h.data(), kWaveHeaderBytes);
}

std::vector<uint8_t> wave_header(const PcmSpec& spec, uint32_t data_bytes) {
    std::vector<uint8_t> h(kWaveHeaderBytes);
    write_wave_header(h.data(), spec, data_bytes);
    return h;
}

}  // namespace kestrova::media
