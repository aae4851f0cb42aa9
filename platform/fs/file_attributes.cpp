/*
 * Turns lstat and stat results into the attribute bits, size and FILETIME stamps that Windows
 * callers expect; entry_info does the lookup and passes its times through filetime_from.
 */
#include "platform/fs/file_attributes.h"

namespace kestrova::fs {

FILETIME filetime_from(const struct timespec& ts) {
    // 100-nanosecond ticks since 1601-01-01 UTC.
    constexpr int64_t kEpochDelta = 11644473600LL;
    // Unix time 0 becomes 11644473600 * 10000000 = 116444736000000000 ticks; a time before 1601
    // would be negative and is held at 0 below.
    const int64_t ticks = (static_cast<int64_t>(ts.tv_sec) + kEpochDelta) * 10000000LL + ts.tv_nsec / 100;
    const auto u = static_cast<uint64_t>(ticks < 0 ? 0 : ticks);
    return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

bool entry_info(const std::string& native, const std::string& name, EntryInfo& out) {
    struct stat lst;
    if (::lstat(native.c_str(), &lst) != 0) return false;
    struct stat st = lst;
    DWORD attrs = 0;
    if (S_ISLNK(lst.st_mode)) {
        attrs |= FILE_ATTRIBUTE_REPARSE_POINT;
        // Keeping the link's own data lets a dead link still be listed, and S_ISLNK(st.st_mode)
        // then holds below, which gives it size 0.
        if (::stat(native.c_str(), &st) != 0) st = lst;  // a link that leads nowhere
    }
    const bool dir = S_ISDIR(st.st_mode);
    if (dir) attrs |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR)) attrs |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attrs |= FILE_ATTRIBUTE_HIDDEN;
    if (attrs == 0) attrs = FILE_ATTRIBUTE_NORMAL;
    out.attributes = attrs;
    out.size = dir || S_ISLNK(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    out.last_write = filetime_from(st.st_mtim);
    out.last_access = filetime_from(st.st_atim);
    // No portable birth time: the earlier of the change and write times.
    out.creation = filetime_from(st.st_ctim.tv_sec < st.st_mtim.tv_sec ? st.st_ctim : st.st_mtim);
    return true;
}

}  // namespace kestrova::fs
