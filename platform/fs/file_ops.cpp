/*
 * Carries out the Win32 file, folder, temporary-name and disk-space calls on top of POSIX ones. A
 * call that touches an entry first turns the Windows path into a native one with resolve_path,
 * then makes the checks Windows would make (read-only, open elsewhere, already there), and only
 * then changes anything. Results leave through fail, fail_errno and ok, which keep the last-error
 * value in step with the return value. Copies and cross-device moves share copy_native, which
 * builds a temporary and renames it into place. The current folder belongs to the whole process
 * and decides how relative paths expand.
 */
#include "platform/fs/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/base/trusted_folder.h"
#include "platform/fs/drive_table.h"
#include "platform/fs/native_file.h"
#include "platform/fs/share_lock.h"
#include "platform/fs/windows_path.h"
#include "platform/fs/user_folders.h"
#include "platform/fs/write_fault.h"

namespace {

using kestrova::fs::ResolvedPath;
using kestrova::fs::resolve_path;

// The FALSE returned here also serves as false in the bool helpers and as 0 in the calls that
// return a UINT, so one helper covers all three.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Reads errno at the moment of the call, so nothing that may change errno can stand between the
// failed system call and this one. Code that has to clean up first saves errno and uses fail
// instead.
BOOL fail_errno() { return fail(kestrova::win32_error_from_errno(errno)); }

// Success resets the last error too, so a caller that looks at GetLastError afterwards does not
// find the value of an earlier failure.
BOOL ok() {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
std::string base_name(const std::string& native) { return native.substr(native.rfind('/') + 1); }

// "/a/b" gives "/a", while "/a" gives "/" rather than an empty string, which would not name a
// folder.
std::string parent_of(const std::string& native) {
    const size_t slash = native.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : native.substr(0, slash);
}

// Resolves a path that must name an existing entry.
bool resolve_existing(LPCSTR path, ResolvedPath& r) {
    // An error means the path itself could not be resolved; exists being false means it resolved
    // but nothing is there. Calls that may create their target use resolve_path directly, because
    // a missing entry is no failure for them.
    r = resolve_path(path);
    if (r.error != 0) return fail(r.error);
    if (!r.exists) return fail(ERROR_FILE_NOT_FOUND);
    return true;
}

bool read_only(const struct stat& st) { return !(st.st_mode & S_IWUSR); }

// A folder without its owner-write bit takes no new entries, also for root.
bool folder_takes_entries(const std::string& folder) {
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !read_only(st);
}

// Asks whether some open file holds this entry, through a short-lived descriptor of its own.
// O_NONBLOCK keeps the open from waiting on a FIFO without a writer. An entry that cannot be
// opened for reading counts as not held.
bool open_somewhere(const std::string& native) {
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = kestrova::fs::held_by_an_open(fd);
    ::close(fd);
    return held;
}

// The result convention of the calls that fill a caller's buffer: the
// length without the NUL when it fits, else the size needed with it.
DWORD copy_out(const std::string& text, LPSTR buffer, DWORD size) {
    // The comparison is <= because the NUL needs a place as well: "C:\Temp\" has 8 characters, so
    // a size of 8 returns 9 and writes nothing, while a size of 9 copies the text and returns 8.
    if (!buffer || size <= text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<DWORD>(text.size() + 1);
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}

// Copies from the current offsets to the end of the input. On false, errno still holds the cause,
// which copy_native reads straight afterwards.
bool copy_contents(int from, int to) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t n = ::read(from, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        ssize_t done = 0;
        // A write may take only part of the block: of 65536 bytes read, a first write of 40000
        // leaves 25536 for the next round. A write of 0 bytes counts as failure, or the loop might
        // never end.
        while (done < n) {
            const ssize_t w = ::write(to, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

// Copies a regular file to `dst` through a temporary beside it.
BOOL copy_native(const std::string& src, const std::string& dst) {
    // The deny_write share asks that no one else write to the source while it is being read, so
    // the copy is not a mix of old and new contents.
    const auto in = kestrova::fs::open_native_file(src, kestrova::fs::Access::read, kestrova::fs::Share::deny_write,
                                                   kestrova::fs::Disposition::open_existing);
    if (in.fd < 0) return fail(in.error);
    struct stat st;
    ::fstat(in.fd, &st);
    // The temporary lies in the target's own folder because rename cannot cross file systems.
    // O_EXCL and O_NOFOLLOW below make sure it is a new file, and mode 0600 keeps the contents
    // private until the final mode is set.
    const std::string tmp = parent_of(dst) + "/.~copy-" + std::to_string(::getpid()) + "-" + base_name(dst);
    const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        const int err = errno;
        kestrova::fs::close_file(in.fd);
        return fail(kestrova::win32_error_from_errno(err));
    }
    // The data is forced to disk before the rename, so that a crash cannot leave the target's name
    // on a file whose contents were never written out.
    bool good = copy_contents(in.fd, out) && ::fsync(out) == 0;
    int err = errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The times are set after the last write, since writing would move the modification time
    // again. The && chain stops at the first failure, so errno still belongs to that step when it
    // is saved, before the closes can change it.
    good = good && ::futimens(out, times) == 0 &&
           ::fchmod(out, kestrova::fs::new_file_mode(dst, st.st_mode & 07777)) == 0;
    if (!good) err = errno;
    ::close(out);
    kestrova::fs::close_file(in.fd);
    // The rename swaps the finished file in as one step: until then an existing target is
    // untouched, and a failure at any point removes only the temporary.
    if (good && ::rename(tmp.c_str(), dst.c_str()) != 0) {
        good = false;
        err = errno;
    }
    if (!good) {
        ::unlink(tmp.c_str());
        return fail(kestrova::win32_error_from_errno(err));
    }
    return ok();
}

// Gives the private Temp folder below the user's data folder, making it when needed, or an empty
// string when it cannot be had in the required state.
std::string temp_folder_native() {
    const std::string data = kestrova::user_data_folder();
    if (!kestrova::is_trusted_folder(data)) return {};
    const std::string drive_c = data + "/drive_c";
    ::mkdir(drive_c.c_str(), 0700);
    const std::string temp = drive_c + "/Temp";
    ::mkdir(temp.c_str(), 0700);
    struct stat st;
    // The mkdir results above are ignored because this test settles the matter for new and old
    // folders alike. lstat is used so that a symbolic link in place of the folder is refused, and
    // a folder of another user is refused too.
    if (::lstat(temp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
    if ((st.st_mode & 07777) != 0700 && ::chmod(temp.c_str(), 0700) != 0) return {};
    return temp;
}

// Falls back to "\" when the working folder cannot be read, so callers must not count on a drive
// letter at the front.
std::string current_windows_folder() {
    std::string buf(4096, '\0');
    if (!::getcwd(buf.data(), buf.size())) return "\\";
    buf.resize(std::strlen(buf.c_str()));
    return kestrova::fs::to_windows_path(buf);
}

// Applies "." and ".." to the components after `prefix` (which already
// ends with '\'), never going above it.
std::string normalise(const std::string& prefix, const std::string& rest) {
    // With prefix "C:\" and rest "a\..\b\", "a" is added, ".." takes it away, "b" is added, and
    // the closing separator is kept: "C:\b\". A ".." with no component left is dropped, and
    // doubled separators vanish as empty parts.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = i;
        while (j < rest.size() && !kestrova::fs::is_separator(rest[j])) ++j;
        const std::string part = rest.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = prefix;
    for (size_t k = 0; k < parts.size(); ++k) out += (k ? "\\" : "") + parts[k];
    if (!rest.empty() && kestrova::fs::is_separator(rest.back()) && !parts.empty()) out += '\\';
    return out;
}

}  // namespace

DWORD GetFileAttributesA(LPCSTR lpFileName) {
    ResolvedPath r;
    if (!resolve_existing(lpFileName, r)) return INVALID_FILE_ATTRIBUTES;
    kestrova::fs::EntryInfo info;
    // A root is passed with an empty name, so a native folder that happens to start with a dot
    // does not make the drive look hidden.
    if (!kestrova::fs::entry_info(r.native, r.is_root ? "" : base_name(r.native), info)) {
        fail(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    SetLastError(ERROR_SUCCESS);
    return info.attributes;
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    ResolvedPath r;
    if (!resolve_existing(lpFileName, r)) return FALSE;
    struct stat st;
    if (::stat(r.native.c_str(), &st) != 0) return fail_errno();
    // READONLY takes away all three write bits, but clearing it gives back only the owner's: 0664
    // becomes 0444 and then 0644. The other attribute bits are not looked at, and chmod is skipped
    // when the mode would stay the same.
    mode_t mode = st.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && ::chmod(r.native.c_str(), mode) != 0) return fail_errno();
    return ok();
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    const ResolvedPath r = resolve_path(lpPathName);
    if (r.error != 0) return fail(r.error);
    if (r.exists) return fail(ERROR_ALREADY_EXISTS);
    // Checked here because mkdir run as root would ignore the missing write bit.
    if (!folder_takes_entries(parent_of(r.native))) return fail(ERROR_ACCESS_DENIED);
    if (const DWORD fault = kestrova::fs::write_fault_error(r.native)) return fail(fault);
    // Every folder the program makes holds its own files (records,
    // recordings, settings, copies): its owner's alone from the moment it
    // exists, whatever the umask would leave open to the group.
    if (::mkdir(r.native.c_str(), 0700) != 0) return errno == EEXIST ? fail(ERROR_ALREADY_EXISTS) : fail_errno();
    return ok();
}

// Removes an empty folder, or a link that leads to a folder; anything else gets ERROR_DIRECTORY.
BOOL RemoveDirectoryA(LPCSTR lpPathName) {
    ResolvedPath r;
    if (!resolve_existing(lpPathName, r)) return FALSE;
    if (r.is_root) return fail(ERROR_ACCESS_DENIED);
    if (const DWORD fault = kestrova::fs::write_fault_error(r.native, true)) return fail(fault);
    struct stat lst, st;
    if (::lstat(r.native.c_str(), &lst) != 0) return fail_errno();
    if (::stat(r.native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ERROR_DIRECTORY);
    // For a link, only the link goes and the folder behind it keeps its contents. This must come
    // before the read-only test and rmdir, which concern a real folder.
    if (S_ISLNK(lst.st_mode)) return ::unlink(r.native.c_str()) == 0 ? ok() : fail_errno();
    if (read_only(st)) return fail(ERROR_ACCESS_DENIED);
    if (::rmdir(r.native.c_str()) != 0) {
        // POSIX lets rmdir report a folder with entries by either of these two values.
        if (errno == ENOTEMPTY || errno == EEXIST) return fail(ERROR_DIR_NOT_EMPTY);
        return fail_errno();
    }
    return ok();
}

BOOL DeleteFileA(LPCSTR lpFileName) {
    ResolvedPath r;
    if (!resolve_existing(lpFileName, r)) return FALSE;
    if (const DWORD fault = kestrova::fs::write_fault_error(r.native, true)) return fail(fault);
    struct stat lst, st;
    if (::lstat(r.native.c_str(), &lst) != 0) return fail_errno();
    // A dead link is judged by its own data, so it can still be deleted.
    if (::stat(r.native.c_str(), &st) != 0) st = lst;
    // A link to a folder is refused here as well, since st describes what it leads to;
    // RemoveDirectoryA takes those.
    if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    // The read-only and sharing tests apply to the file itself. Deleting a link leaves its target
    // alone, so the target's state does not matter.
    if (!S_ISLNK(lst.st_mode)) {
        if (read_only(st)) return fail(ERROR_ACCESS_DENIED);
        if (open_somewhere(r.native)) return fail(ERROR_SHARING_VIOLATION);
    }
    return ::unlink(r.native.c_str()) == 0 ? ok() : fail_errno();
}

// Checks both ends before copy_native touches anything. The target's folder must accept new
// entries only when the target does not exist yet; for an existing target its own read-only bit
// and open state decide.
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    ResolvedPath src;
    if (!resolve_existing(lpExistingFileName, src)) return FALSE;
    struct stat sst;
    if (::stat(src.native.c_str(), &sst) != 0) return fail_errno();
    if (S_ISDIR(sst.st_mode)) return fail(ERROR_ACCESS_DENIED);
    const ResolvedPath dst = resolve_path(lpNewFileName);
    if (dst.error != 0) return fail(dst.error);
    if (const DWORD fault = kestrova::fs::write_fault_error(dst.native)) return fail(fault);
    if (dst.exists) {
        if (bFailIfExists) return fail(ERROR_FILE_EXISTS);
        struct stat dstt;
        if (::stat(dst.native.c_str(), &dstt) == 0) {
            if (S_ISDIR(dstt.st_mode) || read_only(dstt)) return fail(ERROR_ACCESS_DENIED);
            // The same inode on the same device means both paths name one file, for instance
            // through a hard link, and copying it onto itself is refused.
            if (dstt.st_ino == sst.st_ino && dstt.st_dev == sst.st_dev) return fail(ERROR_SHARING_VIOLATION);
        }
        if (open_somewhere(dst.native)) return fail(ERROR_SHARING_VIOLATION);
    } else if (!folder_takes_entries(parent_of(dst.native))) {
        return fail(ERROR_ACCESS_DENIED);
    }
    return copy_native(src.native, dst.native);
}

BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail, unless it is the
    // same entry under another case.
    return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    ResolvedPath src;
    if (!resolve_existing(lpExistingFileName, src)) return FALSE;
    if (src.is_root) return fail(ERROR_ACCESS_DENIED);
    struct stat sst;
    // lstat, because a link is moved as a link. The sharing test on the next line is therefore
    // made only for regular files.
    if (::lstat(src.native.c_str(), &sst) != 0) return fail_errno();
    if (S_ISREG(sst.st_mode) && open_somewhere(src.native)) return fail(ERROR_SHARING_VIOLATION);
    ResolvedPath dst = resolve_path(lpNewFileName);
    if (dst.error != 0) return fail(dst.error);
    if (const DWORD fault = kestrova::fs::write_fault_error(dst.native)) return fail(fault);
    if (const DWORD fault = kestrova::fs::write_fault_error(src.native, true)) return fail(fault);
    struct stat dstt;
    if (dst.exists && ::lstat(dst.native.c_str(), &dstt) == 0) {
        if (dstt.st_ino == sst.st_ino && dstt.st_dev == sst.st_dev) {
            // The same entry under another case: a rename to the caller's spelling.
            std::string given = lpNewFileName;
            size_t cut = given.find_last_of("\\/");
            given = cut == std::string::npos ? given : given.substr(cut + 1);
            // Only the last component takes the caller's spelling; the folder part stays as
            // resolved. For "A.TXT" given for an existing a.txt, the target becomes A.TXT in the
            // same folder.
            dst.native = parent_of(dst.native) + "/" + kestrova::fs::name_to_native(given);
        } else {
            if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return fail(ERROR_ALREADY_EXISTS);
            // Replacement works between files only: a folder on either side or a read-only target
            // is refused even with the flag.
            if (S_ISDIR(dstt.st_mode) || S_ISDIR(sst.st_mode) || read_only(dstt)) return fail(ERROR_ACCESS_DENIED);
            if (open_somewhere(dst.native)) return fail(ERROR_SHARING_VIOLATION);
        }
    } else if (!folder_takes_entries(parent_of(dst.native))) {
        return fail(ERROR_ACCESS_DENIED);
    }
    // With the replace flag, the target may be overwritten. For a target that was absent,
    // RENAME_NOREPLACE makes the kernel refuse if one has appeared since the test, which comes
    // back as EEXIST. Plain rename is left for a target that exists without the flag, which is how
    // a case-only rename arrives, as its name may already be taken by the entry itself.
    int rc = (dwFlags & MOVEFILE_REPLACE_EXISTING) || !dst.exists
                 ? ::renameat2(AT_FDCWD, src.native.c_str(), AT_FDCWD, dst.native.c_str(),
                               (dwFlags & MOVEFILE_REPLACE_EXISTING) ? 0 : RENAME_NOREPLACE)
                 : ::rename(src.native.c_str(), dst.native.c_str());
    if (rc != 0 && errno == EINVAL && !(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
        // A file system without RENAME_NOREPLACE: the existence test above stands.
        rc = ::rename(src.native.c_str(), dst.native.c_str());
    }
    if (rc == 0) {
        // Syncing the folder pushes the changed name to disk, not just the file's data. The move
        // has already happened, so a failure here does not alter the result.
        if (dwFlags & MOVEFILE_WRITE_THROUGH) {
            const int dir = ::open(parent_of(dst.native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
        }
        return ok();
    }
    if (errno == EEXIST) return fail(ERROR_ALREADY_EXISTS);
    // EXDEV means the two paths lie on different file systems, where only copying can help. That
    // is done for regular files and only if the caller allows it.
    if (errno != EXDEV) return fail_errno();
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(sst.st_mode)) return fail(ERROR_NOT_SAME_DEVICE);
    // The source is removed only after the copy is complete under its final name. If the unlink
    // fails, the call reports failure and both files remain.
    if (!copy_native(src.native, dst.native)) return FALSE;
    if (::unlink(src.native.c_str()) != 0) return fail_errno();
    return ok();
}

DWORD GetModuleFileNameA(HMODULE, LPSTR lpFilename, DWORD nSize) {
    std::string exe(4096, '\0');
    // readlink adds no NUL, so the length it returns is what cuts the string to size.
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n <= 0) {
        fail_errno();
        return 0;
    }
    exe.resize(static_cast<size_t>(n));
    const std::string path = kestrova::fs::to_windows_path(exe);
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Windows truncates into the buffer and reports the whole buffer used.
    if (path.size() >= nSize) {
        std::memcpy(lpFilename, path.data(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    return copy_out(path, lpFilename, nSize);
}

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    const std::string native = temp_folder_native();
    if (native.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    std::string path = kestrova::fs::to_windows_path(native);
    // Callers append a file name directly to this path, so it must end in a separator.
    if (path.back() != '\\') path += '\\';
    return copy_out(path, lpBuffer, nBufferLength);
}

// Works in two ways. A nonzero uUnique only forms the name, without creating the file or looking
// whether it exists. With 0, a free number is searched for and an empty file is left behind to
// reserve the name. The result is the number used, and 0 means failure.
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) return fail(ERROR_INVALID_PARAMETER);
    const ResolvedPath dir = resolve_path(lpPathName);
    if (dir.error != 0) return fail(dir.error);
    struct stat st;
    if (!dir.exists || ::stat(dir.native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ERROR_DIRECTORY);
    std::string base = lpPathName;
    if (!base.empty() && !kestrova::fs::is_separator(base.back())) base += '\\';
    const std::string prefix = std::string(lpPrefixString ? lpPrefixString : "").substr(0, 3);
    // At most three characters of the prefix are used, followed by the number in hexadecimal:
    // "backup" with 0x1A2B gives "bac1A2B.TMP".
    auto name_for = [&](UINT n) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
        return prefix + hex + ".TMP";
    };
    auto give = [&](UINT n) -> UINT {
        const std::string full = base + name_for(n);
        // The caller's buffer is taken to hold MAX_PATH characters, as no size is passed, so the
        // name with its NUL must fit in that.
        if (full.size() >= MAX_PATH) return fail(ERROR_FILENAME_EXCED_RANGE);
        std::memcpy(lpTempFileName, full.c_str(), full.size() + 1);
        SetLastError(ERROR_SUCCESS);
        return n;
    };
    if (uUnique != 0) return give(uUnique & 0xFFFFu);
    if (read_only(st)) return fail(ERROR_ACCESS_DENIED);
    if (const DWORD fault = kestrova::fs::write_fault_error(dir.native + "/")) return fail(fault);
    // Shared by every thread that makes temporary names; the exclusive
    // create below still settles which one gets a name.
    static std::atomic<UINT> counter{static_cast<UINT>(::time(nullptr)) ^ static_cast<UINT>(::getpid())};
    for (int attempt = 0; attempt < 0xFFFF; ++attempt) {
        UINT n = (counter++ & 0xFFFFu);
        // 0 is skipped because as a return value it would mean failure.
        if (n == 0) n = (counter++ & 0xFFFFu);
        const std::string native = dir.native + "/" + kestrova::fs::name_to_native(name_for(n));
        const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return give(n);
        }
        // Only a name already in use is worth another try; any other error would meet the next
        // number as well.
        if (errno != EEXIST) return fail_errno();
    }
    return fail(ERROR_FILE_EXISTS);
}

BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
    ResolvedPath r;
    if (!resolve_existing(lpDirectoryName ? lpDirectoryName : ".", r)) return FALSE;
    struct statvfs vfs;
    if (::statvfs(r.native.c_str(), &vfs) != 0) return fail_errno();
    // statvfs counts blocks in units of f_frsize; f_bsize stands in when a file system leaves that
    // at 0.
    ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // A prepared answer is in bytes, so the unit becomes 1 and the products below return it
    // unchanged, with a total of twice that amount.
    if (const auto answer = kestrova::fs::free_space_answer_for(r.native)) {
        unit = 1;
        vfs.f_bavail = vfs.f_bfree = static_cast<fsblkcnt_t>(*answer);
        vfs.f_blocks = static_cast<fsblkcnt_t>(*answer * 2);
    }
    // f_bavail leaves out the blocks reserved for privileged users, while f_bfree used further
    // down includes them. Each output pointer may be null.
    if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = vfs.f_bavail * unit;
    if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = vfs.f_blocks * unit;
    if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = vfs.f_bfree * unit;
    return ok();
}

BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
    ResolvedPath r;
    if (!resolve_existing(lpRootPathName ? lpRootPathName : ".", r)) return FALSE;
    struct statvfs vfs;
    if (::statvfs(r.native.c_str(), &vfs) != 0) return fail_errno();
    ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (const auto answer = kestrova::fs::free_space_answer_for(r.native)) {
        // Here the unit stays as it is, so the answer in bytes is divided into blocks first.
        vfs.f_bavail = vfs.f_bfree = static_cast<fsblkcnt_t>(*answer / unit);
        vfs.f_blocks = static_cast<fsblkcnt_t>(*answer * 2 / unit);
    }
    constexpr ULONGLONG kSector = 512;
    // Clusters are expressed in 512-byte sectors: a 4096-byte unit gives 8 sectors. A unit below
    // 512 is raised to one sector, and the block counts are converted to match, so 1000 blocks of
    // 256 bytes become 500 clusters.
    const ULONGLONG sectors = unit >= kSector ? unit / kSector : 1;
    const ULONGLONG cluster = sectors * kSector;
    auto clusters = [&](ULONGLONG blocks) {
        const ULONGLONG c = blocks * unit / cluster;
        // The result has only 32 bits, so larger counts stay at the maximum instead of wrapping to
        // a small number. With 4096-byte clusters that point is reached at 16 TB.
        return static_cast<DWORD>(c > 0xFFFFFFFFull ? 0xFFFFFFFFull : c);
    };
    if (lpSectorsPerCluster) *lpSectorsPerCluster = static_cast<DWORD>(sectors);
    if (lpBytesPerSector) *lpBytesPerSector = static_cast<DWORD>(kSector);
    if (lpNumberOfFreeClusters) *lpNumberOfFreeClusters = clusters(vfs.f_bavail);
    if (lpTotalNumberOfClusters) *lpTotalNumberOfClusters = clusters(vfs.f_blocks);
    return ok();
}

UINT GetDriveTypeA(LPCSTR lpRootPathName) {
    // A null path means the drive of the current folder. Only "C:" and "C:\" forms pass the test
    // below; a longer path, or a current folder without a drive letter, gives DRIVE_NO_ROOT_DIR.
    std::string root = lpRootPathName ? lpRootPathName : current_windows_folder().substr(0, 3);
    if (root.size() < 2 || !std::isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':' ||
        (root.size() > 2 && !(root.size() == 3 && kestrova::fs::is_separator(root[2]))))
        return DRIVE_NO_ROOT_DIR;
    const auto drive = kestrova::fs::find_drive(root[0]);
    struct stat st;
    // A drive in the table whose folder is missing at the moment counts as no drive.
    if (!drive || ::stat(drive->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DRIVE_NO_ROOT_DIR;
    switch (drive->kind) {
    case kestrova::fs::DriveKind::cdrom: return DRIVE_CDROM;
    case kestrova::fs::DriveKind::remote: return DRIVE_REMOTE;
    case kestrova::fs::DriveKind::removable: return DRIVE_REMOVABLE;
    case kestrova::fs::DriveKind::fixed: break;
    }
    return DRIVE_FIXED;
}

DWORD GetLogicalDrives() {
    DWORD mask = 0;
    // Bit 0 stands for A, so drives A and C give 1 + 4 = 5. Only the table is asked; whether the
    // drive's folder exists is not checked.
    for (char l = 'A'; l <= 'Z'; ++l)
        if (kestrova::fs::find_drive(l)) mask |= 1u << (l - 'A');
    SetLastError(ERROR_SUCCESS);
    return mask;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    const std::string path = current_windows_folder();
    // Returns the size needed including the NUL and leaves the last error alone, so this case does
    // not go through copy_out.
    if (!lpBuffer || nBufferLength <= path.size()) return static_cast<DWORD>(path.size() + 1);
    return copy_out(path, lpBuffer, nBufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName) {
    ResolvedPath r;
    if (!resolve_existing(lpPathName, r)) return FALSE;
    struct stat st;
    if (::stat(r.native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ERROR_DIRECTORY);
    // chdir acts on the whole process: relative paths in all threads, and the results of
    // GetCurrentDirectoryA and GetFullPathNameA, follow it from here on.
    return ::chdir(r.native.c_str()) == 0 ? ok() : fail_errno();
}

// Works on text alone and does not ask whether the path exists. The form of the start decides what
// is put in front: nothing for a UNC path, the drive or its current folder after a letter, a bare
// root after a single separator, and the current folder otherwise.
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const std::string p = lpFileName;
    auto sep = [](char c) { return kestrova::fs::is_separator(c); };
    std::string full;
    if (p.size() >= 2 && sep(p[0]) && sep(p[1])) {
        // A UNC path keeps its text; only the separators become '\'.
        full = p;
        for (char& c : full)
            if (c == '/') c = '\\';
    } else if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
        const std::string rest = p.substr(2);
        const std::string cwd = current_windows_folder();
        // Only one current folder exists, not one for each drive. With "C:\work" current, "C:x"
        // becomes "C:\work\x", but "D:x" becomes "D:\x".
        const bool cwd_on_drive = cwd.size() >= 2 && std::toupper(static_cast<unsigned char>(cwd[0])) == letter &&
                                  cwd[1] == ':';
        if (!rest.empty() && sep(rest[0]))
            full = normalise(std::string(1, letter) + ":\\", rest);
        else
            full = normalise(std::string(1, letter) + ":\\", (cwd_on_drive ? cwd.substr(3) + "\\" : "") + rest);
    } else if (sep(p[0])) {
        full = normalise("\\", p);
    } else {
        const std::string cwd = current_windows_folder();
        if (cwd.size() >= 3 && cwd[1] == ':')
            full = normalise(cwd.substr(0, 3), cwd.substr(3) + "\\" + p);
        else
            full = normalise("\\", cwd + "\\" + p);
    }
    if (!lpBuffer || nBufferLength <= full.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<DWORD>(full.size() + 1);
    }
    const DWORD n = copy_out(full, lpBuffer, nBufferLength);
    // Points into the caller's buffer, so it is valid only as long as that is: for "C:\a\b.txt" it
    // is lpBuffer + 5. A path ending in '\' has no file part and gives null. When the buffer is
    // too small, the function has already returned and *lpFilePart is not written.
    if (lpFilePart) {
        const size_t last = full.find_last_of('\\');
        *lpFilePart = last == std::string::npos || last + 1 == full.size() ? nullptr : lpBuffer + last + 1;
    }
    return n;
}

namespace kestrova::fs {

// Takes an absolute native path and hands the error back as its result, 0 for success, rather than
// through SetLastError here. Only the last component is made, so the parent must exist, and an
// existing entry gives ERROR_ALREADY_EXISTS, which lets the caller tell it from a new folder.
DWORD create_private_folder(const std::string& native_folder) {
    if (native_folder.empty() || native_folder[0] != '/') return ERROR_PATH_NOT_FOUND;
    if (const DWORD fault = write_fault_error(native_folder)) return fault;
    if (::mkdir(native_folder.c_str(), 0700) == 0) return 0;
    return errno == EEXIST ? ERROR_ALREADY_EXISTS : win32_error_from_errno(errno);
}

}  // namespace kestrova::fs
