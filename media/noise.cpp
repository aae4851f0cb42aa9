/*
 * Derives a background noise level from microphone readings and hands it to the recognition
 * engine. The constructor fills the window m_levels with the stored level, Measure replaces its
 * oldest entries with new readings, and both pass it to SetNoise, which lets ChooseLevel reduce it
 * to one number. A level the engine accepts is also written to the settings, from which the next
 * CBruit starts. The log file is a global shared by all objects, and destroying any of them closes
 * it.
 */
#include "media/noise.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "core/config/settings.h"
#include "media/reco_front.h"
#include "platform/afx/cmd_target.h"
#include "platform/fs/windows_path.h"

IMPLEMENT_DYNAMIC(CBruit, CObject)

FILE* g_pNoiseLog = nullptr;

void NoiseLogWrite(const CString& text) {
    if (!g_pNoiseLog) return;
    std::fputs(static_cast<LPCSTR>(text), g_pNoiseLog);
    // Flushed per write so that the lines survive a crash.
    std::fflush(g_pNoiseLog);
}

namespace {

void LogF(const char* format, int a) {
    CString line;
    line.Format(format, a);
    NoiseLogWrite(line);
}

// Opened the way the trace file is: appended, created private, never
// through a link planted in the writable folder.
FILE* OpenLog(const CString& path) {
    const kestrova::fs::ResolvedPath where = kestrova::fs::resolve_path(path);
    const int fd = ::open(where.native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "a");
    // A successful fdopen hands the descriptor to the stream, whose fclose closes it; after a
    // failure it must be closed here.
    if (!file) ::close(fd);
    return file;
}

}  // namespace

CBruit::CBruit(BOOL logWanted, CRecoQv* reco) : m_pReco(reco) {
    if (logWanted && !g_pNoiseLog) {
        g_pNoiseLog = OpenLog(g_Parametres.GetWritableFolder() + "BRUIT.OUT");
        NoiseLogWrite("\n\nNouvelle session\n");
    }
    CRecoQv* r = Reco();
    // Without an engine or a started acquisition the window stays empty and IsInitialised stays
    // FALSE.
    if (!r || !r->StartAcquisition()) return;
    NoiseLogWrite("Initialisation avec: ");
    const WORD stored = static_cast<WORD>(g_Parametres.Noise & 0xFFFF);
    m_levels.RemoveAll();
    // A full window makes new readings count gradually: with 200 stored, five readings of 100
    // leave fifteen entries of 200, and the level becomes (5*100 + 3*200) / 8 = 137.
    for (int i = 0; i < kMaxLevels; ++i) m_levels.Add(stored);
    SetNoise(m_levels);
    m_bInitialised = TRUE;
    r->StopAcquisition();
}

CBruit::~CBruit() {
    m_levels.RemoveAll();
    if (g_pNoiseLog) {
        std::fclose(g_pNoiseLog);
        g_pNoiseLog = nullptr;
    }
}

CRecoQv* CBruit::Reco() const { return m_pReco ? m_pReco : g_pReco; }

void CBruit::Measure(int readings) {
    CRecoQv* r = Reco();
    if (!r || r->HasGainControl()) return;
    CWaitCursor wait;
    NoiseLogWrite("On recupere ");
    if (!r->StartAcquisition()) return;
    int taken = 0;
    for (int i = 0; i < readings; ++i) {
        const int level = r->GetSignalLevel();
        LogF("%d ", level);
        // Drops the oldest reading, so the window stays at kMaxLevels.
        if (m_levels.GetSize() >= kMaxLevels) m_levels.RemoveAt(0);
        m_levels.Add(static_cast<WORD>(level));
        ++taken;
    }
    if (taken > 0) SetNoise(m_levels);
    r->StopAcquisition();
}

// More than eight readings give the mean of the eight smallest, so brief loud sounds hardly count:
// 10, 20 and so on up to 90 give 360 / 8 = 45. One to eight give their plain mean, none gives
// kSilence.
int CBruit::ChooseLevel(const CWordArray& levels) {
    const INT_PTR count = levels.GetSize();
    if (count > kLowest) {
        int slots[kLowest];
        // Readings of kCeiling or more enter no slot, so slots left unfilled count as kCeiling.
        for (int& s : slots) s = kCeiling;
        for (INT_PTR i = 0; i < count; ++i) {
            const int v = levels[i];
            for (int k = 0; k < kLowest; ++k) {
                if (v < slots[k]) {
                    // Slots stay in ascending order; shifting from the end makes room and drops
                    // the largest.
                    for (int m = kLowest - 1; m > k; --m) slots[m] = slots[m - 1];
                    slots[k] = v;
                    break;
                }
            }
        }
        int sum = 0;
        for (int s : slots) sum += s;
        return sum / kLowest;
    }
    if (count > 0) {
        long sum = 0;
        for (INT_PTR i = 0; i < count; ++i) sum += levels[i];
        return static_cast<int>(std::labs(sum / static_cast<long>(count)));
    }
    return kSilence;
}

int CBruit::SetNoise(CWordArray& levels) {
    const int level = ChooseLevel(levels);
    CRecoQv* r = Reco();
    // A missing engine counts as a refusal, which leaves m_nNoise and the stored setting
    // unchanged.
    const BOOL taken = r ? r->SetNoiseLevel(level) : FALSE;
    if (taken) {
        LogF("\nOn fixe %d\n", level);
        m_nNoise = level;
        g_Parametres.Noise = level;
    } else {
        CString line;
        line.Format("\nErreur(%d) pour fixer valeur: %d\n", static_cast<int>(taken), level);
        NoiseLogWrite(line);
        if (r) r->GetStatus();
    }
    return m_nNoise;
}
