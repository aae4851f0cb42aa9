/*
 * Starts real child processes through the Windows-style process calls and checks what reaches them
 * and what comes back. Command line splitting is tested on its own first, as a table. The other
 * tests map drive T: to a temporary folder, write small shell scripts there, start them and read
 * the files they leave behind. A started process has to go through finish, which waits for it,
 * reads its exit code and closes both handles. The last test covers starts that fail, where there
 * is nothing to finish.
 */
#include "platform/base/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/last_error.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "platform/fs/drive_table.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::test::TempFolder;
using kestrova::test::TempHome;

struct CommandLineCase {
    const char* line;
    std::vector<std::string> args;
};

class CommandLineSplit : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineSplit, FollowsTheWindowsRules) {
    EXPECT_EQ(kestrova::split_command_line(GetParam().line), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineSplit,
    ::testing::Values(
        CommandLineCase{"", {}}, CommandLineCase{"   ", {}},
        CommandLineCase{"prog a  b\tc", {"prog", "a", "b", "c"}},
        // The program's own name: quotes group, backslashes stay as they are.
        CommandLineCase{"\"T:\\my tools\\run.exe\" x", {"T:\\my tools\\run.exe", "x"}},
        CommandLineCase{"C:\\dir\\\"x y\" z", {"C:\\dir\\x y", "z"}},
        CommandLineCase{"p \"a b\" c", {"p", "a b", "c"}},
        // Backslashes escape only before a quote: 2n -> n and the quote
        // groups, 2n+1 -> n and a literal quote.
        CommandLineCase{"p a\\\\b", {"p", "a\\\\b"}}, CommandLineCase{"p a\\\"b", {"p", "a\"b"}},
        CommandLineCase{"p \"a\\\\\" b", {"p", "a\\", "b"}},
        CommandLineCase{"p \"a \"\"q\"\" b\"", {"p", "a \"q\" b"}},
        CommandLineCase{"p \"\"", {"p", ""}}));

// Gives each test its own drive T: and a reset registry. Both are global to the program, so they
// are put back after each test.
class Processes : public ::testing::Test {
protected:
    void SetUp() override {
        kestrova::registry_reset_for_tests();
        kestrova::fs::set_drive('T', dir.path().string());
    }
    // Runs before the members are destroyed, so the drive is unmapped while dir still exists.
    void TearDown() override {
        kestrova::fs::set_drive('T', "");
        kestrova::registry_reset_for_tests();
    }
    // An executable shell script below the test folder.
    void script(const std::string& relative, const std::string& body) {
        // The #! line lets the system run the file directly, and the execute bits set below are
        // required: a file without them is refused with ERROR_ACCESS_DENIED.
        const auto path = dir.write(relative, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
    }
    // Starts "T:\<relative>" with the given arguments; the handles come back.
    BOOL start(const std::string& command_line, PROCESS_INFORMATION& info, LPCSTR application = nullptr,
               LPVOID environment = nullptr, LPCSTR folder = nullptr) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // CreateProcessA takes a writable command line, so it gets a local copy and not the
        // caller's string.
        std::string line = command_line;
        return CreateProcessA(application, line.data(), nullptr, nullptr, TRUE, HIGH_PRIORITY_CLASS, environment,
                              folder, &startup, &info);
    }
    // Call this once for each process that started. The exit code has to be read before the
    // handles are closed, and info must not be used for waiting afterwards.
    DWORD finish(PROCESS_INFORMATION& info) {
        EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return code;
    }

