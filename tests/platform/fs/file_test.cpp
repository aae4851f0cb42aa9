/*
 * Exercises CFile on real files in a temporary folder: positions and sizes, open modes, sharing,
 * status and renaming, and an archive on top. open_failure turns an open into a number, -1 when it
 * succeeds and otherwise the cause, so that tables of cases can state what they expect. Sharing is
 * tried in three settings: two files in one process, child processes that hold a lock or attempt
 * an open, and threads racing for one file. The children report through pipes or their exit
 * status.
 */
#include "platform/fs/file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/archive.h"
#include "platform/base/last_error.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::test::TempFolder;

// The cause Open reports for the file, or -1 when it opens.
int open_failure(const std::string& path, UINT flags, CFileException* out = nullptr) {
    // A successful probe closes its file on return, so it leaves no share mode behind to disturb
    // the next one.
    CFile f;
    CFileException e;
    if (f.Open(path.c_str(), flags, &e)) return -1;
    if (out != nullptr) *out = CFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
    return e.m_cause;
}

TEST(File, WritesReadsSeeksAndSizes) {
    TempFolder dir;
    const std::string path = dir.str() + "data.bin";
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        f.Write("0123456789", 10);
        EXPECT_EQ(f.GetPosition(), 10u);
        EXPECT_EQ(f.GetLength(), 10u);
        f.Close();
    }
    CFile f(path.c_str(), CFile::modeReadWrite | CFile::shareDenyWrite);
    char buf[16];
    // Seek gives the new position from the start. Reading three bytes from 4 leads to 7, two back
    // is 5, and one before the end is 9, where a single byte is left for the read of 16.
    EXPECT_EQ(f.Seek(4, CFile::begin), 4);
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "456");
    EXPECT_EQ(f.Seek(-2, CFile::current), 5);
    EXPECT_EQ(f.Seek(-1, CFile::end), 9);
    EXPECT_EQ(f.Read(buf, 16), 1u);
    EXPECT_EQ(f.Read(buf, 16), 0u);
    EXPECT_EQ(f.SeekToEnd(), 10u);
    f.SetLength(4);
    EXPECT_EQ(f.GetLength(), 4u);
    f.SeekToBegin();
    EXPECT_EQ(f.Read(buf, 16), 4u);
    EXPECT_EQ(f.GetFileName(), "data.bin");
    EXPECT_EQ(f.GetFileTitle(), "data");
    EXPECT_EQ(f.GetFilePath(), path.c_str());
    try {
        f.Seek(-1, CFile::begin);
        ADD_FAILURE() << "seek before the start";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
}

TEST(File, ModeCreateTruncatesUnlessNoTruncate) {
    TempFolder dir;
    dir.write("f.txt", "abcdef");
    const std::string path = dir.str() + "f.txt";
    {
        // modeCreate alone would empty the file at the open, as the second block shows without
        // writing a byte. With modeNoTruncate the six bytes stay.
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        EXPECT_EQ(f.GetLength(), 6u);
    }
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(f.GetLength(), 0u);
    }
    EXPECT_EQ(dir.read("f.txt"), "");
}

