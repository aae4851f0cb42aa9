#include "platform/fs/user_folders.h"

#include "platform/base/trusted_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The XDG rules ignore a base folder that is not absolute.
std::string absolute_env(const char* name) {
    std::string v = env(name);
    return !v.empty() && v[0] == '/' ? v : std::string();
}

std::string home_folder() {
    std::string home = absolute_env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return "/";
}

std::string strip_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// mkdir -p where every folder we create gets exactly 0700 (whatever the
// umask); folders that already exist are left as their owner set them.
void make_private_folders(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) make_private_folders(path.substr(0, slash));
    if (mkdir(path.c_str(), 0700) == 0) {
        // Through the folder itself, never through whatever took its name.
        int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            fchmod(fd, 0700);
            close(fd);
        }
    } else if (errno != EEXIST) {
        std::fprintf(stderr, "kestrova: cannot create folder %s\n", path.c_str());
    }
}

// Once per folder: the users of these folders refuse an untrusted one, and
// say so in their own words; this line says which folder and why.
void warn_if_distrusted(const std::string& path) {
    const std::string why = folder_distrust(path);
    if (why.empty()) return;
    static std::mutex mutex;
    static std::set<std::string> warned;
    std::lock_guard lock(mutex);
    if (warned.insert(path).second)
        std::fprintf(stderr, "kestrova: %s is %s: nothing is kept there\n", path.c_str(), why.c_str());
}

std::string folder(const char* home_sub, const char* xdg_var, const char* xdg_default) {
    std::string path;
    if (std::string home = env("KESTROVA_HOME"); !home.empty()) {
        path = strip_trailing_slashes(home) + "/" + home_sub;
    } else {
        std::string base = absolute_env(xdg_var);
        if (base.empty()) base = home_folder() + "/" + xdg_default;
        path = strip_trailing_slashes(base) + "/kestrova";
    }
    make_private_folders(path);
    warn_if_distrusted(path);
    return path;
}

}  // namespace

std::string user_config_folder() { return folder("config", "XDG_CONFIG_HOME", ".config"); }

std::string user_data_folder() { return folder("data", "XDG_DATA_HOME", ".local/share"); }

std::string user_runtime_folder() {
    if (env("KESTROVA_HOME").empty() && absolute_env("XDG_RUNTIME_DIR").empty()) {
        std::string path = user_data_folder() + "/run";
        make_private_folders(path);
        warn_if_distrusted(path);
        return path;
    }
    return folder("run", "XDG_RUNTIME_DIR", "");
}

}  // namespace kestrova
