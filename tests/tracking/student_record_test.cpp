/*
 * Runs tracking sessions through CSuiviEleve and checks what they leave in the compound file, the
 * list of shown messages and the fake host. A test starts a session with Open, feeds it events or
 * notes and ends it by destroying the record; ReadTree then flattens the file into a map from path
 * to bytes. The fixture's host and home folder outlive a session, so a second Open finds the first
 * one's file. The failure tests spoil the folder, the file, a write, a commit or the lock, and
 * check where tracking goes on.
 */
#include "tracking/student_record.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "core/storage/storage_stack.h"
#include "platform/storage/safe_save.h"
#include "platform/fs/archive_datetime.h"
#include "tests/support/accounts.h"
#include "tests/tracking/tracking_fixture.h"
#include "tracking/exercise_content.h"
#include "tracking/spoken_records.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;  // "a/b" -> stream bytes; storages end with "/"

std::string StreamBytes(IStorage* storage, const CString& name) {
    CStream s;
    s.OpenStream(storage, name, FALSE);
    std::string bytes(s.GetLength(), '\0');
    if (!bytes.empty()) s.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    s.Close();
    return bytes;
}

// A storage's key ends in "/" and has an empty value, so an empty storage still shows up and
// cannot be mistaken for an empty stream. The return type must stay void for ASSERT_TRUE, which on
// failure leaves just this level of the recursion.
void Walk(StorageStack& stack, const std::string& prefix, Tree& tree) {
    std::set<CString> storages, streams;
    ASSERT_TRUE(stack.EnumElements(storages, streams));
    for (const CString& s : streams) tree[prefix + s.str()] = StreamBytes(stack.GetTop(), s);
    for (const CString& s : storages) {
        tree[prefix + s.str() + "/"] = "";
        StorageStack child;
        child.OpenStorageOf(stack, s, FALSE, TRUE);
        Walk(child, prefix + s.str() + "/", tree);
    }
}

// The tests call this once the session that wrote the file has ended, so the bytes are the final
// ones.
Tree ReadTree(const fs::path& file) {
    StorageStack root;
    root.OpenFile(CString(file.string().c_str()), FALSE, TRUE, FALSE);
    Tree tree;
    Walk(root, "", tree);
    return tree;
}

// Empty categories: u32 status, f64 time, u32 count.
const std::string kEmptyCategory(16, '\0');

// Supplies the content of an exercise of type 4, newly allocated on each call. In the file it
// becomes {1, 'T', 2, 'a', 'b'}: a length byte before each string.
struct TitleView : ExerciseContentSource {
    SuiviExo* CreateSuiviExo() override {
        auto* r = new SuiviExo4();
        r->m_title = "T";
        r->m_text = "ab";
        return r;
    }
};

// The three records are members because Open hands their addresses to the session. Tests hold
// sessions in locals, which are destroyed before the fixture.
class StudentRecord : public TrackingTest {
protected:
    // These values come back in the expected bytes: 3 opens the Dialogue stream, 2 and 5 open
    // Prononciation, and the texts for 12, 13 and 7 fill Locutions and Questions.
    StudentRecord() {
        host.questions = 3;
        host.wordCount = 2;
        host.sentenceCount = 5;
        host.sentences = {{12, "Good morning."}, {13, "Hello."}};
        host.lessons = {{7, "At the station"}};
        host.nameAnswer = IDOK;
    }
    fs::path StudentFile() const { return home.folder().path() / "Users" / "TOM_WA00" / "course.fup"; }
    fs::path DefaultFile() const { return home.folder().path() / "Tracking" / "Default" / "course.fup"; }

    // The course name becomes the storage at the root of the file and the fixed title its Titre
    // stream. Sessions opened one after another in a test share the same three record objects.
    std::unique_ptr<CSuiviEleve> Open(int level, const char* course = "ANG10001") {
        auto r = std::make_unique<CSuiviEleve>();
        r->SetRecords(&dialogue, &prononc, &video);
        CString users = "Users\\";
        r->Init(level, users);
        r->OpenCourse(course, "My course 1");
        return r;
    }

    CSuiviDialogue dialogue;
    CSuiviPrononciation prononc;
    CSuiviVideo video;
};

