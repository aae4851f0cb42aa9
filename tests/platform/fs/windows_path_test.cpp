/*
 * Checks the translation between Windows paths and native ones. resolve_path takes a path in code
 * page 1252 and finds the stored names without regard to case, giving a UTF-8 native path, whether
 * it exists, and a Windows error. to_windows_path goes the other way, and shown_path gives a
 * native path for display, again in code page 1252. The fixture maps T: to a temporary folder, and
 * at() gives the native path of a name below it.
 */
#include "platform/fs/windows_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/native_file.h"
#include "tests/platform/fs/fs_fixture.h"

namespace kestrova::fs {
namespace {

class WindowsPath : public test::FsFixture {
protected:
    // The base SetUp must run first, since it prepares the folder written to here. The three names
    // in "b" differ only in case, so the tests need a case-sensitive file system.
    void SetUp() override {
        FsFixture::SetUp();
        dir.write("Configur.cfg", "x");
        dir.write("Course/ANG10001/cours.qv", "x");
        dir.write("b/Foo.txt", "exact");
        dir.write("b/foo.TXT", "inexact");
        dir.write("b/FOO.txt", "inexact, smallest");
        dir.write("\xC3\xA9l\xC3\xA8ve.txt", "x");  // élève.txt, stored as UTF-8
    }
};

struct ResolveCase {
    const char* windows;   // ANSI (code page 1252)
    const char* native;    // below the drive's folder; nullptr when it fails
    // False with error 0 means a new name in an existing folder: the path is usable for creating a
    // file. A missing folder on the way is an error instead.
    bool exists;
    DWORD error;
};

// For "fOO.TXT" no stored name is exact, and "FOO.txt" sorts first because "O" (0x4F) is below "o"
// (0x6F). For ÉLÈVE.TXT the byte C9 is É in code page 1252; it must be folded to é and compared
// with the stored UTF-8 bytes C3 A9.
TEST_F(WindowsPath, ResolvesEveryComponentWithoutRegardToCase) {
    const ResolveCase cases[] = {
        {"T:\\Configur.cfg", "Configur.cfg", true, 0},
        {"T:\\CONFIGUR.CFG", "Configur.cfg", true, 0},
        {"t:/configur.cfg", "Configur.cfg", true, 0},
        {"T:\\course\\ang10001\\COURS.QV", "Course/ANG10001/cours.qv", true, 0},
        {"T:/Course\\ANG10001/cours.qv", "Course/ANG10001/cours.qv", true, 0},  // both slashes
        {"T:\\\\course\\\\.\\ANG10001\\..\\ANG10001\\cours.qv", "Course/ANG10001/cours.qv", true, 0},
        {"T:\\..\\..\\Configur.cfg", "Configur.cfg", true, 0},  // never above the drive root
        {"T:\\b\\Foo.txt", "b/Foo.txt", true, 0},               // the exact name wins
        {"T:\\b\\fOO.TXT", "b/FOO.txt", true, 0},               // else the smallest match
        {"T:\\\xC9L\xC8VE.TXT", "\xC3\xA9l\xC3\xA8ve.txt", true, 0},  // ÉLÈVE.TXT
        {"T:\\Course\\NewName.Dat", "Course/NewName.Dat", false, 0},  // a new name keeps its case
        {"T:\\\xE9t\xE9.txt", "\xC3\xA9t\xC3\xA9.txt", false, 0},    // été.txt, new, in UTF-8
        {"T:\\Course\\Missing\\x.txt", nullptr, false, ERROR_PATH_NOT_FOUND},
        {"T:\\Configur.cfg\\x", nullptr, false, ERROR_PATH_NOT_FOUND},  // a file is no folder
        {"Q:\\x.txt", nullptr, false, ERROR_PATH_NOT_FOUND},            // unmapped drive
        {"\\\\server\\share\\x.txt", nullptr, false, ERROR_BAD_NETPATH},
        {"//server/share/x.txt", nullptr, false, ERROR_BAD_NETPATH},
        {"T:\\a*b.txt", nullptr, false, ERROR_INVALID_NAME},
        {"T:\\a\"b.txt", nullptr, false, ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        const ResolvedPath r = resolve_path(c.windows);
        EXPECT_EQ(r.error, c.error) << c.windows;
        EXPECT_EQ(r.exists, c.exists) << c.windows;
        // On failure the native path is not checked, so callers should go by the error.
        if (c.native) {
            EXPECT_EQ(r.native, at(c.native)) << c.windows;
        }
    }
}

TEST_F(WindowsPath, NativeAbsolutePathsTakeTheSameCaseRules) {
    const std::string linux_form = dir.path().string() + "/COURSE\\ang10001/Cours.QV";
    EXPECT_EQ(resolve_path(linux_form.c_str()).native, at("Course/ANG10001/cours.qv"));
    std::string backslashed = dir.path().string() + "\\course\\ANG10001\\cours.qv";
    // The leading slash is turned as well, so a path that starts with a single backslash must
    // still be found from the native root.
    for (char& ch : backslashed)
        if (ch == '/') ch = '\\';
    EXPECT_EQ(resolve_path(backslashed.c_str()).native, at("Course/ANG10001/cours.qv"));
}

TEST_F(WindowsPath, RelativePathsStartAtTheCurrentFolder) {
    // Relative paths follow the process's working directory. With it at T:\Course, "T:ANG10001"
    // has no separator after the colon and so continues from Course, not from the root of T:.
    ASSERT_EQ(::chdir(at("Course").c_str()), 0);
    EXPECT_EQ(resolve_path("ang10001\\COURS.qv").native, at("Course/ANG10001/cours.qv"));
    EXPECT_EQ(resolve_path("..\\configur.CFG").native, at("Configur.cfg"));
    EXPECT_EQ(resolve_path("T:ANG10001\\cours.qv").native, at("Course/ANG10001/cours.qv"));  // drive-relative
    // ".." stops at the root of the drive the current folder is on.
    EXPECT_EQ(resolve_path("..\\..\\..\\..\\Configur.cfg").native, at("Configur.cfg"));
}

TEST_F(WindowsPath, ANewFileKeepsTheCaseTheCallerGave) {
    // The folders exist and take their stored case, "Course/ANG10001", whatever the caller typed;
    // only the last name is new and is kept as given.
    const OpenResult r = open_file("T:\\COURSE\\ang10001\\Tracking.FUP", Access::write, Share::exclusive,
                                   Disposition::create_new);
    ASSERT_GE(r.fd, 0) << r.error;
    close_file(r.fd);
    // Asked of the file system directly, because resolve_path would also accept a file stored in
    // the wrong case.
    EXPECT_TRUE(std::filesystem::exists(at("Course/ANG10001/Tracking.FUP")));
}

TEST_F(WindowsPath, WindowsFormUsesTheDriveAndTheAnsiCodePage) {
    EXPECT_EQ(to_windows_path(at("Course/ANG10001")), "T:\\Course\\ANG10001");
    // The root keeps its backslash, since "T:" alone would mean the current folder on that drive.
    EXPECT_EQ(to_windows_path(dir.path().string()), "T:\\");
    EXPECT_EQ(to_windows_path(at("\xC3\xA9l\xC3\xA8ve.txt")), "T:\\\xE9l\xE8ve.txt");
    // A name with no character in code page 1252 passes as its bytes, and
    // those bytes lead back to it.
    dir.write("\xE6\x97\xA5.txt", "x");
    const std::string w = to_windows_path(at("\xE6\x97\xA5.txt"));
    EXPECT_EQ(w, "T:\\\xE6\x97\xA5.txt");
    // Read as code page 1252, these three bytes are three other characters, so the resolver must
    // also try the bytes as they stand to find the file.
    EXPECT_EQ(resolve_path(w.c_str()).native, at("\xE6\x97\xA5.txt"));
    EXPECT_TRUE(resolve_path(w.c_str()).exists);
}

// Unlike resolve_path, shown_path still gives a native path when a folder is missing, and hands
// back its input when no drive fits. Its result is not UTF-8: é is the one byte E9, so it should
// not be used to open files.
TEST_F(WindowsPath, AShownPathIsTheMachinesOwnInTheAnsiCodePage) {
    const std::string course = dir.path().string() + "\\course\\ANG10001\\";
    const struct {
        std::string windows, shown;
    } cases[] = {
        {"T:\\course\\ang10001\\COURS.QV", at("Course/ANG10001/cours.qv")},
        {course + "cours.qv", at("Course/ANG10001/cours.qv")},  // a native root, Windows names
        {course, at("Course/ANG10001/")},                       // a folder keeps its separator
        {"T:\\", dir.path().string() + "/"},
        {"T:\\Course\\Missing\\x.txt", at("Course/Missing/x.txt")},  // what it would be
        {"T:\\\xC9L\xC8VE.TXT", at("\xE9l\xE8ve.txt")},                  // élève.txt in code page 1252
        {"Q:\\x.txt", "Q:\\x.txt"},                                     // no such drive: as given
        {"\\\\server\\share\\x.txt", "\\\\server\\share\\x.txt"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_path(c.windows), c.shown) << c.windows;
}

TEST_F(WindowsPath, DrivesComeFromTheRegistryWhenNotSetHere) {
    kestrova::test::TempFolder other;
    other.write("Disk.txt", "x");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kestrova\\Drives", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string root = other.path().string();
    // The size of a REG_SZ value counts the terminating zero, hence size() + 1 here and 2 for "/"
    // below.
    ASSERT_EQ(RegSetValueExA(key, "R", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                             static_cast<DWORD>(root.size() + 1)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "S", 0, REG_SZ, reinterpret_cast<const BYTE*>("/"), 2), ERROR_SUCCESS);
    RegCloseKey(key);
    // The value is named "R" and the path says "r:", so the case of the drive letter must not
    // matter.
    EXPECT_EQ(resolve_path("r:\\DISK.TXT").native, other.path().string() + "/Disk.txt");
    EXPECT_EQ(resolve_path("S:\\etc").error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));  // "/" is refused
    // The built-in C: lies in the private data folder.
    const ResolvedPath c = resolve_path("C:\\");
    EXPECT_TRUE(c.exists);
    EXPECT_EQ(c.native, home.folder().path().string() + "/data/drive_c");
}

}  // namespace
}  // namespace kestrova::fs
