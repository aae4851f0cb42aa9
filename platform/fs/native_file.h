#pragma once
// Opening a file named by a Windows path, with Windows share modes kept as
// locks that other processes see. This is the one door through which CFile,
// compound files and every other file user reach the disk.
#include <string>

#include "platform/base/win_types.h"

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
OpenResult open_file(const char* windows_path, Access access, Share share, Disposition disposition);
// Closes fd and releases the locks taken with it.
void close_file(int fd);

// The UTF-8 path on this machine for a Windows path (ANSI code page): existing
// components matched case-insensitively; a missing last component keeps the
// caller's case. Empty when the drive is unknown or a middle folder is missing
// and must_exist_parent is set.
std::string native_path(const char* windows_path, bool must_exist_parent = false);

}  // namespace kestrova::fs
