#pragma once
// Waits for a free wave device before playing or recording, and the checked
// sound player built on them.
#include "platform/base/win_types.h"

// TRUE when the wave output (input) accepts PCM mono at `samplesPerSecond`
// with `bytesPerSample`, asked every 100 ms while the thread's messages are
// dispatched (WM_TIMER dropped), until `timeoutMs` has passed. At once TRUE
// when the matching wait switch is off. A WM_QUIT met while waiting is
// posted again afterwards, so the main loop still ends.
BOOL AttenteWavOut(int timeoutMs, DWORD samplesPerSecond, WORD bytesPerSample);
BOOL AttenteWavIn(int timeoutMs, DWORD samplesPerSecond, WORD bytesPerSample);

// Waits for the wave output (500 ms, 22050 Hz, 2 bytes), then plays with
// sndPlaySound; FALSE without playing when the device stays busy.
BOOL PlaySoundChecked(LPCSTR sound, UINT flags);

namespace kestrova {
// The settings' WaitOut and WaitIn switches (off until set). The settings
// record sets them at start-up.
void set_wave_wait_switches(bool wait_out, bool wait_in);
}  // namespace kestrova
