/*
 * Checks the file helpers on a real temporary folder that the fixture maps as drive T:, so Windows
 * paths given to the helpers can be compared with what is on the disk. The tests cover number
 * padding, existence checks, making, deleting and copying folders, drive kinds and free space.
 * Message boxes are caught by a hook and collected in a list, which lets a test check both that a
 * failure was shown and that a silent one stayed silent. Drive table, registry and hook are
 * global, so SetUp installs them for each test and TearDown undoes them.
 */
#include "core/config/file_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/base/message_box.h"
#include "platform/fs/drive_table.h"
#include "platform/registry/registry.h"
#include "platform/resources/library.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class FileUtils : public ::testing::Test {
protected:
    void SetUp() override {
        kestrova::registry_reset_for_tests();
        kestrova::fs::set_drive('T', dir.path().string());
        // Answers every box with OK, so no test waits for a user. The hook that was there before
        // is kept for TearDown.
        previous_hook_ = kestrova::set_message_box_hook([this](const kestrova::MessageBoxRequest& r) {
            messages.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override {
        // The installed hook captures this fixture, so it must be gone before the object is
        // destroyed.
        kestrova::set_message_box_hook(previous_hook_);
        kestrova::fs::set_drive('T', "");
        kestrova::registry_reset_for_tests();
    }
    std::string at(const std::string& relative) const { return dir.path().string() + "/" + relative; }
    bool read_only(const std::string& relative) const {
        struct stat st;
        return ::stat(at(relative).c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
    }

    kestrova::test::TempHome home;
    kestrova::test::TempFolder dir;
    std::vector<kestrova::MessageBoxRequest> messages;

private:
    kestrova::MessageBoxHook previous_hook_;
};

TEST(FormatNumber, PadsWithZerosUpToTheWidth) {
    EXPECT_EQ(FormatNumber(7, 3).str(), "007");
    // The width is a minimum: longer numbers are not cut.
    EXPECT_EQ(FormatNumber(1234, 2).str(), "1234");
    EXPECT_EQ(FormatNumber(5, 0).str(), "5");
    EXPECT_EQ(FormatNumber(0, 2).str(), "00");
    // The format is built as "%%%02du": from width 10 on, the 0 flag is gone.
    EXPECT_EQ(FormatNumber(65535, 9).str(), "000065535");
    // A width of 12 gives the format "%12u", which pads with blanks: 12 less the 5 digits leaves
    // 7.
    EXPECT_EQ(FormatNumber(65535, 12).str(), "       65535");
}

TEST_F(FileUtils, ExistenceTests) {
    dir.write("Cours.qv", "x");
    dir.write("Sub/x", "");
    EXPECT_TRUE(FileExists("T:\\COURS.QV"));
    // Patterns are accepted and are true when at least one file matches.
    EXPECT_TRUE(FileExists("T:\\*.qv"));
    EXPECT_FALSE(FileExists("T:\\*.wav"));
    EXPECT_FALSE(FileExists("T:\\"));  // a drive root is not found
    EXPECT_TRUE(IsDirectory("T:\\sub"));
    EXPECT_TRUE(IsDirectory("T:\\sub\\"));
    EXPECT_FALSE(IsDirectory("T:\\cours.qv"));
    EXPECT_FALSE(IsDirectory("T:\\none"));
}

TEST_F(FileUtils, CreateDirectoryPathMakesTheMissingParents) {
    fs::create_directory(at("A"));
    CString path("T:\\A\\B\\C\\");
    EXPECT_TRUE(CreateDirectoryPath(path));
    EXPECT_TRUE(fs::is_directory(at("A/B/C")));
    // A path that exists already counts as success, in any case and without the closing backslash.
    CString again("T:\\a\\b\\c");
    EXPECT_TRUE(CreateDirectoryPath(again));
    EXPECT_TRUE(messages.empty());
    CString no_parent("Q:");
    EXPECT_FALSE(CreateDirectoryPath(no_parent));
    EXPECT_TRUE(messages.empty());  // no parent: no message
}

TEST_F(FileUtils, CreateDirectoryPathOnAMissingDriveShowsTheMessage) {
    CString path("Q:\\A\\B\\");
    EXPECT_FALSE(CreateDirectoryPath(path));
    // Stops the test when the list is empty, since back() and front() below need an element.
    ASSERT_FALSE(messages.empty());
    // Each level that cannot be made shows the message with its own path,
    // the longest last.
    EXPECT_EQ(messages.back().text_id, kTextCannotCreateFolder);
    EXPECT_EQ(messages.back().text, "Q:\\A\\B\\");
    EXPECT_EQ(messages.front().text, "Q:\\A\\");
}

TEST_F(FileUtils, RemoveFileForceClearsReadOnly) {
    dir.write("ro.txt", "x");
    ASSERT_EQ(::chmod(at("ro.txt").c_str(), 0444), 0);
    EXPECT_EQ(RemoveFileForce("T:\\RO.TXT"), 0);
    EXPECT_FALSE(fs::exists(at("ro.txt")));
    // The file is gone by now, and a missing file is reported by a non-zero result.
    EXPECT_NE(RemoveFileForce("T:\\ro.txt"), 0);
}

TEST_F(FileUtils, DeletionsEmptyTreesButNeverFollowLinks) {
    kestrova::test::TempFolder outside;
    outside.write("precious.txt", "keep");
    dir.write("Tree/a.tmp", "");
    dir.write("Tree/b.txt", "");
    dir.write("Tree/Sub/deep/c.txt", "");
    dir.write("Tree/Sub/ro.txt", "");
    ASSERT_EQ(::chmod(at("Tree/Sub/ro.txt").c_str(), 0444), 0);
    // The link leads out of the tree. The deletions may remove the link itself but must not touch
    // what it points to.
    fs::create_directory_symlink(outside.path(), at("Tree/Sub/link"));

    // The pattern matches in any case. The result is 0 on success, while a folder that does not
    // exist gives 1.
    EXPECT_EQ(DeleteTreeEntries("T:\\tree\\", "*.TMP"), 0);
    EXPECT_FALSE(fs::exists(at("Tree/a.tmp")));
    EXPECT_TRUE(fs::exists(at("Tree/b.txt")));
    EXPECT_EQ(DeleteTreeEntries("T:\\none\\", "*.*"), 1);

    // Takes the files directly in the folder, whatever their names, and does not go down.
    DeleteFilesInFolder("T:\\Tree");
    EXPECT_FALSE(fs::exists(at("Tree/b.txt")));
    EXPECT_TRUE(fs::exists(at("Tree/Sub/deep/c.txt")));  // sub-folders stay

    // Goes down through the sub-folders, read-only files included, and finally removes the folder
    // itself.
    DeleteFolderEntries("T:\\TREE\\", "*.*");
    EXPECT_FALSE(fs::exists(at("Tree")));
    EXPECT_EQ(outside.read("precious.txt"), "keep");
}

TEST_F(FileUtils, CopyFileToReplacesAReadOnlyDestination) {
    dir.write("new.txt", "new");
    dir.write("old.txt", "old");
    ASSERT_EQ(::chmod(at("old.txt").c_str(), 0444), 0);
    // An existing destination that may not be overwritten still counts as success, so TRUE does
    // not mean that the contents were copied.
    EXPECT_TRUE(CopyFileTo("T:\\new.txt", "T:\\OLD.TXT", FALSE));
    EXPECT_EQ(dir.read("old.txt"), "old");  // without overwrite it stays
    EXPECT_TRUE(CopyFileTo("T:\\new.txt", "T:\\OLD.TXT", TRUE));
    // Removed and made again, under the name the caller gave.
    EXPECT_EQ(dir.read("OLD.TXT"), "new");
    EXPECT_FALSE(fs::exists(at("old.txt")));
    try {
        CopyFileTo("T:\\missing.txt", "T:\\x.txt", TRUE);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        // The exception is thrown as a pointer, and MFC leaves it to the catcher to release it
        // with Delete.
        e->Delete();
    }
}

TEST_F(FileUtils, CopyFolderTreeAndFiles) {
    dir.write("Src/a.wav", "a");
    dir.write("Src/b.ini", "b");
    dir.write("Src/Sub/c.wav", "c");
    // Neither Dst nor Deep exists yet, so the copy has to make the whole destination path.
    EXPECT_TRUE(CopyFolderTree("T:\\src", "T:\\Dst\\Deep"));
    EXPECT_EQ(dir.read("Dst/Deep/a.wav"), "a");
    EXPECT_EQ(dir.read("Dst/Deep/Sub/c.wav"), "c");
    EXPECT_FALSE(CopyFolderTree("T:\\none", "T:\\x"));

    // Copies only the matching files of the top level; sub-folders are not even created.
    EXPECT_TRUE(CopyFolderFiles("T:\\Src\\", "T:\\Only", "*.WAV"));
    EXPECT_TRUE(fs::exists(at("Only/a.wav")));
    EXPECT_FALSE(fs::exists(at("Only/b.ini")));
    EXPECT_FALSE(fs::exists(at("Only/Sub")));
    // An empty pattern means all files.
    EXPECT_TRUE(CopyFolderFiles("T:\\Src", "T:\\All", ""));
    EXPECT_TRUE(fs::exists(at("All/b.ini")));

    // A link back up the tree is not followed.
    fs::create_directory_symlink(at("Src"), at("Src/Sub/loop"));
    // Following the link would copy Src into itself without end.
    EXPECT_TRUE(CopyFolderTree("T:\\Src", "T:\\Copy2"));
    EXPECT_FALSE(fs::exists(at("Copy2/Sub/loop")));
}

TEST_F(FileUtils, DriveKinds) {
    kestrova::test::TempFolder cd, stick;
    kestrova::fs::set_drive('U', cd.path().string(), kestrova::fs::DriveKind::cdrom);
    kestrova::fs::set_drive('A', stick.path().string(), kestrova::fs::DriveKind::removable);
    kestrova::fs::set_drive('R', stick.path().string(), kestrova::fs::DriveKind::removable);
    kestrova::fs::set_drive('N', stick.path().string(), kestrova::fs::DriveKind::remote);
    // Network paths and remote drives give 3, and paths without a letter or with an unmapped one
    // give 0. A removable drive gives 1 as A: but 5 as R:, so the letter matters as well as the
    // kind.
    struct Case {
        const char* path;
        int kind;
    } cases[] = {
        {"\\\\server\\share", 3}, {"1:\\x", 0}, {"t:\\x", 2}, {"U:\\", 4},
        {"A:\\", 1},              {"R:\\", 5},  {"N:\\", 3},  {"Q:\\x", 0},
    };
    for (const auto& c : cases) {
        // Starts at a value other than 0, so that the check below proves the function wrote the
        // zero itself.
        DWORD free_bytes = 123;
        EXPECT_EQ(GetDriveKind(c.path, &free_bytes), c.kind) << c.path;
        if (c.kind == 0 || c.path[0] == '\\') {
            EXPECT_EQ(free_bytes, 0u) << c.path;
        }
    }
    DWORD free_bytes = 0;
    GetDriveKind("T:\\", &free_bytes);
    EXPECT_GT(free_bytes, 0u);
    // The pointer for the free space may be null when only the kind is wanted.
    EXPECT_EQ(GetDriveKind("T:\\", nullptr), 2);
    // TearDown clears only T:, so the extra letters are removed here, before their temporary
    // folders go away.
    for (char l : {'U', 'A', 'R', 'N'}) kestrova::fs::set_drive(l, "");
}

TEST_F(FileUtils, FreeSpaceComesThroughKernel32OrTheOldCall) {
    struct statvfs vfs;
    ASSERT_EQ(::statvfs(dir.path().c_str(), &vfs), 0);
    // Free blocks times block size, in KB: 262144 blocks of 4096 bytes would be 1048576 KB.
    const double expected_kb = double(vfs.f_bfree) * double(vfs.f_frsize) / 1024;
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(GetProcAddress(kernel, "GetDiskFreeSpaceExA"), nullptr);
    FreeLibrary(kernel);
    const ULONGLONG kb = GetFreeDiskSpaceKB("T:\\Course\\");
    // Other programs can write to the same disk between the two readings, hence the margin of
    // 65536 KB, or 64 MB.
    EXPECT_NEAR(double(kb), expected_kb, 65536);
    // An unmapped drive and a network path both report 0 rather than an error.
    EXPECT_EQ(GetFreeDiskSpaceKB("Q:\\"), 0u);
    EXPECT_EQ(GetFreeDiskSpaceKB("\\\\server\\share\\"), 0u);
}

}  // namespace
