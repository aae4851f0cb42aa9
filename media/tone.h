#pragma once
// The tone before a recording: "tone.wav" of the course configuration's
// folder, played when the settings' tone switch is on; once it is found
// missing, no tone is looked for again.
#include "platform/base/win_types.h"

// 0 plays and waits, 1 plays and returns, 2 releases the sound.
void PlayTone(int mode);
