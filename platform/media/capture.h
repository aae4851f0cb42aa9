#pragma once
// What the speech engine needs beyond the wave-input calls of mmsystem.h.
//
// A wave input records the student only when it is marked as a recording
// before waveInStart: on the headless backend a recording takes the next
// file of the headless microphone (with its floor before and after), and
// every other capture — the noise measurement before a question — gets the
// floor alone and leaves the files where they are. The SDL backend records
// the machine's microphone either way.
#include "platform/media/mmsystem.h"

namespace kestrova::media {

// MMSYSERR_INVALHANDLE for a handle that is not an open wave input.
MMRESULT mark_as_recording(HWAVEIN hwi, bool recording = true);

}  // namespace kestrova::media
