#pragma once
// Where the kit tests build the sample: a folder of their own for courses
// and program folder, the build tree's speech cache (what it holds is
// reused, the rest is made). Tests of the screens take their screen files
// from here too.
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"
#include "tools/kit/kit_build.h"
#include "tools/kit/output_files.h"
#include "tools/kit/screen_source.h"

namespace kestrova::kit {

inline BuildPaths sample_paths_in(const test::TempFolder& out) {
    return {std::filesystem::path(KESTROVA_SOURCE_DIR) / "sample", out.path() / "courses", out.path() / "bundle",
            std::filesystem::path(KESTROVA_BINARY_DIR) / "kit-cache/speech"};
}

// A screen's source: sample/screens/<screen>.json.
inline std::filesystem::path sample_screen_source(const std::string& screen) {
    return std::filesystem::path(KESTROVA_SOURCE_DIR) / "sample/screens" / (screen + ".json");
}

// Writes the sample's screen file of `screen` for a 640 or 1024 page into
// `folder`, named as the program folder names it ("L06Acc.ECR") unless
// `as` gives another name (an "E06Acc.ECR" copy for a high-colour test),
// and answers its path. The test's folder then stands for the program
// folder; nothing depends on the build having written build/bundle.
inline std::filesystem::path write_sample_screen(const test::TempFolder& folder, const std::string& screen,
                                                 int page = 640, const std::string& as = "") {
    const std::filesystem::path path = folder.path() / (as.empty() ? screen_file_name(screen, page) : as);
    write_output(path, build_screen_file(sample_screen_source(screen), page).bytes());
    return path;
}

}  // namespace kestrova::kit
