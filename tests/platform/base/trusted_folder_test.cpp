// Which folders may hold the running account's files.
#include "platform/base/trusted_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/accounts.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kestrova::folder_distrust;
using kestrova::is_trusted_folder;
using kestrova::test::TempFolder;

std::string make(const TempFolder& dir, const std::string& rel, mode_t mode) {
    const fs::path p = dir.path() / rel;
    fs::create_directories(p);
    ::chmod(p.c_str(), mode);
    return p.string();
}

TEST(TrustedFolder, OwnFoldersThatOnlyTheOwnerCanChange) {
    TempFolder dir;
    struct Case {
        const char* rel;
        mode_t mode;
        bool trusted;
    } cases[] = {
        {"private", 0700, true},
        {"readable", 0755, true},
        {"everyone", 0777, false},
        {"sticky-everyone", 01777, false},  // sticky guards the entries, not the folder itself
        {"open/inside", 0700, false},       // "open" below is 0777: the folder could be swapped
        {"sticky/inside", 0700, true},      // a sticky parent lets nobody rename it
    };
    make(dir, "open", 0777);
    make(dir, "sticky", 01777);
    for (const Case& c : cases) {
        const std::string p = make(dir, c.rel, c.mode);
        EXPECT_EQ(is_trusted_folder(p), c.trusted) << c.rel << ": " << folder_distrust(p);
        EXPECT_EQ(is_trusted_folder(p + "/"), c.trusted) << c.rel;
    }
}

TEST(TrustedFolder, WhatIsNoFolderOfOurs) {
    TempFolder dir;
    const std::string real = make(dir, "real", 0700);
    fs::create_directory_symlink(real, dir.path() / "link");
    dir.write("file", "x");
    EXPECT_EQ(folder_distrust((dir.path() / "link").string()), "a symbolic link");
    EXPECT_EQ(folder_distrust((dir.path() / "file").string()), "not a folder");
    EXPECT_EQ(folder_distrust((dir.path() / "none").string()), "missing");
    EXPECT_FALSE(is_trusted_folder("relative/folder"));
    EXPECT_FALSE(is_trusted_folder(""));
    // A link above the folder is resolved and its target checked instead.
    fs::create_directory_symlink(dir.path(), dir.path() / "up");
    EXPECT_TRUE(is_trusted_folder((dir.path() / "up" / "real").string()));
}

TEST(TrustedFolder, AnotherAccountsFolderOrGroup) {
    if (!kestrova::test::can_switch_accounts()) GTEST_SKIP() << kestrova::test::kNeedsRoot;
    TempFolder dir;
    const uid_t other = kestrova::test::unused_uid(0);
    const std::string theirs = make(dir, "theirs", 0700);
    ASSERT_EQ(::chown(theirs.c_str(), other, other), 0);
    EXPECT_EQ(folder_distrust(theirs), "owned by another account");
    // Group-writable is fine only for the user's own private group.
    const std::string group = make(dir, "group", 0770);
    ASSERT_EQ(::chown(group.c_str(), 0, other), 0);
    EXPECT_EQ(folder_distrust(group), "writable by other accounts");
    // Ours, but inside a folder of theirs: they could swap it.
    const std::string inside = make(dir, "theirs/ours", 0700);
    EXPECT_NE(folder_distrust(inside).find("which other accounts can change"), std::string::npos);

    // The same rule seen from the other account: root's folder is not its own.
    ::chmod(dir.path().c_str(), 0755);
    const std::string mine = make(dir, "mine", 0700);
    EXPECT_EQ(kestrova::test::run_as(other, [&] { return is_trusted_folder(mine) ? 1 : 0; }), 0);
    EXPECT_EQ(kestrova::test::run_as(other, [&] { return is_trusted_folder(theirs) ? 1 : 0; }), 1);
}

}  // namespace
