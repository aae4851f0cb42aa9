#pragma once
// Labels as the student sees them, in either interface language: the
// program started in a language and on a screen, and whether a part of a
// screenshot holds ink, so that a label can be checked inside its box.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/backend/present.h"
#include "platform/base/win_types.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {

// The program with its interface in this language ("ANG", "FRA").
inline ProgramOptions InInterfaceLanguage(const std::string& language) {
    ProgramOptions options;
    options.prepare = [language](ProgramRun&) { ProgramRun::write_setting("MAIN", "StudentLang", language); };
    return options;
}

// An interface language and a display mode ("" keeps 640x480x8), for
// tests run in both languages at both page sizes.
using LanguageAndSize = std::tuple<const char*, const char*>;
inline auto BothLanguagesBothSizes() {
    return ::testing::Combine(::testing::Values("ANG", "FRA"), ::testing::Values("", "1024x768x8"));
}
// "ANG640", "FRA1024": a parameter's name.
inline std::string LanguageAndSizeName(const ::testing::TestParamInfo<LanguageAndSize>& info) {
    return std::string(std::get<0>(info.param)) + (*std::get<1>(info.param) ? "1024" : "640");
}

// The program in this interface language, on the sample course alone, its
// display in this mode.
inline ProgramOptions OneCourseIn(const LanguageAndSize& at) {
    ProgramOptions options = InInterfaceLanguage(std::get<0>(at));
    options.one_course = true;
    options.display_mode = std::get<1>(at);
    return options;
}

// The program in English with the library the kit writes without this
// program's added texts ("without-added-texts/ANG40.LAN") in the place of
// the sample's, as a student puts a library made before them there.
inline ProgramOptions WithoutAddedTexts() {
    ProgramOptions options;
    options.prepare = [](ProgramRun& run) {
        std::filesystem::copy_file(std::filesystem::path(KESTROVA_BINARY_DIR) / "bundle" / "without-added-texts" /
                                       "ANG40.LAN",
                                   run.program() / "ANG40.LAN", std::filesystem::copy_options::overwrite_existing);
        ProgramRun::write_setting("MAIN", "StudentLang", "ANG");
    };
    return options;
}

// Start-up, the student's name, then the frame command: the top screen then
// ("" when start-up or the name failed).
inline std::string StartOnScreen(ProgramRun& run, UINT command) {
    if (!run.start() || !run.enter_name("Anna")) return "";
    run.probe().post_command(command);
    return run.top_screen();
}

// Whether some pixel of the rectangle (left, top, right, bottom) of the
// screenshot is ink, as `is_ink` tells from its colour (0xRRGGBB).
inline bool HasInk(const display::RgbFrame& shot, const RECT& area, const std::function<bool(uint32_t)>& is_ink) {
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (is_ink(shot.at(x, y))) return true;
    return false;
}

}  // namespace kestrova::test
