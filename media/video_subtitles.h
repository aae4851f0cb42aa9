#pragma once
// The subtitle and translation files of a course video: text read line by
// line, the first line at most 29 characters and every other at most 259
// (a longer line goes on as the next line). A line whose first byte is 0x7F
// begins a segment and gives its start in milliseconds (signed decimal,
// leading blanks skipped, stopping at the first other character); the
// lines up to the next such line are its text, joined as read with their
// line ends ("\r\n" and "\n" both end a line, kept as "\n"). A segment
// whose start reads -1 is left out.
//
// Text before the first segment line belongs to no segment and is left
// out, and a segment without a text line gets an empty text, so starts
// and texts always pair up.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::media {

struct VideoSubtitles {
    std::vector<int32_t> starts;
    std::vector<std::string> texts;  // in the file's code page
};

// False (both lists empty) for a file whose first read gives nothing.
bool parse_video_subtitles(const std::string& bytes, VideoSubtitles& out);
// False for a missing or unreadable file too. `path` is a Windows path.
bool load_video_subtitles(const char* path, VideoSubtitles& out);

// The text of a segment, empty for an index outside the list (a shorter
// translation, an index from an archived screen).
const std::string& subtitle_text(const VideoSubtitles& subtitles, long index);

}  // namespace kestrova::media
