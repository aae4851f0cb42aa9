#include "platform/media/audio_engine.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <thread>

#include "platform/base/clock.h"
#include "platform/media/headless_mic.h"
#include "platform/media/riff_wave.h"
#include "platform/media/software_mixer.h"

namespace kestrova::media {

// ---- PcmVoice

void PcmVoice::flush(Completions& done) {
    for (Block& b : blocks_)
        if (b.on_done) done.push_back(std::move(b.on_done));
    blocks_.clear();
    block_frame_ = 0;
    frac_ = 0;
}

size_t PcmVoice::render(int32_t* acc, size_t frames, uint32_t mix_rate, float gain, Completions& done) {
    const uint32_t fb = spec_.frame_bytes();
    size_t produced = 0;
    while (produced < frames && !blocks_.empty()) {
        Block& b = blocks_.front();
        size_t count = b.bytes / fb;
        if (block_frame_ >= count) {
            if (b.on_done) done.push_back(std::move(b.on_done));
            blocks_.pop_front();
            block_frame_ = 0;
            continue;
        }
        int32_t s = read_mono(b.data, spec_, block_frame_);
        if (frac_) {
            // Linear interpolation towards the next frame, which may be the
            // next block's first.
            int32_t next = s;
            if (block_frame_ + 1 < count)
                next = read_mono(b.data, spec_, block_frame_ + 1);
            else if (blocks_.size() > 1 && blocks_[1].bytes >= fb)
                next = read_mono(blocks_[1].data, spec_, 0);
            s += static_cast<int32_t>((next - s) * static_cast<int64_t>(frac_) / mix_rate);
        }
        acc[produced++] += apply_gain(s, gain);
        frac_ += spec_.rate;
        while (frac_ >= mix_rate) {
            frac_ -= mix_rate;
            ++block_frame_;
            ++frames_played_;
        }
    }
    // A block that ended on this call's last frame completes now.
    while (!blocks_.empty() && block_frame_ >= blocks_.front().bytes / fb) {
        if (blocks_.front().on_done) done.push_back(std::move(blocks_.front().on_done));
        blocks_.pop_front();
        block_frame_ = 0;
    }
    return produced;
}

// ---- the engine

namespace {

class HeadlessOutputFile {
public:
    void open(const std::string& path, uint32_t rate) {
        close();
        if (path.empty()) return;
        file_ = std::fopen(path.c_str(), "wb");
        rate_ = rate;
        bytes_ = 0;
        write_header();
    }
    void append(const int16_t* samples, size_t n) {
        if (!file_ || !n) return;
        std::fseek(file_, 0, SEEK_END);
        std::fwrite(samples, 2, n, file_);
        bytes_ += static_cast<uint32_t>(n * 2);
        write_header();
        std::fflush(file_);
    }
    void close() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }

private:
    void write_header() {
        auto h = wave_header(PcmSpec{rate_, 1, 16}, bytes_);
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(h.data(), 1, h.size(), file_);
    }
    FILE* file_ = nullptr;
    uint32_t rate_ = 0;
    uint32_t bytes_ = 0;
};

struct Engine {
    std::mutex mutex;
    AudioSettings settings;
    bool started = false;
    AudioBackendKind kind = AudioBackendKind::headless;
    std::vector<std::shared_ptr<PcmVoice>> voices;
    CaptureClient* capture = nullptr;
    HeadlessMic mic;
    // headless pacing
    uint64_t out_start_ms = 0;
    uint64_t out_frames = 0;
    uint64_t cap_start_ms = 0;
    uint64_t cap_frames = 0;
    HeadlessOutputFile out_file;
    std::thread worker;
    bool stop_worker = false;
    std::condition_variable worker_cv;
    int listener = -1;
    // sdl
    SDL_AudioDeviceID sdl_out = 0;
    SDL_AudioDeviceID sdl_in = 0;
    bool sdl_audio_init = false;
    // The sound card could not be had, or went away: tried once per
    // configuration, since each try may take long and the answer does not
    // change (a sound server that is gone may first be waited for).
    bool unavailable = false;
    std::vector<int32_t> acc;
};

Engine& engine() {
    static Engine* e = new Engine;  // lives for the whole process: audio threads may outlast main's statics
    return *e;
}

std::string mic_source(const AudioSettings& s) {
    if (!s.microphone.empty()) return s.microphone;
    const char* env = std::getenv("KESTROVA_MIC");
    return env ? env : "";
}

// Mixes `frames` into `out`; returns the frames up to the last one any
// voice filled.
size_t mix_locked(Engine& e, int16_t* out, size_t frames, Completions& done) {
    e.acc.assign(frames, 0);
    size_t active = 0;
    float gain = playback_gain();
    for (auto& v : e.voices) active = std::max(active, v->render(e.acc.data(), frames, e.settings.mix_rate, gain, done));
    for (size_t i = 0; i < frames; ++i) out[i] = static_cast<int16_t>(std::clamp(e.acc[i], -32768, 32767));
    return active;
}

void capture_locked(Engine& e, size_t frames, Completions& done) {
    std::vector<int16_t> buf(frames);
    e.mic.read(buf.data(), frames);
    float gain = recording_gain();
    for (auto& s : buf) s = apply_gain(s, gain);
    e.capture->deliver(buf.data(), frames, done);
}

void headless_pump_locked(Engine& e, Completions& done) {
    uint64_t now = clock::monotonic_ms();
    // The clock never runs backwards within a run; a test that switches
    // clock modes may make it, and then time stands still until it is back.
    uint64_t due = now > e.out_start_ms ? (now - e.out_start_ms) * e.settings.mix_rate / 1000 : 0;
    if (due > e.out_frames) {
        size_t n = static_cast<size_t>(due - e.out_frames);
        e.out_frames = due;
        if (!e.voices.empty()) {
            std::vector<int16_t> out(n);
            size_t active = mix_locked(e, out.data(), n, done);
            e.out_file.append(out.data(), active);
        }
    }
    if (e.capture) {
        uint64_t cap_due = now > e.cap_start_ms ? (now - e.cap_start_ms) * e.capture->capture_rate() / 1000 : 0;
        if (cap_due > e.cap_frames) {
            size_t n = static_cast<size_t>(cap_due - e.cap_frames);
            e.cap_frames = cap_due;
            capture_locked(e, n, done);
        }
    }
}

// Every voice ends at once and the capture loses its device; the SDL
// devices stay open until the engine stops, since this may run on their
// own threads.
void lose_locked(Engine& e, Completions& done) {
    if (e.unavailable) return;
    e.unavailable = true;
    for (auto& v : e.voices) v->flush(done);
    e.voices.clear();
    if (e.capture) e.capture->device_lost(done);
    e.capture = nullptr;
}

// A device SDL lost stops being enabled. The output's callback goes on at
// the device's pace all the same (into nothing), so it watches both: a
// capture that lost its device is never called again.
bool sdl_device_lost(const Engine& e) {
    for (SDL_AudioDeviceID id : {e.sdl_out, e.sdl_in})
        if (id && SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED) return true;
    return false;
}

void sdl_output_callback(void*, Uint8* stream, int len) {
    Engine& e = engine();
    Completions done;
    {
        std::lock_guard g(e.mutex);
        if (!e.unavailable && sdl_device_lost(e)) lose_locked(e, done);
        mix_locked(e, reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 2, done);
    }
    run_completions(done);
}

void sdl_capture_callback(void*, Uint8* stream, int len) {
    Engine& e = engine();
    Completions done;
    {
        std::lock_guard g(e.mutex);
        if (e.capture) {
            auto* s = reinterpret_cast<int16_t*>(stream);
            size_t n = static_cast<size_t>(len) / 2;
            float gain = recording_gain();
            std::vector<int16_t> buf(s, s + n);
            for (auto& v : buf) v = apply_gain(v, gain);
            e.capture->deliver(buf.data(), n, done);
        }
    }
    run_completions(done);
}

bool sdl_init(Engine& e) {
    if (e.sdl_audio_init) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    e.sdl_audio_init = true;
    return true;
}

bool start_locked(Engine& e) {
    if (e.unavailable) return false;
    if (e.started) return true;
    e.kind = choose_audio_backend(e.settings.backend);
    e.mic.set_source(mic_source(e.settings), e.settings.lead_in_ms);
    if (e.kind == AudioBackendKind::sdl) {
        if (!sdl_init(e)) {
            e.unavailable = true;
            return false;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = static_cast<int>(e.settings.mix_rate);
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        // About 23 ms a buffer whatever the rate: closing the device waits
        // for the buffer in hand, and a sound is heard that much sooner.
        want.samples = 256;
        while (want.samples < 4096 && want.samples * 2 * 40 <= want.freq) want.samples *= 2;
        want.callback = sdl_output_callback;
        // No allowed changes: SDL converts our mono mix to what the card takes.
        e.sdl_out = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!e.sdl_out) {
            e.unavailable = true;
            return false;
        }
        SDL_PauseAudioDevice(e.sdl_out, 0);
    } else {
        e.out_start_ms = clock::monotonic_ms();
        e.out_frames = 0;
        e.out_file.open(e.settings.output_file, e.settings.mix_rate);
        e.stop_worker = false;
        e.listener = clock::add_advance_listener([] { audio_pump(); });
        e.worker = std::thread([&e] {
            std::unique_lock lock(e.mutex);
            while (!e.stop_worker) {
                clock::wait_until(lock, e.worker_cv, clock::monotonic_ms() + 10, [&e] { return e.stop_worker; });
                if (e.stop_worker) break;
                // On a manual clock the thread that advances it brings the
                // devices up to date itself (the advance listener); pumping
                // here too would race it and could post filled buffers out
                // of order.
                if (clock::is_manual()) continue;
                Completions done;
                headless_pump_locked(e, done);
                lock.unlock();
                run_completions(done);
                lock.lock();
            }
        });
    }
    e.started = true;
    static bool at_exit = false;
    if (!at_exit) {
        at_exit = true;
        std::atexit(shutdown_audio);
    }
    return true;
}

void stop_locked(Engine& e, std::unique_lock<std::mutex>& lock) {
    if (!e.started) return;
    e.started = false;
    if (e.kind == AudioBackendKind::sdl) {
        SDL_AudioDeviceID out = e.sdl_out, in = e.sdl_in;
        e.sdl_out = e.sdl_in = 0;
        lock.unlock();  // the callbacks take the lock
        if (out) SDL_CloseAudioDevice(out);
        if (in) SDL_CloseAudioDevice(in);
        lock.lock();
    } else {
        e.stop_worker = true;
        e.worker_cv.notify_all();
        int listener = e.listener;
        e.listener = -1;
        lock.unlock();
        if (e.worker.joinable()) e.worker.join();
        if (listener >= 0) clock::remove_advance_listener(listener);
        lock.lock();
        e.out_file.close();
    }
}

}  // namespace

