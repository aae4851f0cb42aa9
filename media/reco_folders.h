#pragma once
// Whether the engine's user folder may be emptied before a course's
// database is extracted into it. A bad setting (MAIN "AsrPath", a DBDir of
// ASRAPI.INI) must never make that delete someone's files.
#include <initializer_list>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

// TRUE only when the folder holds nothing, or holds the "Asr.ini" of an
// earlier extraction, and is neither a root nor the home folder, nor one of
// `kept` (the program, course and writable folders), nor a folder that
// holds any of them.
BOOL IsSafeEngineFolder(const CString& folder, std::initializer_list<CString> kept);
