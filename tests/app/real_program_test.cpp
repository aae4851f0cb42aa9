// The real program under a step script (the demo's tour), a second start
// while the first runs, and a run killed on the spot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "core/storage/storage_stack.h"
#include "platform/ui/window.h"
#include "tests/app/support/real_runs.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

TEST(RealProgram, PlaysTheDemosTourUnderAStepScript) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    std::string report;
    EXPECT_EQ(run.run_real_program(app::demo_tour_steps(), &report), 0) << report;
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
    for (const char* shot : {"1-home.png", "2-credits.png", "3-home-again.png"})
        EXPECT_TRUE(fs::exists(run.root() / "shots" / shot)) << shot;
    // The session left its student and the course it opened.
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "ANG10001");
    EXPECT_FALSE(ProgramRun::files_below(run.writable() / "Tracking").empty());
}

TEST(SecondInstance, EndsSilentlyAndBringsTheFirstBack) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    HWND main = run.probe().main_window();
    ASSERT_NE(main, nullptr);
    ::ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_TRUE(::IsIconic(main));
    std::string report;
    // No box waits for an answer: with no step to close one, the child ends
    // by itself (a child still running at the run's limit is killed: -1).
    EXPECT_NE(run.run_real_program({}, &report), -1) << report;
    // The first instance's listener thread restores it once it took the
    // second's call, which may be after the second has ended.
    ASSERT_TRUE(run.probe().wait_idle());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::IsIconic(main) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        run.probe().wait_idle();
    }
    EXPECT_FALSE(::IsIconic(main)) << "the first instance was not restored within a minute";
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
}

TEST(RealProgram, AKillMidRunLosesNothingSavedAndTheNextStartOpensIt) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;  // its folders; every session here is the real program
    std::string report;
    ASSERT_EQ(run.run_real_program(app::demo_tour_steps(), &report), 0) << report;
    const std::vector<std::string> tracking = ProgramRun::files_below(run.writable() / "Tracking");
    auto fup = std::find_if(tracking.begin(), tracking.end(), [](const std::string& f) { return f.ends_with("course.fup"); });
    ASSERT_NE(fup, tracking.end());
    const fs::path fupPath = run.writable() / "Tracking" / *fup;
    const std::string savedFup = read_all(fupPath);
    const std::string savedList = read_all(run.writable() / "Serie.SER");

    // The second session is killed on the statistics screen, its tracking
    // file open and its student's events on the way.
    ChildProgram child = run.start_real_program({"name Anna", "key 13", "screen CPravettoView", "command 3794",
                                                 "screen CDialogueStatistiques", "shot killed.png"},
                                                "kill-steps.out");
    ASSERT_TRUE(child.started()) << child.failure();
    const fs::path shot = run.root() / "shots" / "killed.png";
    // Its report says the screenshot was written out.
    ASSERT_TRUE(await_report_line(run.root() / "kill-steps.out", "ok shot", child.pid()))
        << read_all(run.root() / "kill-steps.out");
    ASSERT_TRUE(child.signal(SIGKILL)) << "the program ended before its kill\n" << read_all(run.root() / "kill-steps.out");
    ASSERT_TRUE(child.wait_end(180000)) << thread_stacks(child.pid());
    ASSERT_TRUE(WIFSIGNALED(child.status())) << read_all(run.root() / "kill-steps.out");
    ASSERT_TRUE(fs::exists(shot)) << read_all(run.root() / "kill-steps.out");

    // What the first session saved is there as it was; the hive is whole.
    EXPECT_EQ(read_all(fupPath), savedFup);
    EXPECT_EQ(read_all(run.writable() / "Serie.SER"), savedList);
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "ANG10001");

    // The next start opens it all as the first session left it: the known
    // student is not asked about again, and nothing says a file is damaged.
    report.clear();
    EXPECT_EQ(run.run_real_program({"name Anna", "screen CPravettoView", "command 3794", "screen CDialogueStatistiques",
                                    "command 3785", "screen CPravettoView", "close"},
                                   &report),
              0)
        << report;
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
    const std::string after = read_all(fupPath);
    EXPECT_EQ(after.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "ANG10001");
}

// The course title the tracking file keeps for the course, which only a
// save writes; "" when there is none.
std::string saved_title(const fs::path& fup) {
    StorageStack root;
    if (!root.OpenFile(CString(fup.string().c_str()), FALSE, FALSE, FALSE)) return "";
    StorageStack course;
    if (!course.OpenStorageOf(root, "ANG10001", FALSE, FALSE)) return "";
    try {
        CStream title;
        title.OpenStream(course.GetTop(), "Titre", FALSE);
        std::string bytes(title.GetLength(), '\0');
        if (!bytes.empty()) title.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        title.Close();
        return bytes;
    } catch (CException* e) {
        e->Delete();
        return "";
    }
}

// The time of a file's last change, "" when it is missing.
std::string change_time(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return "";
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "/" + std::to_string(st.st_ino);
}

