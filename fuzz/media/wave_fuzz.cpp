// Arbitrary bytes through the wave reader under each reader's rules: the
// players' (then every sample frame of the layout), the course sounds'
// (read piecewise, as from a file) and the kit's strict ones. Whatever is
// accepted must lie inside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/media/riff_wave.h"

using namespace kestrova::media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveLayout layout;
    if (parse_wave(data, size, layout)) {
        if (layout.data_offset > size || layout.data_bytes > size - layout.data_offset ||
            layout.data_bytes % layout.spec.frame_bytes() != 0)
            __builtin_trap();
        volatile int32_t sum = 0;
        const size_t frames = layout.data_bytes / layout.spec.frame_bytes();
        for (size_t i = 0; i < frames; ++i) sum = sum + read_mono(data + layout.data_offset, layout.spec, i);
    }

    WaveRules course;
    course.format_first = true;
    course.max_format_bytes = 565;
    course.max_skipped_chunk = 550;
    course.pad_odd_chunks = false;
    const auto piecewise = [data, size](uint64_t offset, void* out, size_t n) {
        if (offset > size || n > size - offset) return false;
        std::memcpy(out, data + offset, n);
        return true;
    };
    WaveRules strict;
    strict.cut_long_data = false;
    for (const WaveRules* rules : {&course, &strict}) {
        WaveChunks chunks;
        if (scan_wave(WaveBytes(piecewise), size, *rules, chunks) != WaveFault::none) continue;
        if (chunks.data_offset > size || chunks.data_bytes > size - chunks.data_offset) __builtin_trap();
    }
    return 0;
}
