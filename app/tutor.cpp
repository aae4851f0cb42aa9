#include "app/tutor.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/config/settings.h"
#include "core/config/trace.h"
#include "display/widgets/information.h"
#include "platform/afx/win_thread.h"
#include "platform/afx/wnd.h"
#include "platform/base/clock.h"
#include "platform/fs/file.h"
#include "platform/base/last_error.h"
#include "platform/fs/process.h"
#include "platform/base/sync.h"
#include "platform/ui/input.h"
#include "platform/ui/ui_constants.h"
#include "platform/ui/window.h"

namespace {

// Made by the main thread, owned and deleted by the worker.
struct LaunchRecord {
    HWND mainWindow;
    CString commandLine;
    CString language;
};

// A language code that may go into a path: three ASCII letters.
bool is_language_code(const CString& code) {
    if (code.GetLength() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        const char c = code[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

BOOL first_tutor_named(const CString& language, CString& path) {
    for (int i = 0; i < g_Parametres.CourseFolders.GetSize(); ++i) {
        const CString candidate = g_Parametres.CourseFolders[i] + "tutor\\" + language + ".exe";
        CFileStatus status;
        if (CFile::GetStatus(candidate, status)) {
            path = candidate;
            return TRUE;
        }
    }
    return FALSE;
}

void bring_back(HWND window) {
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

// Waits ms on the program clock without moving it: under a manual clock the
// check comes when someone else advances time.
void wait_program_time(DWORD ms) {
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock lock(m);
    kestrova::clock::wait_until(lock, cv, kestrova::clock::monotonic_ms() + ms, [] { return false; });
}

UINT TutorWorker(LPVOID parameter) {
    std::unique_ptr<LaunchRecord> record(static_cast<LaunchRecord*>(parameter));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWDEFAULT;
    PROCESS_INFORMATION process{};
    // The program is named on its own, so blanks in its path cut nothing;
    // it gets no other argument.
    CString commandLine = "\"" + record->commandLine + "\"";
    if (!CreateProcessA(record->commandLine, commandLine.GetBuffer(), nullptr, nullptr, FALSE, HIGH_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &process)) {
        TracePrintf("Tutor %s not started (error %u)\n", (LPCSTR)record->commandLine, GetLastError());
        CInformation::ShowMessage(kTextTutorNotStarted, MB_OK, 1);
        bring_back(record->mainWindow);
        return 0;
    }
    CloseHandle(process.hThread);
    WaitForInputIdle(process.hProcess, INFINITE);
    // The tutor runs as long as its process: other programs' window titles
    // are not ours to read.
    do {
        wait_program_time(kTutorCheckMs);
    } while (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0);
    CloseHandle(process.hProcess);
    bring_back(record->mainWindow);
    return 0;
}

}  // namespace

BOOL FindTutor(CString& path, CString& language) {
    const CString student = g_Parametres.GetStudentLang();
    if (is_language_code(student) && first_tutor_named(student, path)) {
        language = student;
        return TRUE;
    }
    if (first_tutor_named("ang", path)) {
        language = "ang";
        return TRUE;
    }
    return FALSE;
}

BOOL IsTutorPresent() {
    CString path, language;
    return FindTutor(path, language);
}

void LaunchTutor() {
    CWnd* main = AfxGetMainWnd();
    LaunchTutor(main ? main->GetSafeHwnd() : nullptr);
}

void LaunchTutor(HWND mainWindow) {
    CString path, language;
    if (!FindTutor(path, language)) {
        CInformation::ShowMessage(kTextNoTutor, MB_OK, 1);
        return;
    }
    auto* record = new LaunchRecord{mainWindow, path, language};
    ShowWindow(mainWindow, SW_HIDE);
    if (!AfxBeginThread(TutorWorker, record)) {
        delete record;
        bring_back(mainWindow);
    }
}
