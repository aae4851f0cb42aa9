// The presentation button without presentation pages starts the course
// root's tutor: the frame hides while it runs and comes back at the first
// look after it ended; with no tutor, message 10562.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/app/main_frame.h"
#include "core/app/tutor.h"
#include "platform/ui/window.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

TEST(Tutor, HidesTheFrameWhileTheTutorRunsAndShowsItAfter) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.prepare = [](ProgramRun& r) {
        // A tutor that notes how it was started.
        const fs::path tutor = r.courses() / "tutor" / "ang.exe";
        fs::create_directories(tutor.parent_path());
        std::ofstream(tutor) << "#!/bin/sh\necho \"$0|$#\" > '" << (r.root() / "tutor-ran.txt").string() << "'\n";
        fs::permissions(tutor, fs::perms::owner_all);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    HWND main = run.probe().main_window();
    // The home screen's presentation button (344... row 3, column 1).
    run.probe().click(104, 388);
    EXPECT_FALSE(::IsWindowVisible(main));
    // The tutor runs in real time; the program looks every 2 s of its clock.
    for (int i = 0; i < 500 && !fs::exists(run.root() / "tutor-ran.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(::IsWindowVisible(main));
    run.probe().advance(kTutorPollMs);
    for (int i = 0; i < 200 && !::IsWindowVisible(main); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        run.probe().wait_idle();
    }
    EXPECT_TRUE(::IsWindowVisible(main));
    std::ifstream ran(run.root() / "tutor-ran.txt");
    std::string line;
    std::getline(ran, line);
    // Its own path as its only argument: no shell, nothing added.
    EXPECT_TRUE(line.ends_with("/tutor/ang.exe|0")) << line;
    EXPECT_EQ(run.close(), 0);
}

TEST(Tutor, WithoutATutorSays10562) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    run.probe().post_command(kCommandPresentation);
    EXPECT_TRUE(::IsWindowVisible(run.probe().main_window()));
    EXPECT_EQ(run.close(), 0);
    std::vector<UINT> ids = run.box_ids();
    ids.erase(std::remove(ids.begin(), ids.end(), 4793u), ids.end());
    EXPECT_EQ(ids, std::vector<UINT>{10562});
}

}  // namespace
}  // namespace kestrova::test
