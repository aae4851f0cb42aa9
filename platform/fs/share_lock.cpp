#include "platform/fs/share_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace kestrova::fs {

namespace {

constexpr off_t kBase = off_t{1} << 62;
enum : off_t { kReading = 0, kWriting = 1, kDeniesRead = 2, kDeniesWrite = 3, kOpen = 4, kBytes = 5 };

// Whether another open holds any lock on the byte.
bool held(int fd, off_t which) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kBase + which;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

bool lock(int fd, off_t which, off_t count, short type) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kBase + which;
    fl.l_len = count;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

// Taken first, tested after: of two opens racing each other, the later
// one's test sees the earlier one's locks. A lock that cannot be taken is
// another process's of another kind on these bytes: a conflict too.
DWORD acquire_share(int lock_fd, const ShareRequest& req) {
    bool ok = lock(lock_fd, kOpen, 1, F_RDLCK);
    if (req.read) ok = lock(lock_fd, kReading, 1, F_RDLCK) && ok;
    if (req.write) ok = lock(lock_fd, kWriting, 1, F_RDLCK) && ok;
    if (!req.share_read) ok = lock(lock_fd, kDeniesRead, 1, F_RDLCK) && ok;
    if (!req.share_write) ok = lock(lock_fd, kDeniesWrite, 1, F_RDLCK) && ok;
    if (!ok || (req.read && held(lock_fd, kDeniesRead)) || (req.write && held(lock_fd, kDeniesWrite)) ||
        (!req.share_read && held(lock_fd, kReading)) || (!req.share_write && held(lock_fd, kWriting))) {
        lock(lock_fd, 0, kBytes, F_UNLCK);
        return ERROR_SHARING_VIOLATION;
    }
    return ERROR_SUCCESS;
}

bool held_by_an_open(int fresh_fd) { return held(fresh_fd, kOpen); }

}  // namespace kestrova::fs
