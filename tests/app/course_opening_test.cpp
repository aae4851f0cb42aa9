// Opening the current course: the language course file (the default one,
// the British one for an American interface), a course file that becomes
// readable while it is polled, a course without lessons, the home-picture
// flag that opens the course choice, the video flag, and the local copy
// that a course on a local drive never needs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "app/main_frame.h"
#include "core/course/course_file_constants.h"
#include "core/course/course_file_writer.h"
#include "platform/base/byte_order.h"
#include "platform/base/clock.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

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
        if (b.text_id == 0) {
            EXPECT_NE(b.text.find("FRA.QV"), std::string::npos) << b.text;
        }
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

// A first try and 100 retries, 100 ms apart: a course file made whole again
// just before the last retry is opened. The retries are counted as the
// reading thread's 100 ms sleeps (each moves the manual clock at once).
TEST(CourseOpening, ACourseFileWholeAtTheHundredthRetryIsOpened) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    static fs::path path;
    static std::string good;
    static std::mutex lock;
    static std::map<std::thread::id, int> pauses;
    static uint64_t last = 0;
    static bool restored = false;
    int listener = -1;
    ProgramOptions options;
    options.prepare = [&](ProgramRun& r) {
        path = r.courses() / "ANG10001" / "cours.qv";
        std::ifstream in(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::string bad = good;
        bad[bad.size() - 40] = static_cast<char>(bad[bad.size() - 40] ^ 0x5A);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bad;
        last = clock::monotonic_ms();
        listener = clock::add_advance_listener([] {
            std::lock_guard g(lock);
            const uint64_t now = clock::monotonic_ms();
            const uint64_t step = now - last;
            last = now;
            if (step != 100 || restored) return;
            if (++pauses[std::this_thread::get_id()] == 100) {
                restored = true;
                std::ofstream(path, std::ios::binary | std::ios::trunc) << good;
            }
        });
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    clock::remove_advance_listener(listener);
    {
        std::lock_guard g(lock);
        EXPECT_TRUE(restored) << "no thread paused 100 times";
    }
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_TRUE(ids_without_new_student(run).empty());
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "ANG10001");
}

// A course written by another tool that stores no recognition kind in its
// header (and says its media were probed), its "ASR32.RES" present: the
// media probe finds the kind, and the course opens.
TEST(CourseOpening, ACourseStoringNoRecognitionKindIsOpenedByTheProbe) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun& r) {
        namespace cf = course_file;
        const fs::path path = r.courses() / "ANG10001" / "cours.qv";
        ASSERT_TRUE(fs::exists(r.courses() / "ANG10001" / "ASR32.RES"));
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_GT(bytes.size(), size_t{cf::kHeaderSize});
        auto* b = reinterpret_cast<BYTE*>(bytes.data());
        store_le32(b + cf::kOffMediaFlags, load_le32(b + cf::kOffMediaFlags) & ~(7u << 2));
        // Marked as probed, too: the program probes again all the same.
        store_le32(b + cf::kOffMediaDescription, load_le32(b + cf::kOffMediaDescription) | 0x40000000u);
        store_le32(b + cf::kOffChecksum, 0);
        cf::Checksum sum;
        sum.feed(b, bytes.size());
        store_le32(b + cf::kOffChecksum, sum.value());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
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
    // This test program leaves the course-choice screen unregistered (the
    // program registers it with the options screens): when the command is
    // offered, its switch says 4746; when not, the command is dropped.
    run.probe().post_command(ID_FRAME_COURSE_CHOICE);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(ids_without_new_student(run), pictures >= 2 ? std::vector<UINT>{4746} : std::vector<UINT>{});
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Count, HomePictures, ::testing::Values(1, 2));

TEST(CourseOpening, AnAmericanInterfaceTakesTheBritishLanguageFile) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.prepare = [](ProgramRun& r) {
        // An "AME" interface library; the course has no AME.QV, and its
        // ANG.QV is damaged, so that taking it says so.
        fs::copy_file(r.program() / "ANG40.LAN", r.program() / "AME40.LAN");
        ProgramRun::write_setting("MAIN", "StudentLang", "AME");
        std::ofstream(r.courses() / "ANG10001" / "ANG.QV", std::ios::binary | std::ios::trunc) << "damaged";
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    int named = 0;
    for (const MessageBoxRequest& b : run.boxes()) named += b.text.find("ANG.QV") != std::string::npos;
    EXPECT_EQ(named, 1);
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "ANG10001");
}

TEST(CourseOpening, ACourseWithoutLessonsSays4719WithItsFolder) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun& r) {
        CourseSource source;
        source.title1 = "Empty";
        const auto bytes = write_course_file(source);
        std::ofstream(r.courses() / "ANG10001" / "cours.qv", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    ProgramRun run(options);
    if (run.start() && run.top_screen().empty()) run.enter_name();
    if (!run.ended()) run.close();
    int said = 0;
    for (const MessageBoxRequest& b : run.boxes())
        if (b.text_id == 4719) {
            ++said;
            EXPECT_NE(b.text.find("ANG10001"), std::string::npos) << b.text;
        }
    EXPECT_EQ(said, 1);
    // No course was opened: none is remembered as the last one.
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "");
}

// The video command is offered when the course's "video.ini" names a folder
// that resolves (the sample's names ANG10001\FILM).
struct VideoCase {
    const char* name;
    const char* ini;  // null: no video.ini
    bool video;
};
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }
class VideoFolder : public ::testing::TestWithParam<VideoCase> {};

TEST_P(VideoFolder, DecidesWhetherTheVideoCommandIsOffered) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const VideoCase c = GetParam();
    ProgramOptions options;
    options.prepare = [c](ProgramRun& r) {
        const fs::path ini = r.courses() / "ANG10001" / "video.ini";
        fs::remove(ini);
        if (c.ini) std::ofstream(ini, std::ios::binary) << c.ini;
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    // An offered command opens the video screen; one not offered is dropped.
    run.probe().post_command(ID_FRAME_VIDEO);
    EXPECT_EQ(run.top_screen(), c.video ? "CVueVideo" : "CPravettoView");
    EXPECT_EQ(ids_without_new_student(run), std::vector<UINT>{});
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ini, VideoFolder,
                         ::testing::Values(VideoCase{"AsInstalled", "[MAIN]\r\nVIDEO=ANG10001\\FILM\r\n", true},
                                           VideoCase{"NoVideoIni", nullptr, false},
                                           VideoCase{"AMissingFolder", "[MAIN]\r\nVIDEO=ANG10001\\NOFILM\r\n", false},
                                           VideoCase{"NoVideoKey", "[MAIN]\r\n", false}),
                         [](const ::testing::TestParamInfo<VideoCase>& info) { return std::string(info.param.name); });

TEST(CourseOpening, LocalCopyLeavesACourseOnALocalDriveWhereItIs) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.prepare = [](ProgramRun&) { ProgramRun::write_setting_int("PRO", "LocalCopyEnable", 1); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    EXPECT_TRUE(ids_without_new_student(run).empty());
    EXPECT_FALSE(fs::exists(run.writable() / "Course"));
    EXPECT_EQ(ProgramRun::setting("PRO", "LocalLesson"), "");
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "ANG10001");
}

}  // namespace
}  // namespace kestrova::test
