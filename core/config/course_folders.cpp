// The settings record's course folders and writable folder.
#include <unistd.h>

#include <cstdlib>

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/settings.h"
#include "core/config/trace.h"
#include "platform/base/trusted_folder.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/find.h"
#include "platform/fs/native_file.h"
#include "platform/fs/windows_path.h"
#include "platform/fs/user_folders.h"

namespace {

// An empty string stays empty, so a setting that is not there does not turn into "\", and
// FindWritableFolder can still test for it afterwards.
CString with_backslash(CString s) {
    if (!s.IsEmpty() && s[s.GetLength() - 1] != '\\') s += '\\';
    return s;
}

CString without_backslash(CString s) {
    if (!s.IsEmpty() && s[s.GetLength() - 1] == '\\') s = s.Left(s.GetLength() - 1);
    return s;
}

// The per-user data folder in the form the program's paths take.
CString user_data_folder_path() {
    return with_backslash(CString(kestrova::fs::to_windows_path(kestrova::user_data_folder()).c_str()));
}

// Whether a folder passes the trusted-folder rule (trusted_folder.h).
bool is_trusted(const CString& folder) {
    const std::string native = kestrova::fs::native_path(folder);
    return !native.empty() && kestrova::is_trusted_folder(native);
}

// FindNextFile has to run once before the finder can answer for the entry it found. The two 32-bit
// halves are joined into one number, so that later times compare as larger; 0 stands for a folder
// whose time cannot be had.
ULONGLONG write_time(const CString& folder) {
    CFileFind finder;
    if (!finder.FindFile(folder)) return 0;
    finder.FindNextFile();
    FILETIME t{};
    if (!finder.GetLastWriteTime(&t)) return 0;
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

// Rebuilds CourseFolders in the order of the setting. Tokenize sets `at` to -1 once no piece is
// left, which ends the loop. With "C:\A; ;D:\B\" the blank piece is dropped and, if both folders
// exist, the list is "C:\A\" and "D:\B\". LocateFolder relies on that closing backslash.
void CParametres::SplitCoursePath(const CString& paths) {
    CourseFolders.RemoveAll();
    int at = 0;
    for (CString piece = paths.Tokenize(",;", at); at >= 0; piece = paths.Tokenize(",;", at)) {
        piece.Trim(' ');
        if (!piece.IsEmpty() && IsDirectory(piece)) CourseFolders.Add(with_backslash(piece));
    }
}

// With no tokens every key is refused, even one equal to ConfigKey. Case does not matter in either
// comparison.
BOOL CParametres::IsConfigKeyAccepted(CString key) const {
    if (ConfigKeyTokens.IsEmpty()) return FALSE;
    if (key.CompareNoCase(ConfigKey) == 0) return TRUE;
    for (INT_PTR i = 0; i < ConfigKeyTokens.GetSize(); ++i)
        if (key.CompareNoCase(ConfigKeyTokens[i]) == 0) return TRUE;
    return FALSE;
}

// Each Load works on the shared g_CourseConfig, so the configuration a caller had before is not
// preserved. A folder that fails to load is judged by an empty key. The index moves on only when a
// folder is kept, because RemoveAt shifts the next one into its place.
void CParametres::drop_refused_folders() {
    for (INT_PTR i = 0; i < CourseFolders.GetSize();) {
        const CString key = g_CourseConfig.Load(CourseFolders[i]) ? g_CourseConfig.GetConfigKey() : CString();
        if (IsConfigKeyAccepted(key))
            ++i;
        else
            CourseFolders.RemoveAt(i);
    }
}

// The index counts the folders left after the refusals, not the pieces of the setting. With two
// left, index 1 gives the second, or the local copy if there is one, while -1 or 2 gives back the
// whole setting as read.
CString CParametres::LoadCoursePaths(int index) {
    const CString paths = GetProfileString("MAIN", "CoursePath", "");
    SplitCoursePath(paths);
    drop_refused_folders();
    CString local;
    const bool have_local = local_copy_folder(local) && IsDirectory(local);
    if (!CourseFolders.IsEmpty()) {
        CourseFolderAvailable = 1;
        if (index <= -1 || index >= CourseFolders.GetSize()) return paths;
        return have_local ? local : CourseFolders[index];
    }
    CourseFolderAvailable = have_local ? 1 : 0;
    return have_local ? local : paths;
}

// On success `name` becomes the full path with a closing backslash; on failure it has only lost
// its own. A local copy wins without any comparison of dates.
BOOL CParametres::LocateFolder(CString& name) {
    if (name.IsEmpty()) return FALSE;
    name = without_backslash(name);
    CString local;
    if (local_copy_folder(local)) {
        const CString candidate = with_backslash(local) + name;
        if (IsDirectory(candidate)) {
            name = with_backslash(candidate);
            return TRUE;
        }
    }
    CString best;
    ULONGLONG bestTime = 0;
    for (INT_PTR i = 0; i < CourseFolders.GetSize(); ++i) {
        const CString candidate = CourseFolders[i] + name;
        if (!IsDirectory(candidate)) continue;
        const ULONGLONG t = write_time(candidate);
        // The IsEmpty test lets a first candidate with time 0 be taken. On equal times the earlier
        // folder in the list stays.
        if (best.IsEmpty() || t > bestTime) {
            best = candidate;
            bestTime = t;
        }
    }
    if (best.IsEmpty()) return FALSE;
    name = with_backslash(best);
    return TRUE;
}

void CParametres::FindWritableFolder() {
    const char* home = std::getenv("KESTROVA_HOME");
    if (home != nullptr && *home != '\0') {
        // Tests and scripts keep everything the program writes in one place.
        WritableFolder = user_data_folder_path();
    } else {
        char program[MAX_PATH] = {};
        // A path that fills the buffer returns its full size and is treated as no path; the empty
        // folder then leads to the other choices below.
        const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
        CString folder(program, n < sizeof program ? static_cast<int>(n) : 0);
        folder = folder.Left(folder.ReverseFind('\\') + 1);
        char probe[MAX_PATH] = {};
        // The program folder holds the students' files only when it is this
        // account's alone: on a shared install every account could plant
        // links and files there. Never for root, whose files there any
        // student could then be made to reach.
        if (!folder.IsEmpty() && ::geteuid() != 0 && is_trusted(folder) &&
            GetTempFileNameA(folder, "vsk", 0, probe) != 0) {
            // GetTempFileNameA, given 0 as its number, really creates the file. That proves the
            // folder can be written to, and the probe has to be removed again.
            RemoveFileForce(probe);
            WritableFolder = folder;
        } else {
            WritableFolder = with_backslash(GetProfileString("PRO", "LocalDirForWriting", ""));
            if (!WritableFolder.IsEmpty()) {
                CreateDirectoryPath(WritableFolder);
                if (!is_trusted(WritableFolder)) {
                    TracePrintf("LocalDirForWriting %s is not private to this account: not used\n",
                                (LPCSTR)WritableFolder);
                    WritableFolder.Empty();
                }
            }
            // Never the shared temporary folder: another user could read or
            // plant the files written here.
            if (WritableFolder.IsEmpty()) WritableFolder = user_data_folder_path();
        }
    }
    CreateDirectoryPath(WritableFolder);
}