TEST_F(StudentRecord, AFreshTrackingFileHoldsEveryStreamByteForByte) {
    Open(2).reset();
    EXPECT_TRUE(shown.empty());
    const std::string dialogueStream = Bytes({3, 0, 0, 0}) + kEmptyCategory + kEmptyCategory;
    const std::string prononcStream = Bytes({2, 0, 0, 0, 5, 0, 0, 0}) + kEmptyCategory + kEmptyCategory;
    // The whole map is compared, so an extra element fails just as a missing one does. Exercices
    // holds P0 for the course and P1 for the day's copy.
    Tree expected = {
        {"ANG10001/", ""},
        {"ANG10001/Exercices", "P0"},
        {"ANG10001/Dialogue", dialogueStream},
        {"ANG10001/Prononciation", prononcStream},
        {"ANG10001/Titre", Bytes({11}) + "My course 1"},
        {"ANG10001/Suivi/", ""},
        {"ANG10001/Suivi/Locutions", ""},
        {"ANG10001/Suivi/Glossaire", ""},
        {"ANG10001/Suivi/Questions", ""},
        {"ANG10001/Suivi/Video", ""},
        {"ANG10001/Suivi/20000101/", ""},
        // The course's opening is journalled; its saving (EvtFinCours) never is.
        {"ANG10001/Suivi/20000101/Suivi", Head(30)},
        {"ANG10001/Suivi/20000101/Exercices", "P1"},
        {"ANG10001/Suivi/20000101/Dialogue", dialogueStream},
        {"ANG10001/Suivi/20000101/Prononciation", prononcStream},
    };
    // All eleven streams exist from the start, even for types 6, 8 and 10, which have no start
    // event in the factory.
    for (int t = 1; t <= 11; ++t) {
        char name[32];
        snprintf(name, sizeof name, "ANG10001/Suivi/Exercice%02d", t);
        expected[name] = "";
    }
    EXPECT_EQ(ReadTree(StudentFile()), expected);
    EXPECT_EQ(host.profile["PRO/SaveDialogInTracking"], 0);  // 2 is written back as 0
}

TEST_F(StudentRecord, EventsReachTheJournalAndTheNotedTextsInCallOrder) {
    auto r = Open(2);
    EvtSeuil level;
    level.m_value = 4;
    r->OnEvent(level);
    // The level event is stamped before the clock moves and the dialogue events after it, so the
    // journal must hold two different times.
    clock::advance_ms(2000);
    r->OnEvent(EvtDebutDialogue());
    EvtQuestionDialogue q;
    q.m_question = 7;
    q.m_answers = {{12, 13}, {12}};
    r->OnEvent(q);
    r->OnEvent(q);  // noted once
    EvtDialogue a;
    a.m_answer = 1;
    a.m_part = 1;
    a.m_score = 71;
    r->OnEvent(a);
    r.reset();

    // 2000-01-01 12:00:02 = 36526.5 + 2/86400: only the low mantissa bytes change.
    std::string later = Archived([](CArchive& ar) { ar << COleDateTime(36526.5 + 2.0 / 86400); });
    // A head is the code byte and the 12 bytes of an archived time. Head gives noon, head2 two
    // seconds later.
    auto head2 = [&](int code) { return Bytes({code}) + later; };
    // The byte m_expected (0), question 7 as u16, then u32 2 for two answers: u32 2 with parts 12
    // and 13, and u32 1 with part 12.
    std::string question = Bytes({0, 7, 0, 2, 0, 0, 0, 2, 0, 0, 0, 12, 0, 13, 0, 1, 0, 0, 0, 12, 0});
    Tree tree = ReadTree(StudentFile());
    // The repeated question is journalled twice, although its texts are noted once.
    EXPECT_EQ(tree["ANG10001/Suivi/20000101/Suivi"],
              Head(30) + Head(20) + Bytes({4}) + head2(1) + head2(5) + question + head2(5) + question + head2(6) +
                  Bytes({1, 0, 1, 0, 71}));
    // A u16 number, a length byte and the text: 2 + 1 + 14 = 17 bytes, the size checked again
    // after the second session.
    EXPECT_EQ(tree["ANG10001/Suivi/Questions"], Bytes({7, 0, 14}) + "At the station");
    EXPECT_EQ(tree["ANG10001/Suivi/Locutions"], Bytes({12, 0, 13}) + "Good morning." + Bytes({13, 0, 6}) + "Hello.");
    // The spoken dialogue's record: question 7 at 71, in both sets.
    std::string scored = Bytes({3, 0, 0, 0}) + kEmptyCategory + std::string(12, '\0') + Bytes({1, 0, 0, 0, 7, 0, 71, 0});
    // After the u32 question count come two categories. The second starts at 4 + 16 = 20 and its
    // entry count at 20 + 12 = 32; its status and time are not compared.
    EXPECT_EQ(tree["ANG10001/Dialogue"].substr(0, 4), scored.substr(0, 4));
    EXPECT_EQ(tree["ANG10001/Dialogue"].substr(20 + 12), Bytes({1, 0, 0, 0, 7, 0, 71, 0}));

    // The noted numbers are read back at the next opening: nothing twice.
    auto again = Open(2);
    // Checked before the new session gets an event, so the entry was loaded at opening and not
    // noted again.
    EXPECT_EQ(again->GetQuestions().at(7), "At the station");
    EXPECT_EQ(again->GetLocutions().size(), 2u);
    again->OnEvent(q);
    again.reset();
    EXPECT_EQ(ReadTree(StudentFile())["ANG10001/Suivi/Questions"].size(), 17u);
}

