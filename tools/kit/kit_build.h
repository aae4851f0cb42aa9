#pragma once
// The kit's top-level jobs: the sample course root and the program folder
// from sample/, and the seed hive that points a user's settings at a root.
#include <filesystem>
#include <string>

namespace kestrova::kit {

struct BuildPaths {
    std::filesystem::path sample;   // the sources: sample/
    std::filesystem::path courses;  // the course root to write
    std::filesystem::path bundle;   // the program folder to write
    std::filesystem::path cache;    // speech made by earlier runs
    // The interface-language libraries are built into the program folder by
    // their own rule; when set, their absence is an error.
    bool require_languages = false;
};

struct BuildReport {
    int speech_generated = 0;
    int speech_reused = 0;
};

// Throws std::runtime_error with a message for the user.
BuildReport build_sample(const BuildPaths& paths);

// The registry hive of KESTROVA_HOME = home: the settings version key "Ver40"
// and MAIN "CoursePath" = the course root; every other setting stays at its
// default. Throws std::runtime_error when the hive cannot be written.
void seed_hive(const std::filesystem::path& home, const std::filesystem::path& course_root);

}  // namespace kestrova::kit
