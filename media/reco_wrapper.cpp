// CReco2's life: construction, the hidden window, opening and closing the
// engine, the error checks and the local message loops.
#include "media/reco_wrapper.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "core/config/trace.h"
#include "media/engine_locator.h"
#include "media/noise.h"
#include "media/reco_capture.h"
#include "media/reco_owner.h"
#include "platform/base/clock.h"
#include "platform/base/exception_owner.h"
#include "core/config/file_utils.h"
#include "platform/fs/file.h"
#include "platform/fs/file_ops.h"
#include "platform/registry/profile.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "platform/base/host_slot.h"

using namespace kestrova::speech;

namespace {

// PumpWindowFor sets this timer on the hidden window and uses the id to tell its own ticks from
// other WM_TIMER messages.
constexpr UINT_PTR kWaitTimer = 5645;
constexpr const char* kWindowClass = "KsReco2";

// The object is found through the window's user data. Messages that arrive before Init stores it,
// such as those of the window's creation, or after the destructor clears it, fall through to
// DefWindowProcA.
LRESULT RecoWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    auto* reco = reinterpret_cast<CReco2*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (reco) {
        switch (msg) {
        case kAsrmError: return reco->OnAsrmError(w, l);
        case kAsrmStatus: return reco->OnAsrmIdle(w, l);
        case kAsrmResults: return reco->OnResults(w, l);
        case kAsrmGain: return reco->OnAsrmGain(w, l);
        case MM_WIM_DATA: return reco->OnWaveInData(w, l);
        default: break;
        }
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

BOOL RegisterRecoClass() {
    WNDCLASSA existing{};
    // Registering a name twice fails, so a class left by an earlier CReco2 counts as success.
    if (GetClassInfoA(nullptr, kWindowClass, &existing)) return TRUE;
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecoWindowProc;
    wc.lpszClassName = kWindowClass;
    return RegisterClassA(&wc) != 0;
}

// An empty path stays empty instead of becoming "\", so callers can still test for "no folder".
CString WithBackslash(CString s) {
    if (!s.IsEmpty() && s[s.GetLength() - 1] != '\\') s += "\\";
    return s;
}

kestrova::HostSlot<RecoHost> g_reco_host;

// A missing file, section or key gives an empty string. A value longer than 4095 characters is cut
// to fit the buffer.
CString IniValue(const CString& file, LPCSTR section, const CString& key) {
    char buffer[4096] = {};
    GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, file);
    return buffer;
}

// A database entry of an engine configuration: "DBDir%d" and its name.
struct DatabaseEntry {
    CString folder, name;
};

std::vector<DatabaseEntry> DatabaseEntries(const CString& file) {
    std::vector<DatabaseEntry> entries;
    // A missing count reads as empty text, which atoi turns into 0, so the list is empty. Entries
    // are numbered from 1, and the loop stops at 999 whatever the file claims.
    const int n = std::atoi(IniValue(file, "Databases", "NbrOfDatabases"));
    for (int i = 1; i <= n && i < 1000; ++i) {
        CString key;
        key.Format("DBDir%d", i);
        entries.push_back({IniValue(file, "Databases", key), IniValue(file, "Databases", key + "Name")});
    }
    return entries;
}

// Ignores case and a missing final backslash: "C:\Asr" and "c:\asr\" are the same folder. Two
// empty paths do not match, so an unset AsrPath selects no entry.
bool SameFolder(CString a, CString b) {
    a = WithBackslash(a);
    b = WithBackslash(b);
    return !a.IsEmpty() && a.CompareNoCase(b) == 0;
}

// What the installed file is, to tell whether it changed: FNV-1a of its
// bytes; empty when it cannot be read.
CString InstalledDigest(const CString& installed) {
    // The 64-bit unsigned arithmetic is meant to wrap around; a signed or narrower type would
    // break the hash.
    std::uint64_t hash = 14695981039346656037ull;
    CFile file;
    if (!file.Open(installed, CFile::modeRead | CFile::shareDenyNone)) return CString();
    try {
        BYTE buffer[4096];
        for (UINT got; (got = file.Read(buffer, sizeof buffer)) > 0;)
            for (UINT i = 0; i < got; ++i) hash = (hash ^ buffer[i]) * 1099511628211ull;
        file.Close();
    } catch (CFileException* raw) {
        CaughtException<CFileException> e(raw);
        return CString();
    }
    CString digest;
    // Sixteen zero-padded hex digits, stored and compared as text. A digest that was computed is
    // therefore never empty, which leaves the empty string free to mean "could not be read".
    digest.Format("%016llx", static_cast<unsigned long long>(hash));
    return digest;
}

// The engine's configuration for this account. The program folder's is only
// read: a classroom install's is read-only and shared by every student, so
// the databases the wrapper registers go into this account's own copy in
// the writable folder, made from the installed one's list, and the engine
// is pointed at that folder. The copy notes what the installed file was;
// when that changes (a new engine, another course database) the copy is
// made again from it, keeping only the entries of the student's own engine
// folder (MAIN "AsrPath"), first, so that the student's database keeps its
// name. Empty when the engine is not installed.
CString EngineConfiguration() {
    const CString installed = GetRecoHost().ConfigFolder() + "ASRAPI.INI";
    if (!FileExists(installed)) return CString();
    const CString writable = WithBackslash(GetRecoHost().WritableFolder());
    // With nowhere to write a copy, the engine is pointed at the installed file itself.
    if (writable.IsEmpty()) return installed;
    const CString own = writable + "ASRAPI.INI";
    // When both folders are the same, the copy would be written over the installed file, so it is
    // used as it stands.
    if (own.CompareNoCase(installed) == 0) return own;
    // If this is empty and there is no copy yet, one is still written but without the note; the
    // next start that can read the installed file then makes it again.
    const CString digest = InstalledDigest(installed);
    const bool exists = FileExists(own);
    // An installed file that cannot be read now leaves the copy as it is.
    if (exists && (digest.IsEmpty() || IniValue(own, "Installed", "Digest") == digest)) return own;

    // Order decides the numbering. If the old copy lists the student's folder and the installed
    // file lists two course databases, the student's becomes DBDir1 and the courses DBDir2 and
    // DBDir3.
    std::vector<DatabaseEntry> entries;
    const CString studentFolder = GetRecoHost().AsrPath();
    if (exists)
        for (const DatabaseEntry& e : DatabaseEntries(own))
            if (SameFolder(e.folder, studentFolder)) entries.push_back(e);
    // Marks the end of the entries carried over. Installed entries are compared with those alone,
    // so a folder the installed file lists twice stays listed twice.
    const size_t kept = entries.size();
    for (const DatabaseEntry& e : DatabaseEntries(installed)) {
        bool listed = false;
        for (size_t i = 0; i < kept; ++i) listed = listed || SameFolder(entries[i].folder, e.folder);
        if (!listed) entries.push_back(e);
    }
    // The section is passed as "key=value" strings, each ended by a zero character. It is appended
    // as a char because a "\0" literal would add nothing to a std::string.
    std::string section = "NbrOfDatabases=" + std::to_string(entries.size()) + '\0';
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        section += "DBDir" + n + "=" + entries[i].folder.str() + '\0';
        section += "DBDir" + n + "Name=" + entries[i].name.str() + '\0';
    }
    // The second zero ends the whole list. The write replaces the entire section, so DBDir keys of
    // a longer earlier list do not survive.
    section += '\0';
    // The note last: a copy cut short is made again at the next start.
    if (WritePrivateProfileSectionA("Databases", section.data(), own) && !digest.IsEmpty())
        WritePrivateProfileStringA("Installed", "Digest", digest, own);
    return own;
}

