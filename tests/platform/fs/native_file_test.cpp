/*
 * Tests open_file and close_file on real files: Windows share modes within one process and between
 * processes, dispositions and access rights, and which kinds of file may be opened at all. The
 * result of an open carries either a descriptor or a Windows error code, and the tests check both.
 * Cases with two processes use fork, with exit codes or pipes to bring the answer back to the
 * parent. The last test turns to the drive table and the roots it accepts.
 */
#include "platform/fs/native_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/exceptions.h"
#include "platform/fs/file.h"
#include "platform/base/last_error.h"
#include "platform/fs/file_ops.h"
#include "tests/platform/fs/fs_fixture.h"
#include "tests/support/accounts.h"

namespace kestrova::fs {
namespace {

// Upper case on purpose of the lookup: SetUp writes suivi.fup, so each open through this name also
// depends on names being matched without regard to case.
constexpr const char* kFile = "T:\\SUIVI.FUP";

class NativeFile : public test::FsFixture {
protected:
    void SetUp() override {
        FsFixture::SetUp();
        dir.write("suivi.fup", "original");
    }
};

// Two opens of the same file, the second tried while the first is still held; allowed tells
// whether the second succeeds.
struct ShareCase {
    Access first_access;
    Share first_share;
    Access second_access;
    Share second_share;
    bool allowed;
};

// Windows' share check: the second open is refused when it asks for an
// access the first denies, or denies an access the first has.
TEST_F(NativeFile, ShareModesConflictWithinOneProcess) {
    using A = Access;
    using S = Share;
    // Each pair is checked in both directions. In the write/deny_none then read/deny_write case,
    // the first open denies nothing, but the second denies writing, which the first already has,
    // so it is refused.
    const ShareCase cases[] = {
        {A::read, S::deny_none, A::read, S::deny_none, true},
        {A::read, S::deny_none, A::read_write, S::deny_none, true},
        {A::read, S::deny_write, A::read, S::deny_write, true},
        {A::read, S::deny_write, A::write, S::deny_none, false},   // first denies writing
        {A::write, S::deny_none, A::read, S::deny_write, false},   // second denies the first's writing
        {A::read, S::deny_none, A::read, S::exclusive, false},     // second denies the first's reading
        {A::read_write, S::exclusive, A::read, S::deny_none, false},
        {A::write, S::deny_read, A::write, S::deny_read, true},    // nobody reads, so nobody is denied
        {A::write, S::deny_read, A::read, S::deny_none, false},
        {A::read, S::deny_read, A::write, S::deny_read, false},    // second denies the first's reading
    };
    for (const auto& c : cases) {
        const OpenResult a = open_file(kFile, c.first_access, c.first_share, Disposition::open_existing);
        ASSERT_GE(a.fd, 0);
        const OpenResult b = open_file(kFile, c.second_access, c.second_share, Disposition::open_existing);
        // c refers to the array element itself, so the pointer difference is the index of the
        // case.
        const int index = static_cast<int>(&c - cases);
        EXPECT_EQ(b.fd >= 0, c.allowed) << "case " << index;
        if (!c.allowed) {
            EXPECT_EQ(b.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "case " << index;
        }
        // For a refused case b.fd is negative, so close_file is also called with a descriptor that
        // was never opened. Both opens end here, or their locks would carry over into the next
        // case.
        close_file(b.fd);
        close_file(a.fd);
    }
}

TEST_F(NativeFile, LocksLiveAsLongAsTheOpenNotAsAnyDescriptor) {
    const OpenResult a = open_file(kFile, Access::read_write, Share::exclusive, Disposition::open_existing);
    ASSERT_GE(a.fd, 0);
    // Closing an unrelated descriptor of the same file drops a classic POSIX
    // lock; a share lock must survive it.
    const int other = ::open(at("suivi.fup").c_str(), O_RDONLY);
    ::close(other);
    EXPECT_EQ(open_file(kFile, Access::read, Share::deny_none, Disposition::open_existing).error,
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // A refused truncating open leaves the file as it was.
    EXPECT_EQ(open_file(kFile, Access::write, Share::deny_none, Disposition::create_always).error,
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // create_always empties an existing file, so the share check has to come before the
    // truncation; the other order would lose the content although the open is refused.
    EXPECT_EQ(dir.read("suivi.fup"), "original");
    // Nor is an open file deleted.
    EXPECT_FALSE(DeleteFileA(kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    close_file(a.fd);
    // Asking for exclusive use shows that nothing of the first open, nor of the refused ones, is
    // still held.
    const OpenResult b = open_file(kFile, Access::read, Share::exclusive, Disposition::open_existing);
    EXPECT_GE(b.fd, 0);
    close_file(b.fd);
}

// Runs `body` in a child process and returns its exit status.
template <typename F>
int in_child(F body) {
    // The child leaves through _exit, which skips destructors and exit handlers, so it neither
    // removes the temporary folder the parent still uses nor reports test results a second time.
    // Status 100 marks a child that did not exit normally, for example one killed by a signal.
    const pid_t pid = ::fork();
    if (pid == 0) _exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Meant for in_child: 0 is the expected sharing violation, 1 means the file opened and 2 means it
// failed for another reason. A descriptor opened here is closed by the end of the child process.
int try_exclusive_open() {
    const OpenResult r = open_file(kFile, Access::read_write, Share::exclusive, Disposition::open_existing);
    if (r.fd >= 0) return 1;
    return r.error == ERROR_SHARING_VIOLATION ? 0 : 2;
}

TEST_F(NativeFile, AnotherProcessGetsASharingViolationAlsoAfterARewrite) {
    const OpenResult a = open_file(kFile, Access::read_write, Share::exclusive, Disposition::open_existing);
    ASSERT_GE(a.fd, 0);
    // The child inherits a.fd and a copy of the parent's memory, yet its own open must be refused
    // like that of an unrelated process.
    EXPECT_EQ(in_child(try_exclusive_open), 0);
    // The holder rewrites the file in place through its descriptor.
    ASSERT_EQ(::ftruncate(a.fd, 0), 0);
    ASSERT_EQ(::pwrite(a.fd, "rewritten", 9, 0), 9);
    ASSERT_EQ(::fsync(a.fd), 0);
    // The rewrite keeps the same file and descriptor, so the lock has to remain through
    // truncating, writing and syncing.
    EXPECT_EQ(in_child(try_exclusive_open), 0);
    EXPECT_EQ(in_child([] {
                  const OpenResult r = open_file(kFile, Access::read, Share::deny_none, Disposition::open_existing);
                  return r.fd < 0 && r.error == ERROR_SHARING_VIOLATION ? 0 : 1;
              }),
              0);
    close_file(a.fd);
    EXPECT_EQ(in_child(try_exclusive_open), 1);  // free again
}

TEST_F(NativeFile, AnOpenHeldByAnotherProcessRefusesOursUntilItCloses) {
    // Two pipes fix the order of events without sleeping: ready tells the parent that the child
    // has the file open, and release tells the child when to close it.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const OpenResult r = open_file(kFile, Access::read_write, Share::exclusive, Disposition::open_existing);
        char c = r.fd >= 0 ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1) _exit(2);
        // The child waits in this read with the file still open, until the parent has made its own
        // attempt.
        if (::read(release[0], &c, 1) != 1) _exit(2);
        close_file(r.fd);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // An 'n' means the child could not open the file, and the refusal tested next would then prove
    // nothing.
    ASSERT_EQ(c, 'y');
    const OpenResult mine = open_file(kFile, Access::read_write, Share::exclusive, Disposition::open_existing);
    EXPECT_LT(mine.fd, 0);
    EXPECT_EQ(mine.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child has been waited for, so its close is certain to have happened before this open.
    const OpenResult after = open_file(kFile, Access::read_write, Share::exclusive, Disposition::open_existing);
    EXPECT_GE(after.fd, 0);
    close_file(after.fd);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST_F(NativeFile, DispositionsAndAccessFollowWindows) {
    EXPECT_EQ(open_file("T:\\missing.txt", Access::read, Share::deny_none, Disposition::open_existing).error,
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // create_new insists on making the file, so an existing one is an error even though writing to
    // it would be allowed.
    EXPECT_EQ(open_file(kFile, Access::write, Share::deny_none, Disposition::create_new).error,
              static_cast<DWORD>(ERROR_FILE_EXISTS));
    dir.write("sub/x", "");
    EXPECT_EQ(open_file("T:\\SUB", Access::read, Share::deny_none, Disposition::open_existing).error,
              static_cast<DWORD>(ERROR_ACCESS_DENIED));  // a folder is not a file
    ASSERT_TRUE(SetFileAttributesA(kFile, FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(open_file(kFile, Access::write, Share::deny_none, Disposition::open_existing).error,
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The read-only attribute blocks writing only; reading still works.
    const OpenResult r = open_file(kFile, Access::read, Share::deny_none, Disposition::open_existing);
    EXPECT_GE(r.fd, 0);
    close_file(r.fd);
    // A write-only open still takes its locks.
    ASSERT_TRUE(SetFileAttributesA(kFile, FILE_ATTRIBUTE_NORMAL));
    const OpenResult w = open_file(kFile, Access::write, Share::exclusive, Disposition::truncate_existing);
    ASSERT_GE(w.fd, 0);
    EXPECT_EQ(open_file(kFile, Access::read, Share::deny_none, Disposition::open_existing).error,
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    close_file(w.fd);
    // Nothing was written through w, so the empty file shows that truncate_existing did its work
    // on the open that succeeded.
    EXPECT_EQ(dir.read("suivi.fup"), "");
}

// What someone else could leave in a file's place: the open neither blocks
// nor writes anywhere but the file named.
TEST_F(NativeFile, OnlyRegularFilesOpenAndWritesNeverGoThroughAnotherName) {
    dir.write("outside/victim", "secret");
    ::chmod(at("outside/victim").c_str(), 0640);
    // A plain POSIX open of a FIFO for reading waits for a writer, so an open that did not treat
    // it specially would hang the test here.
    ASSERT_EQ(::mkfifo(at("CONFIGUR.CFG").c_str(), 0644), 0);
    std::filesystem::create_symlink(at("outside/victim"), at("link.txt"));
    ASSERT_EQ(::link(at("outside/victim").c_str(), at("hard.txt").c_str()), 0);
    // Taken after the hard link is made, because adding a name changes the link count and change
    // time of the file.
    const std::string victim = kestrova::test::file_facts(at("outside/victim"));

    // Reading through a link is allowed, changing the file is not. The truncating case is refused
    // although it asks only for read access, because truncating alters the file too.
    struct Case {
        const char* path;
        Access access;
        Disposition disposition;
        DWORD error;  // 0: opens
    } cases[] = {
        {"T:\\CONFIGUR.CFG", Access::read, Disposition::open_existing, ERROR_FILE_NOT_FOUND},
        {"T:\\CONFIGUR.CFG", Access::write, Disposition::open_always, ERROR_FILE_NOT_FOUND},
        {"T:\\CONFIGUR.CFG", Access::read_write, Disposition::create_always, ERROR_FILE_NOT_FOUND},
        {"T:\\link.txt", Access::read, Disposition::open_existing, 0},  // reading may follow a link
        {"T:\\link.txt", Access::read_write, Disposition::open_always, ERROR_ACCESS_DENIED},
        {"T:\\link.txt", Access::write, Disposition::create_always, ERROR_ACCESS_DENIED},
        {"T:\\link.txt", Access::read, Disposition::truncate_existing, ERROR_ACCESS_DENIED},
        {"T:\\hard.txt", Access::read, Disposition::open_existing, 0},
        {"T:\\hard.txt", Access::read_write, Disposition::open_always, ERROR_ACCESS_DENIED},
        {"T:\\hard.txt", Access::write, Disposition::create_always, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        const OpenResult r = open_file(c.path, c.access, Share::deny_none, c.disposition);
        const int index = static_cast<int>(&c - cases);
        EXPECT_EQ(r.fd >= 0, c.error == 0) << "case " << index;
        if (c.error) {
            EXPECT_EQ(r.error, c.error) << "case " << index;
        }
        close_file(r.fd);
    }
    // The refused opens include truncating ones, so this comparison would show a file emptied
    // before the refusal.
    EXPECT_EQ(kestrova::test::file_facts(at("outside/victim")), victim);
    // The framework's file object sees the same: a FIFO is not there.
    CFile file;
    // Passing an exception object lets Open report the cause while returning false.
    CFileException error;
    EXPECT_FALSE(file.Open("T:\\configur.cfg", CFile::modeRead | CFile::shareDenyWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // A dangling link is not made into a file at its target either.
    std::filesystem::create_symlink(at("outside/planted"), at("dangling.txt"));
    // With O_CREAT, a POSIX open follows a dangling symbolic link and creates its target, so the
    // missing target is checked as well as the error.
    EXPECT_LT(open_file("T:\\dangling.txt", Access::write, Share::deny_none, Disposition::create_always).fd, 0);
    EXPECT_FALSE(std::filesystem::exists(at("outside/planted")));
}

// No drive may be the file-system root, however its root is spelt.
TEST_F(NativeFile, NoDriveRootIsTheFileSystemRoot) {
    std::filesystem::create_directory_symlink("/", at("to-root"));
    // The link is made before its target, which is allowed; the folder exists by the time the
    // roots are tried.
    std::filesystem::create_directory_symlink(at("outside"), at("to-outside"));
    std::filesystem::create_directories(at("outside"));
    // The second value tells whether the drive exists afterwards. Spellings that lead to "/"
    // through dots, doubled slashes or a link are refused, and so is a relative path. A folder
    // that does not exist is accepted, so existence is not a condition.
    const std::pair<std::string, bool> cases[] = {
        {"/", false},         {"/.", false},           {"/./", false},           {"//", false},
        {"/tmp/..", false},   {"/nowhere/..", false},  {at("to-root"), false},   {at("to-root") + "/.", false},
        {"relative", false},  {at("outside"), true},   {at("to-outside"), true}, {at("missing"), true},
    };
    for (const auto& [root, accepted] : cases) {
        set_drive('Q', root);
        EXPECT_EQ(find_drive('Q').has_value(), accepted) << root;
    }
    // TearDown unmaps only T:, so Q: has to be cleared here to keep it out of later tests.
    set_drive('Q', "");
}

}  // namespace
}  // namespace kestrova::fs
