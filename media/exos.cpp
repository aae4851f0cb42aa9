#include "media/exos.h"

#include <atomic>
#include <mutex>

#include "core/config/file_utils.h"
#include "platform/base/clock.h"
#include "platform/base/crt_rand.h"
#include "platform/media/mmsystem.h"

namespace {

// The program's resource strings 4, 5, 6, 8 and 9.
constexpr LPCSTR kGood = "GOOD";
constexpr LPCSTR kBad = "BAD";
constexpr LPCSTR kHangman = "PENDU";
constexpr LPCSTR kWav = "WAV";
constexpr LPCSTR kIntro = "INTRO";

std::atomic<CExos*> g_current{nullptr};

std::mutex& ReaderMutex() {
    static std::mutex m;
    return m;
}
CExos::ProfileBoolReader& Reader() {
    static CExos::ProfileBoolReader r;
    return r;
}

void SendMci(const CString& command) { mciSendStringA(command, nullptr, 0, nullptr); }

}  // namespace

CExos::CExos() { g_current = this; }

CExos::~CExos() {
    CExos* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

CExos* CExos::Current() { return g_current.load(); }

void CExos::SetProfileBoolReader(ProfileBoolReader reader) {
    std::lock_guard g(ReaderMutex());
    Reader() = std::move(reader);
}

BOOL CExos::Setting(LPCSTR key) {
    std::lock_guard g(ReaderMutex());
    return Reader() ? Reader()("MAIN", key, TRUE) : TRUE;
}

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
    FillList(m_bad, folder, kBad, kWav);
    FillList(m_good, folder, kGood, kWav);
    FillList(m_hangman, folder, kHangman, kWav);
    FillList(m_intro, folder, kIntro, "MID");
    if (m_intro.GetSize() == 0) {
        FillList(m_intro, folder, kIntro, kWav);
        m_bIntroWave = 1;
    } else {
        m_bIntroWave = 0;
    }
}

void CExos::PlaySound(const CStringArray& list, BOOL wait) {
    crt_srand(static_cast<unsigned>(kestrova::clock::wall_us() / 1000000));
    if (list.GetSize() == 0) return;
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
        CString path = m_strFolder + kIntro + ".wav";
        if (FileExists(path)) sndPlaySoundA(path, SND_NODEFAULT);
    } else {
        PlaySound(m_intro, FALSE);
    }
}

void CExos::PlayIntroMusic() {
    if (Setting("IntroEnable") && m_bIntroWave) PlaySound(m_intro, FALSE);
}