TEST_F(StudentRecord, ExerciseContentIsStoredOncePerStudentAndCourse) {
    TitleView view;
    auto start = [&](CSuiviEleve& r, BYTE number) {
        EvtDebutExo4 e;
        e.m_pView = &view;
        e.m_number = number;
        r.OnEvent(e);
    };
    auto r = Open(2);
    // The second start tries for a duplicate within one session, the third, after reopening, for
    // one against the file.
    start(*r, 3);
    start(*r, 3);
    r.reset();
    r = Open(2);
    start(*r, 3);
    start(*r, 5);
    r->OnEvent(EvtFinExo4());
    r.reset();
    std::string record = Bytes({1, 'T', 2, 'a', 'b'});
    EXPECT_EQ(ReadTree(StudentFile())["ANG10001/Suivi/Exercice04"], Bytes({3}) + record + Bytes({5}) + record);
    // The host hears of all four starts (59) and the end (60), whether or not content was stored.
    EXPECT_EQ(host.exerciseEvents, (std::vector<BYTE>{59, 59, 59, 59, 60}));
}

TEST_F(StudentRecord, LevelOneKeepsRecordsButNoJournalOrDayCopies) {
    Open(1).reset();
    Tree tree = ReadTree(StudentFile());
    // at() throws if the journal stream is missing, where operator[] would insert an empty string
    // and let the check pass.
    EXPECT_EQ(tree.at("ANG10001/Suivi/20000101/Suivi"), "");
    EXPECT_FALSE(tree.count("ANG10001/Suivi/20000101/Dialogue"));
    EXPECT_EQ(tree.at("ANG10001/Exercices"), "P0");
}

TEST_F(StudentRecord, CancelledNameDialogTracksAnonymously) {
    host.nameAnswer = IDCANCEL;
    auto r = Open(2);
    EXPECT_EQ(shown, (std::vector<ShownMessage>{{4800, ""}}));
    // Level 2 was asked for; without a name the session drops to 0 and uses the Default folders,
    // where it still writes a file.
    EXPECT_EQ(r->GetLevel(), 0);
    EXPECT_EQ(r->GetDialogueFolder(), host.writable + "Dialog\\Default\\");
    r.reset();
    EXPECT_TRUE(fs::exists(DefaultFile()));
    EXPECT_FALSE(fs::exists(StudentFile()));
}

