#include "core/config/file_utils.h"

#include "platform/base/exceptions.h"
#include "platform/base/last_error.h"
#include "platform/base/message_box.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/find.h"
#include "platform/resources/library.h"

namespace {

// kernel32 offers GetDiskFreeSpaceExA to callers that look it up by name
// (casts go through void(*)(), the one function type every other converts to).
const bool g_kernel32_entries = [] {
    kestrova::register_builtin_module(
        "kernel32.dll", {{"GetDiskFreeSpaceExA", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetDiskFreeSpaceExA))}});
    return true;
}();

using GetDiskFreeSpaceExFn = BOOL (*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

bool ends_with_backslash(const CString& s) { return !s.IsEmpty() && s[s.GetLength() - 1] == '\\'; }

CString with_backslash(CString s) {
    if (!ends_with_backslash(s)) s += '\\';
    return s;
}

void show_cannot_create(const CString& path) {
    kestrova::MessageBoxRequest r;
    r.source = kestrova::MessageBoxRequest::Source::information;
    r.text_id = kTextCannotCreateFolder;
    r.text = path.str();
    r.type = MB_OK;
    kestrova::show_message_box(r);
}

bool is_dots(const CFileFind& f) { return f.IsDots() != FALSE; }

bool is_folder_link(const CFileFind& f) {
    return f.IsDirectory() && f.MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT);
}

BOOL remove_read_only_then_delete(const CString& path) {
    if (DeleteFileA(path)) return TRUE;
    const DWORD attrs = GetFileAttributesA(path);
    if (attrs != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(path, attrs & ~FILE_ATTRIBUTE_READONLY);
    return DeleteFileA(path);
}

// Copies the entries of source (ending with "\") to destination (ending
// with "\"); folders too when `trees`.
BOOL copy_entries(const CString& source, const CString& destination, const CString& mask, bool trees) {
    CFileFind finder;
    BOOL more = finder.FindFile(source + mask);
    if (!more) return FALSE;
    while (more) {
        more = finder.FindNextFile();
        if (is_dots(finder)) continue;
        const CString name = finder.GetFileName();
        if (!finder.IsDirectory()) {
            CopyFileTo(source + name, destination + name, TRUE);
        } else if (trees && !is_folder_link(finder)) {
            if (!CopyFolderTree(source + name, destination + name))
                AfxThrowFileException(CFileException::fileNotFound, -1, source + name);
        }
    }
    return TRUE;
}

}  // namespace

CString FormatNumber(WORD value, WORD width) {
    CString format;
    format.Format("%%%02du", static_cast<unsigned>(width));
    CString text;
    text.Format(format, static_cast<unsigned>(value));
    return text;
}

BOOL FileExists(LPCSTR path) {
    CFileFind finder;
    return finder.FindFile(path);
}

BOOL IsDirectory(LPCSTR path) {
    const DWORD attrs = GetFileAttributesA(path);
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
}

BOOL MakeDirectory(LPCSTR path) {
    if (IsDirectory(path)) return TRUE;
    CString p(path);
    if (ends_with_backslash(p)) p = p.Left(p.GetLength() - 1);
    return CreateDirectoryA(p, nullptr);
}

BOOL CreateDirectoryPath(CString& path) {
    if (IsDirectory(path) || MakeDirectory(path)) return TRUE;
    CString parent;
    if (ends_with_backslash(path)) {
        int i = path.GetLength() - 2;
        while (i >= 0 && path[i] != '\\') --i;
        if (i < 0) return FALSE;
        parent = path.Left(i + 1);
    } else {
        const int last = path.ReverseFind('\\');
        if (last < 0) return FALSE;  // no parent
        parent = path.Left(last);
    }
    if (CreateDirectoryPath(parent) && MakeDirectory(path)) return TRUE;
    show_cannot_create(path);
    return FALSE;
}

int RemoveFileForce(const CString& path) { return remove_read_only_then_delete(path) ? 0 : -1; }

void DeleteFilesInFolder(CString folder) {
    folder = with_backslash(folder);
    CFileFind finder;
    BOOL more = finder.FindFile(folder + "*.*");
    while (more) {
        more = finder.FindNextFile();
        if (!finder.IsDirectory()) RemoveFileForce(folder + finder.GetFileName());
    }
}

