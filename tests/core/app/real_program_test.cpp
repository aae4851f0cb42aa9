// The real program under a step script (the demo's tour), a second start
// while the first runs, and a run killed on the spot.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/ui/window.h"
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
    const auto started = std::chrono::steady_clock::now();
    std::string report;
    run.run_real_program({"close"}, &report);
    // No box waits for an answer: the child ends at once.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << report;
    ASSERT_TRUE(run.probe().wait_idle());
    for (int i = 0; i < 100 && ::IsIconic(main); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        run.probe().wait_idle();
    }
    EXPECT_FALSE(::IsIconic(main));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

extern "C" char** environ;

// The real program on the run's home under `steps`, not waited for.
pid_t spawn_real_program(const ProgramRun& run, const std::vector<std::string>& steps) {
    const fs::path script = run.root() / "kill-steps.txt";
    {
        std::ofstream out(script);
        for (const std::string& s : steps) out << s << "\n";
    }
    fs::create_directories(run.root() / "shots");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("KESTROVA_", 0) != 0) env.push_back(v);
    }
    env.push_back("KESTROVA_HOME=" + run.home().string());
    env.push_back("KESTROVA_BACKEND=headless");
    env.push_back("KESTROVA_STEPS=" + script.string());
    env.push_back("KESTROVA_SHOTS=" + (run.root() / "shots").string());
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = (fs::path(KESTROVA_BINARY_DIR) / "bundle" / "kestrova").string();
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (run.root() / "kill-steps.out").string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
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
    const pid_t pid = spawn_real_program(run, {"name Anna", "screen CPravettoView", "command 3794",
                                               "screen CDialogueStatistiques", "shot killed.png"});
    ASSERT_GT(pid, 0);
    const fs::path shot = run.root() / "shots" / "killed.png";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(shot) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the screenshot written out
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << read_all(run.root() / "kill-steps.out");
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

}  // namespace
}  // namespace kestrova::test
