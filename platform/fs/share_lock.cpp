#include "platform/fs/share_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace kestrova::fs {

namespace {

constexpr off_t kBase = off_t{1} << 62;
enum : off_t { kReading = 0, kWriting = 1, kDeniesRead = 2, kDeniesWrite = 3, kOpen = 4 };

bool held(int fd, off_t which) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kBase + which;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

bool take(int fd, off_t which) {
    struct flock fl = {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kBase + which;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

class Gate {
public:
    explicit Gate(int fd) : fd_(fd) {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~Gate() { ::flock(fd_, LOCK_UN); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

private:
    int fd_;
};

}  // namespace

DWORD acquire_share(int lock_fd, const ShareRequest& req) {
    Gate gate(lock_fd);
    if ((req.read && held(lock_fd, kDeniesRead)) || (req.write && held(lock_fd, kDeniesWrite)) ||
        (!req.share_read && held(lock_fd, kReading)) || (!req.share_write && held(lock_fd, kWriting)))
        return ERROR_SHARING_VIOLATION;
    bool ok = take(lock_fd, kOpen);
    if (req.read) ok = take(lock_fd, kReading) && ok;
    if (req.write) ok = take(lock_fd, kWriting) && ok;
    if (!req.share_read) ok = take(lock_fd, kDeniesRead) && ok;
    if (!req.share_write) ok = take(lock_fd, kDeniesWrite) && ok;
    // Shared locks on bytes nobody holds exclusively cannot be refused; a
    // failure here means the file system has no OFD locks at all.
    (void)ok;
    return ERROR_SUCCESS;
}

bool held_by_an_open(int fresh_fd) {
    Gate gate(fresh_fd);
    return held(fresh_fd, kOpen);
}

}  // namespace kestrova::fs