TEST(File, OpenFailuresReportTheCauseTheErrorAndTheName) {
    TempFolder dir;
    CFileException e;
    const std::string missing = dir.str() + "missing.dat";
    EXPECT_EQ(open_failure(missing, CFile::modeRead, &e), CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(e.m_strFileName, missing.c_str());
    // The file and the exception inside open_failure are gone by now; closing and destroying them
    // must not have changed the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Here folders on the way are missing, not just the file, which makes the cause badPath.
    // Backslashes separate folders after a native prefix too.
    EXPECT_EQ(open_failure(dir.str() + "no\\such\\folder\\x.dat", CFile::modeRead), CFileException::badPath);

    // The constructor throws the same exception.
    try {
        CFile f(missing.c_str(), CFile::modeRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (CFileException* thrown) {
        EXPECT_EQ(thrown->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(thrown->m_strFileName, missing.c_str());
        thrown->Delete();
    }
}

TEST(File, ShareModesGiveSharingViolations) {
    TempFolder dir;
    dir.write("s.dat", "x");
    const std::string path = dir.str() + "s.dat";
    struct Case {
        UINT first;
        UINT second;
        bool opens;
    };
    // The check runs both ways: what the second open wants against what the first denies, and what
    // the second denies against what the first has. In the fourth row the second denies nothing
    // and still fails, because it wants to write and the first forbids that.
    const Case cases[] = {
        {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
        // shareCompat is exclusive, as the framework takes it.
        {CFile::modeWrite | CFile::shareCompat, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
        // Must stay open until the second attempt is over, since its share mode ends when it
        // closes.
        CFile first(path.c_str(), c.first);
        const int cause = open_failure(path, c.second);
        EXPECT_EQ(cause, c.opens ? -1 : CFileException::sharingViolation);
    }
}

// What an open in a child process gives (-1: it opened, else its cause),
// or -2 when it has not answered within a minute (it waits) and was killed.
int open_failure_in_child(const std::string& path, UINT flags) {
    const pid_t pid = ::fork();
    // An exit status holds 0 to 255, so the result is shifted by 2: -1 travels as 1 and is shifted
    // back below. _exit leaves without running the parent's exit handlers or writing out its
    // buffered output a second time.
    if (pid == 0) ::_exit(open_failure(path, flags) + 2);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    // WNOHANG gives 0 while the child still runs. A plain waitpid would hang along with an open
    // that waits, and the deadline could not be kept.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // -3 stands for a child that ended by a signal of its own accord, which keeps it apart from
    // the timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) - 2 : -3;
}

// Another process holding a lock of its own on the file, for as long as it
// likes, never keeps an open waiting: a lock of a kind the share modes never
// take (an flock) changes nothing, one that conflicts with theirs (a write
// lock on the whole file) is a sharing violation at once.
TEST(File, AnOpenNeverWaitsForALockAnotherProcessHolds) {
    TempFolder dir;
    dir.write("held.dat", "x");
    const std::string path = dir.str() + "held.dat";
    struct Case {
        const char* what;
        std::function<bool(int fd)> lock;
        int opened;
    } cases[] = {
        {"an flock", [](int fd) { return ::flock(fd, LOCK_EX) == 0; }, -1},
        {"a write lock on the whole file",
         [](int fd) {
             // The zeroed start and length mean from the beginning to the end of the file, however
             // long it gets. F_SETLK gives up at once instead of waiting when the lock is not to
             // be had.
             struct flock whole {};
             whole.l_type = F_WRLCK;
             whole.l_whence = SEEK_SET;
             return ::fcntl(fd, F_SETLK, &whole) == 0;
         },
         CFileException::sharingViolation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ready carries the holder's answer to the test, done carries the release back. The lock
        // lives as long as the holder process, which therefore blocks on done.
        int ready[2], done[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(done), 0);
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            const int fd = ::open(path.c_str(), O_RDWR);
            const char answer = fd >= 0 && c.lock(fd) ? 'y' : 'n';
            [[maybe_unused]] ssize_t n = ::write(ready[1], &answer, 1);
            char end;
            n = ::read(done[0], &end, 1);  // held until the test lets go
            ::_exit(0);
        }
        char answer = 0;
        // Waits until the lock has been tried. Opening earlier could come before the lock and
        // succeed for the wrong reason.
        ASSERT_EQ(::read(ready[0], &answer, 1), 1);
        ASSERT_EQ(answer, 'y');
        // One open that demands the file alone and one that denies nothing: the write lock refuses
        // both, the flock neither.
        for (UINT flags : {CFile::modeReadWrite | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone})
            EXPECT_EQ(open_failure_in_child(path, flags), c.opened) << std::hex << flags;
        const char end = 'x';
        [[maybe_unused]] ssize_t n = ::write(done[1], &end, 1);
        ::waitpid(holder, nullptr, 0);
        // Both ends were opened in this process for each case, so all four are closed before the
        // next one.
        for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    }
}

// Opens racing one another for a file alone: never two have it at once,
// and it is had.
TEST(File, OpensRacingForAFileAloneNeverBothHaveIt) {
    TempFolder dir;
    dir.write("race.dat", "x");
    const std::string path = dir.str() + "race.dat";
    // holders counts the threads that have the file now, most keeps the highest value holders
    // reached, and had counts the successful opens.
    std::atomic<int> holders{0}, most{0}, had{0};
    std::vector<std::thread> racers;
    for (int t = 0; t < 8; ++t)
        racers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                CFile f;
                // Losing the race is normal here, and the thread simply goes on to its next try.
                if (!f.Open(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive)) continue;
                const int now = ++holders;
                // Raises most to now unless it is already as high. A failed exchange reloads seen
                // with the current value, so the loop ends once another thread has stored as much
                // or more.
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                ++had;
                // Has to come before Close. Once the file is closed another thread may open it and
                // count itself, and most would reach 2 although the two never overlapped.
                --holders;
                f.Close();
            }
        });
    for (std::thread& r : racers) r.join();
    EXPECT_EQ(most.load(), 1);
    // Without this the test would also pass if no open had succeeded at all.
    EXPECT_GT(had.load(), 0);
}

TEST(File, StatusRenameAndRemove) {
    TempFolder dir;
    dir.write("a.txt", "12345");
    const std::string a = dir.str() + "a.txt";
    const std::string b = dir.str() + "b.txt";
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(a.c_str(), status));
    EXPECT_EQ(status.m_size, 5);
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    EXPECT_GT(status.m_mtime.GetTime(), 0);
    EXPECT_FALSE(CFile::GetStatus(b.c_str(), status));

    CFile::Rename(a.c_str(), b.c_str());
    EXPECT_EQ(dir.read("b.txt"), "12345");
    // The source exists again, so the refused rename can only be due to the target.
    dir.write("a.txt", "other");
    try {
        CFile::Rename(a.c_str(), b.c_str());  // Windows does not replace the target
        ADD_FAILURE() << "renamed over an existing file";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::accessDenied);
        e->Delete();
    }

    CFile::Remove(b.c_str());
    EXPECT_FALSE(CFile::GetStatus(b.c_str(), status));
    try {
        CFile::Remove(b.c_str());
        ADD_FAILURE() << "removed a missing file";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_strFileName, b.c_str());
        e->Delete();
    }
}

TEST(File, ArchiveOverADiskFile) {
    TempFolder dir;
    const std::string path = dir.str() + "list.ser";
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        ar << CString("abc") << static_cast<DWORD>(7);
        // Close writes out the buffer, so it has to happen while f is still open.
        ar.Close();
    }
    // One length byte, three letters and a DWORD make 8 bytes, and the size is passed because of
    // the zeros among them. The literal is split after \x03 since a, b and c are hexadecimal
    // digits and would be taken into the escape.
    EXPECT_EQ(dir.read("list.ser"), std::string("\x03" "abc\x07\0\0\0", 8));
    CFile f(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&f, CArchive::load);
    CString s;
    DWORD d;
    ar >> s >> d;
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(d, 7u);
    try {
        // All 8 bytes are used up, so this read fails, and the exception names the file beneath
        // the archive.
        ar >> d;
        ADD_FAILURE() << "read past the end";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        EXPECT_EQ(e->m_strFileName, path.c_str());
        e->Delete();
    }
}

}  // namespace
