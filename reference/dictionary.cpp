/*
 * Finds a dictionary file for a pair of languages, loads the library that serves it and hands out
 * that library's entry points. The file name is built from language codes plus a suffix taken from
 * the registry, where the value's data names the library. LoadDictionary runs the search, checks
 * the library name, resolves four exports and passes the file's path to ChargerDico. The module,
 * its pointers and the loaded pair live in one global state, which the accessors read and
 * UnloadDictionary resets.
 */
#include "reference/dictionary.h"

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/language_table.h"
#include "core/config/settings.h"
#include "platform/registry/registry.h"
#include "platform/resources/library.h"

namespace {

template <class F>
F proc_as(FARPROC p) {
    // The detour through void (*)() keeps compilers from warning about a cast between unrelated
    // function types.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

// The language table's row of EnglishUS.
constexpr BYTE kEnglishUS = 15;

// The pointers are valid only while module stays loaded, so they are set and cleared together. The
// pair is 0, 0 unless a load has succeeded.
struct DictionaryState {
    HMODULE module = nullptr;
    ChargerDicoProc charger = nullptr;
    PreparerPoliceProc preparer = nullptr;
    TraduireProc traduire = nullptr;
    GetInfoMetafileProc info = nullptr;
    BYTE first = 0, second = 0;
};
DictionaryState g_dictionary;

// Releases nothing and leaves the language pair alone; a caller that owns the module must free it
// first, because the handle is lost here.
void ClearProcs() {
    g_dictionary.module = nullptr;
    g_dictionary.charger = nullptr;
    g_dictionary.preparer = nullptr;
    g_dictionary.traduire = nullptr;
    g_dictionary.info = nullptr;
}

// The first existing file named base + a value name of the key, with the
// value's data as the library. Only string values whose data ends inside the
// buffer count; a value too long for the buffers ends this base name, as an
// enumeration error does.
bool FindWithSuffixes(HKEY key, const CString& base, CString& path, CString& library) {
    if (!key) return false;
    for (DWORD index = 0;; ++index) {
        char name[8] = {};
        BYTE data[32] = {};
        // RegEnumValueA overwrites both lengths with the sizes it stored, so they must be reset to
        // the full buffer sizes for each value.
        DWORD nameLength = sizeof(name);
        DWORD dataLength = sizeof(data);
        DWORD type = 0;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS)
            return false;
        if (type != REG_SZ) continue;
        if (dataLength == 0 || dataLength > sizeof(data)) continue;
        // Terminated inside the buffer: the last stored byte, or an earlier one.
        bool terminated = false;
        // The registry does not guarantee a terminating zero in REG_SZ data, and the conversion to
        // CString below reads up to one.
        for (DWORD i = 0; i < dataLength; ++i) terminated = terminated || data[i] == 0;
        if (!terminated) continue;
        const CString candidate = base + name;
        if (FileExists(candidate)) {
            path = candidate;
            library = reinterpret_cast<const char*>(data);
            return true;
        }
    }
}

}  // namespace

namespace kestrova::reference {
// Rejects empty names and any with a separator, a drive colon or "..", so "dico.dll" passes while
// "C:dico.dll" and "sub/dico.dll" do not.
bool IsBareLibraryName(const CString& name) {
    if (name.IsEmpty()) return false;
    if (name.Find('\\') >= 0 || name.Find('/') >= 0 || name.Find(':') >= 0) return false;
    return name.Find("..") < 0;
}
}  // namespace kestrova::reference

// Returns the configured folder with a trailing backslash, so a file name can be appended
// directly, or an empty string when the setting is missing or is not a directory.
CString GetDictionaryFolder() {
    CString folder = g_Parametres.GetProfileString("MAIN", "Path", "");
    if (folder.IsEmpty() || !IsDirectory(folder)) return CString();
    if (folder[folder.GetLength() - 1] != '\\') folder += '\\';
    return folder;
}

