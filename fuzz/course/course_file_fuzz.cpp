// Arbitrary bytes as a course file, decoded in memory: the full load and the
// header-only read, then every query of the model over whatever loaded. The
// media paths, which look for files, are left to course_path_fuzz.cpp.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/course/course_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrova::fuzz::try_course_input(data, size, [](const std::vector<uint8_t>& bytes) {
        CBaseCours course(9);
        course.SetPath("ANG10001/cours.qv");
        if (course.LoadBytes(bytes) != 0) kestrova::fuzz::walk_course(course, false);
        if (course.ReadHeaderBytes(bytes.data(), bytes.size()) != 0) kestrova::fuzz::walk_course(course, false);
    });
    return 0;
}
