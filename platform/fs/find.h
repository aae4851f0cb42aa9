#pragma once
// Listing folders the Windows way: FindFirstFileA/FindNextFileA/FindClose
// and the framework's CFileFind over them.
//
// The last component of the path is a pattern ('*' and '?', matched
// without regard to case by the Windows rules of name_match.h) or a plain
// name (the entry it resolves to). A folder's listing holds "." and ".."
// first (not at a drive root or "/"), then its entries in case-insensitive
// order. Names come back in the ANSI code page, or as their bytes when they
// do not convert. A path that ends with a separator finds nothing, so a
// drive root such as "C:\" is not found.
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"
#include "platform/fs/file_attributes.h"

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
using WIN32_FIND_DATA = WIN32_FIND_DATAA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATAA*;

// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (nothing matches),
// ERROR_PATH_NOT_FOUND (the folder is missing) or ERROR_BAD_NETPATH.
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

inline HANDLE FindFirstFile(LPCSTR name, LPWIN32_FIND_DATAA data) { return FindFirstFileA(name, data); }
inline BOOL FindNextFile(HANDLE h, LPWIN32_FIND_DATAA data) { return FindNextFileA(h, data); }

// The framework's finder. FindNextFile moves to the next entry and tells
// whether another one follows it, so the last entry is read after a FALSE:
//     BOOL more = finder.FindFile(path);
//     while (more) { more = finder.FindNextFile(); ... finder.GetFileName() ... }
class CFileFind {
public:
    CFileFind() = default;
    virtual ~CFileFind();
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // NULL looks for "*.*" in the current folder.
    virtual BOOL FindFile(LPCSTR pstrName = nullptr, DWORD dwUnused = 0);
    virtual BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;  // the folder searched (full path) + name
    CString GetFileTitle() const;  // the name without its extension
    CString GetRoot() const { return root_; }
    ULONGLONG GetLength() const;
    BOOL GetLastWriteTime(FILETIME* pTimeStamp) const;

    BOOL MatchesMask(DWORD dwMask) const;
    BOOL IsDots() const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }

private:
    HANDLE handle_ = nullptr;
    WIN32_FIND_DATAA found_{};
    WIN32_FIND_DATAA next_{};
    bool has_found_ = false;
    bool has_next_ = false;
    CString root_;
};
