// Opening the current course: the language course file, a course file that
// becomes readable while it is polled, and the home-picture flag that opens
// the course choice.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/app/main_frame.h"
#include "platform/base/clock.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

std::vector<UINT> ids_without_new_student(const ProgramRun& run) {
    std::vector<UINT> ids = run.box_ids();
    ids.erase(std::remove(ids.begin(), ids.end(), 4793u), ids.end());
    return ids;
}

TEST(CourseOpening, ADamagedDefaultLanguageFileSays4748AndTheCourseStaysOpen) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.prepare = [](ProgramRun& r) {
        // No ANG.QV: the MAIN "Default" file is taken, here a damaged one.
        ProgramRun::write_setting("MAIN", "Default", "FRA");
        std::ofstream(r.courses() / "ANG10001" / "FRA.QV", std::ios::binary | std::ios::trunc) << "damaged";
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    ASSERT_EQ(ids_without_new_student(run), std::vector<UINT>{0});
    for (const MessageBoxRequest& b : run.boxes())
        if (b.text_id == 0) EXPECT_NE(b.text.find("FRA.QV"), std::string::npos) << b.text;
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "ANG10001");
}

TEST(CourseOpening, ACourseFileReadableAfterThreeSecondsIsOpened) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const fs::path* file = nullptr;
    std::string good;
    int listener = -1;
    uint64_t until = 0;
    ProgramOptions options;
    options.prepare = [&](ProgramRun& r) {
        static fs::path path;
        path = r.courses() / "ANG10001" / "cours.qv";
        file = &path;
        std::ifstream in(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The header stays (the course is listed); the body is not whole
        // until 3 s of the program's polling have passed.
        std::string bad = good;
        bad[bad.size() - 40] = static_cast<char>(bad[bad.size() - 40] ^ 0x5A);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bad;
        until = clock::monotonic_ms() + 3000;
        listener = clock::add_advance_listener([&] {
            if (until != 0 && clock::monotonic_ms() >= until) {
                until = 0;
                std::ofstream(*file, std::ios::binary | std::ios::trunc) << good;
            }
        });
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    clock::remove_advance_listener(listener);
    EXPECT_EQ(until, 0u) << "the course file was never made whole again";
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_TRUE(ids_without_new_student(run).empty());
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "ANG10001");
}

// Course choice is offered only when two installed courses have a home
// picture (the 'L' one counts on any display).
class HomePictures : public ::testing::TestWithParam<int> {};

TEST_P(HomePictures, TwoOpenTheCourseChoice) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const int pictures = GetParam();
    ProgramOptions options;
    options.prepare = [pictures](ProgramRun& r) {
        const char* courses[] = {"ANG10001", "ANG10002"};
        for (const char* c : courses)
            for (const char* p : {"E06Home.bmp", "E10Home.bmp", "L06Home.bmp", "L10Home.bmp"})
                fs::remove(r.courses() / c / "IMAGE" / p);
        for (int i = 0; i < pictures; ++i) {
            fs::create_directories(r.courses() / courses[i] / "IMAGE");
            fs::copy_file(r.program() / "palette.bmp", r.courses() / courses[i] / "IMAGE" / "L06Home.bmp");
        }
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    // The course-choice screen is not in the program yet: when the command
    // is offered, its switch says 4746; when not, the command is dropped.
    run.probe().post_command(ID_FRAME_COURSE_CHOICE);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(ids_without_new_student(run), pictures >= 2 ? std::vector<UINT>{4746} : std::vector<UINT>{});
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Count, HomePictures, ::testing::Values(1, 2));

}  // namespace
}  // namespace kestrova::test
