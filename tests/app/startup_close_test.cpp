// A close before the main window exists, through the real program: the
// step script's close, SIGTERM or SIGINT while start-up shows a box ends
// the box and start-up, and the program ends with code 0 having asked
// nothing more (no name, so no tracking folder) and left no half-written
// file; a close while start-up waits for an unreadable course file ends
// the waiting too (the program in the test's process, its pauses held).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/close_requests.h"
#include "tests/app/support/real_runs.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

std::string how_it_ended(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

struct Box {
    const char* name;
    std::function<void(ProgramRun&)> prepare;
};

const Box kBoxes[] = {
    // "This course cannot be opened": a course file with one byte changed.
    {"TheRefusedCourse", [](ProgramRun& r) { flip_byte(r.courses() / "ANG10001" / "cours.qv", 40); }},
    // No help file in the program folder (4718), before any course is read.
    {"TheMissingHelpFile",
     [](ProgramRun& r) {
         fs::remove(r.program() / "ANG.HLP");
         fs::remove(r.program() / "FRA.HLP");
     }},
};

void PrintTo(const Box& box, std::ostream* out) { *out << box.name; }

class StartupClose : public ::testing::TestWithParam<Box> {};

TEST_P(StartupClose, AtAStartupBoxEndsTheBoxAndStartup) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = GetParam().prepare;
    ProgramRun run(options);  // its folders; the program runs as a child
    struct Close {
        const char* what;
        int signal;  // 0: the step script's close
    } closes[] = {{"close", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    for (const Close& c : closes) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.what) + ".out";
        const fs::path report = run.root() / name;
        std::vector<std::string> steps{"asked"};
        if (c.signal == 0) steps.push_back("close");
        ChildProgram child = run.start_real_program(steps, name);
        ASSERT_TRUE(child.started()) << child.failure();
        ASSERT_TRUE(await_report_line(report, "ok asked", child.pid())) << read_all(report);
        if (c.signal) {
            ASSERT_TRUE(child.signal(c.signal)) << "the program ended before the signal\n" << read_all(report);
        }
        ASSERT_TRUE(child.wait_end(180000)) << "the program is still running\n"
                                            << read_all(report) << thread_stacks(child.pid());
        EXPECT_TRUE(WIFEXITED(child.status()) && WEXITSTATUS(child.status()) == 0)
            << how_it_ended(child.status()) << "\n" << read_all(report);
        // Start-up went no further: the name was never asked.
        EXPECT_FALSE(fs::exists(run.writable() / "Tracking")) << read_all(report);
        for (const std::string& f : ProgramRun::files_below(run.home())) {
            const std::string file = fs::path(f).filename().string();
            EXPECT_FALSE(file.ends_with(".tmp") || file.ends_with(".new")) << "left half written: " << f;
        }
    }
    EXPECT_NE(ProgramRun::setting("MAIN", "CoursePath"), "");  // the hive still reads
}

INSTANTIATE_TEST_SUITE_P(Boxes, StartupClose, ::testing::ValuesIn(kBoxes),
                         [](const ::testing::TestParamInfo<Box>& info) { return std::string(info.param.name); });

// An unreadable course file is read again 100 times, 100 ms apart, before
// the refusal: a SIGTERM meanwhile, taken by the program's own handling,
// ends the waiting there and start-up with nothing asked. The first pause
// lasts until the signal came, so the reading stops at it on any machine.
TEST(StartupCloseWhileReading, ASignalEndsTheRetriesOfTheCourseFile) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun& r) { flip_byte(r.courses() / "ANG10001" / "cours.qv", 40); };
    ProgramRun run(options);
    OpenCount opens(run.courses() / "ANG10001" / "cours.qv");
    ASSERT_TRUE(opens.watching());
    app::CloseOnSignals signals;
    std::atomic<int> at_pause{-1};
    // The first pause after the course was listed and read once.
    PausesHeldUntilAClose paused([&] { return opens.now() >= 2; }, [&] {
        at_pause = opens.now();
        ::kill(::getpid(), SIGTERM);
    });
    run.start();
    EXPECT_EQ(run.wait_end(), 0);
    // Listed, then read once: the signal came in the first pause, and no
    // reading followed it.
    EXPECT_EQ(at_pause, 2);
    EXPECT_EQ(opens.now(), at_pause);
    EXPECT_TRUE(ids_without_new_student(run).empty());
    EXPECT_FALSE(fs::exists(run.writable() / "Tracking"));
}

}  // namespace
}  // namespace kestrova::test
