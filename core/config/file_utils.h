#pragma once
// Small file, folder and drive functions the whole system shares. Paths are
// Windows paths; folders are passed with or without their trailing "\" as
// each function says.
#include <string>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

// The interface text shown when a folder cannot be created.
constexpr UINT kTextCannotCreateFolder = 4802;

// The value in decimal with zeros in front up to the width (0: none).
CString FormatNumber(WORD value, WORD width);
// TRUE when the file finder finds at least one entry (wildcards allowed); a
// drive root such as "C:\" is not found.
BOOL FileExists(LPCSTR path);
BOOL IsDirectory(LPCSTR path);

// One level; TRUE also when the folder already exists. One trailing "\" is
// taken off before creating.
BOOL MakeDirectory(LPCSTR path);
// The folder and its missing parents; shows message 4802 with the path of
// each level that cannot be made (a path without a parent fails silently).
BOOL CreateDirectoryPath(CString& path);
// 0 when the file is gone, clearing its read-only attribute when the first
// try fails; non-zero otherwise.
int RemoveFileForce(const CString& path);
// Every file (not the sub-folders) of the folder.
void DeleteFilesInFolder(CString folder);
// The entries of folder (ending with "\") that match the mask, sub-folders
// with their whole content; a link to a folder is removed, never entered.
// 0 when all went, 1 when the folder cannot be listed or a sub-folder
// cannot be emptied or removed.
int DeleteTreeEntries(LPCSTR folder, CString mask);
// DeleteTreeEntries on an existing folder; with the mask "*.*" the folder
// itself goes too.
void DeleteFolderEntries(const CString& folder, CString mask);
// Copies unless !overwrite and the destination exists (TRUE either way).
// A failed copy removes the destination (read-only or not) and tries once
// more; a second failure throws CFileException (fileNotFound).
BOOL CopyFileTo(const CString& source, const CString& destination, BOOL overwrite);
// The whole tree, creating the destination; FALSE when the source is no
// folder, the destination cannot be made or the source cannot be listed.
// A sub-folder that fails throws CFileException (fileNotFound). Links to
// folders are not followed (a link back up the tree would never end).
BOOL CopyFolderTree(const CString& source, const CString& destination);
// The same for the plain files of the source matching the mask ("*.*" when
// empty), without sub-folders.
BOOL CopyFolderFiles(const CString& source, const CString& destination, CString mask);

// Free kilobytes of the path's drive ("C:"), 0 when it cannot be read.
ULONGLONG GetFreeDiskSpaceKB(const CString& path);
// 0 unknown or missing, 1 floppy (A:, B:), 2 fixed or RAM disk, 3 network
// (any path starting with "\"), 4 CD-ROM, 5 other removable. freeBytes, when
// given, gets the drive's free bytes (0 when unknown; at most 0xFFFFFFFF).
int GetDriveKind(LPCSTR path, DWORD* freeBytes);

// The stream-in callback given to the rich-edit control; the cookie is an
// open framework file (CFile*). Reads up to size bytes and reports the count;
// always 0 (continue). On a screen whose vertical resolution is not 96
// pixels per inch, the numbers of "\tx", "\fs" and "\li" are rescaled by
// 96 / resolution so that tab stops, font sizes and indents keep their size.
// Rescaled text that no longer fits the control's buffer is carried into
// the next call, and words cut by a read are found across the edge.
DWORD RtfStreamInCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* count);
class CFile;
// The callback's work at a given resolution.
DWORD RtfStreamIn(CFile* file, int resolution, LPBYTE buffer, LONG size, LONG* count);

// The rewriting itself, fed in pieces of any size (for the callback and
// its tests). Bytes come out once the word they may belong to has ended.
class RtfRescaler {
public:
    explicit RtfRescaler(int resolution) : m_resolution(resolution) {}
    // Appends what can be decided of the piece to out.
    void Feed(const BYTE* data, size_t length, std::string& out);
    // The end of the stream: what is still held goes out.
    void Finish(std::string& out);

private:
    void Flush(std::string& out);
    enum class State { text, backslash, word, number };
    int m_resolution;
    State m_state = State::text;
    std::string m_held;  // "\" word [-] digits not yet decided
    std::string m_word;
    std::string m_digits;
};
