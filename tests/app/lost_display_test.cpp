// The X server going away under the real window (SDL on an Xvfb of the
// test's own, killed under the program): the program ends as SIGTERM ends
// it, exit code 0 and no abort, the session's record saved; before the main
// window exists, start-up ends and nothing is written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/support/real_runs.h"
#include "tests/support/program_driver.h"
#include "tests/support/virtual_display.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct Moment {
    const char* name;
    std::vector<std::string> steps;  // the server goes once they are done
    bool saved;                      // a new student's record is there after
};

void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }

const Moment kMoments[] = {
    // A new student on the home screen.
    {"AtHome", {"name Anna", "key 13", "screen CPravettoView"}, true},
    // A box is up over the home screen (the new student's question).
    {"AtABox", {"name Anna"}, false},
    // Start-up asks for the name: no main window yet.
    {"AtStartup", {"asked"}, false},
};

class LostDisplay : public ::testing::TestWithParam<Moment> {};

TEST_P(LostDisplay, TheProgramEndsAsOnSigtermItsRecordSaved) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!VirtualDisplay::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
    ProgramRun run;  // its folders; the program runs as a child
    VirtualDisplay server;
    ASSERT_TRUE(server.start(800, 600, (run.root() / "xvfb.log").string())) << server.failure();
    const fs::path script = run.root() / "lost.steps", report = run.root() / "lost.out";
    {
        std::ofstream out(script);
        for (const std::string& s : GetParam().steps) out << s << "\n";
    }
    // libdbus, which SDL opens on the X server's desktop, keeps one buffer
    // it never frees: the leak checker of a sanitiser build is told so.
    const fs::path suppressions = run.root() / "lsan.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string leaks = std::string(lsan && *lsan ? lsan + std::string(":") : "") +
                              "suppressions=" + suppressions.string() + ":print_suppressions=0";
    fs::create_directories(run.root() / "shots");
    ChildProgram child(run.program() / "kestrova",
                       {"KESTROVA_HOME=" + run.home().string(), "KESTROVA_BACKEND=sdl", "SDL_VIDEODRIVER=x11",
                        "DISPLAY=" + server.name(), "KESTROVA_STEPS=" + script.string(),
                        "KESTROVA_SHOTS=" + (run.root() / "shots").string(), "LSAN_OPTIONS=" + leaks},
                       {"KESTROVA_MIC", "WAYLAND_DISPLAY"}, report);
    ASSERT_TRUE(child.started()) << child.failure();
    const std::string last = "ok " + GetParam().steps.back();
    ASSERT_TRUE(await_report_line(report, last, child.pid())) << read_all(report);
    ASSERT_NE(read_all(report).find("display sdl\n"), std::string::npos) << read_all(report);

    server.stop();
    if (!child.wait_end(180000)) {
        ADD_FAILURE() << "the program did not end without its display\n"
                      << read_all(report) << thread_stacks(child.pid());
        child.kill();
        return;
    }
    const int status = child.status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status)))
        << "\n" << read_all(report);
    EXPECT_EQ(read_all(report).find("terminate called"), std::string::npos) << read_all(report);
    // The new student's folder holds the record, not only its lock file.
    std::string files;
    for (const std::string& f : ProgramRun::files_below(run.writable() / "Tracking"))
        if (f.find("ANNA") != std::string::npos) files += f + "\n";
    EXPECT_EQ(files.find("course.fup\n") != std::string::npos, GetParam().saved) << files << read_all(report);
}

INSTANTIATE_TEST_SUITE_P(Moments, LostDisplay, ::testing::ValuesIn(kMoments),
                         [](const ::testing::TestParamInfo<Moment>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
