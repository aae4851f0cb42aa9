#pragma once
// Tests only: folders that behave as if full or unwritable, and a chosen
// free-space answer, so that the system's handling of a failing disk can be
// checked without one.
//
// A write fault covers a native folder and everything below it. While it is
// set, every file open that writes or creates there fails (ENOSPC as
// ERROR_DISK_FULL, EACCES as ERROR_ACCESS_DENIED), as do the creation of
// folders and files, copies, moves and renames into it, the profile and
// compound-file saves there, and, for EACCES only, deletions in it. Reads
// are untouched.
#include <optional>
#include <string>

#include "platform/base/win_types.h"

namespace kestrova::fs {

// err: ENOSPC or EACCES, or their Win32 errors ERROR_DISK_FULL and
// ERROR_ACCESS_DENIED; 0 removes the fault of that folder, an empty folder
// every fault.
void set_write_fault(const std::string& native_folder, int err);
void clear_write_faults();
// The errno of the fault covering the native path (0: none). `deleting`
// asks for a deletion, which only EACCES refuses.
int write_fault_for(const std::string& native_path, bool deleting = false);
// The Win32 error of that fault (0: none).
DWORD write_fault_error(const std::string& native_path, bool deleting = false);

// GetDiskFreeSpaceEx and GetDiskFreeSpace report `free_bytes` free (and as
// much again in total) for a path at or below the folder.
void set_free_space_answer(const std::string& native_folder, ULONGLONG free_bytes);
void clear_free_space_answers();
std::optional<ULONGLONG> free_space_answer_for(const std::string& native_path);

}  // namespace kestrova::fs
