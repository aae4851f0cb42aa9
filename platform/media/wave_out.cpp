// Wave output: blocks written by the caller play through the mix in order;
// each finished block comes back marked done, with MM_WOM_DONE.
#include <map>
#include <memory>
#include <set>

#include "platform/media/audio_engine.h"
#include "platform/media/device_callback.h"
#include "platform/media/mmsystem.h"

namespace {

using namespace kestrova::media;

// One open output. Its own address serves as the HWAVEOUT, so the object must stay at the same
// place on the heap from open to close.
struct WaveOut {
    PcmSpec spec;
    std::shared_ptr<PcmVoice> voice;
    DeviceCallback callback;
    // Headers written and not yet reported done. A header enters in waveOutWrite and leaves in the
    // block's on_done; waveOutClose refuses while any is left.
    std::set<WAVEHDR*> queued;
};

// Guarded by the audio lock.
std::map<HWAVEOUT, std::unique_ptr<WaveOut>>& devices() {
    // Allocated once and never destroyed, so a call that comes late in process exit still finds a
    // live map.
    static auto* d = new std::map<HWAVEOUT, std::unique_ptr<WaveOut>>;
    return *d;
}
// The handle is only compared as a map key, not dereferenced, so null or a closed handle gives
// nullptr. The result may be used only while the caller holds the audio lock, since waveOutClose
// destroys the object under it.
WaveOut* find(HWAVEOUT h) {
    auto it = devices().find(h);
    return it == devices().end() ? nullptr : it->second.get();
}

}  // namespace

UINT waveOutGetNumDevs() { return 1; }

MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) {
    if (device != 0 && device != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    PcmSpec spec;
    if (!spec_from_format(format, spec)) return WAVERR_BADFORMAT;
    // A query ends here, before phwo is looked at, so it may pass a null phwo. Unlike the input,
    // an output already open does not make it fail: each open gets its own entry in the map.
    if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
    if (!phwo) return MMSYSERR_INVALPARAM;
    if (!DeviceCallback::valid_flags(flags)) return MMSYSERR_INVALFLAG;
    auto dev = std::make_unique<WaveOut>();
    dev->spec = spec;
    dev->voice = std::make_shared<PcmVoice>(spec);
    dev->callback = DeviceCallback{flags & CALLBACK_TYPEMASK, callback, instance};
    HWAVEOUT h = reinterpret_cast<HWAVEOUT>(dev.get());
    // Copied because dev is empty once it has moved into the map below. The move leaves the object
    // where it is, so h stays right.
    DeviceCallback cb = dev->callback;
    {
        auto lock = lock_audio();
        devices()[h] = std::move(dev);
    }
    *phwo = h;
    // Reported after the lock is released and *phwo is set, so the callback may already use the
    // handle in calls that take the lock.
    cb.report(h, MM_WOM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR hdr, UINT size) {
    auto lock = lock_audio();
    if (!find(hwo)) return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR) || !hdr->lpData) return MMSYSERR_INVALPARAM;
    hdr->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR hdr, UINT size) {
    auto lock = lock_audio();
    if (!find(hwo)) return MMSYSERR_INVALHANDLE;
    if (!hdr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (hdr->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    hdr->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR hdr, UINT size) {
    Completions done;
    {
        auto lock = lock_audio();
        WaveOut* dev = find(hwo);
        if (!dev) return MMSYSERR_INVALHANDLE;
        if (!hdr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
        if (!(hdr->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
        if (hdr->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        // A header may be written again after it came back: the old done mark goes and the
        // in-queue mark, which blocks a second write or an unprepare, is set before the voice sees
        // the block.
        hdr->dwFlags = (hdr->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        dev->queued.insert(hdr);
        DeviceCallback cb = dev->callback;
        PcmVoice::Block block;
        block.data = reinterpret_cast<const uint8_t*>(hdr->lpData);
        block.bytes = hdr->dwBufferLength;
        // The block carries the handle, not the WaveOut pointer, and looks it up again when it
        // finishes, so a device closed in between is simply not found.
        block.on_done = [hwo, hdr, cb] {
            {
                auto l = lock_audio();
                WaveOut* d = find(hwo);
                // Only the call that takes the header out of the set goes on, so one write gives
                // at most one MM_WOM_DONE.
                if (!d || !d->queued.erase(hdr)) return;
                hdr->dwFlags = (hdr->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            }
            // The lock is released by now, and the header is already marked done, so the callback
            // may write the same header again.
            cb.report(hwo, MM_WOM_DONE, reinterpret_cast<DWORD_PTR>(hdr));
        };
        dev->voice->queue(std::move(block));
        start_voice(dev->voice, done);
    }
    run_completions(done);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT hwo) {
    Completions done;
    {
        auto lock = lock_audio();
        WaveOut* dev = find(hwo);
        if (!dev) return MMSYSERR_INVALHANDLE;
        // The set of queued headers is not emptied here. Each header leaves it in its own on_done,
        // so flags, set and message stay in step.
        dev->voice->flush(done);
        dev->voice->set_frames_played(0);
    }
    run_completions(done);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT hwo) {
    DeviceCallback cb;
    {
        auto lock = lock_audio();
        WaveOut* dev = find(hwo);
        if (!dev) return MMSYSERR_INVALHANDLE;
        if (!dev->queued.empty()) return WAVERR_STILLPLAYING;
        // Copied before erase destroys the WaveOut; the close message below still needs it.
        cb = dev->callback;
        stop_voice(dev->voice.get());
        devices().erase(hwo);
    }
    cb.report(hwo, MM_WOM_CLOSE, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT hwo, LPMMTIME time, UINT size) {
    audio_pump();
    auto lock = lock_audio();
    WaveOut* dev = find(hwo);
    if (!dev) return MMSYSERR_INVALHANDLE;
    if (!time || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    uint64_t frames = dev->voice->frames_played();
    switch (time->wType) {
    case TIME_SAMPLES:
        time->u.sample = static_cast<DWORD>(frames);
        break;
    case TIME_MS:
        // The product is formed in 64 bits and cut to a DWORD only at the end: 44100 frames at
        // 22050 Hz give 44100 * 1000 / 22050 = 2000 ms.
        time->u.ms = static_cast<DWORD>(frames * 1000 / dev->spec.rate);
        break;
    default:
        // Formats a device does not keep are answered in bytes.
        time->wType = TIME_BYTES;
        // The byte count wraps at 2^32. With 4-byte frames at 44100 Hz that is 176400 bytes a
        // second, so after about 6.7 hours.
        time->u.cb = static_cast<DWORD>(frames * dev->spec.frame_bytes());
        break;
    }
    return MMSYSERR_NOERROR;
}
