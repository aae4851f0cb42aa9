// Wave input: one device, taken by one opener at a time. Buffers added by
// the caller fill in order with what the capture gives, converted to the
// format asked; each full buffer comes back with MM_WIM_DATA. What the
// capture gives while no buffer is there (the caller is slow to hand them
// back: its thread busy, the machine loaded) waits in the device, as a
// sound card's own buffer keeps it, and fills the next buffers added, so
// every sample comes once and in order. A device that cannot start or went
// away while in use answers MMSYSERR_NODRIVER, as a missing one does; the
// buffers it held come back first.
#include <cstring>
#include <deque>
#include <memory>

#include "platform/media/audio_engine.h"
#include "platform/media/capture.h"
#include "platform/media/device_callback.h"
#include "platform/media/mmsystem.h"

namespace {

using namespace kestrova::media;

// How long the device keeps what no buffer took; past that the oldest goes.
constexpr uint32_t kWaitingSeconds = 60;

class WaveIn : public CaptureClient {
public:
    PcmSpec spec;
    DeviceCallback callback;
    std::deque<WAVEHDR*> queued;
    // Captured while no buffer was queued, oldest first.
    std::deque<int16_t> waiting;
    bool started = false;
    bool recording = false;
    bool lost = false;
    uint64_t frames_recorded = 0;

    uint32_t capture_rate() const override { return spec.rate; }
    void deliver(const int16_t* samples, size_t count, Completions& done) override {
        size_t taken = waiting.empty() ? fill(samples, count, done) : 0;
        if (taken == count) return;
        waiting.insert(waiting.end(), samples + taken, samples + count);
        const size_t most = static_cast<size_t>(spec.rate) * kWaitingSeconds;
        if (waiting.size() > most) waiting.erase(waiting.begin(), waiting.begin() + (waiting.size() - most));
        fill_from_waiting(done);
    }
    // Fills the queued buffers from `samples`; how many they took.
    size_t fill(const int16_t* samples, size_t count, Completions& done) {
        size_t i = 0;
        for (; i < count && !queued.empty(); ++i) put(samples[i], done);
        return i;
    }
    void fill_from_waiting(Completions& done) {
        while (!waiting.empty() && !queued.empty()) {
            put(waiting.front(), done);
            waiting.pop_front();
        }
    }
    void put(int16_t sample, Completions& done) {
        const uint32_t fb = spec.frame_bytes();
        WAVEHDR* h = queued.front();
        write_frame(reinterpret_cast<uint8_t*>(h->lpData) + h->dwBytesRecorded, spec, sample);
        h->dwBytesRecorded += fb;
        ++frames_recorded;
        if (h->dwBufferLength - h->dwBytesRecorded < fb) finish_front(done);
    }
    void device_lost(Completions& done) override {
        lost = true;
        started = false;
        waiting.clear();
        while (!queued.empty()) finish_front(done);
    }
    void finish_front(Completions& done) {
        WAVEHDR* h = queued.front();
        queued.pop_front();
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        DeviceCallback cb = callback;
        HWAVEIN self = handle();
        done.push_back([cb, self, h] { cb.report(self, MM_WIM_DATA, reinterpret_cast<DWORD_PTR>(h)); });
    }
    HWAVEIN handle() { return reinterpret_cast<HWAVEIN>(this); }
};

// The one device; guarded by the audio lock.
std::unique_ptr<WaveIn>& device() {
    static auto* d = new std::unique_ptr<WaveIn>;
    return *d;
}
WaveIn* find(HWAVEIN h) {
    WaveIn* d = device().get();
    return d && d->handle() == h ? d : nullptr;
}

}  // namespace

UINT waveInGetNumDevs() { return 1; }

