#pragma once
// What the dialogs, the splash, the menus and the grammar pages need of the
// sample: the splash's texts in the program's "Configur.cfg", their places
// in the course root's, and its intro picture; the menu backgrounds; a font
// description whose first role names a face the machine lacks (with the font
// file in the course root's "Fonts"); two grammar chapters of rich-text pages.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::kit {

// The face the sample's "ANG.fcg" names for its first role; the kit makes
// its file from a free face, renamed.
constexpr const char* kSampleFace = "Kestrova Sample Sans";
constexpr const char* kSampleFontFile = "KSAMPLE.TTF";

// Appends the splash's texts to bundle/Configur.cfg and their places to
// courses/Configur.cfg, after what they hold; writes INTRO1.BMP,
// FONMENUL.BMP, FONMENUE.BMP and Fonts/ANG.fcg into the bundle, the renamed
// font into courses/Fonts, and courses/grammar/ANG001 and ANG002.
void write_dialog_assets(const std::filesystem::path& bundle, const std::filesystem::path& courses);

// One grammar page in rich text (for the kit and the reader's tests).
std::string grammar_page_rtf(const std::string& title, int page, bool french);

// The presentation screen's pages (1, 2; 0 the link page) and the link
// page's print file.
std::string presentation_page_rtf(int page, bool french);
std::string order_form_rtf();

// A TrueType file renamed to `family` (python3-fonttools). Throws
// std::runtime_error when the tool fails.
void write_renamed_font(const std::filesystem::path& source, const std::filesystem::path& target,
                        const std::string& family);

}  // namespace kestrova::kit
