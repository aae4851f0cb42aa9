#pragma once
// Windows paths to native paths and back.
//
// A Windows path here is bytes in the ANSI code page. Accepted forms:
//   "C:\Course\ANG10001\cours.qv"  a drive letter through the drive table;
//   "C:cours.qv"                    drive-relative (the current folder when
//                                   it is on that drive, else the root);
//   "/home/ann/x\y.txt", "\home\ann\x\y.txt"
//                                   a native absolute path (a single leading
//                                   separator of either kind);
//   "ANG10001\cours.qv"             relative to the current folder.
// Both separators are accepted anywhere; "." and ".." are applied to the
// text as Windows does, never above the drive root (or "/"). UNC paths
// ("\\server\share") cannot be reached: ERROR_BAD_NETPATH.
//
// Every component is looked up as given first; when that name is missing,
// the folder is searched without regard to case (ASCII and code-page-1252
// letters) and the byte-wise smallest of the names that match is taken. A
// missing last component keeps the caller's spelling, so new files get the
// case the caller gave.
#include <string>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CException;

namespace kestrova::fs {

struct ResolvedPath {
    std::string native;  // UTF-8, absolute; a best attempt even on error
    // ERROR_PATH_NOT_FOUND (unknown drive, a folder on the way missing or not
    // a folder), ERROR_BAD_NETPATH (UNC), ERROR_INVALID_NAME (a component
    // holds a character no Windows name may hold); 0 otherwise.
    DWORD error = 0;
    bool exists = false;   // the whole path names an existing entry
    bool is_root = false;  // a drive root or "/"
};

ResolvedPath resolve_path(const char* windows_path);

// The Windows form of a native path: "X:\..." when a drive's root holds it,
// else the native path with '\' for '/'; names converted to the ANSI code
// page where they convert (else their bytes).
std::string to_windows_path(const std::string& native);

// The path to show a user for a Windows path: the machine's own path that
// it names (as resolve_path finds it, a trailing separator kept), in the
// ANSI code page, so that a message shows every path in one form. A path
// that names no place here (an unknown drive, a network path) is shown as
// it is given.
std::string shown_path(const std::string& windows_path);
inline CString shown_path(const CString& windows_path) {
    return CString(shown_path(windows_path.str()).c_str());
}
// An exception's own message (at most max - 1 characters), the file a file
// or archive exception names shown as shown_path shows it.
CString shown_error_message(const CException& e, UINT max = 1025);

// A name's conversions between the ANSI code page and UTF-8 (bytes kept when
// they do not convert).
std::string name_to_native(const std::string& ansi);
std::string name_from_native(const std::string& utf8);

bool is_separator(char c);

}  // namespace kestrova::fs
