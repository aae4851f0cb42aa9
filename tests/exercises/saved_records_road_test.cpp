// A student who comes back with saved records (fixtures/saved_records: the
// student list and Marie's tracking file) opens the exercises, the
// gap-filling tab and then the picture-and-word tab, in the real program.
// Her records open the screen on the picture-and-word tab, so that tab is
// laid out a second time when she comes back to it: what the first layout
// made must not outlive the screen's reload.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

void CopySavedRecords(ProgramRun& run) {
    const fs::path from = fs::path(KESTROVA_SOURCE_DIR) / "tests" / "exercises" / "fixtures" / "saved_records" / "Tracking";
    fs::create_directories(run.writable());
    fs::copy(from, run.writable() / "Tracking", fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(run.writable() / "Tracking"))
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

TEST(SavedRecordsRoad, TheGapFillingTabThenThePictureAndWordTab) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.prepare = CopySavedRecords;
    ProgramRun run(options);
    std::string report;
    // The tab buttons of the gap filling (20, 292) and of the picture and
    // word (20, 344), as a student clicks them; then back and forth again.
    const int status = run.run_real_program({"name Marie", "screen CPravettoView", "click 104 298", "screen CExercice",
                                             "advance 300", "click 20 292", "advance 500", "shot gap.png",
                                             "click 20 344", "advance 500", "shot picture.png", "click 20 292",
                                             "advance 500", "click 20 344", "advance 500", "close"},
                                            &report);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
    EXPECT_TRUE(fs::exists(run.root() / "shots" / "picture.png")) << report;
    // The session's records are still there and were written back.
    EXPECT_FALSE(CourseTrackingFile(run).empty());
}

}  // namespace
}  // namespace kestrova::test
