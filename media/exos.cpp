/*
 * Plays short feedback and intro sounds, mostly picked at random from numbered files in one
 * folder. The lists must be filled first; a play then checks its setting, stops the previous sound
 * and drives the new one with MCI command strings. The path of the open file doubles as its MCI
 * name, which starting and stopping share. The newest object is also held as the current one until
 * it is destroyed.
 */
#include "media/exos.h"

#include <atomic>

#include "core/config/file_utils.h"
#include "platform/base/clock.h"
#include "platform/base/crt_rand.h"
#include "platform/media/mmsystem.h"
#include "platform/resources/library.h"
#include "platform/resources/resource.h"
#include "platform/base/host_slot.h"

namespace {

// The program's resource strings naming the sound files; the texts beside
// them are used only when the program's string table lacks one.
struct SoundName {
    UINT id;
    LPCSTR fallback;
};
constexpr SoundName kGood{4, "GOOD"};
constexpr SoundName kBad{5, "BAD"};
constexpr SoundName kHangman{6, "PENDU"};
constexpr SoundName kWav{8, "WAV"};
constexpr SoundName kIntro{9, "INTRO"};

CString ProgramString(const SoundName& name) {
    char text[64] = {};
    if (LoadString(GetModuleHandle(nullptr), name.id, text, sizeof text) > 0) return CString(text);
    return CString(name.fallback);
}

std::atomic<CExos*> g_current{nullptr};

kestrova::HostSlot<ExosSettingsHost> g_exos_settings_host;

void SendMci(const CString& command) { mciSendStringA(command, nullptr, 0, nullptr); }

}  // namespace

CExos::CExos() { g_current = this; }

CExos::~CExos() {
    CExos* self = this;
    // Clears the pointer only while it still names this object: if B was made after A, destroying
    // A leaves B current.
    g_current.compare_exchange_strong(self, nullptr);
}

CExos* CExos::Current() { return g_current.load(); }

ExosSettingsHost& GetExosSettingsHost() { return g_exos_settings_host.get(); }
void SetExosSettingsHost(ExosSettingsHost* host) { g_exos_settings_host.set(host); }

BOOL CExos::Setting(LPCSTR key) { return GetExosSettingsHost().GetProfileBool("MAIN", key, TRUE); }

// Numbering starts at 1 and stops at the first gap: with files 1, 2 and 4, only 1 and 2 are
// listed. The folder must end in its separator, as none is added.
void CExos::FillList(CStringArray& list, const CString& folder, LPCSTR prefix, LPCSTR extension) {
    for (int i = 1;; ++i) {
        CString path;
        path.Format("%s%s%d.%s", static_cast<LPCSTR>(folder), prefix, i, extension);
        if (!FileExists(path)) break;
        list.Add(path);
    }
}

void CExos::LoadSoundLists(const CString& folder) {
    m_strFolder = folder;
    const CString wav = ProgramString(kWav), intro = ProgramString(kIntro);
    FillList(m_bad, folder, ProgramString(kBad), wav);
    FillList(m_good, folder, ProgramString(kGood), wav);
    FillList(m_hangman, folder, ProgramString(kHangman), wav);
    FillList(m_intro, folder, intro, "MID");
    // Without a numbered MIDI file the list takes wave files, and the flag tells the two intro
    // methods which of them plays it.
    if (m_intro.GetSize() == 0) {
        FillList(m_intro, folder, intro, wav);
        m_bIntroWave = 1;
    } else {
        m_bIntroWave = 0;
    }
}

void CExos::PlaySound(const CStringArray& list, BOOL wait) {
    crt_srand(static_cast<unsigned>(kestrova::clock::wall_us() / 1000000));
    if (list.GetSize() == 0) return;
    // Has to come before m_strCurrent changes, as the old path is the name by which the open file
    // is closed.
    StopSound();
    m_strCurrent = list[crt_rand() % list.GetSize()];
    CString command;
    command.Format("open \"%s\" WAIT", static_cast<LPCSTR>(m_strCurrent));
    SendMci(command);
    command.Format(wait ? "Play \"%s\" WAIT" : "Play \"%s\"", static_cast<LPCSTR>(m_strCurrent));
    SendMci(command);
}

void CExos::StopSound() {
    if (m_strCurrent.IsEmpty()) return;
    CString command;
    command.Format("Stop \"%s\" WAIT", static_cast<LPCSTR>(m_strCurrent));
    SendMci(command);
    command.Format("Close \"%s\" WAIT", static_cast<LPCSTR>(m_strCurrent));
    SendMci(command);
    m_strCurrent.Empty();
}

void CExos::PlayBadSound() {
    if (Setting("Bad")) PlaySound(m_bad, FALSE);
}
void CExos::PlayGoodSound() {
    if (Setting("Good")) PlaySound(m_good, FALSE);
}
void CExos::PlayHangmanSound() {
    if (Setting("Hangman")) PlaySound(m_hangman, FALSE);
}

void CExos::PlayIntroSound() {
    if (!Setting("IntroEnable")) return;
    if (m_bIntroWave) {
        CString path = m_strFolder + ProgramString(kIntro) + ".wav";
        // Without SND_ASYNC the call returns only once the sound has ended; SND_NODEFAULT keeps
        // the system's default sound from replacing it.
        if (FileExists(path)) sndPlaySoundA(path, SND_NODEFAULT);
    } else {
        PlaySound(m_intro, FALSE);
    }
}

// Acts only in wave mode, since PlayIntroSound already plays this list in MIDI mode.
void CExos::PlayIntroMusic() {
    if (Setting("IntroEnable") && m_bIntroWave) PlaySound(m_intro, FALSE);
}
