/*
 * Tests, creates, copies and deletes files and folders, measures drives, and feeds rich text to a
 * control with some of its measures rescaled. Copying and deleting walk a folder with a finder and
 * call themselves for subfolders, but do not descend into folder links. A copy that fails throws,
 * while the other helpers answer with a return value or ignore the failure. For rich text,
 * RtfStreamInCallback passes the file and the screen's resolution to RtfStreamIn, which reads
 * blocks, runs them through RtfRescaler and keeps what did not fit, per file and thread, for the
 * next call.
 */
#include "core/config/file_utils.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>


#include "platform/base/exceptions.h"
#include "platform/fs/file.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/display_mode.h"
#include "platform/ui/paint.h"
#include "platform/base/last_error.h"
#include "platform/base/message_box.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/find.h"
#include "platform/resources/library.h"
#include "platform/fs/windows_path.h"

namespace {

// kernel32 offers GetDiskFreeSpaceExA to callers that look it up by name
// (casts go through void(*)(), the one function type every other converts to).
const bool g_kernel32_entries = [] {
    // Runs while the globals are initialised; the bool exists only to trigger it.
    // GetFreeDiskSpaceKB looks the entry up by this name.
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
    r.text = kestrova::fs::shown_path(path.str());
    r.type = MB_OK;
    kestrova::show_message_box(r);
}

bool is_dots(const CFileFind& f) { return f.IsDots() != FALSE; }

// Copying skips such entries, and deleting removes the link without entering it.
bool is_folder_link(const CFileFind& f) {
    return f.IsDirectory() && f.MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT);
}

// Only the read-only bit is cleared; the other attributes stay. The result is that of the second
// attempt.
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
        // FindNextFile loads the entry the loop is about to handle and tells whether another
        // follows. It must therefore come before any question to the finder, and the last entry is
        // still handled although `more` is already FALSE.
        more = finder.FindNextFile();
        if (is_dots(finder)) continue;
        const CString name = finder.GetFileName();
        if (!finder.IsDirectory()) {
            // CopyFileTo throws when it fails, which ends the whole copy; entries copied before
            // that stay.
            CopyFileTo(source + name, destination + name, TRUE);
        } else if (trees && !is_folder_link(finder)) {
            if (!CopyFolderTree(source + name, destination + name))
                AfxThrowFileException(CFileException::fileNotFound, -1, source + name);
        }
    }
    return TRUE;
}

}  // namespace

// The format is built first: width 4 gives "%04u", so 7 becomes "0007". A number longer than the
// width is not cut: 12345 stays "12345".
CString FormatNumber(WORD value, WORD width) {
    CString format;
    format.Format("%%%02du", static_cast<unsigned>(width));
    CString text;
    text.Format(format, static_cast<unsigned>(value));
    return text;
}

// This is a search, so a folder counts as well, and so does a mask with at least one match.
BOOL FileExists(LPCSTR path) {
    CFileFind finder;
    return finder.FindFile(path);
}

BOOL IsDirectory(LPCSTR path) {
    const DWORD attrs = GetFileAttributesA(path);
    // The failure value has all bits set, the directory bit included, so it must be ruled out
    // first.
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
}

// Makes one level only, and a folder already there counts as success. CreateDirectoryPath builds
// the missing parents.
BOOL MakeDirectory(LPCSTR path) {
    if (IsDirectory(path)) return TRUE;
    CString p(path);
    if (ends_with_backslash(p)) p = p.Left(p.GetLength() - 1);
    return CreateDirectoryA(p, nullptr);
}

// Tries the folder itself first and goes up to the parent only when that fails, so the recursion
// stops at the first level that exists or can be made. A path with no backslash left to cut at
// gives FALSE without a message from that level.
BOOL CreateDirectoryPath(CString& path) {
    if (IsDirectory(path) || MakeDirectory(path)) return TRUE;
    CString parent;
    if (ends_with_backslash(path)) {
        // The search starts before the closing backslash. For "C:\a\b\", 7 characters long, it
        // runs from 5 to 4 and the parent is "C:\a\".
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

// Subfolders and their contents stay. A file that cannot be deleted is passed over.
void DeleteFilesInFolder(CString folder) {
    folder = with_backslash(folder);
    CFileFind finder;
    BOOL more = finder.FindFile(folder + "*.*");
    while (more) {
        more = finder.FindNextFile();
        if (!finder.IsDirectory()) RemoveFileForce(folder + finder.GetFileName());
    }
}

// Returns 0 for success and 1 for failure or no match. The folder must end with "\", because names
// are appended directly. The mask selects entries at this level only; inside a matching subfolder
// everything goes.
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
            // A folder that is not empty cannot be removed, so a file left behind in a subfolder,
            // whose own failure is not reported, shows up here.
            if (!RemoveDirectoryA(path)) return 1;
        } else {
            remove_read_only_then_delete(path);
        }
    }
    return 0;
}

