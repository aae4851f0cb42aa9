#pragma once
// The program's screens as a student meets them: each interface language
// at each screen size, for tests that run the program once per case.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/program_driver.h"

namespace kestrova::test {

struct InterfaceCase {
    const char* name;
    const char* language;  // the interface language (StudentLang)
    const char* mode;      // the display mode ("" for 640x480x8)
};
inline void PrintTo(const InterfaceCase& c, std::ostream* out) { *out << c.name; }

// English and French at 640x480 and 1024x768.
inline auto EveryInterface() {
    return ::testing::Values(InterfaceCase{"English640", "ANG", ""}, InterfaceCase{"English1024", "ANG", "1024x768x8"},
                             InterfaceCase{"French640", "FRA", ""}, InterfaceCase{"French1024", "FRA", "1024x768x8"});
}
inline std::string InterfaceCaseName(const ::testing::TestParamInfo<InterfaceCase>& info) { return info.param.name; }

// The options of a run in that interface and at that size; `more` runs
// after the language is written (other settings).
inline ProgramOptions InInterface(const InterfaceCase& c, std::function<void(ProgramRun&)> more = {}) {
    ProgramOptions options;
    options.display_mode = c.mode;
    const std::string language = c.language;
    options.prepare = [language, more](ProgramRun& run) {
        ProgramRun::write_setting("MAIN", "StudentLang", language);
        if (more) more(run);
    };
    return options;
}

}  // namespace kestrova::test
