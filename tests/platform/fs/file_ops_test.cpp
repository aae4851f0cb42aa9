/*
 * Checks the Windows file calls on top of a POSIX file system. Paths go in with a drive letter,
 * backslashes and varying case, and the outcome is checked through the same calls and also
 * natively through dir, at and mode_of, where T: stands for the test's folder. A refusal is
 * checked in two steps, the result and then GetLastError, which has to be read before another call
 * can replace it. Within a test the steps build on the files that earlier steps left, so their
 * order matters.
 */
#include "platform/fs/file_ops.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/base/last_error.h"
#include "platform/fs/native_file.h"
#include "tests/platform/fs/fs_fixture.h"

namespace kestrova::fs {
namespace {

class FileOps : public test::FsFixture {};

// Uses lstat, so a link is judged itself and not what it leads to. A failed lstat gives 0, the
// same as a file without any permission bits.
mode_t mode_of(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(FileOps, ReadOnlyIsTheOwnerWriteBitAndIsHonouredAlsoForRoot) {
    dir.write("ro.txt", "keep");
    dir.write("src.txt", "new");
    ASSERT_TRUE(SetFileAttributesA("T:\\RO.TXT", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(mode_of(at("ro.txt")) & 0222, 0u);
    EXPECT_EQ(GetFileAttributesA("t:\\ro.txt"), FILE_ATTRIBUTE_READONLY);
    // POSIX lets a file be unlinked or renamed over whenever its folder is writable, whatever the
    // file's own mode, and root may write to it as well. These three refusals therefore have to
    // come from a check of the write bit in the calls themselves.
    EXPECT_FALSE(DeleteFileA("T:\\ro.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(CopyFileA("T:\\src.txt", "T:\\ro.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(MoveFileExA("T:\\src.txt", "T:\\ro.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(dir.read("ro.txt"), "keep");
    ASSERT_TRUE(SetFileAttributesA("T:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_NE(mode_of(at("ro.txt")) & S_IWUSR, 0u);
    EXPECT_EQ(GetFileAttributesA("T:\\ro.txt"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileA("T:\\RO.txt"));
    EXPECT_EQ(GetFileAttributesA("T:\\ro.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileOps, FoldersAreCreatedOneLevelAndRemovedWhenEmpty) {
    EXPECT_TRUE(CreateDirectoryA("T:\\Course", nullptr));
    // Differs from the existing folder in case alone, which still counts as the same name.
    EXPECT_FALSE(CreateDirectoryA("T:\\COURSE", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Just the last level is created; the missing parent a makes this a path error.
    EXPECT_FALSE(CreateDirectoryA("T:\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    dir.write("Course/file", "");
    EXPECT_FALSE(RemoveDirectoryA("T:\\course"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // A file is no folder, and the reverse below is refused as well, each with its own error code.
    EXPECT_FALSE(RemoveDirectoryA("T:\\course\\FILE"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(DeleteFileA("T:\\course"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A link to a folder goes; what it leads to stays.
    std::filesystem::create_directory_symlink(at("Course"), at("Link"));
    EXPECT_EQ(GetFileAttributesA("T:\\link"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(RemoveDirectoryA("T:\\link"));
    EXPECT_TRUE(std::filesystem::exists(at("Course/file")));
    EXPECT_TRUE(DeleteFileA("T:\\Course\\file"));
    EXPECT_TRUE(RemoveDirectoryA("T:\\course"));
    // A folder without its owner-write bit takes no new entries.
    dir.write("locked/x", "");
    // Root could still create entries here natively, so the refusal has to come from a look at the
    // mode bits.
    ASSERT_EQ(::chmod(at("locked").c_str(), 0555), 0);
    EXPECT_FALSE(CreateDirectoryA("T:\\locked\\new", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileOps, CopyAndMoveFollowWindows) {
    const std::string src = dir.write("a.txt", "hello").string();
    // A fixed time in the past: a copy that did not carry the time over would show the moment of
    // copying and fail the comparison.
    const struct timespec times[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, src.c_str(), times, 0), 0);
    EXPECT_TRUE(CopyFileA("T:\\A.TXT", "T:\\Copy.txt", TRUE));
    EXPECT_EQ(dir.read("Copy.txt"), "hello");
    EXPECT_EQ(std::filesystem::last_write_time(at("Copy.txt")), std::filesystem::last_write_time(src));
    // The last argument forbids replacing, and a name that differs in case counts as existing. The
    // move further down reports the same clash with another code, ERROR_ALREADY_EXISTS.
    EXPECT_FALSE(CopyFileA("T:\\a.txt", "T:\\COPY.TXT", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_FALSE(CopyFileA("T:\\none.txt", "T:\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    dir.write("b.txt", "other");
    EXPECT_TRUE(CopyFileA("T:\\b.txt", "T:\\copy.TXT", FALSE));
    EXPECT_EQ(dir.read("Copy.txt"), "other");  // the existing name is replaced
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);  // no temporaries left

    EXPECT_FALSE(MoveFileA("T:\\a.txt", "T:\\B.TXT"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExA("T:\\a.txt", "T:\\B.TXT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(dir.read("b.txt"), "hello");
    // Without regard to case, source and target are the same file, so the check for an existing
    // target must not refuse this. Afterwards the new spelling alone exists on disk.
    EXPECT_TRUE(MoveFileA("T:\\b.txt", "T:\\B.txt"));  // a change of case only
    EXPECT_TRUE(std::filesystem::exists(at("B.txt")));
    EXPECT_FALSE(std::filesystem::exists(at("b.txt")));
}

TEST_F(FileOps, TempPathIsPrivateAndBelowTheDataFolder) {
    const std::string drive_c = home.folder().path().string() + "/data/drive_c";
    char buf[MAX_PATH];
    // The result is the length without the terminating zero, 8 for C:\Temp\. The same call with
    // too small a buffer gives 9, since the size needed includes the zero.
    const DWORD n = GetTempPathA(sizeof buf, buf);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::string(buf, n), "C:\\Temp\\");
    EXPECT_EQ(mode_of(drive_c), 0700u);
    EXPECT_EQ(mode_of(drive_c + "/Temp"), 0700u);
    ASSERT_EQ(::chmod((drive_c + "/Temp").c_str(), 0777), 0);  // someone loosened it
    // A repeated call must bring an existing folder back to 0700, not just create a missing one
    // that way.
    EXPECT_EQ(GetTempPathA(sizeof buf, buf), n);
    EXPECT_EQ(mode_of(drive_c + "/Temp"), 0700u);
    EXPECT_EQ(GetTempPathA(3, buf), n + 1);  // too small: the size needed
}

TEST_F(FileOps, TempFileNamesAreCreatedExclusively) {
    char a[MAX_PATH], b[MAX_PATH];
    const UINT ua = GetTempFileNameA("T:\\", "vsk", 0, a);
    // Of the prefix the first three characters count, so both names start with vsk. The number 0
    // asks for a free one to be chosen and the file to be created, which is why the two names
    // differ.
    const UINT ub = GetTempFileNameA("T:\\", "vskxx", 0, b);
    ASSERT_NE(ua, 0u);
    ASSERT_NE(ub, 0u);
    EXPECT_NE(std::string(a), std::string(b));
    EXPECT_TRUE(std::regex_match(a, std::regex(R"(T:\\vsk[0-9A-F]{1,4}\.TMP)"))) << a;
    EXPECT_TRUE(std::regex_match(b, std::regex(R"(T:\\vsk[0-9A-F]{1,4}\.TMP)"))) << b;
    EXPECT_EQ(GetFileAttributesA(a), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(mode_of(native_path(a)), 0600u);
    // A number given forms the name only.
    EXPECT_EQ(GetTempFileNameA("T:", "vsk", 0x1A, a), 0x1Au);
    EXPECT_STREQ(a, "T:\\vsk1A.TMP");
    EXPECT_EQ(GetFileAttributesA(a), INVALID_FILE_ATTRIBUTES);
    // A read-only folder takes no temporary file, also for root.
    dir.write("ro/x", "");
    ASSERT_EQ(::chmod(at("ro").c_str(), 0555), 0);
    EXPECT_EQ(GetTempFileNameA("T:\\ro", "vsk", 0, a), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileOps, DrivesHaveKindsAndSpace) {
    kestrova::test::TempFolder cd;
    set_drive('U', cd.path().string(), DriveKind::cdrom);
    EXPECT_EQ(GetDriveTypeA("T:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("t:"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("U:\\"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("Q:\\"), DRIVE_NO_ROOT_DIR);
    // A drive kind belongs to a root: a folder below one and a network share have none.
    EXPECT_EQ(GetDriveTypeA("T:\\sub\\"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveTypeA("\\\\server\\share\\"), DRIVE_NO_ROOT_DIR);
    const DWORD drives = GetLogicalDrives();
    // One bit per letter with A as bit 0, so T is bit 19 and C bit 2.
    EXPECT_TRUE(drives & (1u << ('T' - 'A')));
    EXPECT_TRUE(drives & (1u << ('U' - 'A')));
    EXPECT_TRUE(drives & (1u << ('C' - 'A')));
    EXPECT_FALSE(drives & (1u << ('Q' - 'A')));
    set_drive('U', "");

    ULARGE_INTEGER avail{}, total{}, free_bytes{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("T:\\", &avail, &total, &free_bytes));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(avail.QuadPart, free_bytes.QuadPart);
    DWORD spc = 0, bps = 0, free_clusters = 0, clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("T:\\", &spc, &bps, &free_clusters, &clusters));
    // Sectors per cluster times bytes per sector, widened to 64 bits before multiplying so that
    // the product with the cluster count below cannot wrap at 32.
    const ULONGLONG cluster = ULONGLONG{spc} * bps;
    // A count of 0xFFFFFFFF is the largest a DWORD holds and need not state the real space, so
    // there is nothing to compare then.
    if (free_clusters != 0xFFFFFFFFu) {
        // The two calls look at a live disk one after the other. The tolerance of two clusters and
        // 64 million bytes covers rounding and what other programs write in between.
        EXPECT_NEAR(double(cluster * free_clusters), double(avail.QuadPart), double(cluster) * 2 + 64e6);
    }
    EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\", &avail, nullptr, nullptr));
}

TEST_F(FileOps, CurrentAndFullPathsAreInWindowsForm) {
    dir.write("sub/x", "");
    ASSERT_TRUE(SetCurrentDirectoryA("T:\\SUB"));
    char buf[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof buf, buf), 0u);
    // The spelling on disk is given back, not the one passed in.
    EXPECT_STREQ(buf, "T:\\sub");
    // The rows show that climbing stops at the root, that T:z.txt starts from the current folder
    // of T:, and that C:z.txt starts from the root of C:, as no other folder was set there.
    // file_part is null where the path ends in a backslash and so names no file.
    struct Case {
        const char* in;
        const char* out;
        const char* file_part;
    } cases[] = {
        {"x.txt", "T:\\sub\\x.txt", "x.txt"},
        {"..\\y.txt", "T:\\y.txt", "y.txt"},
        {"..\\..\\..\\y.txt", "T:\\y.txt", "y.txt"},
        {"T:z.txt", "T:\\sub\\z.txt", "z.txt"},
        {"C:z.txt", "C:\\z.txt", "z.txt"},
        {"C:/a/./b/../c", "C:\\a\\c", "c"},
        {"C:\\a\\", "C:\\a\\", nullptr},
    };
    for (const auto& c : cases) {
        LPSTR part = nullptr;
        const DWORD n = GetFullPathNameA(c.in, sizeof buf, buf, &part);
        EXPECT_EQ(std::string(buf, n), c.out) << c.in;
        if (c.file_part) {
            EXPECT_STREQ(part, c.file_part) << c.in;
        } else {
            EXPECT_EQ(part, nullptr) << c.in;
        }
    }
    EXPECT_FALSE(SetCurrentDirectoryA("T:\\none"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileOps, ModuleFileNameIsTheProgramOnItsDrive) {
    char buf[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    ASSERT_GT(n, 0u);
    const std::string path(buf, n);
    // Searching backwards from position 0 can match at the very start only, so this tests for the
    // prefix K:\.
    EXPECT_EQ(path.rfind("K:\\", 0), 0u) << path;
    EXPECT_EQ(native_path(buf), std::filesystem::read_symlink("/proc/self/exe").string());
    // A buffer that is too small gives back its own size here, not the size needed as GetTempPathA
    // does, so the error code is what tells of the cut.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 4), 4u);  // truncated, as Windows does
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
}  // namespace kestrova::fs