int DeleteTreeEntries(LPCSTR folder, CString mask) {
    const CString root(folder);
    CFileFind finder;
    BOOL more = finder.FindFile(root + mask);
    if (!more) return 1;
    while (more) {
        more = finder.FindNextFile();
        if (is_dots(finder)) continue;
        const CString path = root + finder.GetFileName();
        if (finder.IsDirectory()) {
            // A link is removed itself: what it leads to is not ours to empty.
            if (!is_folder_link(finder) && DeleteTreeEntries(path + "\\", "*.*") != 0) return 1;
            if (!RemoveDirectoryA(path)) return 1;
        } else {
            remove_read_only_then_delete(path);
        }
    }
    return 0;
}

void DeleteFolderEntries(const CString& folder, CString mask) {
    if (!IsDirectory(folder)) return;
    DeleteTreeEntries(with_backslash(folder), mask);
    if (mask.CompareNoCase("*.*") == 0) {
        CString self = folder;
        if (ends_with_backslash(self)) self = self.Left(self.GetLength() - 1);
        RemoveDirectoryA(self);
    }
}

BOOL CopyFileTo(const CString& source, const CString& destination, BOOL overwrite) {
    if (!overwrite && FileExists(destination)) return TRUE;
    if (CopyFileA(source, destination, FALSE)) return TRUE;
    RemoveFileForce(destination);
    if (CopyFileA(source, destination, FALSE)) return TRUE;
    AfxThrowFileException(CFileException::fileNotFound, static_cast<LONG>(GetLastError()), source);
}

BOOL CopyFolderTree(const CString& source, const CString& destination) {
    if (!IsDirectory(source)) return FALSE;
    CString dest = destination;
    if (!CreateDirectoryPath(dest)) return FALSE;
    return copy_entries(with_backslash(source), with_backslash(dest), "*.*", true);
}

BOOL CopyFolderFiles(const CString& source, const CString& destination, CString mask) {
    if (!IsDirectory(source)) return FALSE;
    CString dest = destination;
    if (!CreateDirectoryPath(dest)) return FALSE;
    if (mask.IsEmpty()) mask = "*.*";
    return copy_entries(with_backslash(source), with_backslash(dest), mask, false);
}

ULONGLONG GetFreeDiskSpaceKB(const CString& path) {
    const CString drive = path.Left(2);
    if (GetFileAttributesA(drive) == INVALID_FILE_ATTRIBUTES) return 0;
    const CString root = drive + "\\";
    ULONGLONG free_bytes = 0;
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    auto ex = kernel ? reinterpret_cast<GetDiskFreeSpaceExFn>(
                                 reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetDiskFreeSpaceExA"))) : nullptr;
    if (ex) {
        ULARGE_INTEGER avail{}, total{}, total_free{};
        if (ex(root, &avail, &total, &total_free)) free_bytes = total_free.QuadPart;
    } else {
        DWORD spc = 0, bps = 0, free_clusters = 0, clusters = 0;
        if (GetDiskFreeSpaceA(root, &spc, &bps, &free_clusters, &clusters))
            free_bytes = ULONGLONG{spc} * bps * free_clusters;
    }
    if (kernel) FreeLibrary(kernel);
    return free_bytes / 1024;
}

int GetDriveKind(LPCSTR path, DWORD* freeBytes) {
    if (freeBytes) *freeBytes = 0;
    if (!path || path[0] == '\\') return path ? 3 : 0;
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    const char root[] = {letter, ':', '\\', '\0'};
    int kind = 0;
    switch (GetDriveTypeA(root)) {
    case DRIVE_CDROM: kind = 4; break;
    case DRIVE_FIXED:
    case DRIVE_RAMDISK: kind = 2; break;
    case DRIVE_REMOTE: kind = 3; break;
    case DRIVE_REMOVABLE: kind = letter == 'A' || letter == 'B' ? 1 : 5; break;
    default: kind = 0; break;
    }
    DWORD spc = 0, bps = 0, free_clusters = 0, clusters = 0;
    if (freeBytes && GetDiskFreeSpaceA(root, &spc, &bps, &free_clusters, &clusters)) {
        // The count is 32-bit: a larger disk reads as full-up, never wraps.
        const ULONGLONG bytes = ULONGLONG{bps} * spc * free_clusters;
        *freeBytes = static_cast<DWORD>(bytes > 0xFFFFFFFFull ? 0xFFFFFFFFull : bytes);
    }
    return kind;
}
