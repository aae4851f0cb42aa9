#pragma once
// File attributes as Windows reports them, worked out from a native entry:
// a folder is FILE_ATTRIBUTE_DIRECTORY, an entry without its owner-write bit
// is READONLY, a name starting with '.' is HIDDEN (".", ".." excepted), a
// symbolic link is REPARSE_POINT (with DIRECTORY when it leads to a folder,
// as a Windows directory link), and a plain file with none of these is
// NORMAL. ARCHIVE and the other attributes are accepted by
// SetFileAttributesA and not kept.
#include <sys/stat.h>

#include <string>

#include "platform/base/win_types.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

namespace kestrova::fs {

struct EntryInfo {
    DWORD attributes = 0;
    ULONGLONG size = 0;
    FILETIME creation{};
    FILETIME last_access{};
    FILETIME last_write{};
};

// The entry at a native path (not following a final symbolic link except to
// learn what it leads to); nothing when the entry does not exist.
bool entry_info(const std::string& native, const std::string& name, EntryInfo& out);

FILETIME filetime_from(const struct timespec& ts);

}  // namespace kestrova::fs