AudioBackendKind choose_audio_backend(const std::string& setting) {
    std::string wanted = setting;
    if (wanted.empty()) {
        const char* env = std::getenv("KESTROVA_BACKEND");
        if (env) wanted = env;
    }
    if (strcasecmp(wanted.c_str(), "headless") == 0) return AudioBackendKind::headless;
    // Sound needs no display: asked for by name, the sound card is tried.
    if (strcasecmp(wanted.c_str(), "sdl") == 0 && !setting.empty()) return AudioBackendKind::sdl;
    // On the manual clock (a step script's run) time moves only when the
    // script says: a sound card would end sounds in real time, at moments
    // the script does not know, so sound keeps the program clock's pace.
    if (clock::is_manual()) return AudioBackendKind::headless;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return AudioBackendKind::sdl;
    }
    return AudioBackendKind::headless;
}

void configure_audio(const AudioSettings& settings) {
    Engine& e = engine();
    std::unique_lock lock(e.mutex);
    stop_locked(e, lock);
    Completions done;
    for (auto& v : e.voices) v->flush(done);
    e.voices.clear();
    e.unavailable = false;
    e.settings = settings;
    if (e.settings.mix_rate < 4000 || e.settings.mix_rate > 96000) e.settings.mix_rate = 22050;
    lock.unlock();
    run_completions(done);
}

