#pragma once
// Other programs started as processes. A program is started directly with
// an argument vector (never through a shell) and keeps only the standard
// input, output and error of this process: no other descriptor reaches it,
// whatever bInheritHandles says. Its handle (and its thread's) is a waitable
// object signalled when the process has ended.
//
// Priority classes are not kept: an unprivileged process that lowered its
// own priority could not raise it back, so there is no SetPriorityClass and
// the class flags of CreateProcess are accepted and ignored.
#include <string>
#include <vector>

#include "platform/base/win_types.h"

#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define CREATE_NEW_CONSOLE 0x00000010u
#define CREATE_NO_WINDOW 0x08000000u

#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESTDHANDLES 0x00000100u

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;
using STARTUPINFO = STARTUPINFOA;
using LPSTARTUPINFO = STARTUPINFOA*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// The program is the application name when given, else the first argument
// of the command line; either is a Windows path (windows_path.h). The
// command line is cut into arguments by the Windows rules (blanks separate,
// double quotes group, backslashes escape only before a quote); the
// program's own argument becomes its native path. lpEnvironment, when
// given, is an ANSI block "NAME=value\0...\0\0"; lpCurrentDirectory a
// Windows path. The start information's window and standard-handle fields
// are not used. Fails with ERROR_FILE_NOT_FOUND (no such program),
// ERROR_ACCESS_DENIED (not executable) or ERROR_BAD_EXE_FORMAT.
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
inline BOOL CreateProcess(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES process_attributes,
                          LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit, DWORD flags, LPVOID environment,
                          LPCSTR current_directory, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION information) {
    return CreateProcessA(application, command_line, process_attributes, thread_attributes, inherit, flags,
                          environment, current_directory, startup, information);
}

// STILL_ACTIVE while the process runs; then its exit status, or 128 plus
// the signal that ended it.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);
// No window system links the other process to us: it counts as ready at
// once (0).
DWORD WaitForInputIdle(HANDLE process, DWORD timeout_ms);
// Ends the process (SIGKILL); its exit code is then exit_code.
BOOL TerminateProcess(HANDLE process, UINT exit_code);
DWORD GetCurrentProcessId();
DWORD GetProcessId(HANDLE process);

namespace kestrova {
// The arguments of a Windows command line.
std::vector<std::string> split_command_line(const char* command_line);
}  // namespace kestrova
