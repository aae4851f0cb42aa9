// A class's shared tracking folder through the real program, run as
// students of the class's group: the folder belongs to root (or to the
// account that owns the program), setgid, sticky, 3770, and every student's
// settings name it. Each student gives a name, is made a student of the
// shared list and keeps the course's record in a folder of that student's
// alone, beside the others'. What a classmate does to that folder, before
// or while it is made, and a rewrite of the list cut short, never shut a
// student out nor hand a student anything the student did not make.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <string>

#include "platform/registry/app_profile.h"
#include "platform/registry/registry.h"
#include "platform/storage/safe_save.h"
#include "tests/support/accounts.h"
#include "tests/support/classroom.h"
#include "tests/support/program_driver.h"
#include "tools/kit/kit_build.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

TEST(ClassFolder, TwoStudentsOfTheGroupKeepTheirRecordsSideBySide) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    ProgramRun run(options);  // its program and course folders; the students run the real program
    ASSERT_EQ(::chmod(run.root().c_str(), 0755), 0);
    const gid_t group = static_cast<gid_t>(unused_uid(3));
    const fs::path classFolder = make_class_folder(run.root() / "class", group);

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
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        ASSERT_EQ(::lstat((classFolder / s.folder / "course.fup").c_str(), &record), 0);
        EXPECT_EQ(record.st_uid, s.uid);
    }
}

// Whoever owns the class folder can rename and delete anything in it, the
// sticky bit notwithstanding: it is accepted only from root or from the
// account that owns the installed program folder. Otherwise the student is
// told the list cannot be written and works anonymously. The real program
// (its own file, whose folder's owner is the program's owner) as a student.
TEST(ClassFolder, OnlyRootOrTheProgramsOwnerMayOwnTheFolder) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("unused");
    const uid_t admin = unused_uid(0);
    struct Case {
        const char* what;
        uid_t folder_owner, program_owner;
        bool accepted;
    } cases[] = {
        {"root's", 0, 0, true},
        {"the program owner's", admin, admin, true},
        {"a classmate's", room.bob, 0, false},
        {"an account's that does not own the program", admin, 0, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (mode_t mask : {mode_t{002}, mode_t{022}}) {
            SCOPED_TRACE(std::string(c.what) + (mask == 002 ? ", umask 002" : ", umask 022"));
            ASSERT_EQ(::chown(room.run.program().c_str(), c.program_owner, 0), 0);
            room.use("class" + std::to_string(n++), c.folder_owner);
            forget_anonymous_record(room.run);
            const fs::path script = room.run.home() / "steps.txt";
            std::ofstream(script) << "name Ann Lee\nkey 13\nkey 13\nscreen CPravettoView\nclose\n";
            give(room.run.home(), room.ann);
            const fs::path out = room.run.home() / "steps.out";
            const int status = run_as(
                room.ann,
                [&] {
                    ::umask(mask);
                    const ChildRun child = run_program_child(
                        room.run.program() / "kestrova",
                        {"KESTROVA_HOME=" + room.run.home().string(), "KESTROVA_BACKEND=headless",
                         "KESTROVA_STEPS=" + script.string(), "KESTROVA_SHOTS=" + room.run.home().string()},
                        {"KESTROVA_MIC"}, out, 120);
                    return !child.killed && WIFEXITED(child.status) ? WEXITSTATUS(child.status) : 100;
                },
                {room.group});
            const std::string report = read_all(out);
            EXPECT_EQ(status, 0) << report;
            EXPECT_EQ(fs::exists(room.folder / "LISTE.TXT"), c.accepted) << report;
            EXPECT_EQ(fs::exists(room.folder / "ANN_LE00" / "course.fup"), c.accepted) << report;
            EXPECT_EQ(anonymous(room.run), !c.accepted) << report;
        }
    }
    ASSERT_EQ(::chown(room.run.program().c_str(), 0, 0), 0);
}