// The folder the engine reads its configuration from.
CString FolderOf(const CString& path) { return path.Left(path.ReverseFind('\\') + 1); }

}  // namespace

BOOL RecoHost::AdaptMixer() { return g_Parametres.GetProfileBool("MAIN", "AdaptMixer", TRUE); }
int RecoHost::TsCount() { return g_Parametres.GetProfileInt("ASR", "TSCount", 0); }
CString RecoHost::AsrPath() { return g_Parametres.GetProfileString("MAIN", "AsrPath", ""); }
BOOL RecoHost::SetAsrPath(const CString& path) { return g_Parametres.WriteProfileString("MAIN", "AsrPath", path); }
// An unset folder stays empty here, which is what EngineConfiguration tests before it makes a
// copy.
CString RecoHost::WritableFolder() { return WithBackslash(g_Parametres.GetWritableFolder()); }
CString RecoHost::ConfigFolder() { return WithBackslash(g_CourseConfig.GetFolder()); }
BOOL RecoHost::TestMode() { return static_cast<BOOL>(g_Parametres.TestMode); }
bool RecoHost::HasNoiseLog() { return g_pNoiseLog != nullptr; }
void RecoHost::NoiseLog(const CString& text) { NoiseLogWrite(text); }

RecoHost& GetRecoHost() { return g_reco_host.get(); }

