// Which folders may hold the running account's files.
#include "platform/base/trusted_folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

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
        const char* refused;  // the folder that fails, "" when none
    } cases[] = {
        {"private", 0700, true, ""},
        {"readable", 0755, true, ""},
        {"everyone", 0777, false, "everyone"},
        {"sticky-everyone", 01777, false, "sticky-everyone"},  // sticky guards the entries, not the folder itself
        {"open/inside", 0700, false, "open"},                  // "open" is 0777: the folder could be swapped
        {"sticky/inside", 0700, true, ""},                     // a sticky parent lets nobody rename it
    };
    make(dir, "open", 0777);
    make(dir, "sticky", 01777);
    for (const Case& c : cases) {
        const std::string p = make(dir, c.rel, c.mode);
        EXPECT_EQ(is_trusted_folder(p), c.trusted) << c.rel << ": " << folder_distrust(p);
        EXPECT_EQ(is_trusted_folder(p + "/"), c.trusted) << c.rel;
        EXPECT_EQ(kestrova::distrusted_folder(p + "/"), *c.refused ? (dir.path() / c.refused).string() : "") << c.rel;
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

// A class's shared folder set up by an administrator for a group: a member
// keeps the list there and a folder of its own inside; what others outside
// the group can change, or what is no such folder, stays refused.
TEST(TrustedFolder, AClassFolderSharedThroughAGroup) {
    if (!kestrova::test::can_switch_accounts()) GTEST_SKIP() << kestrova::test::kNeedsRoot;
    using kestrova::test::run_as;
    using kestrova::test::unused_uid;
    TempFolder dir;
    ::chmod(dir.path().c_str(), 0755);
    const uid_t admin = unused_uid(0), student = unused_uid(1), other = unused_uid(2);
    const gid_t group = static_cast<gid_t>(unused_uid(3)), elsewhere = static_cast<gid_t>(unused_uid(4));
    const auto folder = [&](const std::string& rel, mode_t mode, uid_t owner, gid_t owner_group) {
        const std::string p = make(dir, rel, 0700);
        EXPECT_EQ(::chown(p.c_str(), owner, owner_group), 0);
        EXPECT_EQ(::chmod(p.c_str(), mode), 0);  // after chown, which clears setgid
        return p;
    };
    const std::string open_parent = folder("open", 0777, admin, admin);
    // The test program's folder is root's: root is the program's owner.
    struct Case {
        const char* what;
        std::string folder;
        bool shared;  // for a member of the group
    } cases[] = {
        {"root's", folder("class", 03770, 0, group), true},
        // Its owner could rename anything in it, the sticky bit notwithstanding.
        {"an account's that does not own the program", folder("admins", 03770, admin, group), false},
        {"the student's own", folder("students", 03770, student, group), false},
        {"without the sticky bit", folder("nosticky", 02770, 0, group), false},
        {"without setgid", folder("nosetgid", 01770, 0, group), false},
        {"writable by others outside the group", folder("others", 03777, 0, group), false},
        {"world-writable without the sticky bit", folder("world", 0777, 0, group), false},
        {"of a group the student is not in", folder("elsewhere", 03770, 0, elsewhere), false},
        {"inside a folder anyone can change", folder("open/class", 03770, 0, group), false},
        {"a link to a class folder", (dir.path() / "link").string(), false},
    };
    fs::create_directory_symlink(dir.path() / "class", dir.path() / "link");
    for (const Case& c : cases) {
        EXPECT_EQ(run_as(student, [&] { return kestrova::is_shared_folder(c.folder) ? 1 : 0; }, {group}),
                  c.shared ? 1 : 0)
            << c.what << ": " << kestrova::shared_folder_distrust(c.folder);
    }
    // Outside the group the class folder is no shared folder.
    EXPECT_EQ(run_as(other, [&] { return kestrova::is_shared_folder(cases[0].folder) ? 1 : 0; }), 0);

    // The student's own folder in it, the student's alone: trusted for the
    // student (the administrator above is no stranger), not for a classmate.
    const std::string own = folder("class/STUDEN00", 0700, student, group);
    EXPECT_EQ(run_as(student, [&] { return is_trusted_folder(own) ? 1 : 0; }, {group}), 1);
    EXPECT_EQ(run_as(other, [&] { return is_trusted_folder(own) ? 1 : 0; }, {group}), 0);
    // A folder of the student's below the administrator's ordinary folder stays refused.
    const std::string plain = folder("plain", 0755, admin, admin);
    const std::string below = folder("plain/mine", 0700, student, student);
    EXPECT_EQ(run_as(student, [&] { return is_trusted_folder(below) ? 1 : 0; }, {group}), 0);
    // And in the class folder, the list's files shared with the group.
    EXPECT_EQ(run_as(student,
                     [&] {
                         const std::string list = cases[0].folder + "/LISTE.TXT";
                         const int fd = ::open(list.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
                         if (fd < 0) return 1;
                         ::close(fd);
                         if (!kestrova::share_file_with_group(list)) return 3;
                         struct stat f {};
                         if (::stat(list.c_str(), &f) != 0) return 4;
                         return (f.st_mode & 07777) == 0660 && f.st_gid == group ? 0 : 5;
                     },
                     {group}),
              0);
    // Nothing that is not the student's own is changed.
    EXPECT_FALSE(kestrova::share_file_with_group((dir.path() / "link").string()));
}

// What another account put in a folder: the first entry below it that is
// not the running account's; the running account's own entries, at any
// depth, are none of it. A folder of ours there that others could write is
// closed to them and searched like any other.
TEST(TrustedFolder, WhatAnotherAccountPutInAFolder) {
    if (!kestrova::test::can_switch_accounts()) GTEST_SKIP() << kestrova::test::kNeedsRoot;
    const uid_t other = kestrova::test::unused_uid(0);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> put;
        const char* found;  // below the folder, "" for none
    } cases[] = {
        {"only our own, at any depth",
         [](const fs::path& f) {
             std::ofstream(f / "course.fup") << "x";
             fs::create_directories(f / "day" / "inner");
             fs::permissions(f / "day", fs::perms::owner_all);
             fs::permissions(f / "day" / "inner", fs::perms::owner_all);
             std::ofstream(f / "day" / "inner" / "a.wav") << "x";
         },
         ""},
        {"another account's file", [&](const fs::path& f) { std::ofstream(f / "course.fup") << "x";
                                                             ASSERT_EQ(::chown((f / "course.fup").c_str(), other, other), 0); },
         "course.fup"},
        {"another account's link",
         [&](const fs::path& f) {
             fs::create_symlink("/etc/passwd", f / "course.fup");
             ASSERT_EQ(::lchown((f / "course.fup").c_str(), other, other), 0);
         },
         "course.fup"},
        {"another account's file deep down",
         [&](const fs::path& f) {
             fs::create_directories(f / "day");
             fs::permissions(f / "day", fs::perms::owner_all);
             std::ofstream(f / "day" / "a.wav") << "x";
             ASSERT_EQ(::chown((f / "day" / "a.wav").c_str(), other, other), 0);
         },
         "day/a.wav"},
        {"a folder of ours the group could write",
         [](const fs::path& f) {
             fs::create_directories(f / "wav" / "old");
             ::chmod((f / "wav").c_str(), 02775);
             ::chmod((f / "wav" / "old").c_str(), 0777);
             std::ofstream(f / "wav" / "old" / "Q1R1P1.wav") << "x";
         },
         ""},
        {"another account's file in a folder of ours the group could write",
         [&](const fs::path& f) {
             fs::create_directories(f / "wav");
             ::chmod((f / "wav").c_str(), 02775);
             std::ofstream(f / "wav" / "Q1R1P1.wav") << "x";
             ASSERT_EQ(::chown((f / "wav" / "Q1R1P1.wav").c_str(), other, other), 0);
         },
         "wav/Q1R1P1.wav"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const fs::path f = dir.path() / "STUDEN00";
        fs::create_directories(f);
        ::chmod(f.c_str(), 0700);
        c.put(f);
        const std::string found = kestrova::first_foreign_entry(f.string());
        EXPECT_EQ(found, *c.found ? (f / c.found).string() : std::string()) << c.what;
        EXPECT_EQ(kestrova::first_foreign_entry(f.string() + "/"), found) << c.what;
        for (const auto& e : fs::recursive_directory_iterator(f)) {
            struct stat st {};
            if (::lstat(e.path().c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << c.what << ": " << e.path();
            }
        }
    }
    EXPECT_EQ(kestrova::first_foreign_entry("/no/such/folder"), "/no/such/folder");
}

}  // namespace