// With "*.*" the folder itself goes too, provided it is empty by then; any other mask leaves it in
// place.
void DeleteFolderEntries(const CString& folder, CString mask) {
    if (!IsDirectory(folder)) return;
    DeleteTreeEntries(with_backslash(folder), mask);
    if (mask.CompareNoCase("*.*") == 0) {
        CString self = folder;
        if (ends_with_backslash(self)) self = self.Left(self.GetLength() - 1);
        RemoveDirectoryA(self);
    }
}

// An existing destination that may not be overwritten counts as success. Failure never comes back
// as FALSE but as a CFileException, whose cause is fileNotFound whatever happened; the system
// error it carries is the one to look at.
BOOL CopyFileTo(const CString& source, const CString& destination, BOOL overwrite) {
    if (!overwrite && FileExists(destination)) return TRUE;
    if (CopyFileA(source, destination, FALSE)) return TRUE;
    // A read-only destination makes the first copy fail, so it is deleted, read-only or not,
    // before the second attempt.
    RemoveFileForce(destination);
    if (CopyFileA(source, destination, FALSE)) return TRUE;
    AfxThrowFileException(CFileException::fileNotFound, static_cast<LONG>(GetLastError()), source);
}

// Works in turn with copy_entries, which calls back here for each subfolder. The local `dest` is
// needed because CreateDirectoryPath takes a reference it could change.
BOOL CopyFolderTree(const CString& source, const CString& destination) {
    if (!IsDirectory(source)) return FALSE;
    CString dest = destination;
    if (!CreateDirectoryPath(dest)) return FALSE;
    return copy_entries(with_backslash(source), with_backslash(dest), "*.*", true);
}

// Copies files of this level only; an empty mask means all of them. FALSE can also mean that
// nothing matched, and the destination folder has been created by then.
BOOL CopyFolderFiles(const CString& source, const CString& destination, CString mask) {
    if (!IsDirectory(source)) return FALSE;
    CString dest = destination;
    if (!CreateDirectoryPath(dest)) return FALSE;
    if (mask.IsEmpty()) mask = "*.*";
    return copy_entries(with_backslash(source), with_backslash(dest), mask, false);
}

// Only the first two characters count: "D:\courses" is measured as "D:\". The result is the free
// space of the whole disk, not the share open to this account, rounded down to whole KB; 0 also
// stands for a drive that cannot be read.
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
        // ULONGLONG comes first so that the whole product is 64-bit: 64 sectors of 512 bytes times
        // 200000 clusters is 6553600000, too much for 32 bits.
        if (GetDiskFreeSpaceA(root, &spc, &bps, &free_clusters, &clusters))
            free_bytes = ULONGLONG{spc} * bps * free_clusters;
    }
    if (kernel) FreeLibrary(kernel);
    return free_bytes / 1024;
}

// The kinds are 0 unknown, 1 removable as A: or B:, 2 fixed or RAM disk, 3 network, 4 CD-ROM and 5
// other removable. A path starting with a backslash is taken as network without asking the system,
// and its free space stays 0.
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

// --- Rich-text stream-in -------------------------------------------------

namespace {

// In RTF these set a tab stop, the font size and the left indent. Every other control word passes
// unchanged.
bool is_rescaled_word(const std::string& w) { return w == "tx" || w == "fs" || w == "li"; }

}  // namespace

// Decides what becomes of the held text and returns to plain text. Only a listed word with a
// number other than 0 is rewritten, as n * 96 / resolution cut to a whole number: at 120, "\fs24"
// becomes "\fs19". Anything else goes out exactly as it was read.
void RtfRescaler::Flush(std::string& out) {
    if (m_state == State::number && is_rescaled_word(m_word) && !m_digits.empty() && m_digits != "-") {
        const long long n = std::strtoll(m_digits.c_str(), nullptr, 10);
        if (n != 0) {
            char number[32];
            std::snprintf(number, sizeof number, "%lld", n * 96 / m_resolution);
            out += '\\';
            out += m_word;
            out += number;
        } else {
            out += m_held;
        }
    } else {
        out += m_held;
    }
    m_held.clear();
    m_word.clear();
    m_digits.clear();
    m_state = State::text;
}