    TempHome home;
    TempFolder dir;
};

TEST_F(Processes, ArgumentsArriveAsTheyWereWrittenAndNoShellReadsThem) {
    // The script writes one argument per line beside itself. A shell between the caller and the
    // program would run $(touch pwned) and split the line at the semicolon; here both must arrive
    // as plain text.
    script("my tools/rec", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/args\"; done\n");
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(start("\"T:\\my tools\\rec\" one \"two words\" \"$(touch pwned)\" ;touch x a\\\"b", info));
    EXPECT_NE(info.dwProcessId, 0u);
    EXPECT_EQ(finish(info), 0u);
    EXPECT_EQ(dir.read("my tools/args"), "one\ntwo words\n$(touch pwned)\n;touch\nx\na\"b\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "my tools" / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
}

TEST_F(Processes, OnlyTheStandardDescriptorsReachTheProgram) {
    const int open_fd = ::open(dir.write("held", "x").c_str(), O_RDONLY);  // no close-on-exec
    // Above 2, the number cannot be mistaken for one of the standard descriptors. A descriptor
    // without close-on-exec would keep this number in the child, so the script can look for it by
    // number.
    ASSERT_GT(open_fd, 2);
    script("fds", "for n in 0 1 2 " + std::to_string(open_fd) +
                      "; do [ -e /proc/$$/fd/$n ] && echo $n >> \"$(dirname \"$0\")/seen\"; done\nexit 0\n");
    PROCESS_INFORMATION info{};
    // bInheritHandles TRUE asks for more, and still gets only these.
    ASSERT_TRUE(start("T:\\fds", info));
    finish(info);
    ::close(open_fd);
    EXPECT_EQ(dir.read("seen"), "0\n1\n2\n");
}

TEST_F(Processes, TheHandleIsSignalledWithTheExitCodeAtTheEnd) {
    // The script loops until the file go appears, so the process is certain to be running during
    // the checks before that file is written.
    script("wait", "while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.02; done\nexit 7\n");
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(start("ignored", info, "T:\\WAIT"));  // the application name wins; any case
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // INFINITE shows that this call does not wait for the process: go does not exist yet, so such
    // a wait would never end.
    EXPECT_EQ(WaitForInputIdle(info.hProcess, INFINITE), 0u);  // at once
    dir.write("go", "");
    // The thread handle ends with the process too.
    EXPECT_EQ(WaitForSingleObject(info.hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(finish(info), 7u);
}

TEST_F(Processes, TerminateEndsTheProcessWithTheGivenCode) {
    // The loop does not end by itself, so the exit code 3 can only come from TerminateProcess.
    script("forever", "while :; do sleep 1; done\n");
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(start("T:\\forever", info));
    EXPECT_TRUE(TerminateProcess(info.hProcess, 3));
    EXPECT_EQ(finish(info), 3u);
}

TEST_F(Processes, FolderAndEnvironmentAreThoseAskedFor) {
    dir.write("work/.keep", "");
    script("where", "printf '%s|%s|%s' \"$(pwd)\" \"$KESTROVA_PROBE\" \"${HOME-unset}\" > \"$0.out\"\n");
    // Each string ends with a zero and the block with one more: the last \0 written here ends
    // PATH, and the one the compiler adds to the literal ends the block. HOME is left out, so the
    // script's "unset" proves that the block replaces the parent's environment and is not added to
    // it.
    const char environment[] = "KESTROVA_PROBE=yes\0PATH=/usr/bin:/bin\0";
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(start("T:\\where", info, nullptr, const_cast<char*>(environment), "T:\\work"));
    finish(info);
    // canonical resolves symbolic links in the temporary path, so that it compares equal to the
    // folder the script prints.
    EXPECT_EQ(dir.read("where.out"), std::filesystem::canonical(dir.path() / "work").string() + "|yes|unset");
}

TEST_F(Processes, AProgramThatCannotStartSaysWhy) {
    dir.write("plain.txt", "not a program");
    dir.write("folder/.keep", "");
    // The literal is split because a hex escape takes in all the hex digits that follow it, and
    // the E of ELF is one. The file gets execute permission, so it is refused for its contents and
    // not for its mode.
    dir.write("garbage", "\x7f" "ELF garbage");
    ::chmod((dir.path() / "garbage").c_str(), 0755);
    struct Case {
        const char* line;
        DWORD error;
    };
    for (const Case& c : {Case{"T:\\missing.exe", DWORD{ERROR_FILE_NOT_FOUND}},
                          Case{"Q:\\nodrive.exe", DWORD{ERROR_FILE_NOT_FOUND}},
                          Case{"T:\\plain.txt", DWORD{ERROR_ACCESS_DENIED}},
                          Case{"T:\\folder", DWORD{ERROR_ACCESS_DENIED}},
                          Case{"T:\\garbage", DWORD{ERROR_BAD_EXE_FORMAT}}, Case{"", DWORD{ERROR_FILE_NOT_FOUND}}}) {
        PROCESS_INFORMATION info{};
        // Cleared first, so that an error left by the previous case cannot pass for this one.
        SetLastError(0);
        EXPECT_FALSE(start(c.line, info)) << c.line;
        EXPECT_EQ(GetLastError(), c.error) << c.line;
        EXPECT_EQ(info.hProcess, nullptr);
    }
    PROCESS_INFORMATION info{};
    // The program itself can run, so only the missing working folder can make this start fail, and
    // the error names the folder.
    script("ok", "exit 0\n");
    EXPECT_FALSE(start("T:\\ok", info, nullptr, nullptr, "T:\\nowhere"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

}  // namespace