void SetRecoHost(RecoHost* host) { g_reco_host.set(host); }

CReco2::CReco2() {
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = 1;
    m_format.nSamplesPerSec = kRate;
    // 16-bit mono takes 2 bytes a sample, so 11025 samples make 22050 bytes a second. This and
    // nBlockAlign must follow any change of channels or sample size.
    m_format.nAvgBytesPerSec = kRate * 2;
    m_format.nBlockAlign = 2;
    m_format.wBitsPerSample = 16;
    // The gain device would be an auxiliary device with volume control: this
    // platform has none, so automatic gain stays off whatever AdaptMixer says.
    (void)GetRecoHost().AdaptMixer();
}

CReco2::~CReco2() {
    CloseWaveIn();
    CloseEngine();
    if (m_hWnd) {
        // The window is detached first: DestroyWindow sends messages to the window procedure,
        // which would otherwise call into an object being destroyed. The window goes last because
        // the recognizer was opened with its handle.
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }
}

// May be called again: a configuration path already found and a window already made are kept,
// while the buffers are allocated anew.
BOOL CReco2::Init(CRecoOwner* owner) {
    m_pOwner = owner;
    if (m_strConfigPath.IsEmpty()) m_strConfigPath = EngineConfiguration();
    if (m_strConfigPath.IsEmpty()) {
        m_nStatus = kEngineMissing;
        return FALSE;
    }
    // Each status is set before the step it describes, so a plain return FALSE leaves the right
    // reason in GetStatus.
    m_nStatus = kNoWindow;
    if (!m_hWnd) {
        if (!RegisterRecoClass()) return FALSE;
        m_hWnd = CreateWindowExA(WS_EX_TRANSPARENT, kWindowClass, "Invisible", WS_DISABLED, 0, 0, 1, 1, nullptr,
                                 nullptr, nullptr, nullptr);
        if (!m_hWnd) return FALSE;
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // The wave input may still be held by the sound that played last.
    for (int i = 0;; ++i) {
        // WAVE_FORMAT_QUERY asks whether the format can be opened without opening the device, so
        // there is no handle to close.
        if (waveInOpen(nullptr, WAVE_MAPPER, &m_format, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR) break;
        if (i == 10) {
            m_nStatus = kWaveInBusy;
            return FALSE;
        }
        // The waits grow as 0, 10, 40, 90 up to 810 ms, about 2.9 seconds in all over eleven
        // tries. The hidden window's messages are still handled meanwhile.
        PumpWindowFor(static_cast<DWORD>(i * i * 10));
    }
    m_nStatus = kOutOfMemory;
    // The nothrow form returns null instead of throwing, so a shortage becomes a status. If either
    // allocation fails both are dropped, and the pair is never half present.
    m_data.reset(new (std::nothrow) BYTE[kBufferCount * kBufferBytes]);
    m_headers.reset(new (std::nothrow) WAVEHDR[kBufferCount]);
    if (!m_data || !m_headers) {
        m_data.reset();
        m_headers.reset();
        return FALSE;
    }
    std::memset(m_headers.get(), 0, sizeof(WAVEHDR) * kBufferCount);
    InstallAsrCaptureHooks();
    m_nStatus = kReady;
    return TRUE;
}

// ----- reports ---------------------------------------------------------------

void CReco2::CheckEngine(int step, int category, DWORD error) {
    if (category == 0) return;
    // Category in the top byte, low byte of the error next, step in the low 16 bits: category 20,
    // error 5, step 256 give 0x14050100. A larger error is cut here but traced whole below. The
    // step is the __LINE__ of the check, so it shifts when code above it is added or removed.
    DWORD code = static_cast<DWORD>(category) << 24 | (error & 0xFF) << 16 | (static_cast<DWORD>(step) & 0xFFFF);
    switch (category) {
    case kRecoErrEngine: DebugTrace("CReco2 Ligne %d: Erreur LH: %u\n", step, error); break;
    case kRecoErrWaveIn: DebugTrace("CReco2 Ligne %d: Erreur MM: %u\n", step, error); break;
    case kRecoErrMemory: DebugTrace("CReco2 Ligne %d: Erreur Memoire: %u\n", step, error); break;
    default: DebugTrace("CReco2 Ligne %d: Erreur autre: %u\n", step, error); break;
    }
    // Without an owner the failure is traced and goes no further.
    if (!m_pOwner) return;
    m_pOwner->OnError(code);
    m_pOwner->NotifyView(category);
}

// With report FALSE a failure shows in the return value alone: no trace, and no call to the owner.
BOOL CReco2::CheckLH(DWORD error, int step, BOOL report) {
    if (error == 0) return TRUE;
    if (report) CheckEngine(step, kRecoErrEngine, error);
    return FALSE;
}

BOOL CReco2::CheckMM(MMRESULT error, int step) {
    if (error == MMSYSERR_NOERROR) return TRUE;
    CheckEngine(step, kRecoErrWaveIn, error);
    return FALSE;
}

// ----- local loops -----------------------------------------------------------

BOOL CReco2::PumpThreadFor(DWORD ms) {
    const kestrova::clock::OwnPace pace;
    // Loops can nest, since a dispatched message may start another. Each restores the flag it
    // found, so an inner loop does not clear the busy state of the outer one.
    BOOL wasBusy = m_bBusy;
    m_bBusy = TRUE;
    ++m_nLocalLoops;
    BOOL quit = FALSE;
    // The time is checked after a pass, so the queue is emptied at least once even when ms is 0. A
    // slow handler can make the loop last longer than asked.
    uint64_t end = kestrova::clock::monotonic_ms() + ms;
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Taken from the queue, it is put back so the main loop ends.
                PostQuitMessage(static_cast<int>(msg.wParam));
                quit = TRUE;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (quit) break;
        kestrova::clock::sleep_ms(10);
    } while (kestrova::clock::monotonic_ms() < end);
    --m_nLocalLoops;
    m_bBusy = wasBusy;
    // What came in the loop is heard now, ahead of what comes next (which
    // would hear it first anyway).
    if (!m_bBusy && !m_held.empty() && m_hWaveIn)
        PostMessageA(m_hWnd, MM_WIM_DATA, reinterpret_cast<WPARAM>(m_hWaveIn), reinterpret_cast<LPARAM>(m_held.front()));
    // FALSE means the program is quitting, and callers should stop waiting.
    return !quit;
}

void CReco2::PumpWindowFor(DWORD ms) {
    if (ms == 0) return;
    const kestrova::clock::OwnPace pace;
    // Five ticks over the wait, and at least 1 ms apart: 810 ms gives a tick every 162 ms, while 4
    // ms would give 0 and is raised to 1.
    if (m_hWnd) SetTimer(m_hWnd, kWaitTimer, ms / 5 ? ms / 5 : 1, nullptr);
    uint64_t end = kestrova::clock::monotonic_ms() + ms;
    do {
        MSG msg;
        // The window filter leaves messages of other windows in the queue, so no screen reacts
        // during this wait, unlike in PumpThreadFor.
        while (m_hWnd && PeekMessageA(&msg, m_hWnd, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TIMER && msg.wParam == kWaitTimer) continue;
            DispatchMessageA(&msg);
        }
        kestrova::clock::sleep_ms(10);
    } while (kestrova::clock::monotonic_ms() < end);
    if (m_hWnd) KillTimer(m_hWnd, kWaitTimer);
}

// ----- opening and closing -----------------------------------------------------

BOOL CReco2::OpenEngineHandle(const CString& database) {
    m_hEngine = AsrApi().openEngine(database);
    // A result below 200 is taken as an error code, not a handle. It is cleared after the report
    // so that no later code tries to close it.
    if (m_hEngine < 200) {
        CheckLH(m_hEngine, __LINE__);
        m_hEngine = 0;
        return FALSE;
    }
    return TRUE;
}

// The result has three meanings for OpenEngine: 1 is "not ready yet", any other value below 200 is
// an error, and the rest are handles.
AsrHandle CReco2::AskRecognizer() {
    return AsrApi().openRecognizer(m_hEngine, "Win32", m_hWnd, 0, 0);
}

// Starts by closing whatever is open, so it serves for a first opening and for a reopening. Init
// must have succeeded first, since it supplies the window and the configuration path.
BOOL CReco2::OpenEngine(const CString& database, const CString& recognizer) {
    (void)recognizer;  // one recognizer kind: "Win32"
    if (m_nStatus == kEngineMissing) return FALSE;
    m_bBusy = TRUE;
    if (IsAsrEngineLoaded()) {
        if (m_hRecognizer) CheckLH(AsrApi().closeRecognizer(m_hRecognizer), __LINE__);
        if (m_hEngine) CheckLH(AsrApi().closeEngine(m_hEngine), __LINE__);
    }
    // Cleared even when the library was not loaded: handles of the old engine mean nothing to the
    // new one.
    m_hRecognizer = m_hEngine = 0;
    m_hActive = m_hDialogue = m_hWord = m_hExercise = 0;
    // A new recognizer has not been given the acceptance value. If the old one stayed noted,
    // SendAcceptance would take it as already sent and skip it.
    m_wSentAcceptance = kNoParameter;
    m_bBusy = FALSE;
    UnloadAsrEngine();
    if (!LoadAsrEngine(FolderOf(m_strConfigPath))) {
        m_nStatus = kEngineMissing;
        return FALSE;
    }
    // Undoes what was opened so far, recognizer before engine, and unloads the library. The
    // closing results are not checked, so no further report follows the error that led here.
    auto fail = [this] {
        if (m_hRecognizer) AsrApi().closeRecognizer(m_hRecognizer);
        if (m_hEngine) AsrApi().closeEngine(m_hEngine);
        m_hRecognizer = m_hEngine = 0;
        m_wSentAcceptance = kNoParameter;
        m_bBusy = FALSE;
        UnloadAsrEngine();
        m_nStatus = kEngineFailed;
        return FALSE;
    };
    if (!OpenEngineHandle(database)) return fail();
    AsrHandle r = AskRecognizer();
    // Not ready yet: wait longer each round, then reopen the engine, then
    // reload the library, before giving up.
    for (DWORD wait : {100u, 1000u, 5000u}) {
        if (r != 1) break;
        // A quit ends the waiting, which otherwise lasts 100, 1000 and 5000 ms, 6.1 seconds in
        // all. With r still 1, the reopening and reloading below are tried all the same.
        if (!PumpThreadFor(wait)) break;
        r = AskRecognizer();
    }
    if (r == 1) {
        AsrApi().closeEngine(m_hEngine);
        m_hEngine = 0;
        if (!OpenEngineHandle(database)) return fail();
        r = AskRecognizer();
    }
    if (r == 1) {
        CheckLH(AsrApi().closeEngine(m_hEngine), __LINE__);
        m_hEngine = 0;
        UnloadAsrEngine();
        // Nothing is open at this point, so fail is not needed, and the status says missing rather
        // than failed.
        if (!LoadAsrEngine(FolderOf(m_strConfigPath))) {
            m_nStatus = kEngineMissing;
            return FALSE;
        }
        if (!OpenEngineHandle(database)) return fail();
        r = AskRecognizer();
    }
    // Catches an error code from any of the tries, including a 1 that outlasted them all.
    if (r < 200) {
        CheckLH(r, __LINE__);
        return fail();
    }
    // Stored only once it is known to be a handle, so fail never closes an error code.
    // SetParameters reads it next.
    m_hRecognizer = r;
    SetParameters();
    return TRUE;
}

void CReco2::SendAcceptance(WORD value, BOOL report) {
    // An unchanged value is not sent again, and without a recognizer nothing is noted as sent.
    if (m_wSentAcceptance == value || !m_hRecognizer) return;
    // The engine is given an address and a size of 4 bytes, so the 2-byte WORD is widened first.
    // The value is noted only on success, and a failed one is sent again at the next call.
    DWORD v = value;
    if (CheckLH(AsrApi().setParameter(m_hRecognizer, kParamAcceptance, &v, 4), __LINE__, report))
        m_wSentAcceptance = value;
}

void CReco2::SetParameters() {
    // A refused parameter is reported, but the ones after it are still set.
    auto set = [this](DWORD id, DWORD value, int step) {
        CheckLH(AsrApi().setParameter(m_hRecognizer, id, &value, 4), step);
    };
    // A count of 0, the default of the setting, means 500 is sent.
    int ts = GetRecoHost().TsCount();
    set(0, 200, __LINE__);
    set(5, 6, __LINE__);
    set(kParamNoiseFloor, 0, __LINE__);
    set(3, 30, __LINE__);
    set(1, 0, __LINE__);
    set(8, 40, __LINE__);
    set(kParamTsCount, ts ? static_cast<DWORD>(ts) : 500u, __LINE__);
    // 600 ms at 11025 Hz is 6615 samples, plus one: 6616.
    m_nBeforeSpeech = kRate * 600 / 1000 + 1;
    SendAcceptance(m_wDialogueAcceptance, FALSE);
    set(7, 0, __LINE__);
    set(12, 1, __LINE__);
    if (!m_bNoGainDevice)
        CheckLH(AsrApi().gainMessages(m_hRecognizer, 1, m_hWnd, 0), __LINE__);
    else
        CheckLH(AsrApi().gainMessages(m_hRecognizer, 0, nullptr, 0), __LINE__);
}

// OpenEngine closes the old engine itself, so no CloseEngine is needed before. Unlike CloseEngine,
// it does not reset m_pCourse or m_wCurrentPhrase.
BOOL CReco2::ReopenEngine() { return OpenEngine(m_strDatabase, "Win32"); }

// Returns 0 also when the engine cannot be asked. The library test comes first, so that no engine
// function is called while it is unloaded.
DWORD CReco2::EngineState() {
    DWORD state = 0;
    if (!IsAsrEngineLoaded() || !m_hRecognizer || AsrApi().getState(m_hRecognizer, &state) != 0) return 0;
    return state;
}

void CReco2::StopIfBusy() {
    DWORD s = EngineState();
    // EngineState's 0 for "cannot be asked" is not in this list, so stop is not called without a
    // recognizer.
    if (s == 2 || s == 5 || s == 6 || s == 7) AsrApi().stop(m_hRecognizer);
}

// Takes things down in the reverse order of their opening: the active vocabulary, the loaded ones,
// the recognizer, the engine, then the library. May be called when nothing is open, as the
// destructor does after a failed Init.
void CReco2::CloseEngine() {
    m_bBusy = FALSE;
    if (IsAsrEngineLoaded()) {
        if (m_hActive) {
            m_nMode = kModeNone;
            StopIfBusy();
            m_wQuestion = 0;
            // Activating a null vocabulary leaves none in use before they are released below.
            CheckLH(AsrApi().activate(m_hRecognizer, nullptr, 0, 0), __LINE__);
            m_hActive = 0;
        }
        // Going through pointers to the members lets each handle be zeroed as soon as it is
        // released, so a second call does not release it again.
        for (AsrHandle* v : {&m_hExercise, &m_hWord, &m_hDialogue})
            if (*v) {
                CheckLH(AsrApi().releaseVocabulary(*v, 0), __LINE__);
                *v = 0;
            }
        m_bBusy = TRUE;
        if (m_hRecognizer) CheckLH(AsrApi().closeRecognizer(m_hRecognizer), __LINE__);
        if (m_hEngine) CheckLH(AsrApi().closeEngine(m_hEngine), __LINE__);
    }
    // Repeated outside the block for the case where the library was not loaded and the block was
    // skipped.
    m_hRecognizer = m_hEngine = 0;
    m_hActive = m_hDialogue = m_hWord = m_hExercise = 0;
    m_bRunning = FALSE;
    m_wSentAcceptance = kNoParameter;
    m_bBusy = FALSE;
    // Must follow the closing calls, which go through the loaded library.
    UnloadAsrEngine();
    // The course is forgotten here, not deleted.
    m_pCourse = nullptr;
    m_wCurrentPhrase = 0;
}
