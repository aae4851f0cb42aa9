#include "platform/storage/safe_save.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/last_error.h"
#include "platform/fs/write_fault.h"
#include "platform/storage/storage_errors.h"

namespace kestrova::storage {

namespace {

constexpr size_t kWriteChunk = 64 * 1024;

std::mutex g_hook_mutex;
testing::SaveStepHook g_hook;
int g_last_steps = 0;

class StepCounter {
public:
    StepCounter() {
        std::lock_guard<std::mutex> lock(g_hook_mutex);
        hook_ = g_hook;
    }
    ~StepCounter() {
        std::lock_guard<std::mutex> lock(g_hook_mutex);
        g_last_steps = steps_;
    }
    // errno of an injected failure for the next step, or 0.
    int next() {
        ++steps_;
        return hook_ ? hook_(steps_) : 0;
    }

private:
    testing::SaveStepHook hook_;
    int steps_ = 0;
};

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string side_file_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    return folder + "." + name + ".new";
}

int write_all(int fd, const std::vector<BYTE>& bytes, StepCounter& steps) {
    size_t done = 0;
    while (done < bytes.size()) {
        if (int injected = steps.next()) return injected;
        size_t count = std::min(kWriteChunk, bytes.size() - done);
        ssize_t n = ::write(fd, bytes.data() + done, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// The side file, made fresh: a name already there is reused only when it
// is a plain file of this account with no other name (left by a save that
// was cut short), so a link or hard link planted there is never written
// through; anything else is left alone and the save fails.
int create_side_file(const std::string& side) {
    if (const int fault = kestrova::fs::write_fault_for(side)) {
        errno = fault;
        return -1;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
        struct stat st {};
        if (::lstat(side.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            st.st_nlink != 1 || ::unlink(side.c_str()) != 0)
            break;
    }
    errno = EACCES;
    return -1;
}

}  // namespace

HRESULT hresult_from_errno(int err) {
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) return STG_E_MEDIUMFULL;
    DWORD win32 = win32_error_from_errno(err);
    if (win32 == ERROR_INVALID_FUNCTION || win32 == ERROR_WRITE_FAULT) return STG_E_WRITEFAULT;
    return hresult_from_win32(win32);
}

HRESULT save_file_atomically(const std::string& native_path, const std::vector<BYTE>& bytes) {
    StepCounter steps;
    std::string side = side_file_of(native_path);
    int fd = create_side_file(side);
    if (fd < 0) return hresult_from_errno(errno);
    struct stat old {};
    if (::stat(native_path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);

    int err = write_all(fd, bytes, steps);
    if (!err) err = steps.next();
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err) err = steps.next();
    if (!err && ::rename(side.c_str(), native_path.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(side.c_str());
        return hresult_from_errno(err);
    }
    // The rename itself reaches the disk with the folder's entry.
    int dir = ::open(folder_of(native_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return S_OK;
}

namespace testing {
void set_save_step_hook(SaveStepHook hook) {
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    g_hook = std::move(hook);
}
int last_save_steps() {
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    return g_last_steps;
}
}  // namespace testing

}  // namespace kestrova::storage
