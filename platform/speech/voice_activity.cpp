/*
 * Cuts utterances out of a sample stream with a small state machine driven by frame energy. feed()
 * gathers samples into whole frames and frame() judges each one, first against a tracked noise
 * floor, then by counting loud and quiet frames inside speech. The finished cut stays in
 * utterance_ until the next utterance begins or reset() is called, so a caller takes it before
 * feeding on.
 */
#include "platform/speech/voice_activity.h"

#include <algorithm>

#include "platform/speech/signal_level.h"

namespace kestrova::speech {

namespace {
constexpr size_t kFrame = 160;  // 10 ms at 16 kHz
constexpr size_t kPreroll = 30 * kFrame;
constexpr size_t kTail = 20 * kFrame;
constexpr size_t kMaxUtterance = 1000 * kFrame;  // 10 s
constexpr double kSpeechMargin = 12.0;           // dB above the noise
constexpr double kLowestThreshold = -50.0;        // dBFS; quieter is never speech
constexpr int kMinSpeechFrames = 15;              // shorter bursts are clicks
}  // namespace

// -4200 on the level scale is -60 dBFS.
VoiceActivity::VoiceActivity() { reset(-4200, 500); }

void VoiceActivity::reset(int32_t noise_level_cdb, uint32_t trailing_ms) {
    pending_.clear();
    preroll_.clear();
    utterance_.clear();
    // A noise floor set too high would leave the engine deaf: the tracker
    // starts from it but never above -45 dBFS and then follows the room.
    noise_db_ = std::min(level_to_dbfs(noise_level_cdb), -45.0);
    loud_run_ = quiet_frames_ = speech_frames_ = 0;
    last_loud_end_ = 0;
    trailing_ms_ = trailing_ms ? trailing_ms : 500;
    in_speech_ = false;
}

std::vector<int16_t> VoiceActivity::settled_cut() const {
    size_t end = std::min(utterance_.size(), last_loud_end_ + kTail);
    return std::vector<int16_t>(utterance_.begin(), utterance_.begin() + static_cast<std::ptrdiff_t>(end));
}

VoiceActivity::Event VoiceActivity::feed(const int16_t* samples, size_t count, size_t* used) {
    size_t i = 0;
    Event e = Event::none;
    while (i < count && e == Event::none) {
        // A frame may span several calls: the remainder waits in pending_, so block sizes do not
        // change the result.
        size_t take = std::min(kFrame - pending_.size(), count - i);
        pending_.insert(pending_.end(), samples + i, samples + i + take);
        i += take;
        if (pending_.size() == kFrame) {
            e = frame(pending_.data());
            pending_.clear();
        }
    }
    if (used) *used = i;
    return e;
}

VoiceActivity::Event VoiceActivity::frame(const int16_t* f) {
    last_level_ = block_level(f, kFrame);
    double db = level_to_dbfs(last_level_);
    // With noise at -60 dBFS the threshold is -48; at -70 it would be -58, so the fixed -50
    // applies.
    double threshold = std::max(noise_db_ + kSpeechMargin, kLowestThreshold);
    if (!in_speech_) {
        // Noise follows quiet frames quickly down and slowly up.
        if (db < noise_db_)
            noise_db_ += 0.3 * (db - noise_db_);
        else if (db < threshold)
            noise_db_ += 0.02 * (db - noise_db_);
        preroll_.insert(preroll_.end(), f, f + kFrame);
        if (preroll_.size() > kPreroll) preroll_.erase(preroll_.begin(), preroll_.end() - kPreroll);
        loud_run_ = db > threshold ? loud_run_ + 1 : 0;
        if (loud_run_ < 3) return Event::none;
        in_speech_ = true;
        // The pre-roll already holds the loud frames that triggered the start, so they are not
        // appended again.
        utterance_ = preroll_;
        preroll_.clear();
        speech_frames_ = loud_run_;
        quiet_frames_ = 0;
        last_loud_end_ = utterance_.size();
        return Event::begins;
    }
    utterance_.insert(utterance_.end(), f, f + kFrame);
    // Staying in speech takes 4 dB less than starting it, so soft syllables do not count as
    // silence.
    if (db > threshold - 4.0) {
        ++speech_frames_;
        quiet_frames_ = 0;
        last_loud_end_ = utterance_.size();
    } else {
        ++quiet_frames_;
    }
    bool ended = static_cast<uint32_t>(quiet_frames_) * 10 >= trailing_ms_;
    if (!ended && utterance_.size() < kMaxUtterance) {
        // Equality makes this fire once per quiet run, at its 20th frame. With trailing_ms_ of 200
        // or less the end comes first and settles is not reported.
        bool settled = static_cast<size_t>(quiet_frames_) * kFrame == kTail && speech_frames_ >= kMinSpeechFrames;
        return settled ? Event::settles : Event::none;
    }
    in_speech_ = false;
    loud_run_ = 0;
    if (speech_frames_ < kMinSpeechFrames) {
        utterance_.clear();
        return Event::dropped;
    }
    // The same bound as settled_cut(), so a cut taken at settles matches this one if no speech
    // followed.
    utterance_.resize(std::min(utterance_.size(), last_loud_end_ + kTail));
    return Event::ends;
}

}  // namespace kestrova::speech
