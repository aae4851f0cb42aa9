#pragma once
// What the speech engine needs beyond the wave-input calls of mmsystem.h.
//
// A wave input records the student only when it is marked as a recording
// before waveInStart: on the headless backend a recording takes the next
// file of the headless microphone (with its floor before and after), and
// every other capture — the noise measurement before a question — gets the
// floor alone and leaves the files where they are. The SDL backend records
// the machine's microphone either way.
//
// A listening that goes on from one answer to the next (the exercises)
// marks its running wave input again once it has taken an answer and waits
// for the next: that is a new recording, and the headless microphone plays
// its next file there. One file is one answer, as a student speaks once
// the program listens for it.
#include "platform/media/mmsystem.h"

namespace kestrova::media {

// MMSYSERR_INVALHANDLE for a handle that is not an open wave input. Marking
// a started input as a recording starts a new recording on it.
MMRESULT mark_as_recording(HWAVEIN hwi, bool recording = true);

}  // namespace kestrova::media
