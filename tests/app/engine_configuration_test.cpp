// The student's own copy of the speech engine's configuration through the
// real program: made at the first start from the installed one, it follows
// a later change of the installed file (here another database) and keeps
// the student's own engine folder, whose database is not installed again.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/fs/windows_path.h"
#include "platform/registry/profile.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

std::string Value(const fs::path& ini, const std::string& key) {
    char buffer[1024] = {};
    GetPrivateProfileStringA("Databases", key.c_str(), "", buffer, sizeof buffer, ini.c_str());
    return buffer;
}

TEST(EngineConfiguration, TheStudentsCopyFollowsTheInstalledFile) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    ProgramRun run(options);  // its folders; every session here is the real program
    std::string report;
    ASSERT_EQ(run.run_real_program({"name Anna", "key 13", "screen CPravettoView", "close"}, &report), 0) << report;
    const fs::path own = run.writable() / "ASRAPI.INI";
    const std::string studentFolder = ProgramRun::setting("MAIN", "AsrPath");
    ASSERT_NE(studentFolder, "");
    ASSERT_EQ(Value(own, "DBDir1"), studentFolder);
    // The student's database as the first session installed it.
    const fs::path marker = fs::path(kestrova::fs::resolve_path(studentFolder.c_str()).native) / "kept.txt";
    std::ofstream(marker) << "x";

    // A second course database installed for every account.
    const fs::path installed = run.program() / "ASRAPI.INI";
    const std::string before = read_all(installed);
    std::ofstream(installed, std::ios::binary)
        << "[Databases]\r\nNbrOfDatabases=2\r\nDBDir1=K:\\ASR\\\r\nDBDir1Name=QV\r\nDBDir2=K:\\ASRFRA\\\r\nDBDir2Name=FR\r\n";
    ASSERT_EQ(run.run_real_program({"name Anna", "screen CPravettoView", "close"}, &report), 0) << report;
    EXPECT_EQ(Value(own, "NbrOfDatabases"), "3");
    EXPECT_EQ(Value(own, "DBDir1"), studentFolder);
    EXPECT_EQ(Value(own, "DBDir1Name"), "QV");
    EXPECT_EQ(Value(own, "DBDir2"), "K:\\ASR\\");
    EXPECT_EQ(Value(own, "DBDir3"), "K:\\ASRFRA\\");
    EXPECT_EQ(Value(own, "DBDir3Name"), "FR");
    EXPECT_TRUE(fs::exists(marker)) << "the student's database was installed again";
    EXPECT_NE(read_all(installed), before);  // the installed file is only read
}

}  // namespace
}  // namespace kestrova::test
