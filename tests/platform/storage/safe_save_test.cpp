// What a replaced file passes on to the one saved in its place: its mode
// only when it was this account's own; one of another account's (planted
// where it could be) passes on nothing, and the saved file has the mode any
// new file gets.
#include "platform/storage/safe_save.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/accounts.h"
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

}  // namespace
}  // namespace kestrova::test
