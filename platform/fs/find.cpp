/*
 * Searches a folder by reading the whole listing at once: FindFirstFileA collects every matching
 * entry into a heap FindState and gives its address out as the handle. FindNextFileA then steps
 * through that snapshot without touching the disk, and FindClose frees it. CFileFind sits on these
 * calls and holds one entry ahead of the current one, which is how it can tell whether another
 * follows. Its getters read the current entry, so they stay empty until FindNextFile has been
 * called once after FindFile.
 */
#include "platform/fs/find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/name_match.h"
#include "platform/fs/windows_path.h"

namespace {

using kestrova::fs::EntryInfo;

// The state behind a search handle. Entries are complete before the handle is given out, so files
// added or removed later do not show in a running search.
struct FindState {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// Builds one result from a native path. FALSE makes the listing leave the entry out instead of
// failing as a whole, so one entry that cannot be examined does not hide the others.
bool fill(const std::string& native, const std::string& native_name, WIN32_FIND_DATAA& out) {
    const std::string ansi = kestrova::fs::name_from_native(native_name);
    if (ansi.size() >= MAX_PATH) return false;  // no Windows name is that long
    EntryInfo info;
    if (!kestrova::fs::entry_info(native, native_name, info)) return false;
    out = {};
    out.dwFileAttributes = info.attributes;
    out.ftCreationTime = info.creation;
    out.ftLastAccessTime = info.last_access;
    out.ftLastWriteTime = info.last_write;
    // The 64-bit size is split in two halves: 5 GB (0x140000000) gives high 1 and low 0x40000000.
    out.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    out.nFileSizeLow = static_cast<DWORD>(info.size & 0xFFFFFFFFu);
    std::memcpy(out.cFileName, ansi.data(), ansi.size());
    // The length check above leaves room for this byte: the longest name let through has MAX_PATH
    // - 1 bytes.
    out.cFileName[ansi.size()] = '\0';
    return true;
}

std::string join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Works on the text alone: "/a/b" gives "/a", while "/a" and a path without a slash give "/".
std::string parent_of(const std::string& native) {
    const size_t slash = native.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : native.substr(0, slash);
}

bool dots(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Splits "dir\pattern" at the last separator; "X:pattern" keeps "X:".
struct Split {
    std::string dir;
    std::string pattern;
};
// For example "C:\dir\*.txt" gives "C:\dir\" and "*.txt", "C:*.txt" gives "C:" and "*.txt", and a
// bare "*.txt" is looked for in ".".
Split split(const std::string& path) {
    size_t sep = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i)
        if (kestrova::fs::is_separator(path[i])) sep = i;
    // The separator stays with the folder: "C:\x" must give "C:\", the root, since "C:" alone
    // means the current folder of that drive.
    if (sep != std::string::npos) return {std::string(path, 0, sep + 1), std::string(path, sep + 1)};
    if (path.size() >= 2 && path[1] == ':') return {std::string(path, 0, 2), std::string(path, 2)};
    return {".", path};
}

HANDLE fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFileName || !lpFindFileData) return fail(ERROR_INVALID_PARAMETER);
    const Split parts = split(lpFileName);
    const std::string& dir_text = parts.dir;
    const std::string& pattern = parts.pattern;
    if (pattern.empty()) return fail(ERROR_FILE_NOT_FOUND);
    const kestrova::fs::ResolvedPath dir = kestrova::fs::resolve_path(dir_text.c_str());
    if (dir.error != 0) return fail(dir.error);
    struct stat dir_st;
    // stat follows links, so a link that leads to a folder can be listed like the folder.
    if (!dir.exists || ::stat(dir.native.c_str(), &dir_st) != 0 || !S_ISDIR(dir_st.st_mode))
        return fail(ERROR_PATH_NOT_FOUND);

