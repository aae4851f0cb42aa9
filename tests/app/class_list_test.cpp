// The list of a class's shared folder through the real program, run as
// students of the class's group (and one account outside it) under umask
// 002 and 022. The list's files are the whole group's to write: whatever a
// classmate does to them (holds them, leaves a rewrite cut short, sets
// their length far past their data, pads, forges or empties one) keeps no
// student waiting past the list's ten seconds, ends no program but through
// its close, drops no listed student, hands none a new folder in place of
// their own, and costs the class no more than the next creation, which
// sets the list right wherever one of its files reads whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/close_requests.h"
#include "platform/base/clock.h"
#include "platform/base/coll_map.h"
#include "platform/fs/archive.h"
#include "platform/fs/archive_collections.h"
#include "platform/fs/file.h"
#include "platform/fs/mem_file.h"
#include "platform/storage/safe_save.h"
#include "tests/support/classroom.h"
#include "tests/support/journal_record.h"
#include "tests/app/support/real_runs.h"
#include "tests/support/accounts.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

constexpr UINT kTrackingOff = 4800;
constexpr const char* kListFiles[] = {"LISTE.TXT", "SUIVI.SER", "SUIVI.OLD"};

// Ways a classmate can hold a file of the list (0 when held).
int HoldExclusively(const fs::path& file) {
    auto* held = new CFile;  // open until the holder ends
    return held->Open(CString(file.c_str()), CFile::modeReadWrite | CFile::shareExclusive) ? 0 : 1;
}
int HoldUnderFlock(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 0 : 1;
}
int HoldUnderWriteLock(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0 ? 0 : 1;
}
int HoldEveryListFile(const fs::path& folder) {
    int held = 0;
    for (const char* file : kListFiles) held |= HoldExclusively(folder / file);
    return held;
}

// The list's files as they stand (mode, owner and bytes of each).
std::string ListFacts(const fs::path& folder) {
    std::string out;
    for (const char* file : kListFiles) out += std::string(file) + " " + file_facts((folder / file).string()) + "\n";
    return out;
}

// The start of a file of the list, to show in a failure (some are padded
// to hundreds of kilobytes).
std::string Head(const std::string& bytes) { return bytes.size() > 200 ? bytes.substr(0, 200) + "..." : bytes; }

// The program-clock time a session spent between typing the name and the
// dialog's end.
uint64_t TimeToAccept(const Session& s) { return s.accepted_ms - s.named_ms; }

