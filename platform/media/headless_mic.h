#pragma once
// The headless microphone: what a tester "says". A WAV file, or a folder of
// them taken in name order, one per recording the system starts. A single
// file serves every recording; a folder's files serve one recording each,
// then the floor alone. A listening that goes on from answer to answer
// begins a new recording for each answer on its running capture, so there
// too one file is one answer (platform/media/README.md).
//
// Around the spoken file there is always a noise floor of about -60 dBFS,
// never an exact digital zero (the recogniser needs a floor to calibrate
// on): `lead_in_ms` of it before the file, and after the file for as long
// as the capture runs. Zeros inside the file are replaced by floor values;
// every other sample is the file's own. Any capture that is not a
// recording (the noise measurement before a question) gets the floor alone
// and does not use up a file.
//
// The floor restarts from the same state at every capture, so what one
// capture hears depends only on how long it has run, never on how many
// floor samples earlier captures happened to take.
//
// A folder may hold "room.wav": the room itself, which every capture that
// is not a recording hears from its start, over and over, in place of the
// floor alone (a noise measurement of a known level). It is never taken as
// a recording's file.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::media {

class HeadlessMic {
public:
    // `source`: a file or folder (native path); empty for the floor alone.
    void set_source(const std::string& source, uint32_t lead_in_ms);
    // Starts one capture at `rate`.
    void begin(bool recording, uint32_t rate);
    void read(int16_t* out, size_t count);

private:
    int16_t floor_sample();
    // The file's samples at `rate`; false when it cannot be read.
    static bool load_at_rate(const std::string& path, uint32_t rate, std::vector<int16_t>& out);
    std::vector<std::string> files_;
    bool single_file_ = false;
    size_t next_file_ = 0;
    uint32_t lead_in_ms_ = 1000;
    size_t lead_in_left_ = 0;
    std::vector<int16_t> speech_;
    size_t speech_pos_ = 0;
    std::string room_file_;
    std::vector<int16_t> room_;  // resampled for the capture under way; empty: the floor
    size_t room_pos_ = 0;
    static constexpr uint32_t kNoiseSeed = 0x2545F491u;
    uint32_t noise_state_ = kNoiseSeed;
};

// The floor's amplitude: samples lie in [-kFloorPeak, kFloorPeak] without 0.
constexpr int kFloorPeak = 57;

}  // namespace kestrova::media