// SIGTERM and SIGINT close the program as its close command does: it ends
// by itself, the session's tracking saved and the history files removed.
TEST(RealProgram, TermAndInterruptSignalsCloseItAsTheCloseCommandDoes) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;  // its folders; every session here is the real program
    // The student's tracking file, wherever the student list puts Anna.
    auto tracking_file = [&run] {
        for (const std::string& f : ProgramRun::files_below(run.writable() / "Tracking"))
            if (f.ends_with("course.fup")) return run.writable() / "Tracking" / f;
        return fs::path();
    };
    for (int signal : {SIGTERM, SIGINT}) {
        const std::string what = signal == SIGTERM ? "SIGTERM" : "SIGINT";
        const std::string before = change_time(tracking_file());
        const fs::path report = run.root() / "kill-steps.out";
        fs::remove(report);  // the last session's
        // On the statistics screen, the home screen kept in the history.
        ChildProgram child = run.start_real_program(
            {"name Anna", "key 13", "screen CPravettoView", "command 3794", "screen CDialogueStatistiques"},
            "kill-steps.out");
        ASSERT_TRUE(child.started()) << child.failure();
        ASSERT_TRUE(await_report_line(report, "ok screen CDialogueStatistiques", child.pid())) << what << "\n" << read_all(report);
        ASSERT_TRUE(child.signal(signal)) << what << ": the program ended before the signal\n" << read_all(report);
        ASSERT_TRUE(child.wait_end(180000)) << what << ": the program did not end\n"
                                            << read_all(report) << thread_stacks(child.pid());
        const int status = child.status();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << what << ": "
            << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                    : "exit " + std::to_string(WEXITSTATUS(status)))
            << "\n" << read_all(report);
        // The session was saved: the tracking file committed, its course kept.
        const fs::path fup = tracking_file();
        EXPECT_NE(change_time(fup), before) << what << ": the tracking file was not saved";
        EXPECT_NE(saved_title(fup), "") << what;
        for (const std::string& f : ProgramRun::files_below(run.writable()))
            EXPECT_EQ(fs::path(f).filename().string().rfind("undo.", 0), std::string::npos) << what << ": " << f;
    }
}

// A file's bytes, read in blocks: the program folder holds the program
// itself, hundreds of megabytes in the sanitiser build, which a character
// at a time takes minutes to read there.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    std::vector<char> block(1 << 16);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        bytes.append(block.data(), static_cast<size_t>(in.gcount()));
    return bytes;
}

// Every entry below a folder (the folder too) with its kind, mode, time and
// bytes, to compare before and after.
std::map<std::string, std::string> folder_facts(const fs::path& folder) {
    std::map<std::string, std::string> facts;
    auto note = [&](const fs::path& p, const std::string& name) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return;
        std::string f = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode)) f += " " + file_bytes(p);
        facts[name] = f;
    };
    note(folder, ".");
    for (const auto& e : fs::recursive_directory_iterator(folder)) note(e.path(), fs::relative(e.path(), folder).string());
    return facts;
}

// A classroom install: the program folder read-only (the program itself
// aside, which is the build's, hard-linked). The program runs, the speech
// engine included, and writes nothing there: this account's state goes to
// its own folders only.
TEST(RealProgram, AReadOnlyProgramFolderIsNeverWritten) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    const fs::path program = run.program();
    std::vector<fs::path> made_read_only;
    for (const auto& e : fs::recursive_directory_iterator(program))
        if (e.path().filename() != "kestrova" && !e.is_symlink()) made_read_only.push_back(e.path());
    made_read_only.push_back(program);
    for (const fs::path& p : made_read_only)
        fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    const auto before = folder_facts(program);
    std::string report;
    const int status = run.run_real_program({"name Anna", "key 13", "screen CPravettoView", "command 3787", "screen CDialogue",
                                             "advance 4000", "command 3785", "screen CPravettoView", "close"},
                                            &report);
    const auto after = folder_facts(program);
    for (const fs::path& p : made_read_only) fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
    for (const auto& [name, facts] : after) {
        auto was = before.find(name);
        if (was == before.end()) ADD_FAILURE() << "made in the program folder: " << name;
        else EXPECT_TRUE(was->second == facts) << "changed in the program folder: " << name;
    }
    for (const auto& [name, facts] : before)
        EXPECT_TRUE(after.count(name)) << "removed from the program folder: " << name;
    // The speech engine's database went to this account's folder, registered
    // in its own engine configuration.
    const std::string own = read_all(run.writable() / "ASRAPI.INI");
    EXPECT_NE(own.find("DBDir1="), std::string::npos) << own;
    EXPECT_NE(own.find("ASR\\"), std::string::npos) << own;
    EXPECT_EQ(own.find("K:"), std::string::npos) << own;
    EXPECT_TRUE(fs::exists(run.writable() / "ASR" / "Asr.ini"));
}

}  // namespace
}  // namespace kestrova::test
