/*
 * Checks the hooks that make writes below a chosen folder fail and that replace the reported free
 * disk space. A test registers an errno for a native folder, makes ordinary file calls with
 * Windows paths, and expects the matching Windows error. write_fault_for shows the lookup by
 * itself, including which fault wins when folders nest. Faults and free-space answers are not held
 * by the test object, so they stay in force until they are cleared.
 */
#include "platform/fs/write_fault.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/last_error.h"
#include "platform/base/profile.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/native_file.h"
#include "tests/platform/fs/fs_fixture.h"

namespace kestrova::fs::test {
namespace {

class WriteFaults : public FsFixture {
protected:
    void SetUp() override {
        FsFixture::SetUp();
        dir.write("full/old.txt", "old");
        dir.write("full/sub/.keep", "");
        dir.write("free/src.txt", "source");
    }
    // Clearing here also covers a test that stopped early at an ASSERT; otherwise its faults would
    // reach the next test. It comes before the base TearDown so that the fixture is taken down
    // with no fault set.
    void TearDown() override {
        clear_write_faults();
        clear_free_space_answers();
        FsFixture::TearDown();
    }
};

// Every way the system writes, each under a fault of either kind; reads
// and the folders beside stay untouched.
TEST_F(WriteFaults, EveryWriteBelowTheFolderFailsWithTheFaultsError) {
    for (const int err : {ENOSPC, EACCES}) {
        SCOPED_TRACE(err);
        set_write_fault(at("full"), err);
        const DWORD expected = err == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
        struct Try {
            const char* what;
            // Must return FALSE and leave the reason in the last error, so that the loop below can
            // treat all the tries alike.
            std::function<BOOL()> call;
        };
        const Try tries[] = {
            {"create a file", [] {
                 OpenResult r = open_file("T:\\full\\new.txt", Access::write, Share::deny_none,
                                          Disposition::create_always);
                 close_file(r.fd);
                 // The error is set after close_file, so nothing done while closing can replace
                 // it. The comma expression then gives FALSE.
                 return r.fd >= 0 ? TRUE : (SetLastError(r.error), FALSE);
             }},
            {"rewrite a file", [] {
                 // The fault was set on the native folder "full" and must hold for "FULL" too.
                 // Opening an existing file for writing already fails at the open, before a byte
                 // is written.
                 OpenResult r = open_file("T:\\FULL\\old.txt", Access::read_write, Share::deny_none,
                                          Disposition::open_existing);
                 close_file(r.fd);
                 return r.fd >= 0 ? TRUE : (SetLastError(r.error), FALSE);
             }},
            {"deep folder", [] { return CreateDirectoryA("T:\\full\\sub\\deeper", nullptr); }},
            {"copy in", [] { return CopyFileA("T:\\free\\src.txt", "T:\\full\\copy.txt", FALSE); }},
            {"move in", [] { return MoveFileA("T:\\free\\src.txt", "T:\\full\\moved.txt"); }},
            {"temporary file", [] {
                 // With 0 as the unique number, GetTempFileNameA creates the file as well as
                 // naming it, so it counts as a write.
                 char name[MAX_PATH];
                 return GetTempFileNameA("T:\\full", "vsk", 0, name) != 0 ? TRUE : FALSE;
             }},
            {"profile", [] { return WritePrivateProfileStringA("Main", "Video", "V", "T:\\full\\video.ini"); }},
        };
        for (const Try& t : tries) {
            // Reset so that the code left by the try before can't pass for this one's.
            SetLastError(0);
            EXPECT_FALSE(t.call()) << t.what;
            EXPECT_EQ(GetLastError(), expected) << t.what;
        }
        // A framework file reports it through its exception.
        try {
            CFile f("T:\\full\\framework.txt", CFile::modeCreate | CFile::modeWrite);
            ADD_FAILURE() << "opened";
        } catch (CFileException* raw) {
            EXPECT_EQ(static_cast<DWORD>(raw->m_lOsError), expected);
            raw->Delete();
        }
        // Deleting: only an unwritable folder refuses it.
        EXPECT_EQ(DeleteFileA("T:\\full\\old.txt") == FALSE, err == EACCES);
        // With ENOSPC the delete succeeded, so the file is put back for the read below and for the
        // next round. The fault is still set here and does not stop dir.write.
        if (err == ENOSPC) dir.write("full/old.txt", "old");

        // Reads and the folder beside work.
        OpenResult r = open_file("T:\\full\\old.txt", Access::read, Share::deny_none, Disposition::open_existing);
        EXPECT_GE(r.fd, 0);
        close_file(r.fd);
        EXPECT_TRUE(CreateDirectoryA("T:\\free\\fine", nullptr));
        // Removed again so that the second round can create the same folder.
        EXPECT_TRUE(RemoveDirectoryA("T:\\free\\fine"));
        // A folder whose name only starts like the faulted one is not below it.
        EXPECT_TRUE(CreateDirectoryA("T:\\fuller", nullptr));
        EXPECT_TRUE(RemoveDirectoryA("T:\\fuller"));
        // After the last round this also lets the final copy into "full" succeed.
        clear_write_faults();
    }
    // A refused call must leave nothing behind, not even an empty file, and a refused move must
    // leave its source in place.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "full" / "new.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "full" / "copy.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "free" / "src.txt"));
    // Once cleared, writing works again.
    EXPECT_TRUE(CopyFileA("T:\\free\\src.txt", "T:\\full\\copy.txt", FALSE));
}

TEST_F(WriteFaults, TheDeepestFaultDecidesAndZeroRemovesOne) {
    set_write_fault(at("full"), EACCES);
    set_write_fault(at("full/sub"), ENOSPC);
    EXPECT_EQ(write_fault_for(at("full/sub/x")), ENOSPC);
    // Only the nearest fault is asked. ENOSPC on "full/sub" lets deletes through, and the EACCES
    // on "full" above it does not step in.
    EXPECT_EQ(write_fault_for(at("full/sub/x"), true), 0);  // a full disk still deletes
    EXPECT_EQ(write_fault_for(at("full/x"), true), EACCES);
    // The trailing slash names the same folder. With this fault gone, the one on "full" applies
    // again.
    set_write_fault(at("full/sub/"), 0);
    EXPECT_EQ(write_fault_for(at("full/sub/x")), EACCES);
    EXPECT_EQ(write_fault_for(at("elsewhere")), 0);
}

TEST_F(WriteFaults, TheFreeSpaceAnswerHoldsAtAndBelowItsFolder) {
    ULARGE_INTEGER avail{}, total{}, total_free{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("T:\\", &avail, &total, &total_free));
    set_free_space_answer(dir.path().string(), 50ull * 1024 * 1024);
    ASSERT_TRUE(GetDiskFreeSpaceExA("T:\\", &avail, &total, &total_free));
    EXPECT_EQ(avail.QuadPart, 50ull * 1024 * 1024);
    EXPECT_EQ(total_free.QuadPart, 50ull * 1024 * 1024);
    EXPECT_GE(total.QuadPart, total_free.QuadPart);
    DWORD spc = 0, bps = 0, free_clusters = 0, clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("T:\\free", &spc, &bps, &free_clusters, &clusters));
    // Sectors per cluster, bytes per sector and free clusters must multiply to the exact answer,
    // so the cluster size has to divide it: with 4096-byte clusters, 52428800 bytes are 12800
    // clusters. The folder asked about lies below the one the answer was set for.
    EXPECT_EQ(ULONGLONG{spc} * bps * free_clusters, 50ull * 1024 * 1024);
    clear_free_space_answers();
    ASSERT_TRUE(GetDiskFreeSpaceExA("T:\\", &avail, &total, &total_free));
    EXPECT_NE(total_free.QuadPart, 50ull * 1024 * 1024);
}

}  // namespace
}  // namespace kestrova::fs::test
