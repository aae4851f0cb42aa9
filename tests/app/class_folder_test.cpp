// A class's shared tracking folder through the real program, run as two
// students of the class's group: the folder belongs to an administrator
// (setgid, sticky, 3770) and every student's settings name it. Each student
// gives a name, is made a student of the shared list and keeps the course's
// record in a folder of that student's alone, beside the other's; nobody is
// sent to work anonymously.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/registry/app_profile.h"
#include "platform/registry/registry.h"
#include "tests/support/accounts.h"
#include "tests/support/program_driver.h"
#include "tools/kit/kit_build.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// Every file and folder below `top` given to the account.
void give(const fs::path& top, uid_t uid) {
    ASSERT_EQ(::lchown(top.c_str(), uid, static_cast<gid_t>(uid)), 0) << top;
    for (const auto& e : fs::recursive_directory_iterator(top))
        ASSERT_EQ(::lchown(e.path().c_str(), uid, static_cast<gid_t>(uid)), 0) << e.path();
}

TEST(ClassFolder, TwoStudentsOfTheGroupKeepTheirRecordsSideBySide) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    ProgramRun run(options);  // its program and course folders; the students run the real program
    ASSERT_EQ(::chmod(run.root().c_str(), 0755), 0);
    const uid_t admin = unused_uid(0);
    const gid_t group = static_cast<gid_t>(unused_uid(3));
    const fs::path classFolder = run.root() / "class";
    fs::create_directories(classFolder);
    ASSERT_EQ(::chown(classFolder.c_str(), admin, group), 0);
    ASSERT_EQ(::chmod(classFolder.c_str(), 03770), 0);

    struct Student {
        const char* name;
        const char* folder;
        uid_t uid;
    } students[] = {{"Ann Lee", "ANN_LE00", unused_uid(1)}, {"Bob Ray", "BOB_RA00", unused_uid(2)}};
    for (const Student& s : students) {
        SCOPED_TRACE(s.name);
        // The student's own home, its settings naming the class's folder.
        const fs::path home = run.root() / s.folder;
        kit::seed_hive(home, run.courses());
        ASSERT_TRUE(profile_write_string("Ver40\\PRO", "TrackingPath", classFolder.c_str()));
        setenv("KESTROVA_HOME", run.home().c_str(), 1);
        registry_reset_for_tests();
        const fs::path script = home / "steps.txt";
        std::ofstream(script) << "name " << s.name << "\nkey 13\nscreen CPravettoView\nclose\n";
        give(home, s.uid);
        const int status = run_as(
            s.uid,
            [&] {
                const ChildRun child = run_program_child(
                    run.program() / "kestrova",
                    {"KESTROVA_HOME=" + home.string(), "KESTROVA_BACKEND=headless", "KESTROVA_STEPS=" + script.string(),
                     "KESTROVA_SHOTS=" + home.string()},
                    {"KESTROVA_MIC"}, home / "steps.out", 120);
                return !child.killed && WIFEXITED(child.status) ? WEXITSTATUS(child.status) : 100;
            },
            {group});
        const std::string report = read_all(home / "steps.out");
        EXPECT_EQ(status, 0) << report;
        EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
        // Not sent to work anonymously.
        EXPECT_FALSE(fs::exists(home / "data" / "Tracking" / "Default" / "course.fup")) << report;
    }
    const std::string list = read_all(classFolder / "LISTE.TXT");
    for (const Student& s : students) {
        SCOPED_TRACE(s.name);
        EXPECT_NE(list.find(std::string(s.name) + "=" + s.folder + "\r\n"), std::string::npos) << list;
        struct stat folder {}, record {};
        ASSERT_EQ(::lstat((classFolder / s.folder).c_str(), &folder), 0);
        EXPECT_EQ(folder.st_uid, s.uid);
        EXPECT_EQ(folder.st_mode & 07777, 0700u);
        ASSERT_EQ(::lstat((classFolder / s.folder / "course.fup").c_str(), &record), 0);
        EXPECT_EQ(record.st_uid, s.uid);
    }
}

}  // namespace
}  // namespace kestrova::test