    auto state = std::make_unique<FindState>();
    const std::string want = kestrova::fs::name_to_native(pattern);
    const bool wild = kestrova::fs::has_wildcards(pattern);
    // "." and ".." go through the listing branch, where a root adds no dot entries; asking for
    // them there ends in ERROR_FILE_NOT_FOUND.
    const bool listing = wild || pattern == "." || pattern == "..";
    if (!listing) {
        const kestrova::fs::ResolvedPath full = kestrova::fs::resolve_path(lpFileName);
        if (full.error == ERROR_INVALID_NAME) return fail(ERROR_INVALID_NAME);
        WIN32_FIND_DATAA d;
        // The reported name is cut from the resolved path, not from the caller's text, so it is
        // spelled as the resolver gives it.
        if (!full.exists || !fill(full.native, full.native.substr(full.native.rfind('/') + 1), d))
            return fail(ERROR_FILE_NOT_FOUND);
        state->entries.push_back(d);
    } else {
        auto matches = [&](const std::string& name) {
            return wild ? kestrova::fs::wildcard_match(want, name) : name == want;
        };
        std::vector<WIN32_FIND_DATAA> found;
        // The dot entries go straight into the result and the others into a separate list, so
        // sorting cannot move the dots from the front.
        if (!dir.is_root) {
            WIN32_FIND_DATAA d;
            if (matches(".") && fill(dir.native, ".", d)) state->entries.push_back(d);
            if (matches("..") && fill(parent_of(dir.native), "..", d)) {
                std::strcpy(d.cFileName, "..");
                state->entries.push_back(d);
            }
        }
        // The unique_ptr closes the folder on every way out of this block.
        std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.native.c_str()), ::closedir);
        if (!d) return fail(kestrova::win32_error_from_errno(errno));
        while (dirent* e = ::readdir(d.get())) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || !matches(name)) continue;
            WIN32_FIND_DATAA data;
            if (fill(join(dir.native, name), name, data)) found.push_back(data);
        }
        // readdir promises no order, so sorting makes listings repeatable. The byte comparison
        // settles names that differ only in case, such as "A.txt" and "a.txt", which can both
        // exist natively.
        std::sort(found.begin(), found.end(), [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
            const auto fa = kestrova::fs::fold_name(a.cFileName);
            const auto fb = kestrova::fs::fold_name(b.cFileName);
            if (fa != fb) return fa < fb;
            return std::strcmp(a.cFileName, b.cFileName) < 0;
        });
        state->entries.insert(state->entries.end(), found.begin(), found.end());
    }
    if (state->entries.empty()) return fail(ERROR_FILE_NOT_FOUND);
    *lpFindFileData = state->entries[0];
    state->next = 1;
    SetLastError(ERROR_SUCCESS);
    // Ownership passes to the caller here; from now on only FindClose frees the state.
    return state.release();
}

// The handle must come from FindFirstFileA and not be closed yet, since the cast checks nothing.
// After the last entry the index stays at the end, so further calls keep giving
// ERROR_NO_MORE_FILES.
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE || !lpFindFileData) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* state = static_cast<FindState*>(hFindFile);
    if (state->next >= state->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lpFindFileData = state->entries[state->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete static_cast<FindState*>(hFindFile);
    return TRUE;
}

// ---- CFileFind

CFileFind::~CFileFind() { Close(); }

// May be called repeatedly, and runs at the start of each FindFile and in the destructor. Clearing
// the flags makes the getters answer empty again.
void CFileFind::Close() {
    if (handle_) FindClose(handle_);
    handle_ = nullptr;
    has_found_ = false;
    has_next_ = false;
}

BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD) {
    Close();
    const char* name = pstrName ? pstrName : "*.*";
    // The first match goes into the lookahead, not into the current entry; FindNextFile moves it
    // over.
    HANDLE h = FindFirstFileA(name, &next_);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    handle_ = h;
    has_next_ = true;
    // The root is the folder part of the full path, with its separator.
    char full[MAX_PATH * 4];
    LPSTR file_part = nullptr;
    const DWORD n = GetFullPathNameA(name, sizeof full, full, &file_part);
    // A result of at least the buffer's size means the path did not fit. The root is then left
    // empty and GetFilePath gives the bare name.
    if (n > 0 && n < sizeof full) {
        // For "C:\data\*.txt" the file part starts at index 8, so the root is the first 8
        // characters, "C:\data\".
        root_ = file_part ? CString(full, static_cast<int>(file_part - full)) : CString(full);
    } else {
        root_.Empty();
    }
    return TRUE;
}

// With entries A and B, the first call makes A current, loads B and returns TRUE; the second makes
// B current and returns FALSE. A third returns FALSE and leaves B current.
BOOL CFileFind::FindNextFile() {
    if (!handle_ || !has_next_) return FALSE;
    found_ = next_;
    has_found_ = true;
    has_next_ = FindNextFileA(handle_, &next_) != FALSE;
    return has_next_ ? TRUE : FALSE;
}

CString CFileFind::GetFileName() const { return has_found_ ? CString(found_.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
    if (!has_found_) return CString();
    CString path = root_;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\' && path[path.GetLength() - 1] != '/') path += '\\';
    path += found_.cFileName;
    return path;
}

// Cuts at the last dot: "a.tar.gz" gives "a.tar", "readme" stays whole and ".profile" gives an
// empty title.
CString CFileFind::GetFileTitle() const {
    if (!has_found_) return CString();
    CString name(found_.cFileName);
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

ULONGLONG CFileFind::GetLength() const {
    if (!has_found_) return 0;
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    return (static_cast<ULONGLONG>(found_.nFileSizeHigh) << 32) | found_.nFileSizeLow;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
    if (!has_found_ || !pTimeStamp) return FALSE;
    *pTimeStamp = found_.ftLastWriteTime;
    return TRUE;
}

// One shared bit is enough; the mask need not match in full, and a mask of 0 gives FALSE.
BOOL CFileFind::MatchesMask(DWORD dwMask) const {
    return has_found_ && (found_.dwFileAttributes & dwMask) != 0 ? TRUE : FALSE;
}

BOOL CFileFind::IsDots() const {
    return has_found_ && (found_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && dots(found_.cFileName) ? TRUE : FALSE;
}
