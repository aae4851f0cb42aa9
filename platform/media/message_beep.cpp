// MessageBeep: a short tone of its own voice, one pitch per icon kind, so a
// box is heard without a sound file; a new beep cuts the last one short but
// never a sound the player is playing. Under the headless backend every
// beep is also noted for tests.
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/message_box.h"
#include "platform/media/audio_engine.h"
#include "platform/media/mmsystem.h"

namespace {

using namespace kestrova::media;

constexpr uint32_t kRate = 22050;
constexpr uint32_t kToneMs = 120;

struct Beeps {
    std::mutex m;
    std::vector<UINT> heard;
    std::shared_ptr<PcmVoice> voice;  // guarded by the audio lock
};
Beeps& beeps() {
    static auto* b = new Beeps;
    return *b;
}

double pitch_of(UINT type) {
    if (type == 0xFFFFFFFFu) return 750.0;  // the plain beep
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND: return 440.0;
        case MB_ICONQUESTION: return 660.0;
        case MB_ICONEXCLAMATION: return 587.0;
        case MB_ICONASTERISK: return 880.0;
        default: return 523.0;
    }
}

// A sine with a few milliseconds of fade at each end, so it does not click.
std::shared_ptr<std::vector<uint8_t>> tone(double hz) {
    const uint32_t frames = kRate * kToneMs / 1000, fade = kRate * 5 / 1000;
    auto data = std::make_shared<std::vector<uint8_t>>(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        double gain = 0.25;
        if (i < fade) gain *= static_cast<double>(i) / fade;
        if (frames - i < fade) gain *= static_cast<double>(frames - i) / fade;
        const auto s = static_cast<int16_t>(std::lround(32767.0 * gain * std::sin(2.0 * M_PI * hz * i / kRate)));
        (*data)[2 * i] = static_cast<uint8_t>(s & 0xFF);
        (*data)[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }
    return data;
}

}  // namespace

BOOL MessageBeep(UINT type) {
    if (active_audio_backend() == AudioBackendKind::headless) {
        std::lock_guard g(beeps().m);
        beeps().heard.push_back(type);
    }
    auto data = tone(pitch_of(type));
    Completions done;
    {
        auto lock = lock_audio();
        Beeps& b = beeps();
        if (b.voice) {
            b.voice->flush(done);
            stop_voice(b.voice.get());
        }
        b.voice = std::make_shared<PcmVoice>(PcmSpec{kRate, 1, 16});
        PcmVoice::Block block;
        block.data = data->data();
        block.bytes = data->size();
        block.owned = data;
        b.voice->queue(std::move(block));
        start_voice(b.voice, done);
    }
    run_completions(done);
    return TRUE;
}

namespace kestrova::media {

std::vector<UINT> beeps_heard() {
    std::lock_guard g(beeps().m);
    return beeps().heard;
}

void clear_beeps_heard() {
    std::lock_guard g(beeps().m);
    beeps().heard.clear();
}

}  // namespace kestrova::media
