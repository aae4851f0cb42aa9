// Subtitle files of a course video: any bytes parse without fault, and
// starts and texts always pair up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/video_subtitles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrova::media::VideoSubtitles s;
    kestrova::media::parse_video_subtitles(std::string(reinterpret_cast<const char*>(data), size), s);
    if (s.starts.size() != s.texts.size()) std::abort();
    size_t text = 0;
    for (const auto& t : s.texts) text += t.size();
    if (text > size) std::abort();
    return 0;
}