MMRESULT waveInOpen(LPHWAVEIN phwi, UINT dev_id, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags) {
    if (dev_id != 0 && dev_id != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    PcmSpec spec;
    if (!spec_from_format(format, spec)) return WAVERR_BADFORMAT;
    if (!(flags & WAVE_FORMAT_QUERY) && !phwi) return MMSYSERR_INVALPARAM;
    if (!DeviceCallback::valid_flags(flags)) return MMSYSERR_INVALFLAG;
    DeviceCallback cb{flags & CALLBACK_TYPEMASK, callback, instance};
    HWAVEIN h;
    {
        auto lock = lock_audio();
        // A query answers as an open would, so a wait for a free device works.
        if (device()) return MMSYSERR_ALLOCATED;
        if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
        device() = std::make_unique<WaveIn>();
        device()->spec = spec;
        device()->callback = cb;
        h = device()->handle();
    }
    *phwi = h;
    cb.report(h, MM_WIM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR hdr, UINT size) {
    auto lock = lock_audio();
    if (!find(hwi)) return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR) || !hdr->lpData) return MMSYSERR_INVALPARAM;
    hdr->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR hdr, UINT size) {
    auto lock = lock_audio();
    if (!find(hwi)) return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (hdr->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    hdr->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR hdr, UINT size) {
    Completions done;
    {
        auto lock = lock_audio();
        WaveIn* dev = find(hwi);
        if (!dev) return MMSYSERR_INVALHANDLE;
        if (!hdr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
        if (!(hdr->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
        if (hdr->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        if (dev->lost) return MMSYSERR_NODRIVER;
        hdr->dwBytesRecorded = 0;
        hdr->dwFlags = (hdr->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        dev->queued.push_back(hdr);
        // What waited for a buffer goes into this one first.
        dev->fill_from_waiting(done);
    }
    run_completions(done);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN hwi) {
    Completions done;
    MMRESULT r = MMSYSERR_NOERROR;
    {
        auto lock = lock_audio();
        WaveIn* dev = find(hwi);
        if (!dev) return MMSYSERR_INVALHANDLE;
        if (dev->lost) return MMSYSERR_NODRIVER;
        if (!dev->started) {
            if (start_capture(dev, dev->recording, done))
                dev->started = true;
            else
                r = MMSYSERR_NODRIVER;
        }
    }
    run_completions(done);
    return r;
}

namespace {
// Stops the capture; the buffer being filled comes back with what it holds
// (all buffers when `all`).
MMRESULT stop_device(HWAVEIN hwi, bool all) {
    Completions done;
    {
        auto lock = lock_audio();
        WaveIn* dev = find(hwi);
        if (!dev) return MMSYSERR_INVALHANDLE;
        if (dev->started) stop_capture(dev, done);
        dev->started = false;
        // A stopped input hears nothing more; what waited is of the past.
        dev->waiting.clear();
        if (all) {
            while (!dev->queued.empty()) dev->finish_front(done);
        } else if (!dev->queued.empty() && dev->queued.front()->dwBytesRecorded > 0) {
            dev->finish_front(done);
        }
    }
    run_completions(done);
    return MMSYSERR_NOERROR;
}
}  // namespace

MMRESULT waveInStop(HWAVEIN hwi) { return stop_device(hwi, false); }
MMRESULT waveInReset(HWAVEIN hwi) { return stop_device(hwi, true); }

MMRESULT waveInClose(HWAVEIN hwi) {
    DeviceCallback cb;
    {
        auto lock = lock_audio();
        WaveIn* dev = find(hwi);
        if (!dev) return MMSYSERR_INVALHANDLE;
        if (!dev->queued.empty()) return WAVERR_STILLPLAYING;
        Completions none;
        if (dev->started) stop_capture(dev, none);
        cb = dev->callback;
        device().reset();
    }
    cb.report(hwi, MM_WIM_CLOSE, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInGetPosition(HWAVEIN hwi, LPMMTIME time, UINT size) {
    audio_pump();
    auto lock = lock_audio();
    WaveIn* dev = find(hwi);
    if (!dev) return MMSYSERR_INVALHANDLE;
    if (!time || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    if (time->wType == TIME_SAMPLES) {
        time->u.sample = static_cast<DWORD>(dev->frames_recorded);
    } else if (time->wType == TIME_MS) {
        time->u.ms = static_cast<DWORD>(dev->frames_recorded * 1000 / dev->spec.rate);
    } else {
        time->wType = TIME_BYTES;
        time->u.cb = static_cast<DWORD>(dev->frames_recorded * dev->spec.frame_bytes());
    }
    return MMSYSERR_NOERROR;
}

namespace kestrova::media {

MMRESULT mark_as_recording(HWAVEIN hwi, bool recording) {
    Completions done;
    {
        auto lock = lock_audio();
        WaveIn* dev = find(hwi);
        if (!dev) return MMSYSERR_INVALHANDLE;
        if (dev->started && recording) restart_recording(dev, done);
        dev->recording = recording;
    }
    run_completions(done);
    return MMSYSERR_NOERROR;
}

}  // namespace kestrova::media
