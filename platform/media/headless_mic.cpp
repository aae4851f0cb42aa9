/*
 * Produces microphone samples from WAV files and generated noise. set_source lists the files,
 * begin loads what the next capture hears at that capture's rate, and read hands it out sample by
 * sample. The place in the file list lasts from one begin to the next, while play positions and
 * the noise seed start afresh.
 */
#include "platform/media/headless_mic.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "platform/media/riff_wave.h"

namespace kestrova::media {

namespace fs = std::filesystem;

void HeadlessMic::set_source(const std::string& source, uint32_t lead_in_ms) {
    files_.clear();
    next_file_ = 0;
    single_file_ = false;
    lead_in_ms_ = lead_in_ms;
    speech_.clear();
    speech_pos_ = 0;
    lead_in_left_ = 0;
    room_file_.clear();
    room_.clear();
    room_pos_ = 0;
    if (source.empty()) return;
    std::error_code ec;
    if (fs::is_directory(source, ec)) {
        for (const auto& entry : fs::directory_iterator(source, ec)) {
            std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file(ec) || strcasecmp(ext.c_str(), ".wav") != 0) continue;
            // Kept out of the recordings' list: begin loads it only for captures that are not
            // recordings.
            if (strcasecmp(entry.path().filename().string().c_str(), "room.wav") == 0)
                room_file_ = entry.path().string();
            else
                files_.push_back(entry.path().string());
        }
        // Directory iteration has no specified order; sorting makes the sequence of recordings
        // repeatable.
        std::sort(files_.begin(), files_.end());
    } else {
        files_.push_back(source);
        single_file_ = true;
    }
}

int16_t HeadlessMic::floor_sample() {
    // Uniform in [-57, 57] without 0: about 33 RMS, -60 dBFS.
    noise_state_ ^= noise_state_ << 13;
    noise_state_ ^= noise_state_ >> 17;
    noise_state_ ^= noise_state_ << 5;
    // With a peak of 57, remainders 0 to 113 become -57 to 56; shifting 0 and above up by one
    // leaves out zero.
    int v = static_cast<int>(noise_state_ % (2 * kFloorPeak)) - kFloorPeak;
    return static_cast<int16_t>(v >= 0 ? v + 1 : v);
}

bool HeadlessMic::load_at_rate(const std::string& path, uint32_t rate, std::vector<int16_t>& out) {
    std::vector<uint8_t> bytes;
    WaveLayout layout;
    if (!load_wave_file(path, bytes, layout)) return false;
    size_t frames = layout.data_bytes / layout.spec.frame_bytes();
    std::vector<int16_t> mono(frames);
    for (size_t i = 0; i < frames; ++i) mono[i] = read_mono(bytes.data() + layout.data_offset, layout.spec, i);
    out = resample(mono, layout.spec.rate, rate);
    return true;
}

void HeadlessMic::begin(bool recording, uint32_t rate) {
    speech_.clear();
    speech_pos_ = 0;
    lead_in_left_ = 0;
    room_.clear();
    room_pos_ = 0;
    noise_state_ = kNoiseSeed;
    if (!recording) {
        // An unreadable room is heard as the floor.
        if (!room_file_.empty() && !load_at_rate(room_file_, rate, room_)) room_.clear();
        return;
    }
    if (next_file_ >= files_.size()) return;
    const std::string path = files_[next_file_];
    // Advanced before loading, so an unreadable file in a folder still uses up its turn; a single
    // file serves every recording.
    if (!single_file_) ++next_file_;
    if (!load_at_rate(path, rate, speech_)) return;  // an unreadable file is heard as the floor
    // For example, 1000 ms at 22050 Hz gives 22050 floor samples before the speech.
    lead_in_left_ = static_cast<size_t>(uint64_t{lead_in_ms_} * rate / 1000);
}

void HeadlessMic::read(int16_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // The room loops without end, so the branches below run only when none is loaded.
        if (!room_.empty()) {
            const int16_t v = room_[room_pos_];
            room_pos_ = (room_pos_ + 1) % room_.size();
            out[i] = v != 0 ? v : floor_sample();
        } else if (lead_in_left_) {
            --lead_in_left_;
            out[i] = floor_sample();
        } else if (speech_pos_ < speech_.size()) {
            int16_t v = speech_[speech_pos_++];
            // Zeros give way to noise, so the output never holds pure digital silence.
            out[i] = v != 0 ? v : floor_sample();
        } else {
            out[i] = floor_sample();
        }
    }
}

}  // namespace kestrova::media
