/*
 * Runs an Xvfb server as a child process for tests that need a display. Starting one finds the
 * program on the PATH, spawns it with a pipe, and waits until it reports through that pipe which
 * display number it took. A failed start returns false and leaves the reason in failure_. Stopping
 * ends the child and reaps it, and a new start does this first, so one object holds at most one
 * server.
 */
#include "tests/support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace kestrova::test {

// Writes the suppression file and returns a NAME=value entry. The caller's own options are kept in
// front: with verbosity=1 set, the result begins LSAN_OPTIONS=verbosity=1:suppressions=.
std::string sdl_leak_options(const std::string& folder) {
    const std::filesystem::path suppressions = std::filesystem::path(folder) / "lsan.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    const char* own = std::getenv("LSAN_OPTIONS");
    return "LSAN_OPTIONS=" + std::string(own && *own ? own + std::string(":") : "") +
           "suppressions=" + suppressions.string() + ":print_suppressions=0";
}

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::filesystem::path p = std::filesystem::path(dir) / name;
        if (access(p.c_str(), X_OK) == 0) return p.string();
    }
    // Empty means that no PATH directory holds an executable of this name.
    return {};
}

bool VirtualDisplay::start(int width, int height, const std::string& log, const std::vector<std::string>& arguments) {
    stop();
    failure_.clear();
    const std::string program = find_program("Xvfb");
    if (program.empty()) {
        failure_ = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    // Close-on-exec keeps the pipe out of other programs this process starts; the file action
    // below lets just the write end through to the server.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        failure_ = "no pipe for the display number";
        return false;
    }
    std::vector<std::string> args{program, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                  std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers refer into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server writes the number into this end, kept open in the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], fds[1]);
    const std::string out = log.empty() ? "/dev/null" : log;
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a server that exits early gives end of file
    // here instead of a wait for the full two minutes.
    close(fds[1]);
    if (rc != 0) {
        // Keeps stop() from signalling a process that was never started.
        pid_ = -1;
        close(fds[0]);
        failure_ = "Xvfb could not be started";
        return false;
    }
    std::string said;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // The number may arrive in pieces, so only the newline marks it complete. Polling in slices of
    // 100 ms lets the deadline be checked.
    while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;  // the server went away
        said.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (said.find('\n') == std::string::npos) {
        stop();
        failure_ = "Xvfb did not say its display number within two minutes" + (log.empty() ? "" : " (see " + log + ")");
        return false;
    }
    // atoi stops at the newline, so "99\n" gives 99.
    number_ = std::atoi(said.c_str());
    return true;
}

void VirtualDisplay::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Waiting reaps the child, so no zombie remains; resetting the pid then makes a repeated stop
    // do nothing.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace kestrova::test
