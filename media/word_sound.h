#pragma once
// The glossary's word sounds: each word record gives a byte range of
// "Tout.wav" (start and end offsets, see docs/sound-ranges.md), which a CSon
// plays as its range. CGlossaire::CreateWordSound and CGlossaire::PlayWord
// call these with the record's two offsets.
#include "media/son.h"

// A new sound over [soundStart, soundEnd) of the file, owned by the caller;
// null when the range is empty, lies outside the data, or the file cannot
// be played.
CSon* CreateWordSoundFromRange(const CString& toutPath, DWORD soundStart, DWORD soundEnd);

// Plays the range whole and waits for its end, at the speed setting's rate
// (1: 18000 Hz, 2: 15000 Hz, otherwise the file's own). 0 when there is no
// sound to play, else 1.
int PlayWordRange(const CString& toutPath, DWORD soundStart, DWORD soundEnd, int speed);
