/*
 * Runs wildcard searches over real files in a temporary folder mapped as drive T:, both through
 * FindFirstFileA, FindNextFileA and FindClose and through CFileFind. SetUp fills folder f before
 * each test, and the helper names() turns one search into an ordered list that is compared whole,
 * so order and completeness count as much as matching. Other tests look at single entries, at the
 * error left by a failed search and at names converted between UTF-8 on disk and the ANSI code
 * page. Results come back through GetLastError, so it has to be read before another call can
 * change it.
 */
#include "platform/fs/find.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/base/last_error.h"
#include "tests/platform/fs/fs_fixture.h"

namespace kestrova::fs {
namespace {

class Find : public test::FsFixture {
protected:
    // The base SetUp maps T: onto dir, so what is written under f/ here is found as T:\f. The five
    // bytes of content are the size checked later.
    void SetUp() override {
        FsFixture::SetUp();
        for (const char* name : {"ANG40.LAN", "FRA40.lan", "AB40.LAN", "readme", "a.b.txt", "Image.PCX", "x_V1.avi",
                                 ".hidden"})
            dir.write(std::string("f/") + name, "12345");
        // Writing this file also creates the folder EXERCICE, which the searches list as an entry
        // of f.
        dir.write("f/EXERCICE/Type1.001", "");
    }
    // Gives the names in the order the search delivers them. A search that cannot start gives an
    // empty list, so the reason has to be tested separately.
    std::vector<std::string> names(const std::string& pattern) {
        std::vector<std::string> out;
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA(pattern.c_str(), &d);
        if (h == INVALID_HANDLE_VALUE) return out;
        // FindFirstFileA has already filled d with the first entry, so it is stored before the
        // next one is asked for.
        do out.push_back(d.cFileName);
        while (FindNextFileA(h, &d));
        // Read before FindClose, which may set the error itself. Another code here would mean the
        // list was cut short.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        FindClose(h);
        return out;
    }
};

using Names = std::vector<std::string>;

TEST_F(Find, PatternsFollowTheWindowsRules) {
    // The order ignores case: a.b.txt comes before AB40.LAN because '.' sorts before 'B'.
    const Names all = {".", "..", ".hidden", "a.b.txt", "AB40.LAN", "ANG40.LAN", "EXERCICE", "FRA40.lan",
                       "Image.PCX", "readme", "x_V1.avi"};
    struct Case {
        const char* pattern;
        Names expected;
    } cases[] = {
        {"T:\\f\\*.*", all},  // also the names without a dot
        {"T:\\F\\*", all},
        {"T:\\f\\???40.LAN", {"ANG40.LAN", "FRA40.lan"}},
        {"T:\\f\\*.pcx", {"Image.PCX"}},
        {"T:\\f\\*_V*.*", {"x_V1.avi"}},
        {"T:\\f\\*.", {".", "..", "EXERCICE", "readme"}},
        {"T:\\f\\readme.*", {"readme"}},
        {"T:\\f\\*.TXT", {"a.b.txt"}},
        {"T:/f/exercice/TYPE1.0??", {"Type1.001"}},
        {"T:\\f\\A.B.TXT", {"a.b.txt"}},  // a plain name is the entry it names
        {"T:\\f\\nothing*", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(c.pattern), c.expected) << c.pattern;
}

TEST_F(Find, ReportsWhyNothingWasFound) {
    WIN32_FIND_DATAA d;
    // An existing folder without a match and a missing folder give different codes, so a caller
    // can tell them apart.
    EXPECT_EQ(FindFirstFileA("T:\\f\\nothing*", &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA("T:\\nofolder\\*.*", &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA("T:\\", &d), INVALID_HANDLE_VALUE);  // a drive root is not found
    EXPECT_EQ(FindFirstFileA("\\\\server\\share\\*.*", &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_NETPATH));
    // The root of a drive has no "." and "..".
    EXPECT_EQ(names("T:\\*.*"), (Names{"f"}));
}

TEST_F(Find, EntriesCarryAttributesSizesAndTimes) {
    const std::string file = at("f/readme");
    const struct timespec times[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01 00:00:00 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // Without any write permission bit the file is reported as read-only; .hidden gets its
    // attribute from the leading dot.
    ASSERT_EQ(::chmod(at("f/a.b.txt").c_str(), 0444), 0);
    struct Case {
        const char* name;
        DWORD attributes;
    } cases[] = {
        {"T:\\f\\readme", FILE_ATTRIBUTE_NORMAL},
        {"T:\\f\\a.b.txt", FILE_ATTRIBUTE_READONLY},
        {"T:\\f\\.hidden", FILE_ATTRIBUTE_HIDDEN},
        {"T:\\f\\exercice", FILE_ATTRIBUTE_DIRECTORY},
    };
    for (const auto& c : cases) {
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA(c.name, &d);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(d.dwFileAttributes, c.attributes) << c.name;
        FindClose(h);
    }
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA("T:\\F\\README", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    // d is the caller's own structure, so its fields stay readable after the handle is closed.
    EXPECT_EQ(d.nFileSizeLow, 5u);
    EXPECT_EQ(d.nFileSizeHigh, 0u);
    // 100 ns ticks since 1601: 0x01BF53EB256D4000.
    EXPECT_EQ(d.ftLastWriteTime.dwHighDateTime, 0x01BF53EBu);
    // From 1601 to 1970 there are 11644473600 seconds; adding 946684800 gives 12591158400, and
    // times 10000000 that is 125911584000000000 ticks, split here into high and low halves.
    EXPECT_EQ(d.ftLastWriteTime.dwLowDateTime, 0x256D4000u);
}

TEST_F(Find, AccentedNamesComeBackInTheAnsiCodePage) {
    dir.write("g/\xC3\xA9l\xC3\xA8ve.wav", "");  // élève.wav
    // The pattern's byte C9 is a capital É in code page 1252. It matches the small é stored as C3
    // A9, which comes back as the single byte E9.
    EXPECT_EQ(names("T:\\g\\\xC9*.WAV"), (Names{"\xE9l\xE8ve.wav"}));
}

TEST_F(Find, CFileFindReadsTheLastEntryAfterFalse) {
    dir.write("h/Lesson.ini", "abc");
    dir.write("h/Sub/x", "");
    CFileFind finder;
    BOOL more = finder.FindFile("T:\\h\\*.*");
    ASSERT_TRUE(more);
    std::vector<std::string> seen;
    while (more) {
        // FindNextFile steps onto an entry and returns whether another follows. With four entries
        // it is true three times and false on Sub, so the body must still handle the entry after a
        // false result.
        more = finder.FindNextFile();
        const std::string name = finder.GetFileName().str();
        seen.push_back(name);
        if (name == "." || name == "..") {
            EXPECT_TRUE(finder.IsDots());
            EXPECT_TRUE(finder.IsDirectory());
        } else if (name == "Lesson.ini") {
            EXPECT_FALSE(finder.IsDots());
            EXPECT_FALSE(finder.IsDirectory());
            EXPECT_FALSE(finder.IsReadOnly());
            EXPECT_FALSE(finder.IsHidden());
            EXPECT_EQ(finder.GetLength(), 3u);
            EXPECT_EQ(finder.GetFilePath().str(), "T:\\h\\Lesson.ini");
            EXPECT_EQ(finder.GetFileTitle().str(), "Lesson");
        } else {
            EXPECT_EQ(name, "Sub");
            EXPECT_TRUE(finder.IsDirectory());
            EXPECT_FALSE(finder.IsDots());
        }
    }
    EXPECT_EQ(seen, (Names{".", "..", "Lesson.ini", "Sub"}));
    finder.Close();
    EXPECT_FALSE(finder.FindFile("T:\\h\\*.none"));
}

}  // namespace
}  // namespace kestrova::fs
