#pragma once
// CExos: the feedback sounds (good, bad, hangman) and the introduction
// sound or music of the course folder, each play one file of its list at
// random, through MCI with the file's path as the device name.
#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

// How CExos reads the MAIN switches "Good", "Bad", "Hangman" and
// "IntroEnable". Until the settings record is wired in, the default answers
// each switch's default.
class ExosSettingsHost {
public:
    virtual ~ExosSettingsHost() = default;
    virtual BOOL GetProfileBool(LPCSTR /*section*/, LPCSTR /*key*/, BOOL def) { return def; }
};

// The installed host, or the default one; never null.
ExosSettingsHost& GetExosSettingsHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetExosSettingsHost(ExosSettingsHost* host);

class CExos : public CObject {
public:
    CExos();
    ~CExos() override;
    CExos(const CExos&) = delete;
    CExos& operator=(const CExos&) = delete;

    void LoadSoundLists(const CString& folder);
    void PlayBadSound();
    void PlayGoodSound();
    void PlayHangmanSound();
    void PlayIntroSound();
    void PlayIntroMusic();
    void PlaySound(const CStringArray& list, BOOL wait);
    void StopSound();

    const CString& GetCurrentSound() const { return m_strCurrent; }
    const CStringArray& GetBadList() const { return m_bad; }
    const CStringArray& GetGoodList() const { return m_good; }
    const CStringArray& GetHangmanList() const { return m_hangman; }
    const CStringArray& GetIntroList() const { return m_intro; }
    BOOL IsIntroWave() const { return m_bIntroWave; }

    // The live object of the application (the last one made), which the
    // sound playback silences before it plays; null when none.
    static CExos* Current();

private:
    void FillList(CStringArray& list, const CString& folder, LPCSTR prefix, LPCSTR extension);
    static BOOL Setting(LPCSTR key);

    CString m_strCurrent;
    CStringArray m_bad;
    CStringArray m_good;
    CStringArray m_hangman;
    CStringArray m_intro;
    BYTE m_bIntroWave = 0;
    CString m_strFolder;
};