void shutdown_audio() {
    Engine& e = engine();
    std::unique_lock lock(e.mutex);
    stop_locked(e, lock);
}

void lose_audio_devices() {
    Engine& e = engine();
    Completions done;
    {
        std::lock_guard g(e.mutex);
        lose_locked(e, done);
    }
    run_completions(done);
}

AudioSettings current_audio_settings() {
    Engine& e = engine();
    std::lock_guard g(e.mutex);
    return e.settings;
}

AudioBackendKind active_audio_backend() {
    Engine& e = engine();
    std::lock_guard g(e.mutex);
    return e.started ? e.kind : choose_audio_backend(e.settings.backend);
}

std::unique_lock<std::mutex> lock_audio() { return std::unique_lock(engine().mutex); }

void run_completions(Completions& done) {
    for (auto& f : done) f();
    done.clear();
}

void start_voice(const std::shared_ptr<PcmVoice>& voice, Completions& done) {
    Engine& e = engine();
    if (!start_locked(e)) {
        // No sound card: what is queued ends at once, as on a machine
        // without one, so nothing waits for sound that never plays.
        voice->flush(done);
        return;
    }
    // Bring time up to now first, so the voice starts playing now rather
    // than at the last pump.
    if (e.kind == AudioBackendKind::headless) headless_pump_locked(e, done);
    if (std::find(e.voices.begin(), e.voices.end(), voice) == e.voices.end()) e.voices.push_back(voice);
}

