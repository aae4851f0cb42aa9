#pragma once
// Wave images: a RIFF "WAVE" with its "fmt " and "data" chunks, in memory or
// in a file. Other chunks before "data" are skipped; every size is checked
// against the bytes that are there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/pcm.h"

namespace kestrova::media {

struct WaveLayout {
    PcmSpec spec;
    size_t data_offset = 0;  // from the start of the image
    size_t data_bytes = 0;   // whole frames only
};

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

// A canonical 44-byte header for `data_bytes` of `spec`.
std::vector<uint8_t> wave_header(const PcmSpec& spec, uint32_t data_bytes);

}  // namespace kestrova::media