// Ann's creation when a classmate holds a file of the list: an open of the
// list's own kind (for itself alone; a write lock on the whole file, which
// that open's locks cannot share) is waited for 100 tries 100 ms apart on
// the program clock, then the student is told which file and works
// anonymously; a lock of a kind the list never takes (an flock) holds no
// one up. An account outside the group cannot even hold the file.
TEST(ClassList, AFileOfTheListHeldByAClassmateIsWaitedForTenSecondsAtMost) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("unused");
    struct Case {
        const char* what;
        const char* file;
        int (*hold)(const fs::path&);
        bool waited;
    } cases[] = {
        {"LISTE.TXT opened for itself alone", "LISTE.TXT", HoldExclusively, true},
        {"SUIVI.SER opened for itself alone", "SUIVI.SER", HoldExclusively, true},
        {"LISTE.TXT under a write lock of the whole file", "LISTE.TXT", HoldUnderWriteLock, true},
        {"LISTE.TXT under an flock", "LISTE.TXT", HoldUnderFlock, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (mode_t mask : {mode_t{002}, mode_t{022}}) {
            SCOPED_TRACE(std::string(c.what) + (mask == 002 ? ", umask 002" : ", umask 022"));
            room.use("class" + std::to_string(n++));
            const Session bob = run_session(room.run, room.bob, room.group, mask, "Bob Ray");
            ASSERT_EQ(bob.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(bob);
            const fs::path file = room.folder / c.file;
            EXPECT_NE(run_as(room.outsider, [&] { return c.hold(file); }), 0);
            HeldAs holder(room.bob, [&] { return c.hold(file); }, {room.group});
            ASSERT_EQ(holder.answer(), 0);

            const Session ann = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
            EXPECT_EQ(ann.exit_code, 0) << describe(ann);
            EXPECT_EQ(ann.top, "CPravettoView") << describe(ann);
            if (c.waited) {
                ASSERT_EQ(ann.ids(), (std::vector<UINT>{kNewStudentQuestion, kCannotWrite, kTrackingOff}))
                    << describe(ann);
                EXPECT_NE(ann.boxes[1].second.find(c.file), std::string::npos) << describe(ann);
                // The 99 waits between the 100 tries.
                EXPECT_EQ(ann.box_ms[1] - ann.box_ms[0], 9900u);
                EXPECT_TRUE(anonymous(room.run));
                EXPECT_FALSE(fs::exists(room.folder / "ANN_LE00"));
            } else {
                EXPECT_EQ(ann.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(ann);
                EXPECT_LT(ann.accepted_ms - ann.box_ms[0], 9900u);
                EXPECT_FALSE(anonymous(room.run));
                EXPECT_TRUE(fs::exists(room.folder / "ANN_LE00" / "course.fup"));
            }
            EXPECT_TRUE(holder.release());
        }
    }
}

// With the program's own SIGTERM handling: while a new student's start
// waits for "LISTE.TXT", held by a classmate, a SIGTERM ends the waiting
// there and the program as a close does, with nothing more said about the
// list. The tries' first pause lasts until the signal came, so the tries
// stop at it on any machine.
TEST(ClassList, ASignalWhileAStartWaitsForTheListEndsTheProgram) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("class-002");
    UnderBothUmasks(room, [&](mode_t mask) {
        const Session bob = run_session(room.run, room.bob, room.group, mask, "Bob Ray");
        ASSERT_EQ(bob.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(bob);
        const fs::path list = room.folder / "LISTE.TXT";
        HeldAs holder(room.bob, [&] { return HoldExclusively(list); }, {room.group});
        ASSERT_EQ(holder.answer(), 0);
        OpenCount opens(list);
        ASSERT_TRUE(opens.watching());
        // The child says through the pipe when its first pause waits.
        int paused[2];
        ASSERT_EQ(::pipe(paused), 0);
        int at_pause = -1;
        bool signalled = false;
        SessionSteps steps;
        steps.before = [&] {
            ::close(paused[0]);
            new app::CloseOnSignals;  // for the child's life
        };
        steps.asked = [&] {
            // The first move of the clock after the question is the tries' first pause.
            new PausesHeldUntilAClose([] { return true; },
                                      [&] { [[maybe_unused]] const ssize_t n = ::write(paused[1], "p", 1); });
        };
        steps.meanwhile = [&](pid_t pid) {
            ::close(paused[1]);
            pollfd p{paused[0], POLLIN, 0};
            char c = 0;
            if (::poll(&p, 1, 180000) == 1 && ::read(paused[0], &c, 1) == 1) {
                at_pause = opens.now();
                signalled = ::kill(pid, SIGTERM) == 0;
            } else {
                std::fprintf(stderr, "%s", thread_stacks(pid).c_str());
            }
            ::close(paused[0]);
        };
        const Session ann = run_session(room.run, room.ann, room.group, mask, "Ann Lee", steps);
        ASSERT_TRUE(signalled) << "the tries never paused: " << opens.now() << " opens; " << describe(ann);
        EXPECT_EQ(ann.exit_code, 0) << describe(ann);
        ASSERT_FALSE(ann.boxes.empty()) << describe(ann);
        EXPECT_EQ(ann.boxes[0].first, kNewStudentQuestion) << describe(ann);
        for (const auto& box : ann.boxes) EXPECT_NE(box.first, kCannotWrite) << describe(ann);
        // The lookup's read and the first try, and none after the signal.
        EXPECT_EQ(at_pause, 2);
        EXPECT_EQ(opens.now(), at_pause);
        EXPECT_FALSE(fs::exists(room.folder / "ANN_LE00" / "course.fup"));
        EXPECT_TRUE(holder.release());
    });
}

// A rewrite of the list cut short (Bob's creation killed once "LISTE.TXT"
// holds him, before its journal was emptied) is read by every lookup as
// the list it was before, the one the next creation puts back: lookups
// take no lock (a classmate holding every file of the list keeps no one
// waiting) and write nothing. Bob's next start makes him again, in the
// folder his cut creation made; a journal a classmate added a byte to
// keeps no one waiting either.
TEST(ClassList, LookupsReadTheListWithoutALockAndWriteNothing) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("class-002");
    UnderBothUmasks(room, [&](mode_t mask) {
        const Session ann = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
        ASSERT_EQ(ann.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(ann);
        // The journal written and flushed, "SUIVI.SER" written, sized and
        // flushed, "LISTE.TXT" written and sized: killed before its flush.
        run_session(room.run, room.bob, room.group, mask, "Bob Ray", [] {
            storage::testing::set_rewrite_step_hook([](int step) {
                if (step == 8) ::_exit(0);
                return 0;
            });
        });
        ASSERT_NE(read_all(room.folder / "LISTE.TXT").find("Bob Ray=BOB_RA00\r\n"), std::string::npos);
        ASSERT_GT(fs::file_size(room.folder / "SUIVI.OLD"), 0u);
        const std::string cut = ListFacts(room.folder);

        const auto at_once = [&](uid_t uid, const char* name, const char* folder) {
            SCOPED_TRACE(name);
            const Session s = run_session(room.run, uid, room.group, mask, name);
            EXPECT_TRUE(s.boxes.empty()) << describe(s);
            EXPECT_LT(TimeToAccept(s), 9900u);
            EXPECT_FALSE(anonymous(room.run));
            EXPECT_TRUE(fs::exists(room.folder / folder / "course.fup"));
        };
        {
            HeldAs holder(room.bob, [&] { return HoldEveryListFile(room.folder); }, {room.group});
            ASSERT_EQ(holder.answer(), 0);
            at_once(room.ann, "Ann Lee", "ANN_LE00");
            EXPECT_EQ(ListFacts(room.folder), cut);
            EXPECT_TRUE(holder.release());
        }
        at_once(room.ann, "Ann Lee", "ANN_LE00");
        EXPECT_EQ(ListFacts(room.folder), cut);

        // Not in the list as it was: made again, under the lock, after the
        // list was put back.
        const Session bobAgain = run_session(room.run, room.bob, room.group, mask, "Bob Ray");
        EXPECT_EQ(bobAgain.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(bobAgain);
        EXPECT_TRUE(fs::exists(room.folder / "BOB_RA00" / "course.fup"));
        const std::string both = read_all(room.folder / "LISTE.TXT");
        EXPECT_NE(both.find("\r\nAnn Lee=ANN_LE00\r\n"), std::string::npos) << both;
        EXPECT_NE(both.find("\r\nBob Ray=BOB_RA00\r\n"), std::string::npos) << both;
        EXPECT_EQ(fs::file_size(room.folder / "SUIVI.OLD"), 0u);

        ASSERT_EQ(run_as(room.bob, [&] { return std::ofstream(room.folder / "SUIVI.OLD", std::ios::app) << 'x' ? 0 : 1; },
                         {room.group}),
                  0);
        HeldAs holder(room.bob, [&] { return HoldEveryListFile(room.folder); }, {room.group});
        ASSERT_EQ(holder.answer(), 0);
        at_once(room.ann, "Ann Lee", "ANN_LE00");
        at_once(room.bob, "Bob Ray", "BOB_RA00");
        EXPECT_TRUE(holder.release());
    });
}

// A classmate sets the length of a file of the list far past its data (a
// terabyte, costing no disk). No file that long is read past a class's
// length, and no program ends but through its close: a listed student
// still gets her own folder at once (a lookup reads such a "LISTE.TXT" as
// its lines up to that length), and the next creation sets the file right
// from what the other one holds.
TEST(ClassList, AFileOfTheListMadeATerabyteLongIsSetRightByTheNextCreation) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("unused");
    int n = 0;
    for (const char* file : kListFiles) {
        for (mode_t mask : {mode_t{002}, mode_t{022}}) {
            SCOPED_TRACE(std::string(file) + (mask == 002 ? ", umask 002" : ", umask 022"));
            room.use("class" + std::to_string(n++));
            const Session first = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
            ASSERT_EQ(first.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(first);
            const fs::path path = room.folder / file;
            ASSERT_EQ(run_as(room.bob, [&] { return ::truncate(path.c_str(), off_t{1} << 40); }, {room.group}), 0);

            const Session ann = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
            EXPECT_EQ(ann.exit_code, 0) << describe(ann);
            EXPECT_TRUE(ann.boxes.empty()) << describe(ann);
            EXPECT_FALSE(anonymous(room.run));
            EXPECT_TRUE(fs::exists(room.folder / "ANN_LE00" / "course.fup"));
            EXPECT_FALSE(fs::exists(room.folder / "ANN_LE01"));

            const Session bob = run_session(room.run, room.bob, room.group, mask, "Bob Ray");
            EXPECT_EQ(bob.exit_code, 0) << describe(bob);
            EXPECT_EQ(bob.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(bob);
            EXPECT_FALSE(anonymous(room.run));
            EXPECT_LT(fs::file_size(path), 100u);
            const std::string list = read_all(room.folder / "LISTE.TXT");
            EXPECT_NE(list.find("\r\nAnn Lee=ANN_LE00\r\n"), std::string::npos) << Head(list);
            EXPECT_NE(list.find("\r\nBob Ray=BOB_RA00\r\n"), std::string::npos) << Head(list);
            for (auto [uid, name] : {std::pair{room.ann, "Ann Lee"}, std::pair{room.bob, "Bob Ray"}}) {
                const Session again = run_session(room.run, uid, room.group, mask, name);
                EXPECT_TRUE(again.boxes.empty()) << name << ": " << describe(again);
            }
        }
    }
}

std::string ArchivedMap(const std::vector<std::pair<const char*, const char*>>& entries) {
    CMapStringToString map(10);
    for (const auto& [folder, name] : entries) map[folder] = name;
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store);
        SerializeCollection(ar, map);
        ar.Close();
    }
    std::string bytes(memory.GetLength(), '\0');
    memory.SeekToBegin();
    memory.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// What a classmate can write as a file of the list.
int WriteAs(uid_t uid, gid_t group, const fs::path& path, const std::string& bytes,
            std::ios::openmode mode = std::ios::trunc) {
    return run_as(uid,
                  [&] {
                      std::ofstream out(path, std::ios::binary | mode);
                      out << bytes;
                      return out ? 0 : 1;
                  },
                  {group});
}

// The list's files as the README has the administrator make them: root's,
// the class's group's, 0660, empty.
void MakeListFilesAsTheAdministrator(Classroom& room) {
    for (const char* file : kListFiles) {
        const fs::path path = room.folder / file;
        std::ofstream{path};
        ASSERT_EQ(::chown(path.c_str(), 0, room.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    }
}

// Ann and Bob, listed, start with no box and work in their own folders;
// neither gets a second one.
void ExpectAnnAndBobInTheirOwnFolders(Classroom& room, mode_t mask) {
    for (auto [uid, name, folder] :
         {std::tuple{room.ann, "Ann Lee", "ANN_LE00"}, std::tuple{room.bob, "Bob Ray", "BOB_RA00"}}) {
        const Session s = run_session(room.run, uid, room.group, mask, name);
        EXPECT_TRUE(s.boxes.empty()) << name << ": " << describe(s);
        EXPECT_FALSE(anonymous(room.run));
        EXPECT_TRUE(fs::exists(room.folder / folder / "course.fup"));
    }
    EXPECT_FALSE(fs::exists(room.folder / "ANN_LE01"));
    EXPECT_FALSE(fs::exists(room.folder / "BOB_RA01"));
}

// A classmate empties "SUIVI.SER", writes back an older copy of it (Ann
// alone, before Bob came), or writes it with Ann left out, beside a
// "LISTE.TXT" that lists Ann and Bob. "SUIVI.SER" loses nothing it holds
// when it takes in the students only "LISTE.TXT" lists: the next creation
// does, and no one is dropped. One cut inside an entry does not read: what
// it held past the cut is nowhere, so it is refused, never written, and the
// listed students keep their folders.
TEST(ClassList, NoRewriteDropsAStudentTheListHolds) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("unused");
    const std::string both = ArchivedMap({{"ANN_LE00", "Ann Lee"}, {"BOB_RA00", "Bob Ray"}});
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"emptied", "", false},
        {"an older copy holding Ann alone", ArchivedMap({{"ANN_LE00", "Ann Lee"}}), false},
        {"holding Bob alone", ArchivedMap({{"BOB_RA00", "Bob Ray"}}), false},
        {"cut inside its last entry", both.substr(0, both.size() - 3), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (mode_t mask : {mode_t{002}, mode_t{022}}) {
            SCOPED_TRACE(std::string(c.what) + (mask == 002 ? ", umask 002" : ", umask 022"));
            room.use("class" + std::to_string(n++));
            for (auto [uid, name] : {std::pair{room.ann, "Ann Lee"}, std::pair{room.bob, "Bob Ray"}}) {
                const Session s = run_session(room.run, uid, room.group, mask, name);
                ASSERT_EQ(s.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(s);
            }
            const std::string list = read_all(room.folder / "LISTE.TXT");
            const fs::path ser = room.folder / "SUIVI.SER";
            ASSERT_EQ(WriteAs(room.bob, room.group, ser, c.bytes), 0);

            const Session cy = run_session(room.run, room.bob, room.group, mask, "Cy Ode");
            if (c.refused) {
                ASSERT_EQ(cy.ids(), (std::vector<UINT>{kNewStudentQuestion, kCannotWrite, kTrackingOff}))
                    << describe(cy);
                EXPECT_NE(cy.boxes[1].second.find("SUIVI.SER"), std::string::npos) << describe(cy);
                EXPECT_TRUE(anonymous(room.run));
                EXPECT_EQ(read_all(room.folder / "LISTE.TXT"), list);
                EXPECT_EQ(read_all(ser), c.bytes);
            } else {
                EXPECT_EQ(cy.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(cy);
                EXPECT_TRUE(fs::exists(room.folder / "CY_ODE00" / "course.fup"));
                const std::string kept = read_all(ser), listed = read_all(room.folder / "LISTE.TXT");
                for (const char* entry : {"Ann Lee=ANN_LE00", "Bob Ray=BOB_RA00", "Cy Ode=CY_ODE00"}) {
                    EXPECT_NE(listed.find(std::string("\r\n") + entry + "\r\n"), std::string::npos) << Head(listed);
                    const std::string_view e(entry);
                    const size_t eq = e.find('=');
                    EXPECT_NE(kept.find(std::string(e.substr(eq + 1))), std::string::npos) << entry;
                    EXPECT_NE(kept.find(std::string(e.substr(0, eq))), std::string::npos) << entry;
                }
                EXPECT_EQ(listed.size(), std::string("[Eleve]\r\nAnn Lee=ANN_LE00\r\nBob Ray=BOB_RA00\r\n"
                                                     "Cy Ode=CY_ODE00\r\n")
                                             .size())
                    << Head(listed);
            }

            ExpectAnnAndBobInTheirOwnFolders(room, mask);
        }
    }
}

// A classmate damages "LISTE.TXT" or the journal beside it, a file the
// whole group may write; Ann and Bob are listed. It costs the class no
// more than the next creation: a listed student keeps her own folder at
// her next start, and a classmate's creation sets the list right from
// "SUIVI.SER" (a journal no rewrite wrote is set aside, not put back); no
// student is refused for good, none gets a second folder.
TEST(ClassList, ADamagedListCostsTheClassNoMoreThanTheNextCreation) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("unused");
    const std::string padding = ";" + std::string(600000, 'x') + "\r\n";
    struct Case {
        const char* what;
        const char* file;
        std::function<std::string(const std::string& list, const std::string& ser)> bytes;
        // Ann's boxes at her first start after it, before any creation.
        std::vector<UINT> annFirst;
        // The list's files made beforehand by the administrator (README).
        bool administrators;
    } cases[] = {
        {"LISTE.TXT padded past any class's length by a comment line", "LISTE.TXT",
         [&](const std::string& list, const std::string&) { return list + padding; }, {}, false},
        {"LISTE.TXT the administrator made, padded", "LISTE.TXT",
         [&](const std::string& list, const std::string&) { return list + padding; }, {}, true},
        // Her line sends her to Bob's folder, which stays his; "SUIVI.SER"
        // holds her own, and the lookup follows it, as the list will.
        {"LISTE.TXT with a line sending Ann to Bob's folder first", "LISTE.TXT",
         [](const std::string& list, const std::string&) {
             return "[Eleve]\r\nAnn Lee=BOB_RA00\r\n" + list.substr(std::string("[Eleve]\r\n").size());
         },
         {}, false},
        {"a journal holding a LISTE.TXT past any class's length", "SUIVI.OLD",
         [&](const std::string&, const std::string& ser) {
             return kestrova::test::JournalRecord({{"SUIVI.SER", ser}, {"LISTE.TXT", "[Eleve]\r\n" + padding}});
         },
         {}, false},
        {"a journal longer than any rewrite writes", "SUIVI.OLD",
         [](const std::string&, const std::string&) { return std::string(1048623, 'j'); }, {}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (mode_t mask : {mode_t{002}, mode_t{022}}) {
            SCOPED_TRACE(std::string(c.what) + (mask == 002 ? ", umask 002" : ", umask 022"));
            room.use("class" + std::to_string(n++));
            if (c.administrators) {
                ASSERT_NO_FATAL_FAILURE(MakeListFilesAsTheAdministrator(room));
            }
            for (auto [uid, name] : {std::pair{room.ann, "Ann Lee"}, std::pair{room.bob, "Bob Ray"}}) {
                const Session s = run_session(room.run, uid, room.group, mask, name);
                ASSERT_EQ(s.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(s);
            }
            const std::string ser = read_all(room.folder / "SUIVI.SER");
            ASSERT_EQ(WriteAs(room.bob, room.group, room.folder / c.file,
                              c.bytes(read_all(room.folder / "LISTE.TXT"), ser)),
                      0);

            const Session ann = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
            EXPECT_EQ(ann.exit_code, 0) << describe(ann);
            EXPECT_EQ(ann.ids(), c.annFirst) << describe(ann);
            EXPECT_EQ(anonymous(room.run), c.annFirst.size() > 1) << describe(ann);

            const Session cy = run_session(room.run, room.bob, room.group, mask, "Cy Ode");
            EXPECT_EQ(cy.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(cy);
            EXPECT_TRUE(fs::exists(room.folder / "CY_ODE00" / "course.fup"));
            EXPECT_EQ(fs::file_size(room.folder / "SUIVI.OLD"), 0u);
            const std::string list = read_all(room.folder / "LISTE.TXT");
            EXPECT_EQ(list.size(), std::string("[Eleve]\r\nAnn Lee=ANN_LE00\r\nBob Ray=BOB_RA00\r\nCy Ode=CY_ODE00\r\n")
                                       .size())
                << Head(list);
            for (const char* line : {"\r\nAnn Lee=ANN_LE00\r\n", "\r\nBob Ray=BOB_RA00\r\n", "\r\nCy Ode=CY_ODE00\r\n"})
                EXPECT_NE(list.find(line), std::string::npos) << Head(list);

            ExpectAnnAndBobInTheirOwnFolders(room, mask);
            if (c.administrators) {
                struct stat st {};
                ASSERT_EQ(::lstat((room.folder / c.file).c_str(), &st), 0);
                EXPECT_EQ(st.st_uid, 0u);
            }
        }
    }
}

// The start of a file (at most `n` bytes), without waiting on a file that
// is not a plain one: "" when it is not.
std::string FileStart(const fs::path& path, size_t n = 4096) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    std::ifstream in(path, std::ios::binary);
    std::string out(n, '\0');
    in.read(out.data(), static_cast<std::streamsize>(n));
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
}

// What a file of the list is (its kind, owner, names, length and start),
// read no further than its first bytes.
std::string BoundedFacts(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "none";
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_nlink) + " " +
           std::to_string(st.st_size) + ":" + FileStart(path);
}

// What a classmate does to the class folder, as Bob (0 when done).
using Damage = std::function<int(const fs::path& folder)>;

int Padded(const fs::path& folder) {
    std::ofstream out(folder / "LISTE.TXT", std::ios::binary | std::ios::app);
    out << ";" << std::string(600000, 'x') << "\r\n";
    return out ? 0 : 1;
}
int Sparse(const fs::path& folder) { return ::truncate((folder / "LISTE.TXT").c_str(), off_t{1} << 40); }
int Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return out ? 0 : 1;
}
// "SUIVI.SER" as the class made it, cut inside its last entry.
int CutSer(const fs::path& folder) {
    const std::string ser = read_all(folder / "SUIVI.SER");
    return ser.size() > 3 ? Write(folder / "SUIVI.SER", ser.substr(0, ser.size() - 3)) : 1;
}
// A file of Bob's the whole group may write, that the journal is made to
// name: no start may write it.
constexpr char kBait[] = "bait";
int MakeBait(const fs::path& folder) {
    if (Write(folder / kBait, "bait") != 0) return 1;
    return ::chmod((folder / kBait).c_str(), 0660);
}
int JournalAs(const fs::path& folder, const std::function<int(const char*)>& make) {
    const fs::path journal = folder / "SUIVI.OLD";
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT) return 1;
    return make(journal.c_str());
}
int JournalLink(const fs::path& folder) {
    return MakeBait(folder) || JournalAs(folder, [&](const char* j) { return ::symlink((folder / kBait).c_str(), j); });
}
int JournalDangling(const fs::path& folder) {
    return JournalAs(folder, [&](const char* j) { return ::symlink((folder / "nothing").c_str(), j); });
}
int JournalHardLink(const fs::path& folder) {
    return MakeBait(folder) || JournalAs(folder, [&](const char* j) { return ::link((folder / kBait).c_str(), j); });
}
int JournalFifo(const fs::path& folder) {
    return JournalAs(folder, [](const char* j) { return ::mkfifo(j, 0660); });
}
int JournalFolder(const fs::path& folder) {
    return JournalAs(folder, [](const char* j) { return ::mkdir(j, 0770); });
}
// A line put first in "LISTE.TXT".
Damage FirstLine(const char* line) {
    return [line](const fs::path& f) {
        const std::string list = read_all(f / "LISTE.TXT");
        return Write(f / "LISTE.TXT", "[Eleve]\r\n" + std::string(line) + "\r\n" +
                                          list.substr(std::string("[Eleve]\r\n").size()));
    };
}
Damage SerAs(const std::string& bytes) {
    return [bytes](const fs::path& f) { return Write(f / "SUIVI.SER", bytes); };
}
int EmptySer(const fs::path& folder) { return Write(folder / "SUIVI.SER", ""); }
Damage Both(Damage a, Damage b) {
    return [a, b](const fs::path& folder) { return a(folder) || b(folder); };
}
// A folder of Bob's, his alone as a student's folder is hers unless
// `mode` says otherwise; `record`: holding a record of his, as a
// student's holds hers.
Damage Planted(const char* name, bool record = false, mode_t mode = 0700) {
    return [name, record, mode](const fs::path& f) {
        if (::mkdir((f / name).c_str(), 0700) != 0 || ::chmod((f / name).c_str(), mode) != 0) return 1;
        return record ? Write(f / name / "course.fup", "a record of Bob's") : 0;
    };
}
// A link of Bob's to her folder.
Damage PlantedLink(const char* name, const char* to) {
    return [name, to](const fs::path& f) { return ::symlink((f / to).c_str(), (f / name).c_str()); };
}
// A whole journal record, as a rewrite cut short leaves one, of a list
// that sends Ann to a folder Bob made.
std::string ForgedJournal() {
    return JournalRecord({{"SUIVI.SER", ArchivedMap({{"ANN_LE01", "Ann Lee"}, {"BOB_RA00", "Bob Ray"}})},
                          {"LISTE.TXT", "[Eleve]\r\nAnn Lee=ANN_LE01\r\nBob Ray=BOB_RA00\r\n"}});
}
// The journal holding that record under a second name, as a link to a
// file of Bob's holding it, or writable by Bob alone: no creation by
// another account can use it, or put it back.
int ForgedJournalWithASecondName(const fs::path& f) {
    return Planted("ANN_LE01")(f) || Write(f / "SUIVI.OLD", ForgedJournal()) ||
           ::link((f / "SUIVI.OLD").c_str(), (f / ".j").c_str());
}
int JournalLinkToAForgedRecord(const fs::path& f) {
    return Planted("ANN_LE01")(f) || Write(f / kBait, ForgedJournal()) || ::chmod((f / kBait).c_str(), 0660) ||
           JournalAs(f, [&](const char* j) { return ::symlink((f / kBait).c_str(), j); });
}
int ForgedJournalOnlyBobCanWrite(const fs::path& f) {
    return Planted("ANN_LE01")(f) || Write(f / "SUIVI.OLD", ForgedJournal()) ||
           ::chmod((f / "SUIVI.OLD").c_str(), 0644);
}

// What the next new student's creation does after the damage.
enum class Next {
    heals,       // the list is set right: both files hold the three students
    refusesSer,  // "SUIVI.SER" is named, the list left as it is
    refusesJournal,
    refusesList,  // "LISTE.TXT" is named: its lines do not tell whose a folder is
};

// Ann's folder given up before the damage, as her start gives it up: left
// open to the group (as an older version could leave it), or holding a
// file of Bob's put in while it was open. She works in ANN_LE01 since.
void GiveUpHerFolder(Classroom& room, mode_t mask, bool bobsFile) {
    const fs::path old = room.folder / "ANN_LE00";
    ASSERT_EQ(::chmod(old.c_str(), 02770), 0);
    if (bobsFile) {
        ASSERT_EQ(WriteAs(room.bob, room.group, old / "planted", "x"), 0);
        ASSERT_EQ(::chmod(old.c_str(), 02700), 0);
    }
    const Session s = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
    ASSERT_EQ(s.ids(), std::vector<UINT>{kCannotWrite}) << describe(s);
    ASSERT_TRUE(fs::exists(room.folder / "ANN_LE01" / "course.fup"));
}
void GiveUpHerOpenFolder(Classroom& room, mode_t mask) { GiveUpHerFolder(room, mask, false); }
void GiveUpHerFolderHoldingBobsFile(Classroom& room, mode_t mask) { GiveUpHerFolder(room, mask, true); }

// The folders in the class's folder but `but`, each with its owner: a
// student given a second folder, or a folder made or taken, shows here.
std::string Folders(const fs::path& folder, const std::string& but = "") {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        struct stat st {};
        const std::string name = e.path().filename().string();
        if (name != but && ::lstat(e.path().c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            out.push_back(name + ":" + std::to_string(st.st_uid));
    }
    std::sort(out.begin(), out.end());
    std::string joined;
    for (const std::string& f : out) joined += f + " ";
    return joined;
}

struct ListDamage {
    const char* what;
    Damage damage;
    // The boxes of a listed student's start after it, until the list is
    // set right.
    std::vector<UINT> listed;
    Next next;
    // The list's files made beforehand by the administrator (README).
    bool administrators = false;
    // Done once Ann and Bob are listed, before the damage.
    void (*prepare)(Classroom&, mode_t) = nullptr;
    // The folder Ann works in, once `prepare` is done.
    const char* annFolder = "ANN_LE00";
    // Done by Bob once Ann and Bob have each started after the damage.
    Damage later = nullptr;
};

const ListDamage kListDamages[] = {
    {"padded_list_ser_emptied", Both(Padded, EmptySer), {}, Next::heals},
    {"sparse_list_ser_emptied", Both(Sparse, EmptySer), {}, Next::heals},
    {"padded_list_ser_emptied_administrators_files", Both(Padded, EmptySer), {}, Next::heals, true},
    {"padded_list_ser_of_no_one", Both(Padded, SerAs(ArchivedMap({}))), {}, Next::heals},
    {"sparse_list_ser_of_no_one", Both(Sparse, SerAs(ArchivedMap({}))), {}, Next::heals},
    {"padded_list_ser_garbage", Both(Padded, SerAs("\x07garbage\xff\xff")), {}, Next::refusesSer},
    {"sparse_list_ser_garbage", Both(Sparse, SerAs("\x07garbage\xff\xff")), {}, Next::refusesSer},
    {"sparse_list_ser_garbage_administrators_files", Both(Sparse, SerAs("\x07garbage\xff\xff")), {},
     Next::refusesSer, true},
    {"padded_list_ser_cut", Both(Padded, CutSer), {}, Next::refusesSer},
    {"sparse_list_ser_cut", Both(Sparse, CutSer), {}, Next::refusesSer},
    {"padded_list_journal_link", Both(Padded, JournalLink), {}, Next::refusesJournal},
    {"sparse_list_journal_link", Both(Sparse, JournalLink), {}, Next::refusesJournal},
    {"padded_list_journal_dangling_link", Both(Padded, JournalDangling), {}, Next::refusesJournal},
    {"sparse_list_journal_dangling_link", Both(Sparse, JournalDangling), {}, Next::refusesJournal},
    {"padded_list_journal_hard_link", Both(Padded, JournalHardLink), {}, Next::refusesJournal},
    {"sparse_list_journal_hard_link", Both(Sparse, JournalHardLink), {}, Next::refusesJournal},
    {"padded_list_journal_fifo", Both(Padded, JournalFifo), {}, Next::refusesJournal},
    {"sparse_list_journal_fifo", Both(Sparse, JournalFifo), {}, Next::refusesJournal},
    {"padded_list_journal_folder", Both(Padded, JournalFolder), {}, Next::refusesJournal},
    {"sparse_list_journal_folder", Both(Sparse, JournalFolder), {}, Next::refusesJournal},
    // Ann's line gone from the lookups' copy: she answers the question, and
    // the creation hands her the folder "SUIVI.SER" holds for her, though
    // it cannot write the list through the journal.
    {"list_emptied_journal_link", Both([](auto f) { return Write(f / "LISTE.TXT", ""); }, JournalLink),
     {kNewStudentQuestion}, Next::refusesJournal},
    // A first line sending Ann to a folder no one has: she keeps working in
    // her own, which is the one the list is set right with.
    {"list_first_line_a_new_folder", FirstLine("Ann Lee=ANN_LE01"), {}, Next::heals},
    // The same beside an emptied "SUIVI.SER": of her two lines, the one of
    // the folder that is there holds.
    {"list_first_line_a_new_folder_ser_emptied", Both(FirstLine("Ann Lee=ANN_LE01"), EmptySer), {}, Next::heals},
    // A first line sending Ann to Bob's folder, "SUIVI.SER" emptied: of the
    // two lines of Bob's folder and of Ann's name, each student's own holds.
    {"list_first_line_bobs_folder_ser_emptied", Both(FirstLine("Ann Lee=BOB_RA00"), EmptySer), {}, Next::heals},
    // Bob makes a folder of Ann's name's form, puts a line sending her to
    // it first and empties "SUIVI.SER" (or writes it of no one, or as an
    // older copy without her). No account but hers can look into her
    // folder, so nothing tells another account which of the two folders
    // is hers: her own start takes the one that is hers, and the new
    // student's creation leaves the list as it is, LISTE.TXT named.
    {"list_first_line_a_planted_folder_ser_emptied",
     Both(Planted("ANN_LE01"), Both(FirstLine("Ann Lee=ANN_LE01"), EmptySer)), {}, Next::refusesList},
    {"list_first_line_a_planted_folder_ser_of_no_one",
     Both(Planted("ANN_LE01"), Both(FirstLine("Ann Lee=ANN_LE01"), SerAs(ArchivedMap({})))), {},
     Next::refusesList},
    {"list_first_line_a_planted_folder_ser_without_her",
     Both(Planted("ANN_LE01"), Both(FirstLine("Ann Lee=ANN_LE01"), SerAs(ArchivedMap({{"BOB_RA00", "Bob Ray"}})))),
     {}, Next::refusesList},
    {"list_first_line_a_planted_folder_holding_a_record_ser_emptied",
     Both(Planted("ANN_LE01", true), Both(FirstLine("Ann Lee=ANN_LE01"), EmptySer)), {}, Next::refusesList},
    // A folder the group can write, or a link, is no student's folder:
    // her line holds.
    {"list_first_line_a_planted_folder_open_to_the_group_ser_emptied",
     Both(Planted("ANN_LE01", false, 02770), Both(FirstLine("Ann Lee=ANN_LE01"), EmptySer)), {}, Next::heals},
    {"list_first_line_a_planted_link_to_her_folder_ser_emptied",
     Both(PlantedLink("ANN_LE01", "ANN_LE00"), Both(FirstLine("Ann Lee=ANN_LE01"), EmptySer)), {}, Next::heals},
    // The same with her name typed after two blanks: a folder of that form.
    {"list_first_line_blanks_before_her_name_a_planted_folder_ser_emptied",
     Both(Planted("_ANN_L00"), Both(FirstLine("  Ann Lee=_ANN_L00"), EmptySer)), {}, Next::refusesList},
    // A name of hers and a byte of 0x80 or more, which makes no letter of
    // a folder name: two names of one folder.
    {"list_first_line_a_name_sharing_her_folder_ser_emptied",
     Both(FirstLine("Ann Lee\xe9=ANN_LE00"), EmptySer), {}, Next::refusesList},
    // The line of a folder of hers she was moved out of: one left open to
    // the group is no student's folder, and her line holds; one closed
    // again, holding a file of Bob's, only she can tell from her own.
    {.what = "list_first_line_her_given_up_open_folder_ser_emptied",
     .damage = Both(FirstLine("Ann Lee=ANN_LE00"), EmptySer),
     .listed = {},
     .next = Next::heals,
     .prepare = GiveUpHerOpenFolder,
     .annFolder = "ANN_LE01"},
    {.what = "list_first_line_her_given_up_folder_holding_bobs_file_ser_emptied",
     .damage = Both(FirstLine("Ann Lee=ANN_LE00"), EmptySer),
     .listed = {},
     .next = Next::refusesList,
     .prepare = GiveUpHerFolderHoldingBobsFile,
     .annFolder = "ANN_LE01"},
    // The line's folder made only once Ann has started and written her
    // record in her own: the creation after forgets her folder no more.
    {.what = "list_first_line_a_folder_planted_after_her_start_ser_emptied",
     .damage = Both(FirstLine("Ann Lee=ANN_LE01"), EmptySer),
     .listed = {},
     .next = Next::refusesList,
     .later = Planted("ANN_LE01")},
    // A whole journal record sending Ann to a folder Bob made, in a
    // journal no creation of another account can use: no lookup reads it.
    {"journal_forged_record_with_a_second_name_administrators_files", ForgedJournalWithASecondName, {},
     Next::refusesJournal, true},
    {"journal_forged_record_with_a_second_name", ForgedJournalWithASecondName, {}, Next::refusesJournal},
    {"journal_link_to_a_forged_record", JournalLinkToAForgedRecord, {}, Next::refusesJournal},
    {"journal_forged_record_only_bob_can_write", ForgedJournalOnlyBobCanWrite, {}, Next::refusesJournal},
};

// Damages by a classmate, some two at once, where the class's folder was
// prepared by the administrator or not (Bob made the list's files, so he
// may replace them): every listed student still reaches her own folder at
// her first start, and no one gets a second folder; a new student's
// creation (Cy's, a third account of the group) sets the list right where
// "SUIVI.SER" or the lines up to "LISTE.TXT"'s bound tell the class, and
// where they cannot be written or do not tell whose a folder is, she is
// told which file and works anonymously, nothing written through a link.
class ListDamages : public ::testing::TestWithParam<ListDamage> {};
void PrintTo(const ListDamage& c, std::ostream* out) { *out << c.what; }

TEST_P(ListDamages, LeaveEveryListedStudentHerOwnFolder) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const ListDamage& c = GetParam();
    Classroom room("unused");
    for (mode_t mask : {mode_t{002}, mode_t{022}}) {
        SCOPED_TRACE(mask == 002 ? "umask 002" : "umask 022");
        room.use(mask == 002 ? "class-002" : "class-022");
        if (c.administrators) {
            ASSERT_NO_FATAL_FAILURE(MakeListFilesAsTheAdministrator(room));
        }
        for (auto [uid, name] : {std::pair{room.bob, "Bob Ray"}, std::pair{room.ann, "Ann Lee"}}) {
            const Session s = run_session(room.run, uid, room.group, mask, name);
            ASSERT_EQ(s.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(s);
        }
        if (c.prepare) {
            ASSERT_NO_FATAL_FAILURE(c.prepare(room, mask));
        }
        ASSERT_EQ(run_as(room.bob, [&] { return c.damage(room.folder); }, {room.group}), 0);
        const auto listFacts = [&] {
            std::string now;
            for (const char* file : {"LISTE.TXT", "SUIVI.SER", "SUIVI.OLD", kBait})
                now += std::string(file) + " " + BoundedFacts(room.folder / file) + "\n";
            return now;
        };
        const std::string facts = listFacts();
        std::string folders = Folders(room.folder);
        // An account outside the class reaches no student's folder by the
        // damaged list, and changes nothing.
        const Session eve = run_session(room.run, room.outsider, static_cast<gid_t>(room.outsider), mask, "Ann Lee");
        EXPECT_EQ(eve.ids(), (std::vector<UINT>{kNewStudentQuestion, kCannotWrite, kTrackingOff})) << describe(eve);
        EXPECT_TRUE(anonymous(room.run));
        // Not shown when they differ: hundreds of kilobytes.
        EXPECT_TRUE(listFacts() == facts);

        // Ann and Bob, each in her own folder; neither gets a second one,
        // and no folder is made or taken but the new student's.
        const auto listedInTheirOwnFolders = [&](const std::vector<UINT>& boxes) {
            for (auto [uid, name, folder] :
                 {std::tuple{room.ann, "Ann Lee", c.annFolder}, std::tuple{room.bob, "Bob Ray", "BOB_RA00"}}) {
                const Session s = run_session(room.run, uid, room.group, mask, name);
                EXPECT_EQ(s.exit_code, 0) << name << ": " << describe(s);
                EXPECT_EQ(s.ids(), boxes) << name << ": " << describe(s);
                EXPECT_FALSE(anonymous(room.run)) << name;
                EXPECT_TRUE(fs::exists(room.folder / folder / "course.fup")) << name;
            }
            EXPECT_EQ(Folders(room.folder, "CY_ODE00"), folders);
        };
        listedInTheirOwnFolders(c.listed);
        if (c.later) {
            ASSERT_EQ(run_as(room.bob, [&] { return c.later(room.folder); }, {room.group}), 0);
            folders = Folders(room.folder);
        }

        const Session cy = run_session(room.run, room.cy, room.group, mask, "Cy Ode");
        EXPECT_EQ(cy.exit_code, 0) << describe(cy);
        if (c.next == Next::heals) {
            EXPECT_EQ(cy.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(cy);
            EXPECT_TRUE(fs::exists(room.folder / "CY_ODE00" / "course.fup"));
            const std::string list = FileStart(room.folder / "LISTE.TXT");
            const std::string ann = std::string("Ann Lee=") + c.annFolder;
            EXPECT_EQ(fs::file_size(room.folder / "LISTE.TXT"),
                      ("[Eleve]\r\n" + ann + "\r\nBob Ray=BOB_RA00\r\nCy Ode=CY_ODE00\r\n").size())
                << Head(list);
            const std::string kept = FileStart(room.folder / "SUIVI.SER");
            for (const std::string& entry : {ann, std::string("Bob Ray=BOB_RA00"), std::string("Cy Ode=CY_ODE00")}) {
                EXPECT_NE(list.find("\r\n" + entry + "\r\n"), std::string::npos) << Head(list);
                EXPECT_NE(kept.find(entry.substr(0, entry.find('='))), std::string::npos) << entry;
                EXPECT_NE(kept.find(entry.substr(entry.find('=') + 1)), std::string::npos) << entry;
            }
        } else {
            const char* named = c.next == Next::refusesSer       ? "SUIVI.SER"
                                : c.next == Next::refusesJournal ? "SUIVI.OLD"
                                                                 : "LISTE.TXT";
            ASSERT_EQ(cy.ids(), (std::vector<UINT>{kNewStudentQuestion, kCannotWrite, kTrackingOff})) << describe(cy);
            EXPECT_NE(cy.boxes[1].second.find(named), std::string::npos) << describe(cy);
            EXPECT_TRUE(anonymous(room.run));
            EXPECT_FALSE(fs::exists(room.folder / "CY_ODE00"));
            EXPECT_TRUE(listFacts() == facts);
        }
        EXPECT_FALSE(fs::exists(room.folder / "nothing"));
        listedInTheirOwnFolders(c.next == Next::heals ? std::vector<UINT>{} : c.listed);
        for (const char* file : kListFiles) {
            struct stat st {};
            if (c.administrators && ::lstat((room.folder / file).c_str(), &st) == 0) {
                EXPECT_EQ(st.st_uid, 0u) << file;
            }
        }
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(ClassList, ListDamages, ::testing::ValuesIn(kListDamages),
                         [](const ::testing::TestParamInfo<ListDamage>& info) { return std::string(info.param.what); });

// What a classmate can still do on purpose: a "SUIVI.SER" that reads as a
// list, or a journal record the next creation puts back into it, is the
// list, and sends Ann to a folder Bob made. She is told that folder cannot
// be written and works anonymously; nothing is written into his folder,
// and her own record stays as it was.
TEST(ClassList, AListThatReadsAsOneSendsANameWhereItSaysAndReachesNoRecord) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("unused");
    const std::string ser = ArchivedMap({{"ANN_LE01", "Ann Lee"}, {"BOB_RA00", "Bob Ray"}});
    const std::string list = "[Eleve]\r\nAnn Lee=ANN_LE01\r\nBob Ray=BOB_RA00\r\n";
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
    } cases[] = {
        {"SUIVI.SER", "SUIVI.SER", ser},
        {"a journal record", "SUIVI.OLD", JournalRecord({{"SUIVI.SER", ser}, {"LISTE.TXT", list}})},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (mode_t mask : {mode_t{002}, mode_t{022}}) {
            SCOPED_TRACE(std::string(c.what) + (mask == 002 ? ", umask 002" : ", umask 022"));
            room.use("class" + std::to_string(n++));
            for (auto [uid, name] : {std::pair{room.bob, "Bob Ray"}, std::pair{room.ann, "Ann Lee"}}) {
                const Session s = run_session(room.run, uid, room.group, mask, name);
                ASSERT_EQ(s.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(s);
            }
            const std::string record = read_all(room.folder / "ANN_LE00" / "course.fup");
            ASSERT_FALSE(record.empty());
            ASSERT_EQ(run_as(room.bob, [&] { return Planted("ANN_LE01")(room.folder); }, {room.group}), 0);
            ASSERT_EQ(WriteAs(room.bob, room.group, room.folder / c.file, c.bytes), 0);

            const Session ann = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
            EXPECT_EQ(ann.exit_code, 0) << describe(ann);
            ASSERT_EQ(ann.ids(), (std::vector<UINT>{kCannotWrite, kTrackingOff})) << describe(ann);
            EXPECT_NE(ann.boxes[0].second.find("ANN_LE01"), std::string::npos) << describe(ann);
            EXPECT_TRUE(anonymous(room.run));
            EXPECT_EQ(not_owned_by(room.folder / "ANN_LE01", room.bob), "");
            EXPECT_TRUE(fs::is_empty(room.folder / "ANN_LE01"));
            EXPECT_EQ(read_all(room.folder / "ANN_LE00" / "course.fup"), record);
            EXPECT_EQ(Folders(room.folder), "ANN_LE00:" + std::to_string(room.ann) + " ANN_LE01:" +
                                                std::to_string(room.bob) + " BOB_RA00:" + std::to_string(room.bob) +
                                                " ");
            const Session bob = run_session(room.run, room.bob, room.group, mask, "Bob Ray");
            EXPECT_TRUE(bob.boxes.empty()) << describe(bob);
            EXPECT_FALSE(anonymous(room.run));
        }
    }
}

// A classmate writes a "SUIVI.SER" of Ann and a student of a name so long
// that the next entry takes the file past any class's length: the new
// student is told that "SUIVI.SER" cannot be written (not the 27 bytes of
// "LISTE.TXT"), and nothing of the list changes.
TEST(ClassList, AnEntryThatWouldTakeTheListPastItsLengthNamesTheFile) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("class-002");
    UnderBothUmasks(room, [&](mode_t mask) {
        const Session ann = run_session(room.run, room.ann, room.group, mask, "Ann Lee");
        ASSERT_EQ(ann.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(ann);
        // 524,280 bytes: 16 short of the length no list passes.
        const std::string name = "Zed " + std::string(524241, 'z');
        const std::string ser = ArchivedMap({{"ANN_LE00", "Ann Lee"}, {"ZED_ZZ00", name.c_str()}});
        ASSERT_EQ(ser.size(), 524280u);
        ASSERT_EQ(WriteAs(room.bob, room.group, room.folder / "SUIVI.SER", ser), 0);
        const std::string facts = ListFacts(room.folder);

        const Session cy = run_session(room.run, room.bob, room.group, mask, "Cy Ode");
        ASSERT_EQ(cy.ids(), (std::vector<UINT>{kNewStudentQuestion, kCannotWrite, kTrackingOff})) << describe(cy);
        EXPECT_NE(cy.boxes[1].second.find("SUIVI.SER"), std::string::npos) << describe(cy);
        EXPECT_EQ(cy.boxes[1].second.find("LISTE.TXT"), std::string::npos) << describe(cy);
        EXPECT_TRUE(anonymous(room.run));
        EXPECT_FALSE(fs::exists(room.folder / "CY_ODE00"));
        // Not shown when they differ: half a megabyte.
        EXPECT_TRUE(ListFacts(room.folder) == facts);
    });
}

// A classmate makes the 99 folders a name could get, CLEO00 to CLEO98,
// first: the student is told those folders cannot be written, not the
// list, and works anonymously.
TEST(ClassList, WithEveryFolderOfTheNameTakenTheMessageNamesThem) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("class-002");
    UnderBothUmasks(room, [&](mode_t mask) {
        ASSERT_EQ(run_as(
                      room.bob,
                      [&] {
                          ::umask(mask);
                          for (int i = 0; i <= 98; ++i) {
                              char name[16];
                              std::snprintf(name, sizeof name, "CLEO%02d", i);
                              if (::mkdir((room.folder / name).c_str(), 0777) != 0) return 1;
                          }
                          return 0;
                      },
                      {room.group}),
                  0);
        const Session s = run_session(room.run, room.ann, room.group, mask, "Cleo");
        ASSERT_EQ(s.ids(), (std::vector<UINT>{kNewStudentQuestion, kCannotWrite, kTrackingOff})) << describe(s);
        const std::string& told = s.boxes[1].second;
        EXPECT_NE(told.find("CLEO00"), std::string::npos) << told;
        EXPECT_NE(told.find("CLEO98"), std::string::npos) << told;
        EXPECT_EQ(told.find("LISTE.TXT"), std::string::npos) << told;
        EXPECT_TRUE(anonymous(room.run));
    });
}

// The list's files made beforehand by the administrator, as the README
// says: root's, the class's group's, 0660, empty. The students' program
// keeps them so (a student who could own one could replace it, the
// journal by a link, and refuse every new student); no student of the
// group can replace them, and an account outside it cannot reach them.
TEST(ClassList, ListFilesTheAdministratorMadeStayHis) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("class-002");
    UnderBothUmasks(room, [&](mode_t mask) {
        ASSERT_NO_FATAL_FAILURE(MakeListFilesAsTheAdministrator(room));
        for (auto [uid, name] : {std::pair{room.ann, "Ann Lee"}, std::pair{room.bob, "Bob Ray"}}) {
            const Session s = run_session(room.run, uid, room.group, mask, name);
            EXPECT_EQ(s.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(s);
            EXPECT_FALSE(anonymous(room.run));
        }
        for (const char* file : kListFiles) {
            SCOPED_TRACE(file);
            struct stat st {};
            ASSERT_EQ(::lstat((room.folder / file).c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, 0u);
            EXPECT_EQ(st.st_gid, room.group);
            EXPECT_EQ(st.st_mode & 07777, 0660u);
        }
        const fs::path journal = room.folder / "SUIVI.OLD";
        EXPECT_EQ(run_as(
                      room.bob,
                      [&] {
                          const fs::path link = room.folder / "bob-link";
                          if (::symlink("/dev/null", link.c_str()) != 0) return 2;
                          const bool replaced = ::rename(link.c_str(), journal.c_str()) == 0;
                          ::unlink(link.c_str());
                          return replaced || ::unlink(journal.c_str()) == 0 ? 1 : 0;
                      },
                      {room.group}),
                  0);
        const std::string facts = ListFacts(room.folder);
        const Session out = run_session(room.run, room.outsider, static_cast<gid_t>(room.outsider), mask, "Eve Out");
        EXPECT_EQ(out.ids(), (std::vector<UINT>{kNewStudentQuestion, kCannotWrite, kTrackingOff})) << describe(out);
        EXPECT_EQ(ListFacts(room.folder), facts);
        const Session cy = run_session(room.run, room.ann, room.group, mask, "Cy Ode");
        EXPECT_EQ(cy.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(cy);
        EXPECT_FALSE(anonymous(room.run));
    });
}

// The folder name comes from the name as the field holds it: two blanks
// and Ed give _ED00. The lookup's rule leaves out the blanks around a name,
// so "Ed" is the same student.
TEST(ClassList, TheFolderNameComesFromTheNameAsTyped) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("class-002");
    UnderBothUmasks(room, [&](mode_t mask) {
        const Session typed = run_session(room.run, room.ann, room.group, mask, "  Ed");
        ASSERT_EQ(typed.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(typed);
        EXPECT_EQ(read_all(room.folder / "LISTE.TXT"), "[Eleve]\r\n  Ed=_ED00\r\n");
        EXPECT_TRUE(fs::exists(room.folder / "_ED00" / "course.fup"));
        const Session plain = run_session(room.run, room.ann, room.group, mask, "Ed");
        EXPECT_TRUE(plain.boxes.empty()) << describe(plain);
        EXPECT_FALSE(anonymous(room.run));
        EXPECT_FALSE(fs::exists(room.folder / "ED00"));
    });
}

// "  Ann" gets _ANN00; once that folder is given up (left open to the
// group), "Ann" is the same student by the lookup's rule, so her new
// folder takes the place of that entry: one line, one folder, and no
// session lost at the starts after.
TEST(ClassList, AStudentWhoseNameIsTypedWithOtherBlanksStaysOneStudent) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Classroom room("class-002");
    UnderBothUmasks(room, [&](mode_t mask) {
        const Session typed = run_session(room.run, room.ann, room.group, mask, "  Ann");
        ASSERT_EQ(typed.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(typed);
        ASSERT_TRUE(fs::exists(room.folder / "_ANN00" / "course.fup"));
        ASSERT_EQ(::chmod((room.folder / "_ANN00").c_str(), 0770), 0);

        const Session moved = run_session(room.run, room.ann, room.group, mask, "Ann");
        ASSERT_EQ(moved.ids(), std::vector<UINT>{kCannotWrite}) << describe(moved);
        EXPECT_NE(moved.boxes[0].second.find("_ANN00"), std::string::npos) << describe(moved);
        EXPECT_FALSE(anonymous(room.run));
        EXPECT_TRUE(fs::exists(room.folder / "ANN00" / "course.fup"));
        for (int start = 0; start < 3; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            const Session s = run_session(room.run, room.ann, room.group, mask, start == 1 ? "  Ann" : "Ann");
            EXPECT_TRUE(s.boxes.empty()) << describe(s);
            EXPECT_FALSE(anonymous(room.run));
        }
        EXPECT_EQ(read_all(room.folder / "LISTE.TXT"), "[Eleve]\r\nAnn=ANN00\r\n");
        EXPECT_FALSE(fs::exists(room.folder / "ANN01"));
    });
}

}  // namespace
}  // namespace kestrova::test
