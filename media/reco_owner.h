#pragma once
// What the engine wrapper calls on its owner, the recognition front object:
// error codes, events for the attached screen, the blinking of the panel,
// and the clean-up of a recorded utterance before it is saved. The front
// object derives from this; the wrapper knows nothing else of it.
#include "platform/base/win_types.h"

class CReco2;

class CRecoOwner {
public:
    virtual ~CRecoOwner() = default;

    // A recognition error as one 32-bit code (category in the top byte).
    virtual void OnError(DWORD code) = 0;
    // 0: a result is ready; another value: an error category.
    virtual void NotifyView(int code) = 0;
    // The student started speaking: the panel's picture blinks.
    virtual void StartBlinkThread() = 0;

    // The mean is taken out of the wrapper's utterance and it is cut to the
    // speech found in it, `marginMs` kept each side.
    void TrimRecording(CReco2& reco, int marginMs);
    // Brings the utterance's loudest part to 70 % of full scale.
    void NormalizeRecording(CReco2& reco, int percent, int tolerancePerMille, int rounds);

    // Where the speech lies in the samples: FALSE when it cannot be told
    // from the background (the outputs are then left alone). `start` and
    // `length` include the margin and may run past the samples' ends.
    static BOOL FindSpeech(const short* samples, DWORD count, int marginMs, DWORD rate, LONG& start, LONG& length);
    // Scales the samples so that at most `tolerancePerMille` of them pass
    // `percent` of full scale, searching the gain in `rounds` halvings.
    static void Normalize(short* samples, DWORD count, int percent, int tolerancePerMille, int rounds);
};
