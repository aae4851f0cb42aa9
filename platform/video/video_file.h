#pragma once
// One video file opened for decoding: its picture stream frame by frame,
// positioned in milliseconds from its first frame, and its sound track
// decoded whole. Values from the file are checked before anything uses them
// (a picture of 1 to 4096 pixels a side, a positive frame rate, a picture
// stream present), so a damaged file is refused rather than half-played.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/overlay.h"

namespace kestrova::video {

enum class OpenResult { ok, not_found, invalid };

struct DecodedFrame {
    int64_t pts_ms = -1;  // from the first frame; -1: none
    bool valid() const { return pts_ms >= 0; }
};

class VideoFile {
public:
    VideoFile();
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    OpenResult open(const std::string& native_path);
    int width() const { return width_; }
    int height() const { return height_; }
    double frame_rate() const { return fps_; }
    uint32_t length_ms() const { return length_ms_; }

    // The sound track as mono 16-bit samples at its own rate (empty without
    // one).
    const std::vector<int16_t>& sound() const { return sound_; }
    uint32_t sound_rate() const { return sound_rate_; }

    // Makes the frame shown at `ms` current: the last frame whose time is
    // not after it. Moving forward decodes on; moving back (or far ahead)
    // seeks to an earlier key frame and decodes forward. Returns whether a
    // frame is current.
    bool show_at(uint32_t ms);
    // The time of the current frame, and of the one after it (-1 at the end).
    int64_t current_ms() const { return current_ms_; }
    int64_t next_ms() const { return next_ms_; }
    // Converts the current frame to 0x00RRGGBB at the given size.
    std::shared_ptr<display::OverlayImage> convert(int width, int height);

private:
    struct Impl;
    bool decode_next();  // into the look-ahead frame
    bool seek_before(uint32_t ms);
    std::unique_ptr<Impl> impl_;
    int width_ = 0, height_ = 0;
    double fps_ = 0;
    uint32_t length_ms_ = 0;
    std::vector<int16_t> sound_;
    uint32_t sound_rate_ = 0;
    int64_t current_ms_ = -1, next_ms_ = -1;
};

}  // namespace kestrova::video
