#pragma once
// CBruit keeps the recognizer informed of the room's background noise: it
// samples the microphone level through the recognition front object, keeps
// the last 20 readings and gives the engine the mean of the eight smallest.
// It also owns the noise log "BRUIT.OUT" of the writable folder, into which
// the engine wrapper writes its level and noise lines too.
#include <cstdio>

#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/win_types.h"

class CRecoQv;

class CBruit : public CObject {
    DECLARE_DYNAMIC(CBruit)
public:
    static constexpr int kMaxLevels = 20;
    static constexpr int kLowest = 8;
    static constexpr int kCeiling = 32000;
    static constexpr int kSilence = 150;

    // Opens the log when wanted (the trace_out switch) and gives the engine
    // the stored noise level. `reco` null: g_pReco.
    explicit CBruit(BOOL logWanted, CRecoQv* reco = nullptr);
    ~CBruit() override;
    CBruit(const CBruit&) = delete;
    CBruit& operator=(const CBruit&) = delete;

    // Samples the microphone n times and sets a new level (nothing with a
    // gain-controlling input device).
    void Measure(int readings);
    // Computes one level from the readings and gives it to the engine; the
    // last level the engine accepted.
    int SetNoise(CWordArray& levels);

    BOOL IsInitialised() const { return m_bInitialised; }
    const CWordArray& GetLevels() const { return m_levels; }
    int GetNoise() const { return m_nNoise; }

    // The level of some readings as SetNoise chooses it (no engine).
    static int ChooseLevel(const CWordArray& levels);

private:
    CRecoQv* Reco() const;

    BOOL m_bInitialised = FALSE;
    CWordArray m_levels;
    int m_nNoise = 0;
    CRecoQv* m_pReco = nullptr;
};

// The noise log while it is open, else null.
extern FILE* g_pNoiseLog;
// Appends to the noise log when it is open (flushed); errors are ignored.
void NoiseLogWrite(const CString& text);
