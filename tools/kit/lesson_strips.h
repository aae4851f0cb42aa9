#pragma once
// The slide show's strips: IMAGE\L06B%02d.BMP (530 × 56) and
// IMAGE\L10B%02d.BMP (830 × 88), eight lessons to a strip, each lesson's
// picture drawn into its square cell (cell k at x = g/2 + k(g + h), g =
// (W - 8h) / 8), 8-bit in the display palette, on black.
#include <filesystem>

#include "tools/kit/course_source.h"

namespace kestrova::kit {

void write_lesson_strips(const CourseSourceFile& source, const std::filesystem::path& root);

}  // namespace kestrova::kit
