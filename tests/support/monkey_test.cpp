// The monkey's checks of what a walk left: a home the real program wrote
// reads back whole, and a damaged course list, hive or tracking file is
// said as such.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/monkey.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

void Truncate(const fs::path& file, uintmax_t keep) { fs::resize_file(file, std::min(keep, fs::file_size(file))); }

fs::path TrackingFile(const fs::path& home) {
    for (const auto& e : fs::recursive_directory_iterator(home / "data" / "Tracking"))
        if (e.path().filename() == "course.fup") return e.path();
    return {};
}

TEST(MonkeyChecks, AWalksHomeReadsBackAndEachDamageIsSaid) {
    TempFolder folder;
    MonkeyOptions options;
    options.build = KESTROVA_BINARY_DIR;
    options.work = folder.path() / "monkey";
    Monkey monkey(options);
    const MonkeyOutcome walk = monkey.run({"name Anna", "key 13", "advance 3000", "close"}, 1, "walk");
    ASSERT_TRUE(walk.ok) << walk.kind << ": " << walk.why << "\n" << walk.output;
    const fs::path home = monkey.home();
    std::string problem;
    EXPECT_GT(journal_bytes(home / "data", &problem), 0) << problem;  // the course start at least
    EXPECT_EQ(settings_problem(home), "");

    // Each damage on a copy of the home.
    struct Damage {
        const char* what;
        std::function<void(const fs::path&)> make;
        bool in_records;  // said by journal_bytes, else by settings_problem
    };
    const Damage damages[] = {
        {"a course list cut short", [](const fs::path& h) { Truncate(h / "data" / "Serie.SER", 9); }, false},
        {"an empty course list", [](const fs::path& h) { Truncate(h / "data" / "Serie.SER", 0); }, false},
        {"a hive cut short", [](const fs::path& h) { Truncate(h / "config" / "registry.hive", 7); }, false},
        {"a tracking file cut short", [](const fs::path& h) { Truncate(TrackingFile(h), 700); }, true},
    };
    for (const Damage& d : damages) {
        const fs::path copy = folder.path() / "damaged";
        fs::remove_all(copy);
        fs::copy(home, copy, fs::copy_options::recursive);
        d.make(copy);
        std::string said;
        if (d.in_records)
            EXPECT_EQ(journal_bytes(copy / "data", &said), -1) << d.what;
        else
            said = settings_problem(copy);
        EXPECT_NE(said, "") << d.what;
    }
}

}  // namespace
}  // namespace kestrova::test
