#pragma once
// Outside programs the kit calls (espeak-ng, sox), started without a shell
// so that no text of a course is ever parsed as a command line.
#include <optional>
#include <string>
#include <vector>

namespace kestrova::kit {

// The exit status, or -1 when the program could not be started. Its output
// goes to the kit's standard error.
int run_tool(const std::vector<std::string>& argv);
// The program's standard output when it ran and exited with 0.
std::optional<std::string> capture_tool(const std::vector<std::string>& argv);

}  // namespace kestrova::kit
