/*
 * Builds the slide show's strips by drawing one small picture per lesson and copying it into a
 * wide band of palette indices. For each of two sizes it walks the lessons in groups of eight, and
 * each finished band goes through write_bmp8 to write_output. A course without lessons gives no
 * strips.
 */
#include "tools/kit/lesson_strips.h"

#include <cstdio>

#include "tools/kit/bmp_writer.h"
#include "tools/kit/course_folder.h"
#include "tools/kit/output_files.h"
#include "tools/kit/palette.h"

namespace kestrova::kit {

void write_lesson_strips(const CourseSourceFile& c, const std::filesystem::path& root) {
    const size_t lessons = c.lessons.size();
    const struct {
        const char* prefix;
        int width, cell;
    } layouts[] = {{"06", 530, 56}, {"10", 830, 88}};
    for (const auto& l : layouts) {
        // Worked out: (530 - 448) / 8 gives a gap of 10, so cells start at 5, 71 and so on to 467,
        // ending before 523. For 830 the gap is 15 and the last cell spans 728 to 815.
        const int gap = (l.width - 8 * l.cell) / 8;
        // Rounds up: nine lessons make two strips, the second with one cell.
        for (size_t strip = 0; strip * 8 < lessons; ++strip) {
            IndexedPicture band;
            band.width = l.width;
            band.height = l.cell;
            // Index 0 is black in the display palette, so gaps and unfilled cells stay black.
            band.pixels.assign(static_cast<size_t>(l.width) * l.cell, 0);
            for (size_t k = 0; k < 8 && strip * 8 + k < lessons; ++k) {
                const SourceLesson& lesson = c.lessons[strip * 8 + k];
                std::string scene = lesson.dialogue >= 0 && static_cast<size_t>(lesson.dialogue) < c.dialogues.size()
                                        ? c.dialogues[static_cast<size_t>(lesson.dialogue)].picture
                                        : "";
                if (scene.empty()) scene = "home";
                const IndexedPicture cell = draw_course_picture({"", scene, l.cell, l.cell, true});
                const int x0 = gap / 2 + static_cast<int>(k) * (gap + l.cell);
                for (int y = 0; y < l.cell; ++y)
                    for (int x = 0; x < l.cell; ++x)
                        band.pixels[static_cast<size_t>(y) * l.width + x0 + x] = cell.at(x, y);
            }
            char name[32];
            std::snprintf(name, sizeof name, "IMAGE/L%sB%02zu.BMP", l.prefix, strip + 1);
            write_output(root / c.folder / name, write_bmp8(band, display_palette()));
        }
    }
}

}  // namespace kestrova::kit
