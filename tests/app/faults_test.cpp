// History files that cannot be written or read, and a writable folder that
// fails every write: each failure says so once, the run goes on, and what
// was saved before stays whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/main_frame.h"
#include "platform/base/last_error.h"
#include "platform/fs/native_file.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply;  // to "undo.000"
};

const Damage kDamages[] = {
    {"Missing", [](const fs::path& f) { fs::remove(f); }},
    {"Garbage", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "not an archive at all"; }},
    {"NotAScreen",
     [](const fs::path& f) {
         // A course summary where a screen is expected.
         std::ofstream(f, std::ios::binary) << std::string("\xFF\xFF\x01\x00\x0C\x00" "CResumeCours", 18)
                                            << std::string(40, '\0');
     }},
    {"CutShort", [](const fs::path& f) { fs::resize_file(f, 12); }},
};

class UnreadableHistory : public ::testing::TestWithParam<Damage> {};

TEST_P(UnreadableHistory, BackSaysSoOnceAndDropsTheEntry) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_EQ(StartOnScreen(run, kCommandCredits), "CVueCredit");
    GetParam().apply(run.writable() / "undo.000");
    run.probe().post_command(ID_FRAME_BACK);
    // The credits stay; the entry is gone, so Back is now dropped.
    EXPECT_EQ(run.top_screen(), "CVueCredit");
    run.probe().post_command(ID_FRAME_BACK);
    EXPECT_EQ(run.top_screen(), "CVueCredit");
    EXPECT_FALSE(fs::exists(run.writable() / "undo.000"));
    EXPECT_EQ(ids_without_new_student(run), std::vector<UINT>{4746});
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Damages, UnreadableHistory, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(FullWritableFolder, EachWriteFailsOnceTheRunGoesOnAndSavedFilesStayWhole) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    // An earlier session of the real program leaves the list, the student's
    // tracking file and the hive.
    ProgramOptions options;
    options.prepare = [](ProgramRun& r) {
        std::string report;
        ASSERT_EQ(r.run_real_program(app::demo_tour_steps(), &report), 0) << report;
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    ASSERT_EQ(run.top_screen(), "CPravettoView");
    const std::string list = read_all(run.writable() / "Serie.SER");
    std::vector<std::string> tracking = ProgramRun::files_below(run.writable() / "Tracking");
    auto fup = std::find_if(tracking.begin(), tracking.end(), [](const std::string& f) { return f.ends_with("course.fup"); });
    ASSERT_NE(fup, tracking.end());
    const fs::path fupPath = run.writable() / "Tracking" / *fup;
    const std::string saved = read_all(fupPath);

    kestrova::fs::set_write_fault(run.writable().string(), ERROR_DISK_FULL);
    // The home screen cannot be kept: one message, no entry, Back dropped.
    run.probe().post_command(kCommandCredits);
    EXPECT_EQ(run.top_screen(), "CVueCredit");
    EXPECT_EQ(ids_without_new_student(run), std::vector<UINT>{4746});
    EXPECT_FALSE(fs::exists(run.writable() / "undo.000"));
    run.probe().post_command(ID_FRAME_BACK);
    EXPECT_EQ(run.top_screen(), "CVueCredit");
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    run.close();
    kestrova::fs::set_write_fault("", 0);
    // Each failing write said so once: the history file (4746 with 4), then
    // the tracking file's save at the end (4803 with its path).
    EXPECT_EQ(ids_without_new_student(run), (std::vector<UINT>{4746, 4803}));

    // The list and the tracking file keep what they held; the hive is whole.
    EXPECT_EQ(read_all(run.writable() / "Serie.SER"), list);
    const std::string after = read_all(fupPath);
    EXPECT_EQ(after.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_TRUE(after == saved) << "the tracking file changed under the fault";
    EXPECT_FALSE(read_all(run.home() / "config" / "registry.hive").empty());
}

TEST(FullWritableFolder, TraceThatCannotBeOpenedIsSaidOnceAndTheRunGoesOn) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.arguments = {"-trace_out"};
    options.prepare = [](ProgramRun& r) {
        fs::create_directories(r.writable());
        kestrova::fs::set_write_fault(r.writable().string(), ERROR_ACCESS_DENIED);
    };
    ProgramRun run(options);
    const bool started = run.start();
    kestrova::fs::set_write_fault("", 0);
    ASSERT_TRUE(started);
    EXPECT_EQ(run.boxes_saying("Impossible d'ecrire le fichier trace"), 1);
    run.close();
    EXPECT_FALSE(fs::exists(run.writable() / "TRACE.OUT"));
}

}  // namespace
}  // namespace kestrova::test
