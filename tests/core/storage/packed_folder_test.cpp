#include "core/storage/packed_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>

#include "tests/support/accounts.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kestrova::test::TempFolder;

// Builds packed folder files record by record.
struct Packed {
    std::string bytes = "SF";
    Packed& enter(const std::string& name) { return named('R', name, static_cast<int>(name.size()) + 1); }
    Packed& leave() {
        bytes += 'r';
        return *this;
    }
    Packed& file(const std::string& name, const std::string& content) {
        named('F', name, static_cast<int>(name.size()) + 1);
        u32(static_cast<uint32_t>(content.size()));
        bytes += content;
        return *this;
    }
    Packed& named(char type, const std::string& name, int n) {
        bytes += type;
        bytes += static_cast<char>(n & 0xFF);
        bytes += static_cast<char>((n >> 8) & 0xFF);
        bytes += name;
        bytes += '\0';
        return *this;
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    }
};

// Every entry below root (not following links), with its content.
std::map<std::string, std::string> snapshot(const fs::path& root, const fs::path& skip = {}) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (!skip.empty() && it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        std::string rel = fs::relative(it->path(), root).generic_string();
        if (it->is_symlink()) out[rel] = "link:" + fs::read_symlink(it->path()).string();
        else if (it->is_directory()) out[rel] = "<dir>";
        else {
            std::ifstream in(it->path(), std::ios::binary);
            out[rel] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return out;
}

class PackedFolderTest : public ::testing::Test {
protected:
    int extract(const std::string& bytes, const std::string& target_rel = "target") {
        dir.write("in.sf", bytes);
        return packer.Extract((dir.str() + "in.sf").c_str(), (dir.str() + target_rel).c_str());
    }
    TempFolder dir;
    CPackedFolder packer;
};

TEST_F(PackedFolderTest, ExtractsFoldersAndFiles) {
    std::string big(40000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
    Packed p;
    p.enter("data").file("a.bin", "xyz").leave().file("big", big).enter("x").enter("y").file("z", "").leave().leave();
    ASSERT_EQ(extract(p.bytes, "new/target/"), 0);
    fs::path t = dir.path() / "new" / "target";
    EXPECT_EQ(dir.read("new/target/data/a.bin"), "xyz");
    EXPECT_EQ(dir.read("new/target/big"), big);
    EXPECT_TRUE(fs::is_regular_file(t / "x" / "y" / "z"));
    // A file of just the magic makes the target and nothing else.
    ASSERT_EQ(extract("SF", "only"), 0);
    EXPECT_TRUE(fs::is_empty(dir.path() / "only"));
}

TEST_F(PackedFolderTest, ResultCodes) {
    EXPECT_EQ(packer.Extract((dir.str() + "none.sf").c_str(), (dir.str() + "t").c_str()), 1);
    EXPECT_EQ(extract("S"), 2);
    EXPECT_EQ(extract("PK.."), 2);
    EXPECT_EQ(extract("SFX"), 4);
    Packed cut;
    cut.named('F', "f", 2);
    cut.bytes += "\x03\x00";  // size cut short
    EXPECT_EQ(extract(cut.bytes), 2);
    Packed short_content;
    short_content.file("f", "abc");
    short_content.bytes.pop_back();
    EXPECT_EQ(extract(short_content.bytes), 2);
}

TEST_F(PackedFolderTest, HostileFilesWriteNothingOutsideTheTarget) {
    fs::create_directories(dir.path() / "outside");
    dir.write("outside/victim", "keep");
    dir.write("sibling.txt", "keep too");
    struct Case {
        const char* what;
        std::string bytes;
        int want;
    } cases[] = {
        {"dot dot folder", Packed().enter("..").file("evil", "x").bytes, 2},
        {"dot dot file", Packed().file("..", "x").bytes, 2},
        {"dot", Packed().enter(".").bytes, 2},
        {"backslash", Packed().file("a\\b", "x").bytes, 2},
        {"climbing path", Packed().file("..\\sibling.txt", "x").bytes, 2},
        {"slash", Packed().file("../outside/victim", "x").bytes, 2},
        {"drive", Packed().file("C:x", "x").bytes, 2},
        {"empty name", Packed().file("", "x").bytes, 2},
        {"NUL inside", Packed().named('F', std::string("ok\0../x", 7), 8).bytes, 2},
        {"r at the top", Packed().leave().file("evil", "x").bytes, 2},
        {"r below the top", Packed().enter("in").leave().leave().file("evil", "x").bytes, 2},
        {"length 0", Packed().named('F', "", 0).bytes, 2},
        {"length 20000", Packed().named('R', std::string(19999, 'a'), 20000).bytes, 2},
        {"link as folder", Packed().enter("link").file("victim", "x").bytes, 3},
        {"link as file", Packed().file("filelink", "x").bytes, 3},
    };
    for (const Case& c : cases) {
        fs::path target = dir.path() / "target";
        fs::remove_all(target);
        fs::create_directories(target);
        fs::create_directory_symlink(dir.path() / "outside", target / "link");
        fs::create_symlink(dir.path() / "outside" / "victim", target / "filelink");
        auto before = snapshot(dir.path(), target);
        EXPECT_EQ(extract(c.bytes), c.want) << c.what;
        fs::remove(dir.path() / "in.sf");
        EXPECT_EQ(snapshot(dir.path(), target), before) << c.what;
        EXPECT_EQ(dir.read("outside/victim"), "keep") << c.what;
    }
}

TEST_F(PackedFolderTest, DeleteTreeEmptiesWithoutFollowingLinks) {
    dir.write("tree/a/b/file", "1");
    dir.write("tree/top", "2");
    dir.write("outside/keep", "3");
    fs::permissions(dir.path() / "tree" / "top", fs::perms::owner_read);
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "tree" / "a" / "link");
    EXPECT_EQ(packer.DeleteTree((dir.str() + "tree").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(dir.path() / "tree"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "tree"));
    EXPECT_EQ(dir.read("outside/keep"), "3");
    EXPECT_EQ(packer.DeleteTree((dir.str() + "nothing").c_str()), 2);
}

TEST_F(PackedFolderTest, CurrentFolderIsLeftAlone) {
    fs::path before = fs::current_path();
    ASSERT_EQ(extract(Packed().enter("a").file("f", "x").bytes), 0);
    EXPECT_EQ(fs::current_path(), before);
}

// A file already in the target is replaced only when it is a plain file
// with no other name: a hard link or FIFO planted there is refused and
// what it stands for keeps its bytes and mode.
TEST_F(PackedFolderTest, OnlyPlainFilesOfOneNameAreReplaced) {
    dir.write("outside/victim", "keep");
    fs::permissions(dir.path() / "outside" / "victim", fs::perms::owner_read | fs::perms::owner_write);
    const std::string victim = (dir.path() / "outside" / "victim").string();
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
        int want;
    } cases[] = {
        {"hard link", [&](const fs::path& f) { ASSERT_EQ(::link(victim.c_str(), f.c_str()), 0); }, 3},
        {"fifo", [&](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, 3},
        {"plain file", [&](const fs::path& f) { std::ofstream(f) << "old content, longer"; }, 0},
    };
    for (const Case& c : cases) {
        fs::path target = dir.path() / "target";
        fs::remove_all(target);
        fs::create_directories(target / "Sub");
        c.plant(target / "Sub" / "file");
        const std::string before = kestrova::test::file_facts(victim);
        // Names meet existing entries whatever their case, as on Windows.
        EXPECT_EQ(extract(Packed().enter("SUB").file("FILE", "new").leave().bytes), c.want) << c.what;
        EXPECT_EQ(kestrova::test::file_facts(victim), before) << c.what;
        if (c.want == 0) {
            EXPECT_EQ(dir.read("target/Sub/file"), "new");
        }
    }
    // A FIFO as the packed file itself: no file to extract, and no hang.
    ASSERT_EQ(::mkfifo((dir.path() / "ASR32.RES").c_str(), 0644), 0);
    EXPECT_NE(packer.Extract((dir.str() + "ASR32.RES").c_str(), (dir.str() + "t").c_str()), 0);
}

// Someone who can change the target while it is being filled: a folder
// swapped for a link to elsewhere, or moved out from under the extraction.
TEST_F(PackedFolderTest, AFolderSwappedDuringTheExtractionIsCaught) {
    fs::create_directories(dir.path() / "outside");
    dir.write("outside/victim", "keep");
    const fs::path target = dir.path() / "target";
    struct Case {
        const char* what;
        int at;  // the record before which the swap happens
        std::function<void()> swap;
    } cases[] = {
        // Inside "a": "a" becomes a link to outside; going back up and in again must not follow it.
        {"swapped for a link", 3,
         [&] {
             fs::rename(target / "a", target / "a-moved");
             fs::create_directory_symlink(dir.path() / "outside", target / "a");
         }},
        // Inside "a/b": "b" is moved outside; the way back up leads outside.
        {"moved away", 3, [&] { fs::rename(target / "a" / "b", dir.path() / "outside" / "b"); }},
    };
    Packed p;
    p.enter("a").enter("b").file("one", "1").leave().file("victim", "x").leave().enter("a").file("victim", "x");
    for (const Case& c : cases) {
        fs::remove_all(target);
        fs::remove_all(dir.path() / "outside" / "b");
        const auto before = snapshot(dir.path() / "outside");
        kestrova::packed_folder_testing::SetRecordHook([&](int record) {
            if (record == c.at) c.swap();
        });
        EXPECT_EQ(extract(p.bytes), 3) << c.what;
        kestrova::packed_folder_testing::SetRecordHook({});
        auto after = snapshot(dir.path() / "outside");
        after.erase("b");
        after.erase("b/one");  // what was moved out holds only what was written before the move
        EXPECT_EQ(after, before) << c.what;
        EXPECT_EQ(dir.read("outside/victim"), "keep") << c.what;
    }
}

// Deep trees go in and out with one descriptor at a time: far fewer than
// the levels are allowed here.
TEST_F(PackedFolderTest, AThousandLevelsDeepExtractAndDelete) {
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    few.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    struct Restore {
        rlimit limit;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{saved};
    Packed p;
    for (int i = 0; i < 1000; ++i) p.enter("d");
    p.file("leaf", "deep");
    for (int i = 0; i < 1000; ++i) p.leave();
    p.file("top", "t");
    ASSERT_EQ(extract(p.bytes), 0);
    fs::path leaf = dir.path() / "target";
    for (int i = 0; i < 1000; ++i) leaf /= "d";
    EXPECT_EQ(dir.read(fs::relative(leaf / "leaf", dir.path()).string()), "deep");
    EXPECT_EQ(dir.read("target/top"), "t");
    EXPECT_EQ(packer.DeleteTree((dir.str() + "target").c_str()), 0);
    EXPECT_TRUE(fs::is_empty(dir.path() / "target"));
}

// An entry that resists deletion gets its write flag back for a second try,
// but a link's own mode (0777) never reaches its target. Root deletes
// anything, so this runs as another account.
TEST_F(PackedFolderTest, TheDeleteRetryNeverChangesALinksTarget) {
    const bool root = kestrova::test::can_switch_accounts();
    dir.write("outside/key", "private");
    dir.write("tree/ro/file", "x");
    fs::create_symlink(dir.path() / "outside" / "key", dir.path() / "tree" / "ro" / "link");
    fs::permissions(dir.path() / "outside" / "key", fs::perms::owner_read);
    fs::permissions(dir.path() / "tree" / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string key = (dir.path() / "outside" / "key").string();
    auto body = [&] {
        const std::string before = kestrova::test::file_facts(key);
        const int r = packer.DeleteTree((dir.str() + "tree").c_str());
        return (r == 3 ? 0 : 1) | (kestrova::test::file_facts(key) == before ? 0 : 2);
    };
    if (root) {
        const uid_t other = kestrova::test::unused_uid(0);
        ::chmod(dir.path().c_str(), 0755);
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            ASSERT_EQ(::lchown(e.path().c_str(), other, other), 0);
        EXPECT_EQ(kestrova::test::run_as(other, body), 0);
    } else {
        EXPECT_EQ(body(), 0);
    }
    fs::permissions(dir.path() / "tree" / "ro", fs::perms::owner_all);
}

}  // namespace