TEST_F(StudentRecord, ADamagedTrackingFileFallsBackToTheDefaultFolderAndIsLeftAlone) {
    fs::create_directories(StudentFile().parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // Open meets them.
    std::ofstream(StudentFile()) << "not a compound file";
    auto r = Open(2);
    EXPECT_EQ(shown, (std::vector<ShownMessage>{{4746, "5"}, {4800, ""}}));
    EXPECT_EQ(r->GetLevel(), 0);
    EXPECT_TRUE(r->IsFileOpen());
    r.reset();
    std::ifstream in(StudentFile());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a compound file");
    EXPECT_TRUE(fs::exists(DefaultFile()));
}

// A write that throws: what was recorded before it is in the file, the
// record being written is not, half or whole, and nothing is written after.
TEST_F(StudentRecord, AFailedWriteKeepsWhatWasRecordedBefore) {
    Open(2).reset();  // an earlier run left "Exercices" at "P0"
    // A different progress text makes an unwanted write visible: Exercices would no longer read
    // P0.
    host.progress = "Q";
    auto r = Open(2);
    r->NoteLocution(12);
    host.failSaving = true;
    r->Save();  // a course change
    EXPECT_EQ(shown, (std::vector<ShownMessage>{{4746, "5"}, {4800, ""}}));
    // Unlike a damaged file at opening, a failed write leaves the session with no file at all, not
    // with the default one.
    EXPECT_FALSE(r->IsFileOpen());
    EXPECT_EQ(r->GetLevel(), 0);
    // Saving works again from here, so the absence of ANG10002 shows that the session stays
    // stopped and is not merely failing a second time.
    host.failSaving = false;
    r->OpenCourse("ANG10002", "My course 2");
    r->NoteLocution(13);
    r.reset();
    Tree tree = ReadTree(StudentFile());
    EXPECT_EQ(tree["ANG10001/Suivi/Locutions"], Bytes({12, 0, 13}) + "Good morning.");
    EXPECT_EQ(tree["ANG10001/Exercices"], "P0");
    EXPECT_EQ(tree["ANG10001/Suivi/20000101/Suivi"], Head(30) + Head(30));  // both runs' openings
    EXPECT_EQ(tree.count("ANG10002/"), 0u);
}

// A commit that fails (the course change's) keeps the file open: the next
// commit that can write the file writes everything recorded since the last.
TEST_F(StudentRecord, AFailedCommitIsMadeGoodByTheNextOne) {
    auto r = Open(2);
    r->NoteLocution(12);
    // The hook makes the save steps report a full disk. It stays in force until replaced by
    // nullptr, so it must go before the next course is opened.
    storage::testing::set_save_step_hook([](int) { return ENOSPC; });
    r->Save();
    storage::testing::set_save_step_hook(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text_id, 4803u);
    EXPECT_TRUE(r->IsFileOpen());
    r->OpenCourse("ANG10002", "My course 2");
    r->NoteLocution(13);
    r.reset();
    // Still one message: the later commits raised none.
    EXPECT_EQ(shown.size(), 1u);
    Tree tree = ReadTree(StudentFile());
    EXPECT_EQ(tree["ANG10001/Suivi/Locutions"], Bytes({12, 0, 13}) + "Good morning.");
    EXPECT_EQ(tree["ANG10001/Titre"], Bytes({11}) + "My course 1");
    EXPECT_EQ(tree["ANG10002/Suivi/Locutions"], Bytes({13, 0, 6}) + "Hello.");
    EXPECT_EQ(tree["ANG10002/Titre"], Bytes({11}) + "My course 2");
}

// A student folder that another account could change (or a link to
// anywhere) gets neither the tracking file nor its lock file: the student
// is told which folder was refused, and tracking goes on anonymously in the
// writable folder.
TEST_F(StudentRecord, AStudentFolderOthersCanChangeIsNotUsed) {
    const fs::path student = StudentFile().parent_path(), outside = home.folder().path() / "outside";
    struct Case {
        const char* what;
        bool needs_root;
        std::function<void()> spoil;
    } cases[] = {
        {"a link", false, [&] { fs::create_directory_symlink(outside, student); }},
        {"writable by everyone", false,
         [&] {
             fs::create_directories(student);
             // create_directories leaves the mode to the umask, so access for everyone has to be
             // set explicitly.
             fs::permissions(student, fs::perms::all);
         }},
        {"another account's", true,
         [&] {
             fs::create_directories(student);
             ASSERT_EQ(::chown(student.c_str(), unused_uid(0), unused_uid(0)), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !can_switch_accounts()) {
            std::printf("skipped \"%s\": %s\n", c.what, kNeedsRoot);
            continue;
        }
        // remove_all deletes a link itself and not its target, so the outside folder is unharmed
        // by the cleanup after the link case.
        fs::remove_all(home.folder().path() / "Users");
        fs::remove_all(home.folder().path() / "Tracking");
        fs::create_directories(outside);
        // Just the parent is made, because the link could not be created over an existing folder.
        fs::create_directories(student.parent_path());
        c.spoil();
        shown.clear();
        auto r = Open(2);
        EXPECT_EQ(shown, (std::vector<ShownMessage>{{4803, " " + student.string()}, {4746, "5"}, {4800, ""}}));
        EXPECT_EQ(r->GetLevel(), 0);
        r.reset();
        // This covers the lock file too, since anything created through the link would land here.
        EXPECT_TRUE(fs::is_empty(outside));
        std::error_code ec;
        // The error_code overload returns false for a path it cannot examine, where the plain one
        // would throw.
        EXPECT_FALSE(fs::exists(student / "course.fup", ec));
        EXPECT_TRUE(fs::exists(DefaultFile()));
    }
}

TEST_F(StudentRecord, RetentionKeepsTheNewestDaysAndClampsTrackingTime) {
    struct Case {
        int trackingTime;
        size_t kept;
    };
    // The setting is held within 1 to 30: 0 and -4 keep one day, 31 keeps thirty. Today counts as
    // one of them.
    for (Case c : {Case{30, 30}, Case{0, 1}, Case{31, 30}, Case{-4, 1}, Case{5, 5}}) {
        SCOPED_TRACE(c.trackingTime);
        fs::remove_all(home.folder().path() / "Users");
        // Creates the course storages that the block below opens, together with the day 20000101.
        Open(2).reset();
        {
            // 35 past days (1999-11-27 .. 1999-12-31), one in the future,
            // a sub-storage named by letters and a stream of no known name.
            StorageStack root;
            root.OpenFile(CString(StudentFile().string().c_str()), TRUE, TRUE, TRUE);
            root.OpenStorage("ANG10001", TRUE, TRUE);
            root.OpenStorage("Suivi", TRUE, TRUE);
            StorageStack day;
            for (int d = 27; d <= 30; ++d) day.CreateStorage(root, CString(("199911" + std::to_string(d)).c_str()), TRUE);
            for (int d = 1; d <= 31; ++d) {
                char name[16];
                snprintf(name, sizeof name, "199912%02d", d);
                day.CreateStorage(root, name, TRUE);
            }
            day.CreateStorage(root, "20000105", TRUE);
            day.CreateStorage(root, "Zeta", TRUE);
            day.CloseAll();
            CStream junk;
            junk.CreateStream(root.GetTop(), "Junk");
            junk.Close();
            // The sub-storages write into the root's transaction.
            ASSERT_EQ(root.GetAt(0)->Commit(STGC_DEFAULT), S_OK);
        }
        host.profile["PRO/TrackingTime"] = c.trackingTime;
        Open(2).reset();
        Tree tree = ReadTree(StudentFile());
        std::vector<std::string> days;
        // The prefix has 15 characters and a day leaves nine, such as "20000101/". The slash test
        // is needed because Locutions and Questions have nine letters too. Map order is date order
        // for these names, so the oldest day comes first.
        for (const auto& [path, bytes] : tree) {
            std::string rest = path.substr(0, 15) == "ANG10001/Suivi/" ? path.substr(15) : "";
            if (rest.size() == 9 && rest.back() == '/') days.push_back(rest.substr(0, 8));
        }
        ASSERT_EQ(days.size(), c.kept);
        // The future day 20000105 would sort last if it had been kept.
        EXPECT_EQ(days.back(), "20000101");
        if (c.kept > 1) {
            EXPECT_EQ(days[days.size() - 2], "19991231");
        }
        if (c.kept == 30) {
            // Today and the 29 days before it, 3 to 31 December.
            EXPECT_EQ(days.front(), "19991203");
        }
        EXPECT_FALSE(tree.count("ANG10001/Suivi/Junk"));
        EXPECT_FALSE(tree.count("ANG10001/Suivi/Zeta/"));
        EXPECT_TRUE(tree.count("ANG10001/Suivi/Locutions"));
    }
}

TEST_F(StudentRecord, ASecondProcessGetsTheSharingViolationAndTracksAnonymously) {
    // Two pipes fix the order: the child reports that it has the file, the parent makes its
    // attempt, then the parent lets the child finish.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto r = Open(2);
        char c = r->IsFileOpen() ? 'r' : 'x';
        // The read blocks with the file still held until the parent sends its byte. A broken pipe
        // ends in exit code 5, which fails the parent's status check.
        if (write(toParent[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(5);
        r.reset();
        // _exit keeps the child out of the rest of the test program. It runs no destructors, hence
        // the reset before it.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'r');
    {
        auto r = Open(2);
        EXPECT_EQ(shown, (std::vector<ShownMessage>{{4746, "6"}, {4746, "5"}, {4800, ""}}));
        EXPECT_EQ(r->GetLevel(), 0);
        EXPECT_EQ(r->GetTrackingFolder(), host.writable + "Tracking\\Default\\");
        EXPECT_TRUE(r->IsFileOpen());
    }
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    int status = 0;
    // Once the child has exited, its session is fully written and the file can be read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The student's file is the first process's alone.
    EXPECT_EQ(ReadTree(StudentFile())["ANG10001/Suivi/20000101/Suivi"], Head(30));
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

}  // namespace
}  // namespace kestrova::test
