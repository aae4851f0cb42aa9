#include "platform/base/trusted_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace kestrova {

namespace {

// A group whose only member is the user of the same name (the convention
// that gives each user a group of their own, with a umask of 002).
bool is_private_group(gid_t gid, uid_t uid) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* pwp = nullptr;
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &pwp) != 0 || !pwp) return false;
    const std::string user = pw.pw_name;
    if (pw.pw_gid != gid) return false;
    std::vector<char> gbuf(16384);
    group gr{};
    group* grp = nullptr;
    if (getgrgid_r(gid, &gr, gbuf.data(), gbuf.size(), &grp) != 0 || !grp) return false;
    if (user != gr.gr_name) return false;
    for (char** m = gr.gr_mem; m && *m; ++m)
        if (user != *m) return false;
    return true;
}

bool others_can_write(const struct stat& st, uid_t uid) {
    if (st.st_mode & S_IWOTH) return true;
    return (st.st_mode & S_IWGRP) && !is_private_group(st.st_gid, uid);
}

// The groups the kernel grants this process: the effective one and the
// supplementary ones.
bool is_process_group(gid_t gid) {
    if (gid == ::getegid()) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid) return true;
    return false;
}

// The account that installed the program: the owner of the folder the
// running program lies in; root when that cannot be told.
uid_t installer_uid() {
    std::vector<char> exe(PATH_MAX + 1, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n <= 0) return 0;
    std::string folder(exe.data(), static_cast<size_t>(n));
    const size_t slash = folder.find_last_of('/');
    folder = slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 ? st.st_uid : 0;
}

// "" when a folder's status is that of a class's shared folder for this
// process: setgid and sticky, its group this process's and able to write,
// no one outside the group able to, and owned by root or the program's
// installer (its owner may rename and delete anything in it, the sticky
// bit notwithstanding, so no student may own it).
std::string shared_status_distrust(const struct stat& st) {
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (!(st.st_mode & S_ISGID) || !(st.st_mode & S_ISVTX)) return "not set up for sharing (setgid and sticky)";
    if (st.st_mode & S_IWOTH) return "writable by accounts outside its group";
    if (!(st.st_mode & S_IWGRP) || !is_process_group(st.st_gid)) return "not shared with a group of this account";
    if (st.st_uid != 0 && st.st_uid != installer_uid()) return "owned by neither root nor the program's owner";
    return {};
}

std::string without_trailing_slashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string parent_of(const std::string& folder) {
    const size_t slash = folder.find_last_of('/');
    return slash == 0 ? "/" : folder.substr(0, slash);
}

// Whoever can write a folder above could rename the one below away and put
// another in its place. Every folder from `parent` up, links resolved: owned
// by this user, root or `trusted`, and writable by nobody else unless it is
// sticky; or a class's shared folder, whose owner is then trusted above it
// (it could change the folder anyway). `where`, when given, gets the
// folder that fails.
std::string ancestors_distrust(const std::string& parent, uid_t uid, uid_t trusted, std::string* where = nullptr) {
    char resolved[PATH_MAX];
    if (where) *where = parent;
    if (!::realpath(parent.c_str(), resolved)) return "its parent cannot be resolved";
    std::string path = resolved;
    for (;;) {
        if (where) *where = path;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return "its parent cannot be checked";
        const bool owner = st.st_uid == uid || st.st_uid == 0 || st.st_uid == trusted;
        if (!owner || (!(st.st_mode & S_ISVTX) && others_can_write(st, uid))) {
            if (!shared_status_distrust(st).empty()) return "inside " + path + ", which other accounts can change";
            trusted = st.st_uid;
        }
        if (path == "/") break;
        path = parent_of(path);
    }
    return {};
}

}  // namespace

namespace {

std::string own_folder_distrust(const std::string& native_folder, std::string* where) {
    if (where) *where = native_folder;
    if (native_folder.empty() || native_folder[0] != '/') return "not an absolute folder";
    const std::string folder = without_trailing_slashes(native_folder);
    if (where) *where = folder;
    const uid_t uid = ::geteuid();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (st.st_uid != uid) return "owned by another account";
    if (others_can_write(st, uid)) return "writable by other accounts";
    std::string why = ancestors_distrust(parent_of(folder), uid, uid, where);
    if (why.empty() && where) where->clear();
    return why;
}

}  // namespace

std::string folder_distrust(const std::string& native_folder) { return own_folder_distrust(native_folder, nullptr); }

std::string distrusted_folder(const std::string& native_folder) {
    std::string where;
    own_folder_distrust(native_folder, &where);
    return where;
}

std::string shared_folder_distrust(const std::string& native_folder) {
    if (native_folder.empty() || native_folder[0] != '/') return "not an absolute folder";
    const std::string folder = without_trailing_slashes(native_folder);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (std::string why = shared_status_distrust(st); !why.empty()) return why;
    return ancestors_distrust(parent_of(folder), ::geteuid(), st.st_uid);
}

bool share_file_with_group(const std::string& native_file) {
    const int fd = ::open(native_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
    if (ok && (st.st_mode & 07777) != 0660) ok = ::fchmod(fd, 0660) == 0;
    ::close(fd);
    return ok;
}

namespace {

constexpr int kDeepest = 32;

// Whether the open folder `fd` is this account's and, from now on, closed
// to everyone else's writing: a folder of ours that the group or others
// could write (an earlier version made the recordings' folder so under
// umask 002) loses those bits, before its entries are read, so whatever
// was put in while it was open is still found below and nothing more can be.
bool own_and_closed(int fd, uid_t uid) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return false;
    const mode_t open_to_others = S_IWGRP | S_IWOTH;
    return !(st.st_mode & open_to_others) || ::fchmod(fd, st.st_mode & 07777 & ~open_to_others) == 0;
}

// The first entry below the open folder `fd` (named `path`) that is not
// this account's, or a folder there that cannot be closed to others; ""
// when none.
std::string foreign_below(int fd, const std::string& path, uid_t uid, int depth) {
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return path;
    }
    std::string found;
    while (found.empty()) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) found = path;
            break;
        }
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = path + "/" + name;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != uid) {
            found = child;
        } else if (S_ISDIR(st.st_mode)) {
            const int sub = depth >= kDeepest ? -1
                                              : ::openat(::dirfd(dir), e->d_name,
                                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0 && own_and_closed(sub, uid)) {
                found = foreign_below(sub, child, uid, depth + 1);
            } else {
                if (sub >= 0) ::close(sub);
                found = child;
            }
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::string first_foreign_entry(const std::string& native_folder) {
    const std::string folder = without_trailing_slashes(native_folder);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return folder;
    return foreign_below(fd, folder, ::geteuid(), 0);
}

}  // namespace kestrova
