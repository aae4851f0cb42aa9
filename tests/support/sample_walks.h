#pragma once
// The sample course in both interface languages at both screen sizes: the
// four runs of the program that tests walking every screen make.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/program_driver.h"

namespace kestrova::test {

struct SampleWalk {
    const char* name;
    const char* language;  // the interface language (StudentLang)
    const char* mode;      // the display mode ("" for 640x480x8)

    // A run's options in this language and mode.
    ProgramOptions options() const {
        ProgramOptions o;
        o.display_mode = mode;
        const std::string student = language;
        o.prepare = [student](ProgramRun&) { ProgramRun::write_setting("MAIN", "StudentLang", student); };
        return o;
    }
};
inline void PrintTo(const SampleWalk& w, std::ostream* out) { *out << w.name; }

inline auto SampleWalks() {
    return ::testing::Values(SampleWalk{"English640", "ANG", ""}, SampleWalk{"English1024", "ANG", "1024x768x8"},
                             SampleWalk{"French640", "FRA", ""}, SampleWalk{"French1024", "FRA", "1024x768x8"});
}
inline std::string SampleWalkName(const ::testing::TestParamInfo<SampleWalk>& info) { return info.param.name; }

}  // namespace kestrova::test
