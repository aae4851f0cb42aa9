#pragma once
// Our own mixer, seen through the mixer calls of mmsystem.h: one device with
// two destinations, the loudspeakers (0) and the recording (1).
//
//   speakers (4): volume 1, mute 2
//     wave out (4104): volume 3, mute 4
//     line (4098): volume 5, mute 6
//     microphone (4099): volume 7, mute 8
//   recording (7): volume 9, recording selector 10 (items: line, microphone)
//     line (4098): volume 11
//     microphone (4099): volume 12, on/off 13
//
// Volumes run 0..65535 and start at 65535, so a fresh mixer passes samples
// unchanged. They are real gains: what is played is scaled by speakers ×
// wave out (0 when either is muted), what is recorded by recording ×
// microphone while the selector has the microphone and its switch is on.
// Line input and the monitor paths carry no signal here. The state lives in
// the process; the desktop's own mixer is never touched.

#include "platform/base/win_types.h"

namespace kestrova::media {

float playback_gain();
float recording_gain();
// Back to the start values (tests; a new run starts there anyway).
void reset_software_mixer();
// Tests: the speakers' mute (2) becomes a switch of `items` items (at most
// 8; 0: a plain switch again), each read and written on its own, all off;
// the speakers are muted while any item is on.
void set_software_mixer_mute_items(DWORD items);

}  // namespace kestrova::media
