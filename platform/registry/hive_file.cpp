#include "platform/registry/hive_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::registry {

namespace {

FileIdentity identity_of(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace

FileIdentity identify(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return identity_of(st);
}

ReadStatus read_hive_file(const std::string& path, Hive& hive, FileIdentity& identity, std::string& problem) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        identity = {};
        if (errno == ENOENT) return ReadStatus::missing;
        problem = "cannot open " + path;
        return ReadStatus::unreadable;
    }
    struct stat st {};
    std::string bytes;
    bool read_ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (read_ok) {
        identity = identity_of(st);
        char buf[65536];
        for (;;) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) read_ok = false;
            if (n <= 0) break;
            bytes.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    if (!read_ok) {
        problem = "cannot read " + path;
        return ReadStatus::unreadable;
    }
    std::string why;
    if (!decode_hive(bytes, hive, why)) {
        problem = path + ": " + why;
        return ReadStatus::damaged;
    }
    return ReadStatus::ok;
}

namespace {

// The side file, made fresh: a name already there is ours only when it is
// a plain file of this account with no other name (left by a save that was
// cut short); anything else (a link, a hard link, a FIFO, another
// account's file) is left alone and the save fails.
int create_side_file(const std::string& tmp) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
        struct stat st {};
        if (lstat(tmp.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1 ||
            unlink(tmp.c_str()) != 0) {
            errno = EEXIST;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

bool write_hive_file(const std::string& path, const Hive& hive, FileIdentity& identity) {
    std::string tmp = path + ".tmp";
    int fd = create_side_file(tmp);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = write_all(fd, encode_hive(hive)) && fsync(fd) == 0 && fstat(fd, &st) == 0;
    int saved = errno;
    close(fd);
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) {
        // The rename itself is only durable once the folder is synced.
        int dir = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
        identity = identity_of(st);
        return true;
    }
    if (ok) saved = errno;
    unlink(tmp.c_str());
    errno = saved;
    return false;
}

std::string set_aside(const std::string& path) {
    for (int n = 1; n < 10000; ++n) {
        std::string target = path + ".damaged-" + std::to_string(n);
        // link() refuses an existing name, so an older set-aside file is never replaced.
        if (link(path.c_str(), target.c_str()) == 0) {
            unlink(path.c_str());
            return target;
        }
        if (errno == EEXIST) continue;
        // Folders without hard links: a rename, after checking the name is free.
        struct stat st {};
        if (stat(target.c_str(), &st) != 0 && rename(path.c_str(), target.c_str()) == 0) return target;
        break;
    }
    return "";
}

WriterLock::WriterLock(const std::string& hive_path) {
    fd_ = open((hive_path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd_);
        fd_ = -1;
        return;
    }
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd_);
            fd_ = -1;
            return;
        }
    }
}

WriterLock::~WriterLock() {
    if (fd_ >= 0) close(fd_);  // closing the last descriptor releases the flock
}

}  // namespace kestrova::registry
