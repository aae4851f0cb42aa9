#include "platform/storage/lock_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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
    int flags = (exclusive ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0 && exclusive && (errno == EACCES || errno == EROFS)) {
        // A read-only folder: an existing lock file can still be locked.
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        if (!required) return S_OK;
        return hresult_from_errno(errno);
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
