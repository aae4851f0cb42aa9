// What a replaced file passes on to the one saved in its place: its mode
// only when it was this account's own; one of another account's (planted
// where it could be) passes on nothing, and the saved file has the mode any
// new file gets. Files rewritten in place through a journal, and the
// journal, are read only up to their bound.
#include "platform/storage/safe_save.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/storage/storage_errors.h"

#include "tests/support/accounts.h"
#include "tests/support/journal_record.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

TEST(SafeSave, TheSavedFileKeepsOnlyAModeOfItsOwnersOwn) {
    const mode_t old_mask = ::umask(022);
    struct Case {
        const char* what;
        bool another_accounts;
        mode_t found;  // 0: no file there
        mode_t saved;
    } cases[] = {
        {"a new file", false, 0, 0644},
        {"our own private file", false, 0600, 0600},
        {"our own file others may write", false, 0666, 0666},
        {"another account's file anyone may write", true, 0666, 0644},
        {"another account's private file", true, 0600, 0644},
    };
    for (const Case& c : cases) {
        if (c.another_accounts && !can_switch_accounts()) {
            std::printf("skipped \"%s\": %s\n", c.what, kNeedsRoot);
            continue;
        }
        TempFolder dir;
        // A folder others may read: its files may be read too.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const std::string path = (dir.path() / "course.fup").string();
        if (c.found) {
            std::ofstream(path) << "planted";
            ASSERT_EQ(::chmod(path.c_str(), c.found), 0);
            if (c.another_accounts) {
                ASSERT_EQ(::chown(path.c_str(), unused_uid(0), unused_uid(0)), 0);
            }
        }
        ASSERT_EQ(storage::save_file_atomically(path, {'o', 'k'}), S_OK) << c.what;
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.saved) << c.what;
        EXPECT_EQ(st.st_uid, ::geteuid()) << c.what;
    }
    ::umask(old_mask);
}

// Two files and their journal, open for reading and writing.
struct InPlace {
    TempFolder dir;
    int a = open("a", "old a"), b = open("b", "old b"), journal = open("journal", "");

