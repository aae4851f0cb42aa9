// Course folders from the profile's course paths, the configuration key,
// folder lookup and the writable folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/config/settings.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/windows_path.h"
#include "platform/fs/user_folders.h"
#include "tests/core/config/config_fixture.h"
#include "tests/support/accounts.h"

namespace {

using kestrova::test::ConfigTest;

// Gives the program the key "Alpha;Beta" and offers course folders with keys of their own, so that
// tests can choose which courses are accepted.
class CourseFolders : public ConfigTest {
protected:
    CourseFolders() {
        write("prog/Configur.cfg", "ConfigKey=Alpha;Beta\n");
        g_Parametres.SectionPrefix = "Ver40\\";
        // The whole key and its tokens are separate fields, and nothing here derives one from the
        // other, so both are filled to agree.
        g_Parametres.ConfigKey = "Alpha;Beta";
        g_Parametres.ConfigKeyTokens.Add("Alpha");
        g_Parametres.ConfigKeyTokens.Add("Beta");
    }
    // Makes a course folder holding only a configuration with the given key, and returns its path
    // with the closing backslash.
    std::string course(const std::string& name, const std::string& key) {
        write("courses/" + name + "/Configur.cfg", "ConfigKey=" + key + "\n");
        return folder("courses/" + name);
    }
};

TEST_F(CourseFolders, SplitTrimsAddsBackslashAndDropsMissingFolders) {
    const std::string a = folder("courses/A"), b = folder("courses/B");
    const std::string a_bare = a.substr(0, a.size() - 1);
    // Both ';' and ',' separate folders. The five pieces are A with blanks around it and no
    // backslash, B, a name that does not exist, and two empty ones; only A and B are left, in that
    // order.
    g_Parametres.SplitCoursePath(("  " + a_bare + "  ;" + b + "," + a_bare + "missing;;").c_str());
    ASSERT_EQ(g_Parametres.CourseFolders.GetSize(), 2);
    EXPECT_STREQ(g_Parametres.CourseFolders[0], a.c_str());
    EXPECT_STREQ(g_Parametres.CourseFolders[1], b.c_str());
}

TEST_F(CourseFolders, ConfigurationKeys) {
    struct Case {
        const char* key;
        BOOL accepted;
    };
    // A key is accepted when it equals a token or the whole key in any case. "Alph" shows that the
    // start of a token is not enough.
    const Case cases[] = {{"alpha", TRUE}, {"BETA", TRUE}, {"Alpha;Beta", TRUE}, {"alpha;beta", TRUE},
                          {"Gamma", FALSE}, {"", FALSE},   {"Alph", FALSE}};
    for (const Case& c : cases) EXPECT_EQ(g_Parametres.IsConfigKeyAccepted(c.key), c.accepted) << c.key;
    g_Parametres.ConfigKeyTokens.RemoveAll();
    EXPECT_FALSE(g_Parametres.IsConfigKeyAccepted("Alpha;Beta"));  // no tokens: nothing
}

TEST_F(CourseFolders, LoadCoursePathsKeepsAcceptedFoldersAndAnswersByIndex) {
    // A and C carry keys the program accepts and B does not, so C moves up to index 1 in the list.
    const std::string a = course("A", "alpha"), b = course("B", "Gamma"), c = course("C", "BETA");
    folder("courses/D");  // no configuration at all
    const std::string paths = a + ";" + b + ";" + c + ";" + folder("courses/D");
    put_string("MAIN", "CoursePath", paths.c_str());

    // An index of -1 returns the whole path text as stored, refused folders included, but the call
    // also fills CourseFolders with the accepted ones.
    EXPECT_STREQ(g_Parametres.LoadCoursePaths(-1), paths.c_str());
    ASSERT_EQ(g_Parametres.CourseFolders.GetSize(), 2);
    EXPECT_STREQ(g_Parametres.CourseFolders[0], a.c_str());
    EXPECT_STREQ(g_Parametres.CourseFolders[1], c.c_str());
    EXPECT_EQ(g_Parametres.CourseFolderAvailable, 1);
    // The index counts accepted folders, not entries of the path: 1 is C, although B stands second
    // in the text. An index beyond the list gives the whole path text again.
    EXPECT_STREQ(g_Parametres.LoadCoursePaths(1), c.c_str());
    EXPECT_STREQ(g_Parametres.LoadCoursePaths(5), paths.c_str());

    const std::string local = folder("local");
    put_int("PRO", "LocalCopyEnable", 1);
    put_string("PRO", "LocalPath", local.c_str());
    // With the local copy enabled, its folder takes index 0 ahead of the course folders.
    EXPECT_STREQ(g_Parametres.LoadCoursePaths(0), local.c_str());

    put_string("MAIN", "CoursePath", b.c_str());  // refused: only the local copy is left
    EXPECT_STREQ(g_Parametres.LoadCoursePaths(0), local.c_str());
    EXPECT_EQ(g_Parametres.CourseFolderAvailable, 1);
    put_int("PRO", "LocalCopyEnable", 0);
    // With no folder left in the list, index 0 is out of range, so the stored text comes back even
    // though its folder was refused. CourseFolderAvailable is what tells the caller that nothing
    // can be used.
    EXPECT_STREQ(g_Parametres.LoadCoursePaths(0), b.c_str());
    EXPECT_EQ(g_Parametres.CourseFolderAvailable, 0);
}

TEST_F(CourseFolders, LocateFolderTakesTheNewestAndTheFirstOnATie) {
    const std::string a = course("A", "Alpha"), b = course("B", "Alpha");
    folder("courses/A/Fonts");
    folder("courses/B/Fonts");
    const auto root = home_.folder().path() / "courses";
    const auto now = std::filesystem::file_time_type::clock::now();
    // The times are set by hand, since folders made moments apart would leave the order to chance.
    std::filesystem::last_write_time(root / "A/Fonts", now - std::chrono::hours(1));
    std::filesystem::last_write_time(root / "B/Fonts", now);
    g_Parametres.CourseFolders.Add(a.c_str());
    g_Parametres.CourseFolders.Add(b.c_str());

    // The name is both input and output: on success it is replaced by the full path with a closing
    // backslash, whether or not it came with one. It must therefore be set again before each call.
    CString name = "Fonts\\";
    ASSERT_TRUE(g_Parametres.LocateFolder(name));
    EXPECT_STREQ(name, (b + "Fonts\\").c_str());

    // With equal times the folder that comes first in CourseFolders wins.
    std::filesystem::last_write_time(root / "A/Fonts", now);
    name = "Fonts";
    ASSERT_TRUE(g_Parametres.LocateFolder(name));
    EXPECT_STREQ(name, (a + "Fonts\\").c_str());

    name = "Missing\\";
    EXPECT_FALSE(g_Parametres.LocateFolder(name));
    // A failed search leaves the name in place but has already removed its closing backslash.
    EXPECT_STREQ(name, "Missing");
    // An empty name is refused rather than matching a course folder itself.
    name = "";
    EXPECT_FALSE(g_Parametres.LocateFolder(name));
}

TEST_F(CourseFolders, LocateFolderLooksInTheLocalCopyFirst) {
    const std::string a = course("A", "Alpha");
    folder("courses/A/Video");
    const std::string local = folder("local");
    folder("local/Video");
    g_Parametres.CourseFolders.Add(a.c_str());
    put_int("PRO", "LocalCopyEnable", 1);
    // LocalPath is stored without its closing backslash, so the search has to add it before
    // joining the name.
    put_string("PRO", "LocalPath", local.substr(0, local.size() - 1).c_str());
    CString name = "video";
    ASSERT_TRUE(g_Parametres.LocateFolder(name));
    // Compared in any case, because the name was asked for as "video" while the folder is "Video".
    EXPECT_EQ(CString((local + "video\\").c_str()).CompareNoCase(name), 0);
}

TEST_F(CourseFolders, WritableFolderIsTheHomesDataFolderWhenAHomeIsSet) {
    g_Parametres.FindWritableFolder();
    const std::string expected = kestrova::fs::to_windows_path(kestrova::user_data_folder()) + "\\";
    EXPECT_STREQ(g_Parametres.GetWritableFolder(), expected.c_str());
    // The search must also leave the folder in place, not just name it.
    EXPECT_TRUE(std::filesystem::is_directory(kestrova::user_data_folder()));
}

// Without a home the order holds: the program folder when it is this
// account's own and files can be made there (checked by making one and
// removing it), never for root; else PRO "LocalDirForWriting" when it is
// private; else the per-user data folder.
class WritableFolderOrder : public CourseFolders {
protected:
    // The variable has to be set at this point, because a std::string cannot be built from a null
    // pointer. It is saved before it is removed.
    WritableFolderOrder() : saved_(std::getenv("KESTROVA_HOME")) {
        unsetenv("KESTROVA_HOME");
        // Keeps the per-user data folder inside the temporary home, so the tests do not write to
        // the real account's one.
        setenv("XDG_DATA_HOME", (home_.folder().path() / "xdg").c_str(), 1);
    }
    // Runs before the base class destructors, so they find KESTROVA_HOME set again.
    ~WritableFolderOrder() override {
        setenv("KESTROVA_HOME", saved_.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    std::string found() {
        g_Parametres.FindWritableFolder();
        return std::string(g_Parametres.GetWritableFolder());
    }
    std::string data_folder() const {
        return kestrova::fs::to_windows_path((home_.folder().path() / "xdg" / "kestrova").string()) + "\\";
    }
    std::string saved_;
};

TEST_F(WritableFolderOrder, TheProgramFolderOnlyForItsOwnerAndNeverForRoot) {
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string folder(program);
    // Cuts the file name but keeps the last backslash: "C:\x\t.exe" becomes "C:\x\".
    folder.resize(folder.rfind('\\') + 1);
    // The build tree belongs to whoever runs the tests.
    EXPECT_EQ(found(), ::geteuid() == 0 ? data_folder() : folder);
    // The writing check makes a file whose name starts with "vsk"; one left here would mean that
    // it was not removed. Searching backwards from position 0 tests the start of the name.
    for (const auto& entry : std::filesystem::directory_iterator(KESTROVA_BINARY_DIR "/tests/core/config"))
        EXPECT_NE(entry.path().filename().string().rfind("vsk", 0), 0u) << entry.path();
}

TEST_F(WritableFolderOrder, LocalDirForWritingOnlyWhenPrivate) {
    // Only root gets past the program folder to this setting, and the chown below needs root as
    // well.
    if (::geteuid() != 0) GTEST_SKIP() << "the program folder comes first for its owner";
    const std::string mine = folder("mine");
    put_string("PRO", "LocalDirForWriting", mine.c_str());
    EXPECT_EQ(found(), mine);
    // Shared with everyone, or another account's: the data folder instead,
    // and nothing made in the refused one.
    const std::string shared = folder("shared");
    std::filesystem::permissions(home_.folder().path() / "shared", std::filesystem::perms::all);
    // A folder inside one that everyone can write to is refused just like the shared folder
    // itself.
    put_string("PRO", "LocalDirForWriting", (shared + "sub\\").c_str());
    EXPECT_EQ(found(), data_folder());
    put_string("PRO", "LocalDirForWriting", shared.c_str());
    EXPECT_EQ(found(), data_folder());
    EXPECT_TRUE(std::filesystem::is_empty(home_.folder().path() / "shared" / "sub"));
    const std::string theirs = folder("theirs");
    // Handing the folder to an account nobody uses makes it foreign by owner alone, without
    // opening its permissions.
    ASSERT_EQ(::chown((home_.folder().path() / "theirs").c_str(), kestrova::test::unused_uid(0),
                      kestrova::test::unused_uid(0)),
              0);
    put_string("PRO", "LocalDirForWriting", theirs.c_str());
    EXPECT_EQ(found(), data_folder());
}

}  // namespace
