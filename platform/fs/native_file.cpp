/*
 * Opens regular files with Win32 access, sharing and disposition rules on top of native
 * descriptors. open_file resolves a Windows path and passes it to open_native_file, which checks
 * the name, opens it, checks the descriptor again, takes the share locks and only then empties the
 * file if asked. A descriptor from here must be closed with close_file, because a write-only one
 * may have a companion recorded in a table shared between threads.
 */
#include "platform/fs/native_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/base/last_error.h"
#include "platform/fs/share_lock.h"
#include "platform/fs/write_fault.h"
#include "platform/fs/windows_path.h"

namespace kestrova::fs {

namespace {

// Write-only opens cannot hold read locks, so they keep a second, read-only
// descriptor of the same file that carries the share locks.
std::mutex g_mutex;
// Maps the descriptor given to the caller to its companion; g_mutex guards each access.
std::map<int, int> g_lock_fds;

bool wants_write(Access a) { return a != Access::read; }
bool wants_read(Access a) { return a != Access::write; }

// Turns the deny mode into what others may still do: deny_write gives share_read true and
// share_write false, and deny_none gives both.
ShareRequest request_for(Access access, Share share) {
    ShareRequest r;
    r.read = wants_read(access);
    r.write = wants_write(access);
    r.share_read = share == Share::deny_none || share == Share::deny_write;
    r.share_write = share == Share::deny_none || share == Share::deny_read;
    return r;
}

OpenResult fail(DWORD error, std::string native) {
    OpenResult r;
    r.error = error;
    r.native_path = std::move(native);
    return r;
}

}  // namespace

// Takes away the permissions the folder does not give: 0666 wanted in a 0750 folder gives 0640. If
// the folder cannot be examined it counts as 0700, which gives 0600.
mode_t new_file_mode(const std::string& native, mode_t wanted) {
    const size_t slash = native.rfind('/');
    const std::string folder = slash == 0 || slash == std::string::npos ? "/" : native.substr(0, slash);
    struct stat st {};
    const mode_t given = ::stat(folder.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0700;
    return wanted & ~(0777 & ~given);
}

OpenResult open_native_file(const std::string& native, Access access, Share share, Disposition disposition) {
    // A disposition that empties the file counts as writing even with read access, so the link,
    // read-only and link-count checks apply to it.
    const bool writes = wants_write(access) || disposition == Disposition::create_always ||
                        disposition == Disposition::truncate_existing;
    // A write never goes through a link to wherever it points (someone who
    // could plant one would choose the target), and never rewrites a file
    // that has other names; reads follow links as any program does.
    const bool creates = disposition != Disposition::open_existing && disposition != Disposition::truncate_existing;
    if (writes || creates) {
        if (const DWORD fault = write_fault_error(native)) return fail(fault, native);
    }
    struct stat st;
    // lstat sees a link itself, so the S_ISLNK test below can only be true for writes; for reads
    // stat has already followed it.
    const bool exists = (writes ? ::lstat(native.c_str(), &st) : ::stat(native.c_str(), &st)) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED, native);
        // Comes before the link and type checks, so create_new reports any taken name other than a
        // folder as existing.
        if (disposition == Disposition::create_new) return fail(ERROR_FILE_EXISTS, native);
        if (S_ISLNK(st.st_mode)) return fail(ERROR_ACCESS_DENIED, native);
        // A FIFO, device or socket is no file of a course: opening one could
        // block for good.
        if (!S_ISREG(st.st_mode)) return fail(ERROR_FILE_NOT_FOUND, native);
        if (writes && !(st.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED, native);
        if (writes && st.st_nlink > 1) return fail(ERROR_ACCESS_DENIED, native);
    } else if (disposition == Disposition::open_existing || disposition == Disposition::truncate_existing) {
        return fail(ERROR_FILE_NOT_FOUND, native);
    }

    // Non-blocking until fstat has shown a regular file: whatever took the
    // name since the check cannot hold the open.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    flags |= access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
    // Covers a link put in place after the lstat: open then fails with ELOOP, reported below as
    // access denied.
    if (writes) flags |= O_NOFOLLOW;
    switch (disposition) {
    // O_EXCL makes the kernel test and create in one step, so a name taken since the check gives
    // EEXIST instead of opening that file.
    case Disposition::create_new: flags |= O_CREAT | O_EXCL; break;
    // O_TRUNC is left out on purpose: the content may go only after the share locks are granted,
    // or a refused open would already have emptied a file in use.
    case Disposition::create_always:
    case Disposition::open_always: flags |= O_CREAT; break;
    default: break;
    }
    const int fd = ::open(native.c_str(), flags, new_file_mode(native, 0666));
    if (fd < 0) {
        const int err = errno;
        if (err == ELOOP) return fail(ERROR_ACCESS_DENIED, native);
        // A FIFO without a reader gives ENXIO on a non-blocking write-only open; it gets the same
        // error as the type check above.
        if (err == ENXIO) return fail(ERROR_FILE_NOT_FOUND, native);
        return fail(err == EEXIST ? ERROR_FILE_EXISTS : win32_error_from_errno(err), native);
    }
    // The name may have changed hands between the check and the open, so the tests are repeated on
    // the descriptor, which stays tied to one file.
    DWORD refused = 0;
    if (::fstat(fd, &st) != 0) refused = win32_error_from_errno(errno);
    else if (S_ISDIR(st.st_mode)) refused = ERROR_ACCESS_DENIED;
    else if (!S_ISREG(st.st_mode)) refused = ERROR_FILE_NOT_FOUND;
    else if (writes && st.st_nlink > 1) refused = ERROR_ACCESS_DENIED;
    if (refused == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        refused = win32_error_from_errno(errno);
    if (refused) {
        ::close(fd);
        return fail(refused, native);
    }

    int lock_fd = fd;
    if (!wants_read(access)) {
        lock_fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
        struct stat lst;
        // This second open goes by name and could reach another file. Inode and device must both
        // agree, as inode numbers are unique only within one device.
        if (lock_fd >= 0 && (::fstat(lock_fd, &lst) != 0 || lst.st_ino != st.st_ino || lst.st_dev != st.st_dev)) {
            ::close(lock_fd);
            lock_fd = -1;
        }
    }
    if (lock_fd >= 0) {
        if (const DWORD err = acquire_share(lock_fd, request_for(access, share))) {
            if (lock_fd != fd) ::close(lock_fd);
            ::close(fd);
            return fail(err, native);
        }
    }
    if (disposition == Disposition::create_always || disposition == Disposition::truncate_existing) {
        if (::ftruncate(fd, 0) != 0) {
            // Saved first, because the closes below may overwrite errno.
            const int err = errno;
            if (lock_fd >= 0 && lock_fd != fd) ::close(lock_fd);
            ::close(fd);
            return fail(win32_error_from_errno(err), native);
        }
    }
    if (lock_fd >= 0 && lock_fd != fd) {
        std::lock_guard lock(g_mutex);
        // Recorded only when nothing more can fail, so no error path leaves an entry behind for a
        // descriptor number that will be reused.
        g_lock_fds[fd] = lock_fd;
    }
    OpenResult r;
    r.fd = fd;
    r.native_path = native;
    return r;
}

OpenResult open_file(const char* windows_path, Access access, Share share, Disposition disposition) {
    const ResolvedPath path = resolve_path(windows_path);
    if (path.error != 0) return fail(path.error, path.native);
    return open_native_file(path.native, access, share, disposition);
}

void close_file(int fd) {
    if (fd < 0) return;
    int lock_fd = -1;
    {
        std::lock_guard lock(g_mutex);
        // The entry is removed before the descriptor is closed. Once closed, its number can go at
        // once to an open in another thread, and a later erase could remove that one's entry.
        if (auto it = g_lock_fds.find(fd); it != g_lock_fds.end()) {
            lock_fd = it->second;
            g_lock_fds.erase(it);
        }
    }
    if (lock_fd >= 0) ::close(lock_fd);
    ::close(fd);
}

}  // namespace kestrova::fs
