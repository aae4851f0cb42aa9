#pragma once
// Opening a file named by a Windows path, with Windows share modes kept as
// locks that other processes see. This is the one door through which CFile,
// compound files and every other file user reach the disk.
//
// Paths follow windows_path.h (either slash, case-insensitive components,
// drive letters through drive_table.h). Share modes follow Windows: an open
// is refused with ERROR_SHARING_VIOLATION when it asks for an access an
// existing open denies, or denies an access an existing open has, whether
// that open is in this process or another (see share_lock.h). The locks live
// as long as the descriptor's open file description: close with close_file.
// Like Windows, a file without its owner-write bit (read-only) is not opened
// for writing (ERROR_ACCESS_DENIED), and a folder is never opened as a file.
// Only regular files open: a FIFO, device or socket is ERROR_FILE_NOT_FOUND
// (and never blocks the open). An open that writes or truncates never
// follows a symbolic link in the last component and never rewrites a file
// with more than one name (both ERROR_ACCESS_DENIED), so a planted link or
// hard link cannot aim the write at another file. A file it creates is
// open to no one its folder is not open to (new_file_mode).
#include <sys/types.h>

#include <string>

#include "platform/base/win_types.h"
#include "platform/fs/write_fault.h"  // the test hooks of failing disks

namespace kestrova::fs {

enum class Access { read, write, read_write };
// What other opens of the same file are still allowed while this one lives.
enum class Share { deny_none, deny_read, deny_write, exclusive };
enum class Disposition {
    open_existing,      // fail when missing
    create_always,      // create or truncate
    create_new,         // fail when it exists
    open_always,        // open or create
    truncate_existing,  // fail when missing, else truncate
};

struct OpenResult {
    int fd = -1;              // owned by the caller; close with close_file()
    DWORD error = 0;          // Win32 error when fd < 0 (ERROR_SHARING_VIOLATION, ...)
    std::string native_path;  // the UTF-8 path that was opened
};

// Resolves the Windows path (either slash, case-insensitive components, the
// drive table), opens it and takes the locks of `share` for the life of fd.
// A truncating disposition truncates only once the share check has passed.
OpenResult open_file(const char* windows_path, Access access, Share share, Disposition disposition);
// The same for a path that is already native (UTF-8, absolute).
OpenResult open_native_file(const std::string& native, Access access, Share share, Disposition disposition);
// Closes fd and releases the locks taken with it.
void close_file(int fd);

// The UTF-8 path on this machine for a Windows path (ANSI code page): existing
// components matched case-insensitively; a missing last component keeps the
// caller's case. Empty when the drive is unknown or a middle folder is missing
// and must_exist_parent is set.
std::string native_path(const char* windows_path, bool must_exist_parent = false);

// The mode to create the file at `native` with: `wanted` less the
// permissions the folder it goes into gives no one (so a folder that is
// its owner's alone makes files that are their owner's alone, as a new file
// takes its folder's permissions on Windows); the umask applies on top.
// When the folder cannot be read, its owner's permissions alone.
mode_t new_file_mode(const std::string& native, mode_t wanted);

}  // namespace kestrova::fs
