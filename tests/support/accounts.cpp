/*
 * Lets a root test process act as another account by forking a child that changes its ids, so the
 * test keeps its own. run_as waits for its child at once; HeldAs keeps its child alive, with one
 * pipe bringing back the answer and another letting it end. Both use the uid's number as the group
 * id too.
 */
#include "tests/support/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace kestrova::test {

bool can_switch_accounts() { return ::geteuid() == 0; }

// Counts from zero: with nothing in the range taken, 2 gives 61002.
uid_t unused_uid(int which) {
    int seen = 0;
    for (uid_t uid = 61000; uid < 65000; ++uid) {
        if (::getpwuid(uid) || ::getgrgid(static_cast<gid_t>(uid))) continue;
        if (seen++ == which) return uid;
    }
    return 65000 + static_cast<uid_t>(which);
}

std::string file_facts(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "";
    // Owner and link count are included, so a change of account or another hard link also shows.
    std::string out = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_nlink) + ":";
    std::ifstream in(path, std::ios::binary);
    out.append(std::istreambuf_iterator<char>(in), {});
    return out;
}

int run_as(uid_t uid, const std::function<int()>& body, const std::vector<gid_t>& groups) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const gid_t gid = static_cast<gid_t>(uid);
        // The user id goes last: without root the process could no longer change its groups.
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(255);
        ::_exit(body() & 0xff);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    // 255 marks a failed switch, so a body returning 255 or -1 also gives -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

HeldAs::HeldAs(uid_t uid, const std::function<int()>& hold, const std::vector<gid_t>& groups) {
    int answered[2], release[2];
    if (::pipe(answered) != 0) return;
    if (::pipe(release) != 0) {
        ::close(answered[0]);
        ::close(answered[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        const gid_t gid = static_cast<gid_t>(uid);
        unsigned char answer = 255;
        if (::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0)
            answer = static_cast<unsigned char>(hold() & 0xff);
        char c = 0;
        if (::write(answered[1], &answer, 1) != 1 || ::read(release[0], &c, 1) < 0) ::_exit(1);
        ::_exit(answer == 255 ? 1 : 0);
    }
    ::close(answered[1]);
    ::close(release[0]);
    release_ = release[1];
    unsigned char answer = 255;
    // Blocks until hold has returned in the child, so the constructor does not end before it.
    if (pid_ > 0 && ::read(answered[0], &answer, 1) == 1 && answer != 255) answer_ = answer;
    ::close(answered[0]);
}

bool HeldAs::release() {
    if (release_ >= 0) {
        ssize_t written = ::write(release_, "x", 1);
        (void)written;
        ::close(release_);
        // With pid_ reset below, this keeps the destructor from writing or waiting again after an
        // explicit release.
        release_ = -1;
    }
    if (pid_ <= 0) return false;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
    }
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

HeldAs::~HeldAs() { release(); }

}  // namespace kestrova::test
