// A program the driver starts as a child never outlives its test: a test
// that fails before the child's close leaves it behind neither when it
// returns early nor when its process is killed at its time limit.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/program_driver.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

// Waits up to `limit_ms` for the end of a child of this process; its status
// as waitpid gives it, -1 when it did not end.
int reap_within(pid_t pid, int limit_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// A program that would run far longer than any test.
ChildProgram long_child(const TempFolder& folder) {
    return ChildProgram("/bin/sleep", {}, {}, folder.path() / "sleep.out", {"600"});
}

TEST(ChildProgram, OneStillRunningWhenTheTestReturnsIsKilled) {
    TempFolder folder;
    pid_t pid = -1;
    {
        ChildProgram child = long_child(folder);
        ASSERT_TRUE(child.started()) << child.failure();
        pid = child.pid();
        EXPECT_FALSE(child.ended());
    }
    // Reaped: the number names no process of ours any more.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProgram, OneWhoseTestProcessIsKilledEndsWithIt) {
    TempFolder folder;
    // The orphan comes to this process, which can then wait for it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int pids[2];
    ASSERT_EQ(::pipe(pids), 0);
    const pid_t test_process = ::fork();
    ASSERT_GE(test_process, 0);
    if (test_process == 0) {
        // Stands for a test process that ctest kills at its time limit.
        ChildProgram child = long_child(folder);
        const pid_t pid = child.started() ? child.pid() : -1;
        if (::write(pids[1], &pid, sizeof pid) != sizeof pid) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(pids[1]);
    pid_t child = -1;
    ASSERT_EQ(::read(pids[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    ::close(pids[0]);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::kill(test_process, SIGKILL), 0);
    ASSERT_EQ(::waitpid(test_process, nullptr, 0), test_process);
    const int status = reap_within(child, 120000);
    if (status == -1) ::kill(child, SIGKILL);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    if (status == -1) ::waitpid(child, nullptr, 0);
    ASSERT_NE(status, -1) << "the child outlived its test process";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(ChildProgram, AProgramThatCannotBeStartedSaysWhy) {
    TempFolder folder;
    ChildProgram child("/nonexistent/kestrova", {}, {}, folder.path() / "out", {});
    EXPECT_FALSE(child.started());
    EXPECT_NE(child.failure(), "");
    EXPECT_TRUE(child.ended());
}

}  // namespace
}  // namespace kestrova::test
