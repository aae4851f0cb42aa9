#pragma once
// The outside speech engine: found through its registry key, loaded at run
// time, its entry points fetched by ordinal. Only the engine wrapper calls
// it. While loaded, the key's "directory" names the folder the wrapper gives
// (that of the student's own ASRAPI.INI, in the writable folder), so the
// engine reads that folder's ASRAPI.INI; unloading puts the old value back.
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"
#include "platform/speech/asr_api.h"

// The entry points the wrapper uses, null while the library is not loaded.
struct AsrEntryPoints {
    kestrova::speech::FnCompileGrammar compileGrammar = nullptr;          // 3
    kestrova::speech::FnReleaseVocabulary releaseVocabulary = nullptr;    // 4
    kestrova::speech::FnOpenVocabulary openVocabulary = nullptr;          // 9
    kestrova::speech::FnNewWordVocabulary newWordVocabulary = nullptr;    // 12
    kestrova::speech::FnHandle closeEngine = nullptr;                     // 15
    kestrova::speech::FnOpenEngine openEngine = nullptr;                  // 21
    kestrova::speech::FnHandle endUtterance = nullptr;                    // 22
    kestrova::speech::FnSignalLevel signalLevel = nullptr;                // 24
    kestrova::speech::FnBeginUtterance beginUtterance = nullptr;          // 29
    kestrova::speech::FnHandle stop = nullptr;                            // 31
    kestrova::speech::FnHandle closeRecognizer = nullptr;                 // 35
    kestrova::speech::FnActivate activate = nullptr;                      // 36
    kestrova::speech::FnGetParameter getParameter = nullptr;              // 37
    kestrova::speech::FnTakeSamples takeSamples = nullptr;                // 39
    kestrova::speech::FnGainMessages gainMessages = nullptr;              // 40
    kestrova::speech::FnOpenRecognizer openRecognizer = nullptr;          // 41
    kestrova::speech::FnGainAsked gainAsked = nullptr;                    // 44
    kestrova::speech::FnGainSet gainSet = nullptr;                        // 45
    kestrova::speech::FnErrorText errorText = nullptr;                    // 48
    kestrova::speech::FnStart start = nullptr;                            // 50
    kestrova::speech::FnGetState getState = nullptr;                      // 53
    kestrova::speech::FnHandle samplesEnd = nullptr;                      // 55
    kestrova::speech::FnRestrict restrictNames = nullptr;                      // 57
    kestrova::speech::FnArm arm = nullptr;                                // 58
    kestrova::speech::FnSetParameter setParameter = nullptr;              // 59
};

// The loaded engine's entry points (all null while not loaded).
const AsrEntryPoints& AsrApi();
BOOL IsAsrEngineLoaded();

// FALSE when already loaded. Keeps "directory" in "directory.backup"
// (unless a backup is there from an earlier run), points "directory" at
// the program folder, loads the library and fetches every entry point;
// FALSE when the library or one of its entry points is missing.
BOOL LoadAsrEngine();
// The same with the engine configuration's folder given (the wrapper's own).
BOOL LoadAsrEngine(const CString& programFolder);
// When loaded: the engine's stale window goes, the library is freed and
// "directory" gets its backed-up value again.
void UnloadAsrEngine();
// Destroys the first top-level window titled "AsrApiWnd$V3.1.1".
void DestroyStaleAsrWindow();
