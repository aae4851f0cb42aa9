#pragma once
// The outside tutor program: one executable per student language in a
// "tutor" folder of a course folder. The frame hides itself while the tutor
// runs and comes back once the tutor's process has ended.
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

// Interface texts of the launcher.
constexpr UINT kTextNoTutor = 10562;
constexpr UINT kTextTutorNotStarted = 10563;
// How often the waiting worker looks whether the tutor still runs (program
// clock).
constexpr DWORD kTutorCheckMs = 2000;
constexpr DWORD kTutorPollMs = kTutorCheckMs;

// The first course folder holding "tutor\<student language>.exe", else the
// first holding "tutor\ang.exe" (language "ang"). A student language that
// is not three letters is never put into a path: only "ang" is then looked
// for.
BOOL FindTutor(CString& path, CString& language);
// Whether FindTutor finds a tutor (the home and help screens' tutor button).
BOOL IsTutorPresent();
// Starts the tutor: message 10562 when there is none; otherwise the main
// window is hidden and a worker starts the program (10563 and the window
// back when it cannot start), then shows the window again at the first
// check after the program's end.
void LaunchTutor();
// The same for a given main window (tests, and callers without the
// application's main window).
void LaunchTutor(HWND mainWindow);
