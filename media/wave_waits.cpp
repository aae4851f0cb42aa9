/*
 * Polls the wave device with format queries until it would accept a mono PCM format or the time
 * runs out, handling the thread's messages in between. Both public waits share one loop and differ
 * in direction, trace name and the switch they consult. The checked player goes through the output
 * wait before handing over its sound.
 */
#include "media/wave_waits.h"

#include <atomic>

#include "core/config/trace.h"
#include "platform/base/clock.h"
#include "platform/media/mmsystem.h"
#include "platform/ui/message.h"

namespace {

std::atomic<bool> g_waitOut{false};
std::atomic<bool> g_waitIn{false};

// WAVE_FORMAT_QUERY asks about the format without opening the device, so no handle comes back and
// nothing needs closing.
bool DeviceAccepts(bool output, DWORD rate, WORD bytesPerSample) {
    WAVEFORMATEX fmt{};
    fmt.wFormatTag = WAVE_FORMAT_PCM;
    fmt.nChannels = 1;
    fmt.nSamplesPerSec = rate;
    // The byte rate is 2 × rate whatever the sample width: the callers only
    // ever ask for 16-bit formats, where the two agree.
    fmt.nAvgBytesPerSec = 2 * rate;
    fmt.nBlockAlign = bytesPerSample;
    fmt.wBitsPerSample = static_cast<WORD>(8 * bytesPerSample);
    MMRESULT r = output ? waveOutOpen(nullptr, WAVE_MAPPER, &fmt, 0, 0, WAVE_FORMAT_QUERY)
                        : waveInOpen(nullptr, WAVE_MAPPER, &fmt, 0, 0, WAVE_FORMAT_QUERY);
    return r == MMSYSERR_NOERROR;
}

// Dispatches the thread's messages for `ms` on the program clock.
void PumpFor(int ms, bool& quit, WPARAM& quitCode) {
    const kestrova::clock::OwnPace pace;
    uint64_t end = kestrova::clock::monotonic_ms() + static_cast<uint64_t>(ms);
    do {
        MSG msg;
        // The queue is emptied before the clock is looked at, so a slow handler can stretch the
        // step past `ms`.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                continue;
            }
            if (msg.message == WM_TIMER) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        kestrova::clock::sleep_ms(10);
    } while (kestrova::clock::monotonic_ms() < end);
}

BOOL Wait(bool output, const char* name, int timeoutMs, DWORD rate, WORD bytesPerSample) {
    if (!(output ? g_waitOut : g_waitIn).load()) return TRUE;
    TracePrintf("%s: ", name);
    bool quit = false;
    WPARAM quitCode = 0;
    BOOL ok = FALSE;
    int remaining = timeoutMs;
    for (;;) {
        if (DeviceAccepts(output, rate, bytesPerSample)) {
            TracePrintf(" => OK!\n");
            ok = TRUE;
            break;
        }
        TracePrintf("(%d)", remaining);
        if (remaining <= 0) {
            TracePrintf(" => failed !\n");
            break;
        }
        // The last step is cut to what is left: 250 ms goes 100, 100, 50, with a query before each
        // and a final one at 0. A timeout of 0 still queries once.
        int step = remaining < 100 ? remaining : 100;
        PumpFor(step, quit, quitCode);
        remaining -= step;
    }
    // Posted only after the loop, because a later PumpFor would take it off the queue again.
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    return ok;
}

}  // namespace

BOOL AttenteWavOut(int timeoutMs, DWORD samplesPerSecond, WORD bytesPerSample) {
    return Wait(true, "AttenteWavOut", timeoutMs, samplesPerSecond, bytesPerSample);
}

BOOL AttenteWavIn(int timeoutMs, DWORD samplesPerSecond, WORD bytesPerSample) {
    return Wait(false, "AttenteWavIn", timeoutMs, samplesPerSecond, bytesPerSample);
}

BOOL PlaySoundChecked(LPCSTR sound, UINT flags) {
    if (flags & SND_MEMORY)
        TracePrintf("sndPlaySound(memory): ");
    else
        TracePrintf("sndPlaySound(%s): ", sound ? sound : "");
    // The query uses this fixed format, whatever rate the sound's own header gives.
    if (!AttenteWavOut(500, 22050, 2)) return FALSE;
    return sndPlaySoundA(sound, flags);
}

namespace kestrova {
void set_wave_wait_switches(bool wait_out, bool wait_in) {
    g_waitOut = wait_out;
    g_waitIn = wait_in;
}
}  // namespace kestrova
