#include "media/video_subtitles.h"

#include <climits>

#include "platform/base/exception_owner.h"
#include "platform/base/exceptions.h"
#include "platform/fs/file.h"

namespace kestrova::media {

namespace {

// One read of at most `limit` characters, as a line reader with a buffer of
// limit + 1 gives it: up to and including the line end, or `limit`
// characters of a longer line. Empty at the end of the bytes.
std::string next_read(const std::string& bytes, size_t& at, size_t limit) {
    std::string out;
    while (at < bytes.size() && out.size() < limit) {
        char c = bytes[at];
        if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            ++at;
            continue;  // the "\n" that follows ends the line
        }
        out.push_back(c);
        ++at;
        if (c == '\n') break;
    }
    return out;
}

int32_t read_start(const std::string& line) {
    size_t i = 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    bool minus = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) minus = line[i++] == '-';
    int64_t v = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        v = v * 10 + (line[i] - '0');
        if (v > INT32_MAX) v = int64_t{INT32_MAX} + 1;  // held, then clamped below
    }
    if (minus) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

bool parse_video_subtitles(const std::string& bytes, VideoSubtitles& out) {
    out = VideoSubtitles{};
    size_t at = 0;
    std::string line = next_read(bytes, at, 29);
    if (line.empty()) return false;
    bool in_segment = false, keep = false;
    for (; !line.empty(); line = next_read(bytes, at, 259)) {
        if (static_cast<unsigned char>(line[0]) == 0x7F) {
            int32_t start = read_start(line);
            in_segment = true;
            keep = start != -1;
            if (keep) {
                out.starts.push_back(start);
                out.texts.emplace_back();
            }
            continue;
        }
        if (in_segment && keep) out.texts.back() += line;
    }
    return true;
}

bool load_video_subtitles(const char* path, VideoSubtitles& out) {
    out = VideoSubtitles{};
    if (!path || !*path) return false;
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
        DWORD length = file.GetLength();
        // A subtitle file is a few kilobytes; a huge one is not read whole.
        if (length > 16u * 1024 * 1024) return false;
        std::string bytes(static_cast<size_t>(length), '\0');
        if (length && file.Read(bytes.data(), length) != length) return false;
        return parse_video_subtitles(bytes, out);
    } catch (CException* raw) {
        CaughtException<CException> e(raw);
        return false;
    }
}

const std::string& subtitle_text(const VideoSubtitles& s, long index) {
    static const std::string empty;
    if (index < 0 || static_cast<size_t>(index) >= s.texts.size()) return empty;
    return s.texts[static_cast<size_t>(index)];
}

}  // namespace kestrova::media
