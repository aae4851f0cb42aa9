/*
 * Loads the outside speech engine at run time and keeps its module handle and function pointers in
 * one static record, changed under a mutex. Loading points the registry at the given folder, then
 * registers the engine, loads the library and fills the table of entry points. Unloading empties
 * the record and puts the registry back from the backup. Callers reach the engine through the
 * shared table, so a load must have succeeded before they call through it.
 */
#include "media/engine_locator.h"

#include <mutex>
#include <vector>

#include "core/config/course_config.h"
#include "platform/registry/registry.h"
#include "platform/resources/library.h"
#include "platform/ui/window.h"

using namespace kestrova::speech;

namespace {

constexpr const char* kBackupValue = "directory.backup";

struct Loaded {
    HMODULE module = nullptr;
    AsrEntryPoints entries;
};
// The user-interface thread loads and the course-switch worker closes.
std::mutex& loader_mutex() {
    static std::mutex m;
    return m;
}
Loaded& loaded() {
    static Loaded l;
    return l;
}

BOOL ReadString(HKEY key, LPCSTR name, std::string& out) {
    DWORD type = 0, size = 0;
    // This first query asks only for the size; a value of another type than REG_SZ counts as
    // absent.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return FALSE;
    // The extra zero byte ends the text even when the value was stored without a terminator, which
    // the registry allows.
    std::vector<BYTE> data(size + 1, 0);
    if (RegQueryValueExA(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return FALSE;
    out.assign(reinterpret_cast<const char*>(data.data()));
    return TRUE;
}

void WriteString(HKEY key, LPCSTR name, const std::string& value) {
    // The size of a REG_SZ value has to count the terminating zero, hence the + 1.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

template <typename F>
bool Fetch(HMODULE module, WORD ordinal, F& out) {
    out = asr_entry<F>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
    return out != nullptr;
}

bool FetchAll(HMODULE m, AsrEntryPoints& e) {
    return Fetch(m, kOrdCompileGrammar, e.compileGrammar) && Fetch(m, kOrdReleaseVocabulary, e.releaseVocabulary) &&
           Fetch(m, kOrdOpenVocabulary, e.openVocabulary) && Fetch(m, kOrdNewWordVocabulary, e.newWordVocabulary) &&
           Fetch(m, kOrdCloseEngine, e.closeEngine) && Fetch(m, kOrdOpenEngine, e.openEngine) &&
           Fetch(m, kOrdEndUtterance, e.endUtterance) && Fetch(m, kOrdSignalLevel, e.signalLevel) &&
           Fetch(m, kOrdBeginUtterance, e.beginUtterance) && Fetch(m, kOrdStop, e.stop) &&
           Fetch(m, kOrdCloseRecognizer, e.closeRecognizer) && Fetch(m, kOrdActivate, e.activate) &&
           Fetch(m, kOrdGetParameter, e.getParameter) && Fetch(m, kOrdTakeSamples, e.takeSamples) &&
           Fetch(m, kOrdGainMessages, e.gainMessages) && Fetch(m, kOrdOpenRecognizer, e.openRecognizer) &&
           Fetch(m, kOrdGainAsked, e.gainAsked) && Fetch(m, kOrdGainSet, e.gainSet) &&
           Fetch(m, kOrdErrorText, e.errorText) && Fetch(m, kOrdStart, e.start) &&
           Fetch(m, kOrdGetState, e.getState) && Fetch(m, kOrdSamplesEnd, e.samplesEnd) &&
           Fetch(m, kOrdRestrict, e.restrictNames) && Fetch(m, kOrdArm, e.arm) &&
           Fetch(m, kOrdSetParameter, e.setParameter);
}

}  // namespace

// The reference stays good across load and unload, since both assign into the same static record.
const AsrEntryPoints& AsrApi() { return loaded().entries; }

BOOL IsAsrEngineLoaded() {
    std::lock_guard lock(loader_mutex());
    return loaded().module != nullptr;
}

BOOL LoadAsrEngine() { return LoadAsrEngine(g_CourseConfig.GetFolder()); }

BOOL LoadAsrEngine(const CString& programFolder) {
    std::lock_guard lock(loader_mutex());
    Loaded& l = loaded();
    if (l.module) return FALSE;
    HKEY key = nullptr;
    // When the key cannot be opened, only the redirection is skipped; the library is still loaded.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAsrRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        std::string current, backup;
        // A backup left by a run that never unloaded holds the user's value:
        // it is kept, not overwritten by ours.
        if (!ReadString(key, kBackupValue, backup) && ReadString(key, kAsrDirectoryValue, current))
            WriteString(key, kBackupValue, current);
        WriteString(key, kAsrDirectoryValue, std::string(programFolder));
        RegCloseKey(key);
    }
    register_asr_engine();
    HMODULE module = LoadLibraryA(kAsrModuleName);
    if (!module) return FALSE;
    // Filled locally because FetchAll stops at the first missing ordinal: a half-filled table
    // never reaches the shared record.
    AsrEntryPoints entries;
    if (!FetchAll(module, entries)) {
        FreeLibrary(module);
        return FALSE;
    }
    l.module = module;
    l.entries = entries;
    return TRUE;
}

void DestroyStaleAsrWindow() {
    if (HWND w = FindWindowA(nullptr, kAsrWindowTitle)) DestroyWindow(w);
}

void UnloadAsrEngine() {
    std::lock_guard lock(loader_mutex());
    Loaded& l = loaded();
    if (!l.module) return;
    DestroyStaleAsrWindow();
    FreeLibrary(l.module);
    // Reset before the registry work, so a key that cannot be opened still leaves the engine
    // marked as unloaded.
    l = Loaded{};
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAsrRegistryKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    std::string backup;
    if (ReadString(key, kBackupValue, backup)) {
        WriteString(key, kAsrDirectoryValue, backup);
        // With the backup gone, the next load saves the directory value afresh.
        RegDeleteValueA(key, kBackupValue);
    }
    RegCloseKey(key);
}
