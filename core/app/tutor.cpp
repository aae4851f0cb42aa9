// The tutor launcher.
#include "core/app/tutor.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <memory>

#include "core/config/file_utils.h"
#include "core/config/settings.h"
#include "display/widgets/information.h"
#include "platform/afx/afx.h"
#include "platform/base/sync.h"
#include "platform/fs/windows_path.h"

extern char** environ;

namespace {

// Only a three-letter code names a tutor file: the code comes from the
// profile and must not reach outside the "tutor" folder.
BOOL IsLanguageCode(const CString& code) {
    if (code.GetLength() != 3) return FALSE;
    for (int i = 0; i < 3; ++i)
        if (!std::isalpha(static_cast<unsigned char>(code[i]))) return FALSE;
    return TRUE;
}

struct LaunchRecord {
    HWND mainWindow;
    CString path;
    CString language;
};

void ShowMainWindow(HWND window) {
    ::ShowWindow(window, SW_RESTORE);
    ::SetForegroundWindow(window);
}

UINT TutorWorker(LPVOID parameter) {
    std::unique_ptr<LaunchRecord> record(static_cast<LaunchRecord*>(parameter));
    // The program itself, with its path as the only argument: no shell, the
    // standard descriptors only.
    const std::string native = kestrova::fs::resolve_path(record->path).native;
    char* argv[] = {const_cast<char*>(native.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    pid_t child = 0;
    const int failed = posix_spawn(&child, native.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        CInformation::ShowMessage(10563, 0, 1);
        ShowMainWindow(record->mainWindow);
        return 0;
    }
    // The wait ends with the tutor's process, looked at every 2 s of the
    // program clock (a timed wait: it never moves the clock itself).
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (;;) {
        WaitForSingleObject(never, kTutorPollMs);
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || done < 0) break;
    }
    CloseHandle(never);
    ShowMainWindow(record->mainWindow);
    return 0;
}

}  // namespace

BOOL FindTutor(CString& path, CString& language) {
    const CString student = g_Parametres.GetStudentLang();
    const INT_PTR n = g_Parametres.CourseFolders.GetSize();
    if (IsLanguageCode(student)) {
        for (INT_PTR i = 0; i < n; ++i) {
            const CString candidate = g_Parametres.CourseFolders[i] + "tutor\\" + student + ".exe";
            if (FileExists(candidate)) {
                path = candidate;
                language = student;
                return TRUE;
            }
        }
    }
    for (INT_PTR i = 0; i < n; ++i) {
        const CString candidate = g_Parametres.CourseFolders[i] + "tutor\\ang.exe";
        if (FileExists(candidate)) {
            path = candidate;
            language = "ang";
            return TRUE;
        }
    }
    return FALSE;
}

BOOL IsTutorPresent() {
    CString path, language;
    return FindTutor(path, language);
}

void LaunchTutor() {
    CString path, language;
    if (!FindTutor(path, language)) {
        CInformation::ShowMessage(10562, 0, 1);
        return;
    }
    CWnd* main = AfxGetMainWnd();
    auto* record = new LaunchRecord{main ? main->m_hWnd : nullptr, path, language};
    if (main) main->ShowWindow(SW_HIDE);
    AfxBeginThread(TutorWorker, record);
}
