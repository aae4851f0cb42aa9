#include "platform/base/trusted_folder.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

std::string folder_distrust(const std::string& native_folder) {
    if (native_folder.empty() || native_folder[0] != '/') return "not an absolute folder";
    std::string folder = native_folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const uid_t uid = ::geteuid();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (st.st_uid != uid) return "owned by another account";
    if (others_can_write(st, uid)) return "writable by other accounts";

    // Whoever can write a folder above could rename this one away and put
    // another in its place.
    const size_t slash = folder.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
    char resolved[PATH_MAX];
    if (!::realpath(parent.c_str(), resolved)) return "its parent cannot be resolved";
    std::string path = resolved;
    for (;;) {
        if (::stat(path.c_str(), &st) != 0) return "its parent cannot be checked";
        if ((st.st_uid != uid && st.st_uid != 0) || (!(st.st_mode & S_ISVTX) && others_can_write(st, uid)))
            return "inside " + path + ", which other accounts can change";
        if (path == "/") break;
        const size_t up = path.find_last_of('/');
        path = up == 0 ? "/" : path.substr(0, up);
    }
    return {};
}

}  // namespace kestrova
