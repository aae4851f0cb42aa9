#pragma once
// Small file, folder and drive functions the whole system shares. Paths are
// Windows paths; folders are passed with or without their trailing "\" as
// each function says.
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
