#pragma once
// The outside tutor program of a course root: "tutor\<code>.exe" for the
// student's language, else "tutor\ang.exe". While it runs the main window is
// hidden; it comes back once the tutor's process has ended.
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

BOOL FindTutor(CString& path, CString& language);
BOOL IsTutorPresent();
void LaunchTutor();

// The poll of the tutor's end, program clock.
constexpr DWORD kTutorPollMs = 2000;
