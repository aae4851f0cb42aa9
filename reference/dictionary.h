#pragma once
// The dictionary of the course's language pair: found through the registry
// (HKCU\Software\Talvesk\Dictionary: value name = data-file suffix, value
// data = the library that reads it), loaded once per pair and kept until
// shut-down or until another pair replaces it.
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"
#include "platform/gdi/gdi.h"

class CDC;
class CFont;

// The four operations of a dictionary library, as their exports are called.
using ChargerDicoProc = bool (*)(const CString&);
using PreparerPoliceProc = void (*)(const CFont&);
using TraduireProc = HMETAFILE (*)(const CString&, const CDC&, int);
using GetInfoMetafileProc = void (*)(int*, int*, int*, int*);

BOOL LoadDictionary(BYTE firstLanguage, BYTE secondLanguage);
BOOL FindDictionaryFile(BYTE firstLanguage, BYTE secondLanguage, CString& path, CString& library);
CString GetDictionaryFolder();
BOOL IsDictionaryLoaded();
void UnloadDictionary();

// The loaded library's operations (null without a library).
PreparerPoliceProc DictionaryPreparerPolice();
TraduireProc DictionaryTraduire();
GetInfoMetafileProc DictionaryGetInfoMetafile();

namespace kestrova::reference {
// A library name the registry may name: a bare file name (no path
// separator, no drive, no "..").
bool IsBareLibraryName(const CString& name);
}  // namespace kestrova::reference
