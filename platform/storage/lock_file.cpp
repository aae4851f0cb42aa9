#include "platform/storage/lock_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/storage/storage_errors.h"

namespace kestrova::storage {

LockFile::~LockFile() { ::close(fd_); }

std::string LockFile::path_for(const std::string& native_data_path) {
    size_t slash = native_data_path.find_last_of('/');
    if (slash == std::string::npos) return "." + native_data_path + ".lock";
    return native_data_path.substr(0, slash + 1) + "." + native_data_path.substr(slash + 1) + ".lock";
}

HRESULT LockFile::acquire(const std::string& native_data_path, bool exclusive, bool required,
                          std::unique_ptr<LockFile>* out) {
    out->reset();
    std::string path = path_for(native_data_path);
    // Always a descriptor open for writing: flock would take a lock through
    // a read-only one too, and then an account that may only read the file
    // could keep every other open out. Non-blocking and no-follow, so a FIFO
    // or link in the lock file's place neither hangs nor redirects the open.
    int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (exclusive ? O_CREAT : 0);
    // Private to this account: flock takes a lock through any descriptor, a
    // read-only one too, so an account that could merely read the lock file
    // could lock every open of the compound file out.
    int fd = ::open(path.c_str(), flags, 0600);
    int err = fd < 0 ? errno : 0;
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        err = EACCES;
    }
    // A lock file of ours that others may open (an earlier version made them
    // so) is closed to them from now on.
    if (fd >= 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
    if (fd < 0) {
        // No lock file, or one this account may not write (a read-only
        // folder, or another account's): no lock is taken.
        if (!required) return S_OK;
        return hresult_from_errno(err == ELOOP ? EACCES : err);
    }
    while (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? STG_E_SHAREVIOLATION : hresult_from_errno(err);
    }
    out->reset(new LockFile(fd));
    return S_OK;
}

}  // namespace kestrova::storage