    int open(const char* name, const std::string& bytes) {
        std::ofstream(dir.path() / name, std::ios::binary) << bytes;
        return ::open((dir.path() / name).c_str(), O_RDWR | O_CLOEXEC);
    }
    ~InPlace() {
        for (int fd : {a, b, journal}) ::close(fd);
    }
    std::vector<storage::InPlaceFile> files(std::string newA = "new a", std::string newB = "new b") const {
        return {{"a", a, {newA.begin(), newA.end()}, std::nullopt}, {"b", b, {newB.begin(), newB.end()}, std::nullopt}};
    }
    std::string read(const char* name) const {
        std::ifstream in(dir.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    uintmax_t size(const char* name) const { return std::filesystem::file_size(dir.path() / name); }
};

constexpr size_t kBound = 1 << 20;
constexpr off_t kTerabyte = off_t{1} << 40;

// A file or journal whose length was set far past its data (a terabyte,
// costing no disk) is refused before anything is allocated for it, and
// nothing is written; so is new content past the bound.
TEST(SafeSave, InPlaceFilesPastTheirBoundAreRefusedUnread) {
    {
        InPlace t;
        ASSERT_EQ(::ftruncate(t.a, kTerabyte), 0);
        EXPECT_EQ(storage::rewrite_in_place(t.journal, t.files(), kBound), STG_E_DOCFILETOOLARGE);
        std::vector<BYTE> bytes;
        EXPECT_EQ(storage::read_file_whole(t.a, kBound, bytes), STG_E_DOCFILETOOLARGE);
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(t.size("a"), static_cast<uintmax_t>(kTerabyte));
        EXPECT_EQ(t.read("b"), "old b");
        EXPECT_EQ(t.size("journal"), 0u);
    }
    {
        InPlace t;
        EXPECT_EQ(storage::rewrite_in_place(t.journal, t.files("new a", std::string(kBound + 1, 'b')), kBound),
                  STG_E_DOCFILETOOLARGE);
        EXPECT_EQ(t.read("a"), "old a");
        EXPECT_EQ(t.read("b"), "old b");
    }
    {
        InPlace t;
        ASSERT_EQ(::ftruncate(t.journal, kTerabyte), 0);
        bool restored = true, held = true;
        EXPECT_EQ(storage::restore_in_place(t.journal, t.files(), kBound, &restored), STG_E_DOCFILETOOLARGE);
        EXPECT_FALSE(restored);
        std::vector<BYTE> before;
        EXPECT_EQ(storage::read_journal_entry(t.journal, {"a", "b"}, kBound, "b", held, before), STG_E_DOCFILETOOLARGE);
        EXPECT_FALSE(held);
        EXPECT_EQ(t.read("a"), "old a");
        EXPECT_EQ(t.size("journal"), static_cast<uintmax_t>(kTerabyte));
    }
}

// A file longer than the bound that the caller read as less is journaled
// as read: a rewrite that fails puts that back, one that goes through
// leaves the new content at its own length. A failure tells which file
// failed. A whole record holding a file longer than the bound is no
// rewrite's: restoring only empties it, and a reader is told it holds
// nothing.
TEST(SafeSave, AFileLongerThanTheBoundIsJournaledAsRead) {
    using storage::testing::set_rewrite_step_hook;
    const auto asRead = [](storage::InPlaceFile& f) { f.held_as = std::vector<BYTE>{'r', 'e', 'a', 'd'}; };
    {
        InPlace t;
        ASSERT_EQ(::ftruncate(t.a, kTerabyte), 0);
        std::vector<storage::InPlaceFile> files = t.files();
        asRead(files[0]);
        // The journal written and flushed, then "a"'s write fails.
        set_rewrite_step_hook([](int step) { return step == 3 ? ENOSPC : 0; });
        size_t failed = 99;
        EXPECT_EQ(storage::rewrite_in_place(t.journal, files, kBound, &failed), STG_E_MEDIUMFULL);
        set_rewrite_step_hook(nullptr);
        EXPECT_EQ(failed, 0u);
        EXPECT_EQ(t.read("a"), "read");
        EXPECT_EQ(t.read("b"), "old b");
        EXPECT_EQ(t.size("journal"), 0u);
        EXPECT_EQ(storage::rewrite_in_place(t.journal, files, kBound), S_OK);
        EXPECT_EQ(t.read("a"), "new a");
        EXPECT_EQ(t.read("b"), "new b");
    }
    {
        InPlace t;
        size_t failed = 99;
        EXPECT_EQ(storage::rewrite_in_place(t.journal, t.files("new a", std::string(kBound + 1, 'b')), kBound, &failed),
                  STG_E_DOCFILETOOLARGE);
        EXPECT_EQ(failed, 1u);
    }
    {
        InPlace t;
        const std::string record = kestrova::test::JournalRecord({{"a", std::string(kBound + 1, 'x')}, {"b", "b before"}});
        ASSERT_EQ(::pwrite(t.journal, record.data(), record.size(), 0), static_cast<ssize_t>(record.size()));
        bool held = true, restored = true;
        std::vector<BYTE> before;
        EXPECT_EQ(storage::read_journal_entry(t.journal, {"a", "b"}, kBound, "b", held, before), S_OK);
        EXPECT_FALSE(held);
        EXPECT_EQ(storage::restore_in_place(t.journal, t.files(), kBound, &restored), S_OK);
        EXPECT_FALSE(restored);
        EXPECT_EQ(t.read("a"), "old a");
        EXPECT_EQ(t.read("b"), "old b");
        EXPECT_EQ(t.size("journal"), 0u);
    }
}

// A rewrite cut short (killed once the first file is written): the journal
// tells a reader what each file held before, without writing anything,
// until the put-back does so.
TEST(SafeSave, AJournalLeftByACutRewriteTellsWhatTheFilesHeld) {
    InPlace t;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The journal written and flushed, "a" written, sized and flushed.
        storage::testing::set_rewrite_step_hook([](int step) {
            if (step == 6) ::_exit(0);
            return 0;
        });
        storage::rewrite_in_place(t.journal, t.files(), kBound);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(t.read("a"), "new a");
    const std::string journal = t.read("journal");
    bool held = false;
    std::vector<BYTE> before;
    ASSERT_EQ(storage::read_journal_entry(t.journal, {"a", "b"}, kBound, "a", held, before), S_OK);
    EXPECT_TRUE(held);
    EXPECT_EQ(std::string(before.begin(), before.end()), "old a");
    EXPECT_EQ(t.read("journal"), journal);
    // Of other files, it is no record.
    EXPECT_EQ(storage::read_journal_entry(t.journal, {"a"}, kBound, "a", held, before), S_OK);
    EXPECT_FALSE(held);
    bool restored = false;
    ASSERT_EQ(storage::restore_in_place(t.journal, t.files(), kBound, &restored), S_OK);
    EXPECT_TRUE(restored);
    EXPECT_EQ(t.read("a"), "old a");
    EXPECT_EQ(t.read("b"), "old b");
    EXPECT_EQ(storage::read_journal_entry(t.journal, {"a", "b"}, kBound, "a", held, before), S_OK);
    EXPECT_FALSE(held);
}

}  // namespace
}  // namespace kestrova::test
