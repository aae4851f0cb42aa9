#pragma once
// Finds one utterance in a stream of 16 kHz samples by energy: speech
// begins when three 10 ms frames in a row stand 12 dB above the tracked
// noise, and ends after the trailing silence (TSCount ms) or at 10 s. The
// utterance handed on keeps 300 ms from before speech and 200 ms after it;
// once those 200 ms are quiet the cut is known unless speech comes back, so
// the listener may start on it while the rest of the silence runs out.
// Time is counted in samples, so the same stream always cuts the same way.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrova::speech {

class VoiceActivity {
public:
    // settles: 200 ms of quiet after speech long enough to keep; the cut
    // is settled_cut() unless speech comes back before the end.
    enum class Event { none, begins, settles, ends, dropped };

    VoiceActivity();
    void reset(int32_t noise_level_cdb, uint32_t trailing_ms);
    // Feeds samples; stops at the first event and says how many were used.
    Event feed(const int16_t* samples, size_t count, size_t* used);
    // The utterance after Event::ends (16 kHz).
    const std::vector<int16_t>& utterance() const { return utterance_; }
    // The utterance as Event::ends will hand it if no speech follows.
    std::vector<int16_t> settled_cut() const;
    bool in_speech() const { return in_speech_; }
    // Level of the last whole frame, in hundredths of a decibel.
    int32_t last_level() const { return last_level_; }

private:
    Event frame(const int16_t* f);

    std::vector<int16_t> pending_;    // less than a frame
    std::vector<int16_t> preroll_;    // last frames before speech
    std::vector<int16_t> utterance_;
    double noise_db_ = -60.0;
    int loud_run_ = 0;
    int quiet_frames_ = 0;
    int speech_frames_ = 0;
    size_t last_loud_end_ = 0;
    uint32_t trailing_ms_ = 500;
    bool in_speech_ = false;
    int32_t last_level_ = -7200;
};

}  // namespace kestrova::speech
