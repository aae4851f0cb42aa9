#pragma once
// The Win32 file and folder calls over Windows paths (windows_path.h). Each
// sets GetLastError on failure.
//
// Rules kept from Windows that the native system does not give by itself
// (nor at all to root): a read-only entry (no owner-write bit) is not
// deleted, replaced or written (ERROR_ACCESS_DENIED), and nothing is created
// in a read-only folder; a file that is open somewhere (any process) is not
// deleted, moved or copied over (ERROR_SHARING_VIOLATION).
//
// Where things are:
//   GetModuleFileNameA  the program's own path in Windows form: on drive K:
//                       (its folder) unless the drive table puts it elsewhere.
//                       The program folder is also the configuration folder.
//   GetTempPathA        "C:\Temp\" by default: the folder "drive_c/Temp" of
//                       the per-user data folder, mode 0700, owned by the
//                       user; never the shared /tmp.
//   GetCurrentDirectoryA and GetFullPathNameA give drive forms where a drive
//                       holds the folder, else the native path with '\'.
#include <string>

#include "platform/base/win_types.h"
#include "platform/fs/file_attributes.h"

#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
#define DRIVE_RAMDISK 6u

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

DWORD GetFileAttributesA(LPCSTR lpFileName);
// FILE_ATTRIBUTE_READONLY clears every write bit; without it the owner
// gets write access back. Other attributes are accepted and not kept.
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);

// The folder is made 0700 (02700 in a setgid folder): its owner's alone.
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// A symbolic link to a folder is removed itself, never what it leads to.
BOOL RemoveDirectoryA(LPCSTR lpPathName);
BOOL DeleteFileA(LPCSTR lpFileName);

// Copies content, read-only attribute and last-write time. The copy is
// written beside the destination and renamed over it, so a copy cut short
// never leaves a half-written destination. It has the source's mode, less
// what the destination's folder gives no one (fs::new_file_mode).
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
// MoveFileA refuses an existing destination; across file systems a file is
// copied and the original removed (as Windows does for MoveFile).
BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);

// Every module handle answers with the program's own path (the layer has
// no other code module on disk).
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// uUnique 0: creates "<path>\<first 3 of prefix><hex>.TMP" exclusively and
// returns the number used; otherwise only forms the name.
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);

BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);
BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters);
// DRIVE_FIXED for a mapped drive (DRIVE_CDROM, DRIVE_REMOTE, DRIVE_REMOVABLE
// when the drive table says so), DRIVE_NO_ROOT_DIR for anything else,
// UNC roots included.
UINT GetDriveTypeA(LPCSTR lpRootPathName);
DWORD GetLogicalDrives();

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);
// Worked out from the text alone, as Windows does: nothing is looked up.
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);

inline DWORD GetFileAttributes(LPCSTR name) { return GetFileAttributesA(name); }
inline BOOL SetFileAttributes(LPCSTR name, DWORD attrs) { return SetFileAttributesA(name, attrs); }
inline BOOL CreateDirectory(LPCSTR name, LPSECURITY_ATTRIBUTES sa) { return CreateDirectoryA(name, sa); }
inline BOOL RemoveDirectory(LPCSTR name) { return RemoveDirectoryA(name); }
inline BOOL DeleteFile(LPCSTR name) { return DeleteFileA(name); }
inline BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL fail_if_exists) { return CopyFileA(from, to, fail_if_exists); }
inline BOOL MoveFile(LPCSTR from, LPCSTR to) { return MoveFileA(from, to); }
inline BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags) { return MoveFileExA(from, to, flags); }
inline DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
    return GetModuleFileNameA(module, buffer, size);
}
inline DWORD GetTempPath(DWORD size, LPSTR buffer) { return GetTempPathA(size, buffer); }
inline UINT GetTempFileName(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR name) {
    return GetTempFileNameA(path, prefix, unique, name);
}
inline UINT GetDriveType(LPCSTR root) { return GetDriveTypeA(root); }
inline DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) { return GetCurrentDirectoryA(size, buffer); }
inline BOOL SetCurrentDirectory(LPCSTR path) { return SetCurrentDirectoryA(path); }
inline DWORD GetFullPathName(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* file_part) {
    return GetFullPathNameA(name, size, buffer, file_part);
}

namespace kestrova::fs {

// Makes a folder (a native path whose parent exists) that is its owner's
// alone from the moment it exists: made with mode 0700, which no umask
// widens, and never changed afterwards, so no one else ever has a moment to
// put anything in it. 0; ERROR_ALREADY_EXISTS when the name is taken
// (whatever holds it is left as it is); another Win32 error otherwise.
DWORD create_private_folder(const std::string& native_folder);

}  // namespace kestrova::fs
