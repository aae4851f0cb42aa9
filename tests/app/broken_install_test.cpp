// Installations with a part missing or damaged: each says so once, ends or
// goes on as start-up decides, and writes nothing into the program folder
// or the course root.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/base/clock.h"
#include "tests/app/support/real_runs.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// Every file below a folder with its size and time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> snapshot(const fs::path& folder) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).string()] = {e.file_size(), e.last_write_time()};
    return files;
}

struct Case {
    const char* name;
    std::function<void(ProgramRun&)> prepare;
    std::vector<std::string> arguments;
    bool ends;          // start-up gives up
    UINT box_id;        // the one box's text id (0: given as text)
    const char* saying;  // ... or a part of its text ("" when no box)
};

const Case kCases[] = {
    {"NoAccentPalette", [](ProgramRun& r) { fs::remove(r.program() / "palacc.bmp"); }, {}, true, 0, "'palacc.bmp'"},
    {"NoLanguageLibrary",
     [](ProgramRun& r) {
         fs::remove(r.program() / "ANG40.LAN");
         fs::remove(r.program() / "FRA40.LAN");
     },
     {}, true, 0, "Cannot find "},
    {"SettingsVersionInOtherCase", nullptr, {"-version", "VER40"}, false, 0, ""},
    {"NoSettingsVersion", nullptr, {"-version", "Ver41"}, true, 0, "Kestrova"},
    {"NoCourseRoot",
     [](ProgramRun& r) { ProgramRun::write_setting("MAIN", "CoursePath", (r.root() / "gone").string()); }, {}, true,
     11182, ""},
    {"DamagedCourseList",
     [](ProgramRun& r) {
         fs::create_directories(r.writable());
         std::ofstream(r.writable() / "Serie.SER", std::ios::binary) << std::string("\x07\x00\x00\x00garbage", 11);
     },
     {}, false, 0, ""},
    {"DamagedCourseFile", [](ProgramRun& r) { flip_byte(r.courses() / "ANG10001" / "cours.qv", 40); }, {}, false,
     4719, ""},
    {"NoEngineConfiguration", [](ProgramRun& r) { fs::remove(r.program() / "ASRAPI.INI"); }, {}, true, 0, ""},
};

class BrokenInstall : public ::testing::TestWithParam<Case> {};

TEST_P(BrokenInstall, SaysSoOnceAndWritesNothingInProgramOrCourses) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const Case& c = GetParam();
    ProgramOptions options;
    options.prepare = c.prepare;
    options.arguments = c.arguments;
    ProgramRun run(options);
    const auto program = snapshot(run.program());
    const auto courses = snapshot(run.courses());
    const uint64_t before = clock::monotonic_ms();
    const bool started = run.start();
    if (c.ends) {
        EXPECT_TRUE(run.ended());
        run.wait_end();
    } else {
        ASSERT_TRUE(started);
        ASSERT_TRUE(run.enter_name());
        EXPECT_EQ(run.top_screen(), "CPravettoView");
        EXPECT_EQ(run.close(), 0);
    }
    // The new-student question aside, the boxes of the run.
    std::vector<MessageBoxRequest> boxes;
    for (const MessageBoxRequest& b : run.boxes())
        if (b.text_id != 4793) boxes.push_back(b);
    const bool expectBox = c.box_id != 0 || *c.saying != 0 || (c.ends && c.box_id == 0);
    if (expectBox) {
        std::string texts;
        for (const MessageBoxRequest& b : boxes) texts += "[" + std::to_string(b.text_id) + "] " + b.text + "\n";
        ASSERT_EQ(boxes.size(), 1u) << texts;
        if (c.box_id) {
            EXPECT_EQ(boxes[0].text_id, c.box_id) << boxes[0].text;
        }
        if (*c.saying) {
            EXPECT_NE(boxes[0].text.find(c.saying), std::string::npos) << boxes[0].text;
        }
    } else {
        EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    }
    if (c.box_id == 4719) {
        // The course file was read 101 times, 100 ms apart on the clock.
        EXPECT_GE(clock::monotonic_ms() - before, 10000u);
        EXPECT_NE(boxes[0].text.find("ANG10001"), std::string::npos) << boxes[0].text;
    }
    EXPECT_EQ(snapshot(run.program()), program);
    EXPECT_EQ(snapshot(run.courses()), courses);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenInstall, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