// A classmate of the group plants into the folder a new student's name
// will get, as fast as it can, while the student's program makes it: child
// processes of the classmate's account try without a pause to make a
// record there (two of them) and a folder to hold open (one). Their tries
// are bounded by the student's session, which the program driver's own
// waits bound: they stop when told through memory shared with them, once
// they have been refused at least once with the folder there (so the race
// was run) and the session has ended. Under umask 002, which leaves a new
// folder open to the group, as under 022: the folder is the student's
// alone from the moment it exists, nothing of the classmate's gets in, and
// the record is the student's.
class Planter {
public:
    Planter(uid_t uid, gid_t group, const fs::path& folder) {
        void* p = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        shared_ = new (p) Shared;
        const std::string record = (folder / "course.fup").string(), inside = (folder / "Dialog").string();
        for (int i = 0; i < kPlanters; ++i) {
            pids_[i] = ::fork();
            if (pids_[i] != 0) continue;
            const gid_t gid = static_cast<gid_t>(uid);
            if (::setgroups(1, &group) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(1);
            ::umask(0);
            const bool folders = i == kPlanters - 1;
            while (!shared_->stop.load()) {
                const int fd = folders ? ::mkdir(inside.c_str(), 0777)
                                       : ::open(record.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
                if (fd >= 0) {
                    ++shared_->planted;
                    if (!folders) ::close(fd);
                } else if (errno == EACCES) {
                    ++shared_->refused;
                }
            }
            ::_exit(0);
        }
    }
    ~Planter() { stop(); }
    // Waits until they have been refused with the folder there (a bound of
    // two minutes of real time, reported), then stops them.
    void stop() {
        if (!shared_ || shared_->stop.load()) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (shared_->refused.load() == 0 && std::chrono::steady_clock::now() < until) ::sched_yield();
        EXPECT_GT(shared_->refused.load(), 0) << "the planters never ran with the folder there";
        shared_->stop = true;
        for (pid_t pid : pids_) {
            int status = 0;
            while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    int planted() const { return shared_ ? shared_->planted.load() : -1; }

private:
    static constexpr int kPlanters = 3;
    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<int> planted{0}, refused{0};
    };
    Shared* shared_ = nullptr;
    pid_t pids_[kPlanters] = {-1, -1, -1};
};

TEST(ClassFolder, ANewStudentsFolderIsTheStudentsAloneFromTheMomentItExists) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("class-002");
    UnderBothUmasks(room, [&](mode_t mask) {
        const fs::path own = room.folder / "ANN_LE00";
        Planter planter(room.bob, room.group, own);
        const Session s = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
        planter.stop();
        EXPECT_EQ(planter.planted(), 0);
        EXPECT_EQ(s.exit_code, 0) << describe(s);
        EXPECT_EQ(s.top, "CPravettoView") << describe(s);
        EXPECT_EQ(s.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(s);
        struct stat st {};
        ASSERT_EQ(::lstat(own.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, room.ann);
        EXPECT_EQ(st.st_mode & 077, 0u);
        EXPECT_EQ(not_owned_by(own, room.ann), "");
        EXPECT_TRUE(fs::exists(own / "course.fup"));
        EXPECT_FALSE(anonymous(room.run));
    });
}

// Before a new student's first run a classmate makes the folder that
// student's name would get. It is refused, and never kept for the name:
// the student is told which folder was refused and gets the next one, and
// every later session finds it.
TEST(ClassFolder, AFolderAClassmateMadeFirstIsPassedOver) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("class-002");
    UnderBothUmasks(room, [&](mode_t mask) {
        const fs::path taken = room.folder / "ANN_LE00";
        ASSERT_EQ(run_as(
                      room.bob,
                      [&] {
                          ::umask(mask);
                          return ::mkdir(taken.c_str(), 0777);
                      },
                      {room.group}),
                  0);
        const Session first = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
        EXPECT_EQ(first.top, "CPravettoView") << describe(first);
        ASSERT_EQ(first.ids(), (std::vector<UINT>{kNewStudentQuestion, kCannotWrite})) << describe(first);
        EXPECT_NE(first.boxes[1].second.find("ANN_LE00"), std::string::npos) << describe(first);
        EXPECT_FALSE(anonymous(room.run));
        const std::string list = read_all(room.folder / "LISTE.TXT");
        EXPECT_EQ(list, "[Eleve]\r\nAnn Lee=ANN_LE01\r\n");
        EXPECT_TRUE(fs::exists(room.folder / "ANN_LE01" / "course.fup"));
        EXPECT_TRUE(fs::is_empty(taken));

        const Session again = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
        EXPECT_EQ(again.top, "CPravettoView") << describe(again);
        EXPECT_TRUE(again.boxes.empty()) << describe(again);
        EXPECT_FALSE(anonymous(room.run));
        EXPECT_EQ(not_owned_by(room.folder / "ANN_LE01", room.ann), "");
    });
}

// A student's own folder that holds a record of a classmate's (what a
// folder left open to the group by an older version could receive) is
// refused with the message naming what was refused; the planted record is
// never read as the student's: the student gets a new folder, which the
// list keeps in place of the refused one.
TEST(ClassFolder, AStudentsFolderHoldingAClassmatesRecordIsReplaced) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("class");
    const Session first = run_session(room.run, room.ann, room.group, 002, "Ann Lee");
    ASSERT_EQ(first.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(first);
    const fs::path old = room.folder / "ANN_LE00";
    const fs::path planted = old / "course.fup";
    fs::remove(planted);
    std::ofstream(planted) << "a classmate's record";
    ASSERT_EQ(::chown(planted.c_str(), room.bob, room.bob), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    const std::string before = file_facts(planted.string());

    const Session s = run_session(room.run, room.ann, room.group, 002, "Ann Lee");
    EXPECT_EQ(s.top, "CPravettoView") << describe(s);
    ASSERT_EQ(s.ids(), std::vector<UINT>{kCannotWrite}) << describe(s);
    EXPECT_NE(s.boxes[0].second.find("ANN_LE00\\course.fup"), std::string::npos) << describe(s);
    EXPECT_FALSE(anonymous(room.run));
    EXPECT_EQ(read_all(room.folder / "LISTE.TXT"), "[Eleve]\r\nAnn Lee=ANN_LE01\r\n");
    EXPECT_EQ(read_all(room.folder / "SUIVI.SER").find("ANN_LE00"), std::string::npos);
    EXPECT_EQ(not_owned_by(room.folder / "ANN_LE01", room.ann), "");
    EXPECT_TRUE(fs::exists(room.folder / "ANN_LE01" / "course.fup"));
    EXPECT_EQ(file_facts(planted.string()), before);
}

// One student's creation cut short while it rewrites the class's list (the
// disk full once "SUIVI.SER" is written and "LISTE.TXT" not yet) leaves the
// list the other student made exactly as it was; that student is told the
// list cannot be written and works anonymously, and the next session makes
// the student. The list's files and their journal, made under the first
// student's umask, stay the group's to write.
TEST(ClassFolder, AListRewriteCutShortLeavesTheClasssListAsItWas) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("class-002");
    UnderBothUmasks(room, [&](mode_t mask) {
        const Session ann = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
        ASSERT_EQ(ann.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(ann);
        const std::string list = read_all(room.folder / "LISTE.TXT"), ser = read_all(room.folder / "SUIVI.SER");

        // The journal written and flushed, "SUIVI.SER" written, sized and
        // flushed: the sixth step writes "LISTE.TXT".
        const Session cut = run_session(room.run, room.bob, room.group, mask, "Bob Ray", [] {
            storage::testing::set_rewrite_step_hook([](int step) { return step == 6 ? ENOSPC : 0; });
        });
        EXPECT_EQ(cut.top, "CPravettoView") << describe(cut);
        // Then told the work will not be saved.
        ASSERT_EQ(cut.ids(), (std::vector<UINT>{kNewStudentQuestion, kCannotWrite, 4800})) << describe(cut);
        EXPECT_NE(cut.boxes[1].second.find("LISTE.TXT"), std::string::npos) << describe(cut);
        EXPECT_TRUE(anonymous(room.run));
        EXPECT_EQ(read_all(room.folder / "LISTE.TXT"), list);
        EXPECT_EQ(read_all(room.folder / "SUIVI.SER"), ser);
        EXPECT_FALSE(fs::exists(room.folder / "BOB_RA00"));

        const Session bob = run_session(room.run, room.bob, room.group, mask, "Bob Ray");
        EXPECT_EQ(bob.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(bob);
        EXPECT_FALSE(anonymous(room.run));
        const std::string both = read_all(room.folder / "LISTE.TXT");
        EXPECT_NE(both.find("\r\nAnn Lee=ANN_LE00\r\n"), std::string::npos) << both;
        EXPECT_NE(both.find("\r\nBob Ray=BOB_RA00\r\n"), std::string::npos) << both;
        const Session annAgain = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
        EXPECT_TRUE(annAgain.boxes.empty()) << describe(annAgain);
    });
}

}  // namespace
}  // namespace kestrova::test
