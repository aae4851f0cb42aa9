/*
 * Starts native programs behind the Windows process calls and turns the end of each into something
 * threads can wait for. CreateProcessA cuts the command line, resolves the paths, spawns the child
 * and wraps its pid in a waitable object. A detached thread then waits for the child, reaps it and
 * publishes its exit code. The remaining calls turn a handle back into that object and read or
 * change it; they share exit state with the watching thread under the one wait lock, entered
 * through change_wait_state.
 */
#include "platform/base/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/base/last_error.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "platform/fs/native_file.h"

extern char** environ;

namespace kestrova {
namespace {

// A started program. `exited` and `code` change only inside
// change_wait_state; the child is reaped there too, so that its number is
// free only once every waiter can see the end.
class ProcessObject : public WaitableObject {
public:
    explicit ProcessObject(pid_t pid) : pid_(pid) {}
    // exited_ is not set back, so any later wait on an ended process succeeds at once, whichever
    // thread asks.
    bool is_signaled_for(DWORD) const override { return exited_; }

    // The thread holds its own reference, so the child is still reaped when the caller closes both
    // handles early.
    void watch(const std::shared_ptr<ProcessObject>& self) {
        std::thread([self] {
            siginfo_t info{};
            // Wait for the end without reaping: the reaping below happens
            // under the wait lock.
            while (::waitid(P_PID, static_cast<id_t>(self->pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
            }
            change_wait_state([&] {
                int status = 0;
                // Stands when waitpid gives no status for this pid, so that an ended process does
                // not read as STILL_ACTIVE.
                DWORD code = 1;
                if (::waitpid(self->pid_, &status, 0) == self->pid_) {
                    // WEXITSTATUS holds the low eight bits only: a child that calls exit(256)
                    // reads as 0. A child ended by SIGSEGV (11) reads as 128 + 11 = 139.
                    if (WIFEXITED(status)) code = static_cast<DWORD>(WEXITSTATUS(status));
                    else if (WIFSIGNALED(status)) code = 128u + static_cast<DWORD>(WTERMSIG(status));
                }
                // Replaces the 137 (128 + 9) that the SIGKILL from TerminateProcess would
                // otherwise show.
                if (self->forced_) code = self->forced_code_;
                self->code_ = code;
                self->exited_ = true;
            });
        }).detach();
    }

    pid_t pid_;
    bool exited_ = false;
    DWORD code_ = STILL_ACTIVE;
    // Set under the wait lock before the kill; the reaping needs the same lock, so it cannot miss
    // the forced code.
    bool forced_ = false;
    DWORD forced_code_ = 0;
};

// Null for an unknown handle and for one of another kind, such as an event; callers report both as
// ERROR_INVALID_HANDLE.
std::shared_ptr<ProcessObject> process_of(HANDLE handle) {
    return std::dynamic_pointer_cast<ProcessObject>(object_from_handle(handle));
}

BOOL fail_with(DWORD error) {
    SetLastError(error);
    return FALSE;
}

DWORD spawn_error(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    default: return win32_error_from_errno(err);
    }
}

}  // namespace

// The first argument follows simpler quoting rules than the rest, hence the two separate scans.
// Null or blank input gives no arguments at all.
std::vector<std::string> split_command_line(const char* command_line) {
    std::vector<std::string> args;
    if (!command_line) return args;
    const char* p = command_line;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (*p && blank(*p)) ++p;
    if (!*p) return args;
    // The program's own name: up to the next blank, quotes grouping, no
    // backslash escapes (a folder path ends in backslashes).
    {
        std::string name;
        bool quoted = false;
        // A quote that is never closed takes in the rest of the line.
        for (; *p && (quoted || !blank(*p)); ++p) {
            if (*p == '"') quoted = !quoted;
            else name += *p;
        }
        args.push_back(name);
    }
    for (;;) {
        while (*p && blank(*p)) ++p;
        if (!*p) break;
        std::string arg;
        bool quoted = false;
        while (*p && (quoted || !blank(*p))) {
            if (*p == '\\') {
                // What a run of backslashes means depends on the character after it, so the whole
                // run is counted first.
                size_t n = 0;
                while (p[n] == '\\') ++n;
                if (p[n] == '"') {
                    arg.append(n / 2, '\\');
                    p += n;
                    if (n % 2 == 1) {
                        arg += '"';
                        ++p;
                    }
                } else {
                    arg.append(n, '\\');
                    p += n;
                }
                continue;
            }
            if (*p == '"') {
                // "" inside quotes is a literal quote.
                if (quoted && p[1] == '"') {
                    // The group stays open: "a""b c" is the single argument a"b c.
                    arg += '"';
                    p += 2;
                    continue;
                }
                quoted = !quoted;
                ++p;
                continue;
            }
            arg += *p++;
        }
        // Pushed even when empty, so a bare "" still counts as an argument.
        args.push_back(arg);
    }
    return args;
}

}  // namespace kestrova

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA,
                    LPPROCESS_INFORMATION lpProcessInformation) {
    std::vector<std::string> args = kestrova::split_command_line(lpCommandLine);
    std::string program = lpApplicationName && *lpApplicationName ? std::string(lpApplicationName)
                                                                 : (args.empty() ? std::string() : args[0]);
    if (program.empty()) return kestrova::fail_with(ERROR_FILE_NOT_FOUND);
    const std::string native = kestrova::fs::native_path(program.c_str(), true);
    struct stat st;
    if (native.empty() || ::stat(native.c_str(), &st) != 0) return kestrova::fail_with(ERROR_FILE_NOT_FOUND);
    if (!S_ISREG(st.st_mode)) return kestrova::fail_with(ERROR_ACCESS_DENIED);
    // Whichever way the program was named, argv[0] becomes its native path; the later arguments
    // stay as they were cut.
    if (args.empty()) args.push_back(native);
    else args[0] = native;

    std::string folder;
    if (lpCurrentDirectory && *lpCurrentDirectory) {
        folder = kestrova::fs::native_path(lpCurrentDirectory, true);
        struct stat ds;
        // Checked before the spawn, because a failed change of folder would come back as the same
        // ENOENT as a missing program.
        if (folder.empty() || ::stat(folder.c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode))
            return kestrova::fail_with(ERROR_DIRECTORY);
    }
    std::vector<std::string> env_strings;
    if (lpEnvironment) {
        // Each step passes one string and its terminator; an empty string ends the block.
        // A=1\0B=2\0\0 gives two entries.
        for (const char* e = static_cast<const char*>(lpEnvironment); *e; e += std::strlen(e) + 1)
            env_strings.emplace_back(e);
    }

    std::vector<char*> argv;
    // These pointers lead into args and env_strings, so neither vector may change until
    // posix_spawn has returned.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the standard descriptors reach the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The program starts with default signal handling and an open mask,
    // whatever this process set for itself.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags the two signal sets would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    // No PATH search takes place, and the error is the return value, not errno.
    const int rc = ::posix_spawn(&pid, native.c_str(), &actions, &attributes, argv.data(),
                                 lpEnvironment ? envp.data() : environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return kestrova::fail_with(kestrova::spawn_error(rc));

    auto object = std::make_shared<kestrova::ProcessObject>(pid);
    // Needed even when the caller asks for no handles, since the child must be reaped in any case.
    object->watch(object);
    if (lpProcessInformation) {
        // Both handles lead to the same object, so waiting on the thread handle waits for the
        // process; each is closed on its own.
        lpProcessInformation->hProcess = kestrova::make_handle(object);
        lpProcessInformation->hThread = kestrova::make_handle(object);
        lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
        lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
    auto p = kestrova::process_of(process);
    if (!p || !exit_code) return kestrova::fail_with(ERROR_INVALID_HANDLE);
    // Used here for its lock, so that exited_ and code_ are read as a pair.
    kestrova::change_wait_state([&] { *exit_code = p->exited_ ? p->code_ : STILL_ACTIVE; });
    return TRUE;
}

DWORD WaitForInputIdle(HANDLE process, DWORD) {
    if (!kestrova::process_of(process)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return 0;
}

BOOL TerminateProcess(HANDLE process, UINT exit_code) {
    auto p = kestrova::process_of(process);
    if (!p) return kestrova::fail_with(ERROR_INVALID_HANDLE);
    bool ended = false;
    kestrova::change_wait_state([&] {
        ended = p->exited_;
        if (!ended) {
            p->forced_ = true;
            p->forced_code_ = exit_code;
            // Still unreaped here (the reaping takes this lock), so the
            // number is still ours.
            ::kill(p->pid_, SIGKILL);
        }
    });
    // TRUE means that the signal was sent, not that the process is gone: wait on the handle for
    // that. After the end the recorded exit code is left as it is.
    return ended ? kestrova::fail_with(ERROR_ACCESS_DENIED) : TRUE;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

// Still answers after the process has ended, when the system may already have given the number to
// another one.
DWORD GetProcessId(HANDLE process) {
    auto p = kestrova::process_of(process);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(p->pid_);
}
