#pragma once
// Where the wave devices meet the machine. Every player (wave output, the
// sound player, MCI) feeds a PcmVoice into one mix; the wave input takes
// what the capture gives. Two backends:
//   sdl       the machine's sound card through SDL2 audio;
//   headless  playback consumed at the pace of the program clock (so a test
//             that advances the clock plays that much), optionally written
//             to a WAV file; capture from the headless microphone.
// The backend is chosen as the display's is (platform/backend/backend.h):
// the setting, else $KESTROVA_BACKEND, else SDL when a display is there
// and the program clock is not the manual one; a setting of "sdl" takes
// the sound card without a display. When the sound
// card cannot be opened (a machine without one), every sound ends at once.
// A card lost while in use (the sound server stopped, the card unplugged)
// is then as one that cannot be opened: what plays ends at once, the
// capture hands its buffers back and its device answers as a missing one.
//
// One lock guards every device; callbacks to windows and waiters run after
// it is released.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/pcm.h"

namespace kestrova::media {

enum class AudioBackendKind { headless, sdl };

struct AudioSettings {
    std::string backend;        // "headless", "sdl" or empty (see above)
    uint32_t mix_rate = 22050;  // output rate of the mix
    std::string output_file;    // headless: native path of a WAV to write, or empty
    // headless: a WAV file or a folder of them; empty: $KESTROVA_MIC.
    std::string microphone;
    uint32_t lead_in_ms = 1000;  // floor before a recording's file
};

AudioBackendKind choose_audio_backend(const std::string& setting);
// Stops every device and applies new settings (next use starts the backend).
void configure_audio(const AudioSettings& settings);
AudioSettings current_audio_settings();
AudioBackendKind active_audio_backend();

// Completions gathered under the lock, run after it.
using Completions = std::vector<std::function<void()>>;

// One stream of PCM blocks of one format, converted to the mix rate.
class PcmVoice {
public:
    struct Block {
        const uint8_t* data = nullptr;
        size_t bytes = 0;
        std::function<void()> on_done;  // runs outside the lock
        std::shared_ptr<std::vector<uint8_t>> owned;
    };
    explicit PcmVoice(PcmSpec spec) : spec_(spec) {}
    const PcmSpec& spec() const { return spec_; }
    void queue(Block block) { blocks_.push_back(std::move(block)); }
    // Drops every block, gathering their completions.
    void flush(Completions& done);
    bool idle() const { return blocks_.empty(); }
    uint64_t frames_played() const { return frames_played_; }
    void set_frames_played(uint64_t f) { frames_played_ = f; }
    // Adds up to `frames` mix-rate samples to `acc`; returns how many it had.
    size_t render(int32_t* acc, size_t frames, uint32_t mix_rate, float gain, Completions& done);

private:
    PcmSpec spec_;
    std::deque<Block> blocks_;
    size_t block_frame_ = 0;  // frames of the front block already played
    uint64_t frac_ = 0;       // position between frames, in 1/mix_rate units
    uint64_t frames_played_ = 0;
};

// What the wave input is fed: mono 16-bit at the rate the device asked.
class CaptureClient {
public:
    virtual ~CaptureClient() = default;
    virtual uint32_t capture_rate() const = 0;
    // Takes the samples (gain applied); called with the lock held.
    virtual void deliver(const int16_t* samples, size_t count, Completions& done) = 0;
    // The device went away: nothing more will be delivered. Lock held.
    virtual void device_lost(Completions& done) = 0;
};

// The engine lock; device code holds it while it touches shared state.
std::unique_lock<std::mutex> lock_audio();
void run_completions(Completions& done);

// Called with the lock held; `done` gathers completions for the caller to
// run after unlocking. Starting the first voice starts the backend.
void start_voice(const std::shared_ptr<PcmVoice>& voice, Completions& done);
void stop_voice(const PcmVoice* voice);
// A recording (true) takes the headless microphone's next file; any other
// capture gets the floor alone. Returns false when the capture cannot start.
bool start_capture(CaptureClient* client, bool recording, Completions& done);
// The running capture of `client`, a recording, becomes a new recording: the
// student speaks again while the listening goes on. On the headless backend
// the microphone plays its next file after the lead-in (what was due before
// is heard first); a machine's microphone goes on as it is.
void restart_recording(CaptureClient* client, Completions& done);
void stop_capture(CaptureClient* client, Completions& done);
// Stops every device (also run at exit).
void shutdown_audio();
// The machine's sound went away while in use, as when SDL reports its
// devices gone: what plays ends, the capture loses its device, and nothing
// opens again until the audio is configured again. Also how tests take the
// sound away from a headless run. Lock not held.
void lose_audio_devices();
// Brings headless devices up to the program clock's present (lock not held).
void audio_pump();

// Blocks on the program clock until `done()` holds or timeout passes.
bool wait_audio(const std::function<bool()>& done, uint32_t timeout_ms = 0xFFFFFFFFu);
// How long a wait for `frames` at `rate` to play may last: their length and
// a grace, so that a sound card that stops taking samples never hangs a
// synchronous play.
constexpr uint32_t kAudioWaitGraceMs = 2000;
uint32_t audio_wait_limit_ms(uint64_t frames, uint32_t rate);

}  // namespace kestrova::media
