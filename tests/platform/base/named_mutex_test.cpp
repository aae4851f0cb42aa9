// A named mutex seen from another process: the test program runs itself
// again in a probe mode that creates the mutex and reports what it found.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/base/sync.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

constexpr const char* kProbeVariable = "KESTROVA_MUTEX_PROBE";
constexpr int kProbeFoundIt = 10;
constexpr int kProbeCreatedIt = 20;

// The probe: only does something when run by the tests below.
TEST(NamedMutexProbe, CreateAndReport) {
    const char* name = std::getenv(kProbeVariable);
    if (!name) GTEST_SKIP() << "runs only as the child of the named-mutex tests";
    HANDLE h = CreateMutexA(nullptr, TRUE, name);
    const bool existed = h && GetLastError() == ERROR_ALREADY_EXISTS;
    std::_Exit(h == nullptr ? 1 : existed ? kProbeFoundIt : kProbeCreatedIt);
}

// Runs the probe in a child process and returns its exit code.
int run_probe(const std::string& name) {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    env_strings.push_back(std::string(kProbeVariable) + "=" + name);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=NamedMutexProbe.CreateAndReport";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(NamedMutex, AnotherProcessSeesItWhileItIsOpen) {
    kestrova::test::TempHome home;  // the lock files live under $KESTROVA_HOME/run
    const std::string name = "Kestrova";
    EXPECT_EQ(run_probe(name), kProbeCreatedIt);  // nobody has it yet

    HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(run_probe(name), kProbeFoundIt);
    EXPECT_EQ(run_probe("Kestrova2"), kProbeCreatedIt);  // names are distinct
    EXPECT_EQ(run_probe("kestrova"), kProbeCreatedIt);   // and case-sensitive

    ReleaseMutex(h);
    CloseHandle(h);
    EXPECT_EQ(run_probe(name), kProbeCreatedIt);  // gone with its last handle

    struct stat st;
    ASSERT_EQ(::stat((home.folder().str() + "run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
