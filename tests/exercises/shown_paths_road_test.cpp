// The messages that name a file, met through the running program: each shows
// the file as this machine names it, in one form (the course root is a
// native folder; the course's files are put together from it and the
// course's own Windows names).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "display/widgets/information.h"
#include "lessons/dialogue_script.h"
#include "platform/base/last_error.h"
#include "platform/fs/native_file.h"
#include "platform/fs/write_fault.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct PathCase {
    const char* name;
    std::function<void(ProgramRun&)> prepare;
    // From the home screen to the message.
    std::function<void(ProgramRun&)> meet;
    UINT text_id;  // 0: a text made whole by the program
    // The file the message names.
    std::function<fs::path(ProgramRun&)> file;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

const PathCase kCases[] = {
    {"DamagedLanguageCourse",
     [](ProgramRun& r) {
         // No ANG.QV: the MAIN "Default" file is taken, here a damaged one.
         ProgramRun::write_setting("MAIN", "Default", "FRA");
         std::ofstream(r.courses() / "ANG10001" / "FRA.QV", std::ios::binary | std::ios::trunc) << "damaged";
     },
     [](ProgramRun&) {}, 0, [](ProgramRun& r) { return r.courses() / "ANG10001" / "FRA.QV"; }},
    {"MissingDictationSound",
     [](ProgramRun& r) { fs::remove(r.courses() / "ANG10001" / "EXERCICE" / "WAV" / "welcome.wav"); },
     [](ProgramRun& r) { EXPECT_TRUE(OpenExerciseTab(r, 3802)); }, 4718,
     [](ProgramRun& r) { return r.courses() / "ANG10001" / "EXERCICE" / "WAV" / "welcome.wav"; }},
    {"UnreadablePicture",
     [](ProgramRun& r) {
         for (const auto& entry : fs::directory_iterator(r.courses() / "ANG10001" / "EXERCICE" / "image"))
             std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << "damaged";
     },
     [](ProgramRun& r) { EXPECT_TRUE(OpenExerciseTab(r, 3806)); }, 0,
     [](ProgramRun& r) { return r.courses() / "ANG10001" / "EXERCICE" / "image"; }},
    {"RecordingsFolderCannotBeMade", [](ProgramRun&) {},
     [](ProgramRun& r) {
         // A file where the dialogue's recordings folder goes.
         lessons::DialogueFolder where;
         ASSERT_TRUE(lessons::CurrentDialogueFolder(where));
         std::ofstream(kestrova::fs::native_path(where.Recordings())) << "in the way";
         r.probe().post_command(3812);
         EXPECT_NE(DialogueAwaitingAnswer(r), nullptr);
     },
     4802,
     [](ProgramRun&) {
         lessons::DialogueFolder where;
         EXPECT_TRUE(lessons::CurrentDialogueFolder(where));
         return fs::path(kestrova::fs::native_path(where.Recordings()));
     }},
    {"UnwritableTrackingFile", [](ProgramRun&) {},
     [](ProgramRun& r) {
         kestrova::fs::set_write_fault(r.writable().string(), ERROR_DISK_FULL);
         r.close();
         kestrova::fs::set_write_fault("", 0);
     },
     4803, [](ProgramRun& r) { return r.writable() / "Tracking"; }},
};

class ShownPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(ShownPaths, AMessageNamingAFileShowsTheMachinesOwnPath) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const PathCase& c = GetParam();
    ProgramOptions options = OneCourseWithoutVoice();
    options.prepare = [base = options.prepare, &c](ProgramRun& r) {
        base(r);
        c.prepare(r);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    c.meet(run);
    const std::string file = c.file(run).string();
    int naming = 0;
    std::string all;
    for (const MessageBoxRequest& box : run.boxes()) {
        all += "[" + std::to_string(box.text_id) + "] " + box.caption + ": " + box.text + "\n";
        if (box.text_id != c.text_id) continue;
        SCOPED_TRACE(box.text);
        ++naming;
        // What the box says: its text with the path in its place.
        const std::string shown = CInformation::TextOf(box).GetString();
        EXPECT_NE(shown.find(file), std::string::npos) << "not the file as the machine names it: " << file;
        EXPECT_EQ(shown.find('\\'), std::string::npos) << "a path in two forms";
        EXPECT_EQ(shown.find('%'), std::string::npos) << "a place left unfilled";
        EXPECT_EQ(box.caption.find('\\'), std::string::npos) << box.caption;
    }
    EXPECT_EQ(naming, 1) << "no message, or more than one, names the file:\n" << all;
    if (!run.ended()) {
        EXPECT_EQ(run.close(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, ShownPaths, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
