#pragma once
// CMixer: the sound card's mixer state. At start-up every volume, switch
// and recording selector is saved to "MIXER.SER", the microphone becomes
// the recording source and the program's levels are applied; at shut-down
// the saved values go back. CElementMixer is one saved control.
#include <vector>

#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/media/mmsystem.h"

class CElementMixer : public CObject {
    DECLARE_SERIAL(CElementMixer)
public:
    CElementMixer() = default;
    void Serialize(CArchive& ar) override;

    DWORD m_dwMixer = 0;
    DWORD m_dwDestinationType = 0;
    DWORD m_dwControlType = 0;
    DWORD m_dwLineType = 0;
    DWORD m_dwControlID = 0;
    DWORD m_dwKind = 0;  // 4 a volume, 1 a switch or a selector
    DWORD m_dwItems = 0;
    DWORD m_dwMaximum = 0;
    DWORD m_dwSteps = 0;
    CDWordArray m_values;
};

// What the mixer reads of the settings record: MAIN "Volume" (0..10, a
// value outside is written back clamped) and PRO "MixerLineInEnable". Until
// the settings record is wired in, the default keeps the volume in memory
// (8 at first) and has the line input off.
class MixerHost {
public:
    virtual ~MixerHost() = default;
    virtual int GetVolume();
    virtual void SetVolume(int volume);
    virtual BOOL LineInEnable() { return FALSE; }
};

// The installed host, or the default one; never null.
MixerHost& GetMixerHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetMixerHost(MixerHost* host);

class CMixer {
public:
    CMixer();
    BOOL Init();
    BOOL SaveUserSettings(const CString& path);
    BOOL RestoreUserSettings(const CString& path);
    BOOL SetOutputVolume(UINT level);
    void SetRecordVolume(UINT volume);
    UINT GetRecordVolume();

    BYTE m_bMicrophoneSelected = 0;
    BYTE m_bLineInSelected = 0;
    HMIXER m_hMixer = nullptr;
    MMRESULT m_nLastResult = 0;

private:
    HMIXEROBJ Obj() const { return reinterpret_cast<HMIXEROBJ>(m_hMixer); }
    BOOL Open(UINT device);
    void Close();
    BOOL ReadControls(const MIXERLINEA& line, std::vector<MIXERCONTROLA>& controls);
    BOOL ReadSelector(const MIXERCONTROLA& control, std::vector<MIXERCONTROLDETAILS_LISTTEXTA>& texts,
                      std::vector<DWORD>& values);
    BOOL ReadValue(DWORD controlId, DWORD& value);
    // One value per item of a control of several items (one for a plain one).
    BOOL ReadValues(DWORD controlId, DWORD items, std::vector<DWORD>& values);
    BOOL WriteValues(DWORD controlId, DWORD items, const std::vector<DWORD>& values);
    void Collect(CObArray& elements, UINT device, const MIXERLINEA& line, DWORD destinationType);
    void ApplyLevels(CObArray& elements);
    // Opens the element's mixer unless it is `openDevice` (the one open);
    // whether a mixer is open for it.
    BOOL OpenFor(const CElementMixer& element, DWORD& openDevice);
    // The recording source of mixer 0 the flags name, with its first volume.
    BOOL FindRecordVolume(MIXERCONTROLA& volume);
    BOOL SetFirstVolume(const MIXERLINEA& line, UINT level, UINT outOf);
};

// The one mixer object of the program.
extern CMixer g_Mixer;