void stop_voice(const PcmVoice* voice) {
    Engine& e = engine();
    e.voices.erase(std::remove_if(e.voices.begin(), e.voices.end(), [voice](auto& v) { return v.get() == voice; }),
                   e.voices.end());
}

bool start_capture(CaptureClient* client, bool recording, Completions& done) {
    Engine& e = engine();
    if (!start_locked(e)) return false;
    if (e.capture && e.capture != client) return false;
    if (e.kind == AudioBackendKind::headless) {
        // Output catches up before the capture's own count starts.
        headless_pump_locked(e, done);
        e.mic.begin(recording, client->capture_rate());
        e.cap_start_ms = clock::monotonic_ms();
        e.cap_frames = 0;
    }
    e.capture = client;
    if (e.kind == AudioBackendKind::sdl) {
        if (e.sdl_in) SDL_CloseAudioDevice(e.sdl_in);
        SDL_AudioSpec want{}, have{};
        want.freq = static_cast<int>(client->capture_rate());
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = sdl_capture_callback;
        e.sdl_in = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        if (!e.sdl_in) {
            e.capture = nullptr;
            return false;
        }
        SDL_PauseAudioDevice(e.sdl_in, 0);
    }
    return true;
}

void restart_recording(CaptureClient* client, Completions& done) {
    Engine& e = engine();
    if (!e.started || e.capture != client || e.kind != AudioBackendKind::headless) return;
    headless_pump_locked(e, done);
    e.mic.begin(true, client->capture_rate());
}

void stop_capture(CaptureClient* client, Completions& done) {
    Engine& e = engine();
    if (e.capture != client) return;
    if (e.kind == AudioBackendKind::headless) headless_pump_locked(e, done);
    e.capture = nullptr;
    if (e.sdl_in) {
        SDL_AudioDeviceID in = e.sdl_in;
        e.sdl_in = 0;
        // The capture callback takes the engine lock: close it from outside.
        std::thread([in] { SDL_CloseAudioDevice(in); }).detach();
    }
}

void audio_pump() {
    Engine& e = engine();
    Completions done;
    {
        std::lock_guard g(e.mutex);
        if (!e.started || e.kind != AudioBackendKind::headless) return;
        headless_pump_locked(e, done);
    }
    run_completions(done);
}

uint32_t audio_wait_limit_ms(uint64_t frames, uint32_t rate) {
    if (rate == 0) return kAudioWaitGraceMs;
    const uint64_t ms = frames * 1000 / rate + kAudioWaitGraceMs;
    return ms >= 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<uint32_t>(ms);
}

bool wait_audio(const std::function<bool()>& done, uint32_t timeout_ms) {
    uint64_t deadline = timeout_ms == 0xFFFFFFFFu ? UINT64_MAX : clock::monotonic_ms() + timeout_ms;
    for (;;) {
        audio_pump();
        if (done()) return true;
        if (clock::monotonic_ms() >= deadline) return false;
        clock::sleep_ms(5);
    }
}

}  // namespace kestrova::media
