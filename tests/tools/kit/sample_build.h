#pragma once
// Where the kit tests build the sample: a folder of their own for courses
// and program folder, the build tree's speech cache (what it holds is
// reused, the rest is made).
#include <filesystem>

#include "tests/support/temp_folder.h"
#include "tools/kit/kit_build.h"

namespace kestrova::kit {

inline BuildPaths sample_paths_in(const test::TempFolder& out) {
    return {std::filesystem::path(KESTROVA_SOURCE_DIR) / "sample", out.path() / "courses", out.path() / "bundle",
            std::filesystem::path(KESTROVA_BINARY_DIR) / "kit-cache/speech"};
}

}  // namespace kestrova::kit
