// Arbitrary bytes as a course file on disk: the full load and the
// header-only read through the file, then every query over whatever loaded,
// the media paths (which look for files) among them. Slower than the
// decoder's own target (course_file_fuzz.cpp): each input is a real file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz/course/course_walk.h"

namespace {

const std::string& fuzz_file() {
    static const std::string path = [] {
        const std::filesystem::path folder =
            std::filesystem::path(KESTROVA_BINARY_DIR) / "fuzz-tmp" / ("course-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "ANG10001");
        return (folder / "ANG10001" / "cours.qv").string();
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrova::fuzz::try_course_input(data, size, [](const std::vector<uint8_t>& bytes) {
        {
            std::ofstream out(fuzz_file(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        CBaseCours course(9);
        course.SetPath(fuzz_file().c_str());
        if (course.Load() != 0) kestrova::fuzz::walk_course(course, true);
        if (course.ReadHeader(fuzz_file().c_str()) != 0) kestrova::fuzz::walk_course(course, true);
    });
    return 0;
}