// The state and the held characters outlive the call, so a control word split between two blocks
// is still recognised as one. Nothing of a word is written until the character after it shows that
// it has ended.
void RtfRescaler::Feed(const BYTE* data, size_t length, std::string& out) {
    if (m_resolution == 96 || m_resolution <= 0) {
        out.append(reinterpret_cast<const char*>(data), length);
        return;
    }
    for (size_t i = 0; i < length; ++i) {
        const char c = static_cast<char>(data[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        switch (m_state) {
            case State::text:
                if (c == '\\') {
                    m_held.assign(1, '\\');  // (a literal trips a false -Wrestrict in GCC 12)
                    m_state = State::backslash;
                } else {
                    out += c;
                }
                continue;
            case State::backslash:
                if (letter) {
                    m_held += c;
                    m_word = c;
                    m_state = State::word;
                } else {
                    // A control symbol ("\\", "\{", "\'" ...): passed as it stands.
                    m_held += c;
                    Flush(out);
                }
                continue;
            case State::word:
                // The limit of 32 letters bounds what is held. A longer word is passed on, and its
                // remaining letters follow as plain text.
                if (letter && m_word.size() < 32) {
                    m_held += c;
                    m_word += c;
                    continue;
                }
                if ((digit || c == '-') && is_rescaled_word(m_word)) {
                    m_held += c;
                    m_digits = c;
                    m_state = State::number;
                    continue;
                }
                break;
            case State::number:
                // The ten characters include a minus sign, so the number always fits the 64-bit
                // arithmetic in Flush.
                if (digit && m_digits.size() < 10) {
                    m_held += c;
                    m_digits += c;
                    continue;
                }
                if (digit) {
                    // Longer than any real measure: left as it stands.
                    out += m_held;
                    out += c;
                    m_held.clear();
                    m_word.clear();
                    m_digits.clear();
                    m_state = State::text;
                    continue;
                }
                break;
        }
        // The word has ended at c: decide it, then take c afresh.
        Flush(out);
        // For i = 0 the unsigned index wraps round and the loop's ++i brings it back to 0. Flush
        // has set the state to text, where every character is consumed, so c is repeated just
        // once.
        --i;
    }
}

// A control word at the very end of the text has no character after it to close it; without this
// call it would be lost.
void RtfRescaler::Finish(std::string& out) { Flush(out); }

namespace {

struct StreamCarry {
    explicit StreamCarry(int resolution) : rescaler(resolution) {}
    RtfRescaler rescaler;
    std::string pending;   // rewritten bytes the control has not taken yet
    ULONGLONG position = 0;  // the file's position after the last read
    bool ended = false;
};

// With no screen to ask, the answer is 96, at which RtfStreamIn passes the file through unchanged.
int screen_resolution() {
    HDC dc = GetDC(nullptr);
    const int r = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return r > 0 ? r : 96;
}

}  // namespace

// The cookie must be the CFile being read. The control calls again until it is given a count of 0.
DWORD RtfStreamInCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* count) {
    return RtfStreamIn(reinterpret_cast<CFile*>(cookie), screen_resolution(), buffer, size, count);
}

DWORD RtfStreamIn(CFile* file, int resolution, LPBYTE buffer, LONG size, LONG* count) {
    if (count) *count = 0;
    if (!file || !buffer || size <= 0) return 0;
    if (resolution == 96 || resolution <= 0) {
        const UINT n = file->Read(buffer, static_cast<UINT>(size));
        if (count) *count = static_cast<LONG>(n);
        return 0;
    }
    // One carry per file being streamed; a file read elsewhere meanwhile (or
    // a new stream from the same object) starts afresh.
    thread_local std::map<CFile*, std::unique_ptr<StreamCarry>> carries;
    auto& carry = carries[file];
    // The stored position tells whether this is still the same stream. A carry kept from the last
    // call also keeps the resolution it was made with.
    if (!carry || carry->position != file->GetPosition()) carry = std::make_unique<StreamCarry>(resolution);
    std::vector<BYTE> chunk(static_cast<size_t>(size));
    // One read may yield less than was read, or nothing while a control word is held. The loop
    // therefore goes on until the buffer can be filled or the file ends, since a count of 0 would
    // tell the control that the text is over.
    while (carry->pending.size() < static_cast<size_t>(size) && !carry->ended) {
        const UINT n = file->Read(chunk.data(), static_cast<UINT>(size));
        if (n == 0) {
            carry->rescaler.Finish(carry->pending);
            carry->ended = true;
            break;
        }
        carry->rescaler.Feed(chunk.data(), n, carry->pending);
    }
    carry->position = file->GetPosition();
    const size_t n = std::min(carry->pending.size(), static_cast<size_t>(size));
    std::memcpy(buffer, carry->pending.data(), n);
    carry->pending.erase(0, n);
    if (count) *count = static_cast<LONG>(n);
    // Removes the entry once everything is handed out, so that a later CFile at the same address
    // does not find it. `carry` refers into the map and must not be used after this. One more call
    // makes a new carry, reads nothing and reports 0.
    if (carry->ended && carry->pending.empty()) carries.erase(file);
    return 0;
}
