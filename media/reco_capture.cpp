/*
 * Supplies the speech engine with live sound from the default waveIn device. One process-wide
 * state behind a recursive mutex holds the device handle, the sink and four sample buffers. Open
 * fills that state and starts the device, OnBuffer hands each recorded buffer to the sink and
 * queues it again, and Close undoes it all. InstallAsrCaptureHooks registers the object that
 * forwards the engine's calls to these functions.
 */
#include "media/reco_capture.h"

#include <functional>
#include <mutex>
#include <vector>

#include "platform/media/mmsystem.h"
#include "platform/speech/asr_api.h"

namespace {

constexpr int kBuffers = 4;

// One measuring capture at a time. The lock is recursive because a reset
// hands the buffers back on the closing thread itself.
struct Measuring {
    std::recursive_mutex mutex;
    HWAVEIN hwi = nullptr;
    bool closing = false;
    std::function<void(const int16_t*, size_t)> sink;
    std::vector<int16_t> data;
    WAVEHDR headers[kBuffers] = {};
};
Measuring& measuring() {
    static auto* m = new Measuring;  // buffers outlive any late callback
    return *m;
}

void OnBuffer(HANDLE, UINT msg, DWORD_PTR, DWORD_PTR param, DWORD_PTR) {
    if (msg != MM_WIM_DATA) return;
    Measuring& m = measuring();
    std::lock_guard lock(m.mutex);
    // waveInReset returns the queued buffers through this callback. Queueing one again at that
    // moment would leave its header in use when Close unprepares it.
    if (m.closing || !m.hwi) return;
    auto* h = reinterpret_cast<WAVEHDR*>(param);
    // The device counts bytes and the sink counts 16-bit samples: 640 bytes are passed on as 320.
    if (m.sink && h->dwBytesRecorded) m.sink(reinterpret_cast<const int16_t*>(h->lpData), h->dwBytesRecorded / 2);
    waveInAddBuffer(m.hwi, h, sizeof(WAVEHDR));
}

void Close() {
    Measuring& m = measuring();
    std::lock_guard lock(m.mutex);
    if (!m.hwi) return;
    m.closing = true;
    waveInReset(m.hwi);
    for (auto& h : m.headers) waveInUnprepareHeader(m.hwi, &h, sizeof h);
    waveInClose(m.hwi);
    m.hwi = nullptr;
    m.sink = nullptr;
    m.closing = false;
}

bool Open(uint32_t rate, std::function<void(const int16_t*, size_t)> sink) {
    Measuring& m = measuring();
    std::lock_guard lock(m.mutex);
    if (m.hwi) return false;
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
    HWAVEIN hwi = nullptr;
    if (waveInOpen(&hwi, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(&OnBuffer), 0, CALLBACK_FUNCTION) !=
        MMSYSERR_NOERROR)
        return false;
    // Stored before the buffers are queued, so that Close can undo a set-up that fails halfway.
    m.hwi = hwi;
    m.sink = std::move(sink);
    // At 16000 Hz this is 320 samples: the four headers start at samples 0, 320, 640 and 960, each
    // 640 bytes long.
    const size_t per = rate / 50;  // 20 ms
    m.data.assign(per * kBuffers, 0);
    for (int i = 0; i < kBuffers; ++i) {
        WAVEHDR& h = m.headers[i];
        h = WAVEHDR{};
        h.lpData = reinterpret_cast<LPSTR>(m.data.data() + per * static_cast<size_t>(i));
        h.dwBufferLength = static_cast<DWORD>(per * 2);
        if (waveInPrepareHeader(hwi, &h, sizeof h) != MMSYSERR_NOERROR ||
            waveInAddBuffer(hwi, &h, sizeof h) != MMSYSERR_NOERROR) {
            Close();
            return false;
        }
    }
    // Not marked as a recording: measuring hears the room, never a
    // tester's spoken file.
    if (waveInStart(hwi) != MMSYSERR_NOERROR) {
        Close();
        return false;
    }
    return true;
}

class WaveInCapture : public kestrova::speech::CaptureHost {
public:
    bool HasCapture() override { return true; }
    bool Open(uint32_t rate, std::function<void(const int16_t*, size_t)> sink) override {
        return ::Open(rate, std::move(sink));
    }
    void Close() override { ::Close(); }
};

}  // namespace

void InstallAsrCaptureHooks() {
    static WaveInCapture host;
    // The wrapper calls this each time it starts: only the first call writes.
    if (&kestrova::speech::GetCaptureHost() != &host) kestrova::speech::SetCaptureHost(&host);
}