// Tries the base names in order of preference and stops at the first match. On failure both
// outputs are empty.
BOOL FindDictionaryFile(BYTE firstLanguage, BYTE secondLanguage, CString& path, CString& library) {
    path.Empty();
    library.Empty();
    CString folder = GetDictionaryFolder();
    if (folder.IsEmpty()) folder = g_CourseConfig.GetFolder();

    // Each key is opened only if its parent was. A handle left null makes FindWithSuffixes return
    // false and is skipped when closing.
    HKEY software = nullptr, maker = nullptr, dictionary = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software) == ERROR_SUCCESS &&
        RegOpenKeyExA(software, "Talvesk", 0, KEY_READ, &maker) == ERROR_SUCCESS)
        RegOpenKeyExA(maker, "Dictionary", 0, KEY_READ, &dictionary);

    // Three entries suffice: the exact pair, at most one ANG variant since the branches exclude
    // each other, and the default language with the current course's language.
    CString bases[3];
    int count = 0;
    const CString first = LanguageCodeFromIndex(firstLanguage);
    const CString second = LanguageCodeFromIndex(secondLanguage);
    bases[count++] = folder + first + "_" + second;
    if (firstLanguage == kEnglishUS)
        bases[count++] = folder + "ANG_" + second;
    else if (secondLanguage == kEnglishUS)
        bases[count++] = folder + first + "_ANG";
    CString courseLanguage;
    if (auto course = GetCurrentCourseHost().CurrentCourse()) courseLanguage = course->language;
    bases[count++] = folder + g_Parametres.GetDefault() + "_" + courseLanguage;

    bool found = false;
    for (int i = 0; i < count && !found; ++i) found = FindWithSuffixes(dictionary, bases[i], path, library);

    if (dictionary) RegCloseKey(dictionary);
    if (maker) RegCloseKey(maker);
    if (software) RegCloseKey(software);
    if (!found) {
        path.Empty();
        library.Empty();
    }
    return found ? TRUE : FALSE;
}

BOOL LoadDictionary(BYTE firstLanguage, BYTE secondLanguage) {
    // The same pair again costs no search and no reload.
    if (g_dictionary.module && g_dictionary.first == firstLanguage && g_dictionary.second == secondLanguage)
        return TRUE;
    // Forgetting the pair first means that a load failing below is not taken for a hit by the
    // shortcut above next time.
    g_dictionary.first = g_dictionary.second = 0;
    CString path, library;
    if (!FindDictionaryFile(firstLanguage, secondLanguage, path, library)) return FALSE;
    // Libraries by bare name only: a registry value cannot point the program
    // at a file of its choosing.
    if (!kestrova::reference::IsBareLibraryName(library)) return FALSE;
    // A library already in the process is used as it is, and only ChargerDico is called with the
    // new path. Otherwise the previous library is released before the new one is loaded.
    HMODULE module = GetModuleHandleA(library);
    if (!module) {
        UnloadDictionary();
        module = LoadLibraryA(library);
    }
    if (module) {
        g_dictionary.module = module;
        g_dictionary.charger = proc_as<ChargerDicoProc>(GetProcAddress(module, "ChargerDico"));
        g_dictionary.preparer = proc_as<PreparerPoliceProc>(GetProcAddress(module, "PreparerPolice"));
        g_dictionary.traduire = proc_as<TraduireProc>(GetProcAddress(module, "Traduire"));
        g_dictionary.info = proc_as<GetInfoMetafileProc>(GetProcAddress(module, "GetInfoMetafile"));
        // All four exports must be present before ChargerDico is called, and the pair is recorded
        // only once it accepts the file.
        if (g_dictionary.charger && g_dictionary.preparer && g_dictionary.traduire && g_dictionary.info &&
            g_dictionary.charger(path)) {
            g_dictionary.first = firstLanguage;
            g_dictionary.second = secondLanguage;
            return TRUE;
        }
        FreeLibrary(module);
    }
    ClearProcs();
    return FALSE;
}

BOOL IsDictionaryLoaded() { return g_dictionary.module ? TRUE : FALSE; }

void UnloadDictionary() {
    if (g_dictionary.module) FreeLibrary(g_dictionary.module);
    ClearProcs();
    g_dictionary.first = g_dictionary.second = 0;
}

// These return null when no library is loaded. Fetch them again after a load or unload instead of
// keeping them, as they point into the module.
PreparerPoliceProc DictionaryPreparerPolice() { return g_dictionary.preparer; }
TraduireProc DictionaryTraduire() { return g_dictionary.traduire; }
GetInfoMetafileProc DictionaryGetInfoMetafile() { return g_dictionary.info; }
