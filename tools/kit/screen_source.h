#pragma once
// The sample's screen-layout files from their JSON sources (sample/screens/,
// one file per screen name, in the coordinates of a 640-wide page). Each is
// written for the 640 page ("L06<name>.ECR") and for the 1024 page
// ("L10<name>.ECR"), where every coordinate is scaled by 8/5 and pictures
// are drawn at the scaled size. Only the 8-bit "L" forms are written: an
// "E" file in the program folder would steer the display-mode choice.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/kit/screen_file_writer.h"

namespace kestrova::kit {

// 640 or 1024: the page width the file is written for.
using PageWidth = int;

// The file of one source; throws std::runtime_error naming the source and
// the place in it when the JSON does not describe a screen.
ScreenFile build_screen_file(const std::filesystem::path& source, PageWidth page);

// "L06" or "L10" + name + ".ECR".
std::string screen_file_name(const std::string& screen, PageWidth page);

// Every source of the folder, both page widths, into the program folder;
// answers the names written, in order.
std::vector<std::string> write_screen_files(const std::filesystem::path& sources, const std::filesystem::path& bundle);

// The dialog texture pictures ("FonDlgL.bmp", "FonDlgCL.bmp",
// "FonDlgSL.bmp" and the "E" forms) into the program folder.
void write_dialog_textures(const std::filesystem::path& bundle);

}  // namespace kestrova::kit
