#pragma once
// Wave images: a RIFF "WAVE" with its "fmt " and "data" chunks, in memory or
// in a file. Other chunks before "data" are skipped; every size is checked
// against the bytes that are there. This is the one reader of wave headers:
// the players, the course sounds and the authoring kit walk the chunks here
// and differ only in the rules they pass and the formats they accept.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/media/pcm.h"

namespace kestrova::media {

struct WaveLayout {
    PcmSpec spec;
    size_t data_offset = 0;  // from the start of the image
    size_t data_bytes = 0;   // whole frames only
};

// What the chunk walk found: the fields of the "fmt " chunk as they stand
// and where the samples are.
struct WaveChunks {
    uint16_t format_tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint64_t data_offset = 0;
    uint64_t data_bytes = 0;  // as the chunk says, or cut to the end (see cut_long_data)
};

// How strictly a reader walks. The defaults are the players' rules.
struct WaveRules {
    // The format chunk must be the first one, at byte 12.
    bool format_first = false;
    // Largest "fmt " body and largest other chunk skipped before "data".
    uint32_t max_format_bytes = UINT32_MAX;
    uint32_t max_skipped_chunk = UINT32_MAX;
    // Chunks of odd size are followed by a pad byte.
    bool pad_odd_chunks = true;
    // A data chunk that claims more than is there is cut to what is there;
    // otherwise it is refused.
    bool cut_long_data = true;
    // Asked of every format chunk read; a refusal ends the walk.
    std::function<bool(const WaveChunks&)> accept_format;
};

enum class WaveFault {
    none,
    not_riff,          // no "RIFF" ... "WAVE" at the start
    bad_format_chunk,  // "fmt " missing where required, or shorter than 16 bytes
    unsupported_format,
    chunk_too_long,    // a chunk longer than the rules allow
    past_end,          // a chunk runs past the end of the bytes
    data_before_format,
    no_data,
};

// Reads `n` bytes at `offset` of the image into `out`; false when they are
// not all there.
using WaveBytes = std::function<bool(uint64_t offset, void* out, size_t n)>;

// Walks the chunks of an image of `size` bytes up to the start of "data".
WaveFault scan_wave(const WaveBytes& read, uint64_t size, const WaveRules& rules, WaveChunks& chunks);
WaveFault scan_wave(const uint8_t* image, size_t size, const WaveRules& rules, WaveChunks& chunks);

// Parses an image of `size` bytes; false when it is not a PCM wave we play.
// A data chunk that claims more than the image holds is cut to what is there.
bool parse_wave(const uint8_t* image, size_t size, WaveLayout& layout);
// The size a memory image says it has (8 + the RIFF size), for images
// handed over by pointer alone; 0 when it does not start with "RIFF".
size_t riff_image_size(const uint8_t* image);

// Reads a whole wave file (at most `max_bytes`); false when unreadable or
// not a wave.
bool load_wave_file(const std::string& native_path, std::vector<uint8_t>& bytes, WaveLayout& layout,
                    size_t max_bytes = 512u << 20);

// The canonical 44-byte header for `data_bytes` of `spec`.
constexpr size_t kWaveHeaderBytes = 44;
void write_wave_header(uint8_t* out, const PcmSpec& spec, uint32_t data_bytes);
std::vector<uint8_t> wave_header(const PcmSpec& spec, uint32_t data_bytes);

}  // namespace kestrova::media
