// The tutor launcher: which tutor is found, and the frame hidden while the
// tutor's process runs, back at the first check after its end.
#include "app/tutor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "core/config/settings.h"
#include "platform/afx/app.h"
#include "platform/base/message_box.h"
#include "platform/fs/drive_table.h"
#include "platform/registry/registry.h"
#include "platform/ui/window.h"
#include "platform/base/clock.h"
#include "tests/support/program_driver.h"
#include "tests/support/real_time.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

namespace sfs = std::filesystem;

// The tutor's worker waits on the program clock for its check due at `due`
// (it looks at the tutor only when the clock gets there); false, said as a
// failure, when no wait ending then comes within the limit.
bool WaitsForTheCheckAt(uint64_t due) {
    const bool waits = clock::await_waiters(
        [due](const std::vector<uint64_t>& deadlines) {
            return std::find(deadlines.begin(), deadlines.end(), due) != deadlines.end();
        },
        std::chrono::minutes(2));
    if (!waits)
        ADD_FAILURE() << "the tutor's worker never waited for its check at " << due << " ms; every thread's stack:\n"
                      << thread_stacks(::getpid());
    return waits;
}

// The process has ended and been reaped (its number is free again).
bool Reaped(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// A tutor that records its process number, its argument count and its own
// path, then runs until a "release" file appears beside it.
void write_tutor(const sfs::path& path) {
    sfs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n"
                           "d=$(dirname \"$0\")\n"
                           "{ echo $$; echo $#; echo \"$0\"; } > \"$d/args.tmp\" && mv \"$d/args.tmp\" \"$d/args\"\n"
                           "while [ ! -e \"$d/release\" ]; do sleep 0.02; done\n";
    ::chmod(path.c_str(), 0755);
}

class TutorTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry_reset_for_tests();
        app_.SetRegistryKey("Talvesk");
        g_Parametres = CParametres();
        g_Parametres.SectionPrefix = "Ver40\\";
        fs::set_drive('A', first_.path().string());
        fs::set_drive('B', second_.path().string());
        g_Parametres.CourseFolders.Add("A:\\");
        g_Parametres.CourseFolders.Add("B:\\");
        set_message_box_hook([this](const MessageBoxRequest& r) {
            std::lock_guard lock(lock_);
            boxes_.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override {
        set_message_box_hook({});
        fs::set_drive('A', "");
        fs::set_drive('B', "");
        g_Parametres = CParametres();
        registry_reset_for_tests();
    }
    std::vector<MessageBoxRequest> boxes() {
        std::lock_guard lock(lock_);
        return boxes_;
    }

    TempHome home_;
    TempFolder first_, second_;
    CWinApp app_{"Kestrova"};
    std::mutex lock_;
    std::vector<MessageBoxRequest> boxes_;
};

struct FindCase {
    const char* student;
    std::vector<std::string> first, second;  // files below each course folder
    const char* path;                        // "" when none is found
    const char* language;
};

class FindTutorCases : public TutorTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindTutorCases, TheStudentsLanguageFirstThenAnyAng) {
    const FindCase& c = GetParam();
    for (const std::string& f : c.first) first_.write(f, "x");
    for (const std::string& f : c.second) second_.write(f, "x");
    g_Parametres.SetStudentLang(c.student);
    CString path, language;
    EXPECT_EQ(FindTutor(path, language), *c.path != 0);
    EXPECT_EQ(IsTutorPresent(), *c.path != 0);
    if (*c.path) {
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(language, c.language);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FindTutorCases,
    ::testing::Values(
        FindCase{"FRA", {"tutor/ang.exe"}, {"tutor/fra.exe"}, "B:\\tutor\\FRA.exe", "FRA"},
        FindCase{"FRA", {"tutor/ita.exe"}, {"tutor/ang.exe"}, "B:\\tutor\\ang.exe", "ang"},
        FindCase{"", {"TUTOR/ANG.EXE"}, {}, "A:\\tutor\\ang.exe", "ang"},
        // A student language that is no three-letter code never names a file.
        FindCase{"..\\x", {"x.exe"}, {}, "", ""},
        FindCase{"..\\x", {"x.exe", "tutor/ang.exe"}, {}, "A:\\tutor\\ang.exe", "ang"},
        FindCase{"fr", {"tutor/fr.exe"}, {}, "", ""}, FindCase{"FRA", {}, {}, "", ""}));

TEST_F(TutorTest, NoTutorSays10562AndKeepsTheWindow) {
    LaunchTutor(nullptr);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text_id, kTextNoTutor);
    EXPECT_EQ(boxes()[0].help_id, 1u);
}

TEST_F(TutorTest, ATutorThatCannotStartSays10563) {
    first_.write("tutor/ang.exe", "not a program");  // not executable
    LaunchTutor(nullptr);
    ASSERT_TRUE(HoldsWithin([&] { return !boxes().empty(); }, "the box saying the tutor did not start"));
    EXPECT_EQ(boxes()[0].text_id, kTextTutorNotStarted);
    EXPECT_EQ(boxes()[0].help_id, 1u);
}

// The whole program: command 3797 with no presentation pages.
TEST(TutorRun, TheFrameHidesWhileTheTutorRunsAndComesBackAtTheFirstCheckAfterItsEnd) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    sfs::path tutor;
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [&](ProgramRun& run) {
        tutor = run.courses() / "tutor" / "ang.exe";
        write_tutor(tutor);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    const HWND main = run.probe().main_window();
    ASSERT_TRUE(IsWindowVisible(main));

    run.probe().post_command(kCommandPresentation);
    const sfs::path args = tutor.parent_path() / "args";
    ASSERT_TRUE(HoldsWithin([&] { return sfs::exists(args); }, "the tutor to start"));
    std::istringstream lines(read_all(args));
    long pid = 0;
    int count = -1;
    std::string self;
    lines >> pid >> count;
    std::getline(lines >> std::ws, self);
    EXPECT_EQ(count, 0);  // the path alone, no arguments
    EXPECT_EQ(sfs::canonical(self), sfs::canonical(tutor));
    EXPECT_FALSE(IsWindowVisible(main));

    // Still running at a check: still hidden. The check has been made once
    // the worker waits for the next one.
    const uint64_t first = clock::monotonic_ms() + kTutorCheckMs;
    ASSERT_TRUE(WaitsForTheCheckAt(first));
    ASSERT_TRUE(run.probe().advance(kTutorCheckMs));
    ASSERT_TRUE(WaitsForTheCheckAt(first + kTutorCheckMs));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_FALSE(IsWindowVisible(main));

    // Ended (and reaped), but no check yet: the worker still waits for it,
    // and the frame stays hidden.
    std::ofstream(tutor.parent_path() / "release") << "";
    ASSERT_TRUE(HoldsWithin([&] { return Reaped(pid); }, "the released tutor to end"));
    ASSERT_TRUE(WaitsForTheCheckAt(first + kTutorCheckMs));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_FALSE(IsWindowVisible(main));

    ASSERT_TRUE(run.probe().advance(kTutorCheckMs));
    EXPECT_TRUE(HoldsWithin([&] { return IsWindowVisible(main) != FALSE; }, "the frame back after the check"));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(run.boxes().size(), 1u);  // only the new-student question
}

// The home screen's tutor button, and the command with no tutor.
TEST(Tutor, HidesTheFrameWhileTheTutorRunsAndShowsItAfter) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.prepare = [](ProgramRun& r) {
        // No presentation pages: the home screen's button starts the tutor.
        sfs::remove_all(r.courses() / "Marketin");
        // A tutor that notes how it was started, then its process number.
        const sfs::path tutor = r.courses() / "tutor" / "ang.exe";
        sfs::create_directories(tutor.parent_path());
        const std::string ran = (r.root() / "tutor-ran.txt").string(), pid = (r.root() / "tutor-pid").string();
        std::ofstream(tutor) << "#!/bin/sh\necho \"$0|$#\" > '" << ran << "'\necho $$ > '" << pid << ".tmp' && mv '"
                             << pid << ".tmp' '" << pid << "'\n";
        sfs::permissions(tutor, sfs::perms::owner_all);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    HWND main = run.probe().main_window();
    // The home screen's presentation button (344... row 3, column 1).
    run.probe().click(104, 388);
    EXPECT_FALSE(::IsWindowVisible(main));
    // The tutor runs in real time and ends at once; the program looks every
    // 2 s of its clock, so until then the frame stays hidden.
    const uint64_t due = clock::monotonic_ms() + kTutorPollMs;
    ASSERT_TRUE(WaitsForTheCheckAt(due));
    const sfs::path pid = run.root() / "tutor-pid";
    ASSERT_TRUE(HoldsWithin([&] { return sfs::exists(pid); }, "the tutor to run"));
    ASSERT_TRUE(HoldsWithin([&] { return Reaped(std::stol(read_all(pid))); }, "the tutor to end"));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_FALSE(::IsWindowVisible(main));
    ASSERT_TRUE(run.probe().advance(kTutorPollMs));
    EXPECT_TRUE(HoldsWithin([&] { return ::IsWindowVisible(main) != FALSE; }, "the frame back after the check"));
    ASSERT_TRUE(run.probe().wait_idle());
    std::ifstream ran(run.root() / "tutor-ran.txt");
    std::string line;
    std::getline(ran, line);
    // Its own path as its only argument: no shell, nothing added.
    EXPECT_TRUE(line.ends_with("/tutor/ang.exe|0")) << line;
    EXPECT_EQ(run.close(), 0);
}

TEST(Tutor, WithoutATutorSays10562) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    // No presentation pages: command 3797 asks for the tutor.
    options.prepare = [](ProgramRun& r) { sfs::remove_all(r.courses() / "Marketin"); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    run.probe().post_command(kCommandPresentation);
    EXPECT_TRUE(::IsWindowVisible(run.probe().main_window()));
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(ids_without_new_student(run), std::vector<UINT>{10562});
}

}  // namespace
}  // namespace kestrova::test
