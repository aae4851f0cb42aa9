// What the program makes for a student in the account's own folders,
// through the real program as students of a class's group (fake accounts
// made through root) under umask 002 and 022: every folder and file it makes
// there is the account's alone from the moment it exists, so none of it
// ever sends the student to work anonymously.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/classroom.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// An account whose primary group other accounts share (Bob is of it too),
// under umask 002 as under 022. Its own "Tracking" folder as an earlier
// version left it, open to the group, stays refused (what the group may
// have put there is never taken as the account's), and the student is told
// which folder it is, after being told the list there cannot be written.
// Made by the program, that folder, the list and the new student's folder
// are the account's alone, and the student gets a record of their own, not
// the anonymous one.
TEST(StudentsOwnFolders, ANewStudentWhosePrimaryGroupOthersShareGetsARecordOfTheirOwn) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("");
    ProgramRun::write_setting("PRO", "TrackingPath", "");
    const fs::path users = room.run.writable() / "Tracking";
    SessionSteps steps;
    steps.primary = room.group;
    for (mode_t mask : {mode_t{002}, mode_t{022}}) {
        SCOPED_TRACE(mask == 002 ? "umask 002" : "umask 022");
        fs::remove_all(users);
        fs::create_directories(users);
        ASSERT_EQ(::chmod(users.c_str(), 0775), 0);
        const Session refused = run_session(room.run, room.ann, room.group, mask, "Ann Lee", steps);
        EXPECT_EQ(refused.top, "CPravettoView") << describe(refused);
        ASSERT_EQ(refused.ids(), (std::vector<UINT>{kNewStudentQuestion, kCannotWrite, 4800, kCannotWrite, 4746}))
            << describe(refused);
        EXPECT_NE(refused.boxes[1].second.find("LISTE.TXT"), std::string::npos) << describe(refused);
        EXPECT_TRUE(refused.boxes[3].second.ends_with(users.string())) << describe(refused);
        EXPECT_FALSE(fs::exists(users / "ANN_LE00"));
        EXPECT_FALSE(anonymous(room.run));

        fs::remove_all(users);
        const Session s = run_session(room.run, room.ann, room.group, mask, "Ann Lee", steps);
        EXPECT_EQ(s.top, "CPravettoView") << describe(s);
        EXPECT_EQ(s.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(s);
        EXPECT_FALSE(anonymous(room.run));
        EXPECT_TRUE(fs::exists(users / "ANN_LE00" / "course.fup"));
        EXPECT_EQ(open_to_others(users, room.ann), "");
        // Bob, of that group, and an account of no group of Ann's.
        for (uid_t other : {room.bob, room.outsider}) {
            const fs::path planted = users / "ANN_LE00" / "planted";
            EXPECT_EQ(run_as(
                          other,
                          [&] {
                              const int fd = ::open(planted.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
                              if (fd >= 0) ::close(fd);
                              return fd >= 0 ? 1 : 0;
                          },
                          other == room.bob ? std::vector<gid_t>{room.group} : std::vector<gid_t>{}),
                      0)
                << other;
        }
    }
}

}  // namespace
}  // namespace kestrova::test
