#pragma once
// A screen file of the run's own, as a course's own layout puts one in the
// program folder: the sample's source of the screen changed as the test
// says, then built for the 640 page in place of the one the kit wrote. For
// a ProgramOptions::prepare.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/program_driver.h"
#include "tests/tools/kit/sample_build.h"
#include "tools/kit/output_files.h"
#include "tools/kit/screen_source.h"

namespace kestrova::test {

inline void WriteChangedScreen(ProgramRun& run, const std::string& screen,
                               const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json source = nlohmann::json::parse(std::ifstream(kit::sample_screen_source(screen)));
    change(source);
    const std::filesystem::path changed = run.root() / (screen + ".json");
    kit::write_output(changed, source.dump());
    kit::write_output(run.program() / kit::screen_file_name(screen, 640), kit::build_screen_file(changed, 640).bytes());
}

}  // namespace kestrova::test
