// The sound player: one sound at a time, from a file or a memory image,
// waiting for its end or not; a new sound (or none) silences the last.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "platform/fs/native_file.h"
#include "platform/media/audio_engine.h"
#include "platform/media/mmsystem.h"
#include "platform/media/riff_wave.h"

namespace {

using namespace kestrova::media;

struct Player {
    std::shared_ptr<PcmVoice> voice;
    std::shared_ptr<std::atomic<bool>> finished;
};
// Guarded by the audio lock.
Player& player() {
    static auto* p = new Player;
    return *p;
}

void silence_locked(Completions& done) {
    Player& p = player();
    if (!p.voice) return;
    p.voice->flush(done);
    stop_voice(p.voice.get());
    p.voice.reset();
}

bool playing_locked() {
    Player& p = player();
    return p.voice && !p.finished->load();
}

// The wave's frames, copied: the caller may change or free its image as
// soon as we return (the sound object writes headers into its own).
bool load_sound(LPCSTR sound, DWORD flags, std::shared_ptr<std::vector<uint8_t>>& data, PcmSpec& spec) {
    std::vector<uint8_t> bytes;
    WaveLayout layout;
    const uint8_t* image;
    if (flags & SND_MEMORY) {
        image = reinterpret_cast<const uint8_t*>(sound);
        size_t size = riff_image_size(image);
        if (!parse_wave(image, size, layout)) return false;
    } else {
        if (flags & SND_ALIAS) return false;  // no system sounds are installed here
        std::string native = kestrova::fs::native_path(sound);
        if (native.empty() || !load_wave_file(native, bytes, layout)) return false;
        image = bytes.data();
    }
    data = std::make_shared<std::vector<uint8_t>>(image + layout.data_offset,
                                                  image + layout.data_offset + layout.data_bytes);
    spec = layout.spec;
    return true;
}

}  // namespace

BOOL PlaySoundA(LPCSTR sound, HMODULE, DWORD flags) {
    // Whether the last sound still plays, by the program clock's present
    // (see mciSendCommandA).
    audio_pump();
    if (!sound || (flags & SND_PURGE)) {
        Completions done;
        {
            auto lock = lock_audio();
            silence_locked(done);
        }
        run_completions(done);
        return TRUE;
    }
    {
        auto lock = lock_audio();
        if ((flags & SND_NOSTOP) && playing_locked()) return FALSE;
    }
    std::shared_ptr<std::vector<uint8_t>> data;
    PcmSpec spec;
    bool loaded = load_sound(sound, flags, data, spec);
    Completions done;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        auto lock = lock_audio();
        silence_locked(done);
        if (loaded) {
            Player& p = player();
            p.voice = std::make_shared<PcmVoice>(spec);
            p.finished = finished;
            PcmVoice::Block block;
            block.data = data->data();
            block.bytes = data->size();
            block.owned = data;
            block.on_done = [finished] { finished->store(true); };
            p.voice->queue(std::move(block));
            start_voice(p.voice, done);
        }
    }
    run_completions(done);
    // A missing sound would play the system's default one; there is none.
    if (!loaded) return FALSE;
    if (!(flags & SND_ASYNC))
        wait_audio([&finished] { return finished->load(); },
                   audio_wait_limit_ms(data->size() / std::max<uint32_t>(spec.frame_bytes(), 1), spec.rate));
    return TRUE;
}

BOOL sndPlaySoundA(LPCSTR sound, UINT flags) {
    // sndPlaySound names files (or memory images), never aliases first.
    return PlaySoundA(sound, nullptr, (flags & (SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_LOOP | SND_NOSTOP)) |
                                          ((flags & SND_MEMORY) ? 0 : SND_FILENAME));
}
