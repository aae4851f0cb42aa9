// The sample course's films as the kit writes them (build/courses): the
// values the lessons rely on, the frame at each seek read from its blocks,
// the voice at each segment's start, and the subtitle files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/video/video_file.h"
#include "tests/platform/video/film_fixture.h"

namespace kestrova::test {
namespace {

// Ends with a slash, as file names are appended directly.
const std::string kFilm = std::string(KESTROVA_BINARY_DIR) + "/courses/ANG10001/FILM/";

// A file that cannot be opened gives an empty string, just like an empty file. The search for the
// twelfth question relies on this, and read_bmp8 turns such a result away by its size.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(SampleFilms, EachSeekShowsTheFrameDueAndTheVoiceSpeaksAtEachSegment) {
    const struct {
        const char* name;
        int width, height, fps;
    } films[] = {{"001.avi", 320, 240, 15}, {"001.mpg", 352, 240, 25}};
    for (const auto& film : films) {
        SCOPED_TRACE(film.name);
        video::VideoFile f;
        ASSERT_EQ(f.open(kFilm + film.name), video::OpenResult::ok);
        EXPECT_EQ(f.width(), film.width);
        EXPECT_EQ(f.height(), film.height);
        // Exact here, as the lessons' segment times count on the full twelve seconds.
        EXPECT_EQ(f.length_ms(), 12000u);
        // The segment starts at 4000 and 9000 ms, the millisecond before the latter, a time inside
        // a frame, and both ends of the film.
        for (uint32_t t : {0u, 1533u, 4000u, 8999u, 9000u, 11999u}) {
            ASSERT_TRUE(f.show_at(t));
            auto img = f.convert(f.width(), f.height());
            EXPECT_EQ(read_film_number(img->pixels.data(), img->width, RECT{0, 0, img->width, img->height}),
                      static_cast<int>(t * film.fps / 1000))
                << t;
        }
        // Speech starts within a quarter second of each segment and the
        // track is quiet just before it.
        const auto& s = f.sound();
        ASSERT_EQ(f.sound_rate(), 22050u);
        for (uint32_t start : {0u, 4000u, 9000u}) {
            // Turns milliseconds into a sample index: 4000 ms is sample 88200, 9000 ms is 198450.
            size_t at = start * 22050ull / 1000, loud = 0, quiet_before = 0;
            // A quarter second is 5512 samples; the size check ends the search early if the track
            // does.
            for (size_t i = at; i < at + 22050 / 4 && i < s.size(); ++i) loud = std::max<size_t>(loud, std::abs(s[i]));
            // Looks back 2205 samples, a tenth of a second. The test on at keeps the unsigned
            // subtraction from wrapping around at the first segment.
            for (size_t i = at >= 2205 ? at - 2205 : 0; i < at; ++i)
                quiet_before = std::max<size_t>(quiet_before, std::abs(s[i]));
            EXPECT_GT(loud, 2000u) << start;
            // Nothing comes before the segment at 0, so there is no silence to check.
            if (start) {
                EXPECT_LT(quiet_before, 1500u) << start;
            }
        }
    }
}

// The question video of a dialogue lesson, made as the film is.
TEST(SampleFilms, TheQuestionVideoOfTheLastLesson) {
    video::VideoFile f;
    ASSERT_EQ(f.open(std::string(KESTROVA_BINARY_DIR) + "/courses/ANG10001/VIDEO/015.AVI"), video::OpenResult::ok);
    EXPECT_EQ(f.width(), 320);
    EXPECT_EQ(f.length_ms(), 4000u);
    ASSERT_TRUE(f.show_at(2000));
    auto img = f.convert(320, 240);
    // Frame 30 at 2000 ms means 15 frames a second, as in the AVI film.
    EXPECT_EQ(read_film_number(img->pixels.data(), 320, RECT{0, 0, 320, 240}), 30);
    size_t loud = 0;
    // Some speech must be heard within the first second, 22050 samples at the films' rate.
    for (size_t i = 0; i < f.sound().size() && i < 22050; ++i) loud = std::max<size_t>(loud, std::abs(f.sound()[i]));
    EXPECT_GT(loud, 2000u);
}

TEST(SampleFilms, SubtitlesAndTheVideoDescription) {
    EXPECT_EQ(read_all(std::string(KESTROVA_BINARY_DIR) + "/courses/ANG10001/video.ini"),
              "[MAIN]\r\nVIDEO=ANG10001\\FILM\r\n");
    const std::string subs = read_all(kFilm + "001.txt");
    // The literal is split after \x7f because a hex escape would otherwise take in the digits that
    // follow. Here the mark and the time 0 must open the file; below, 4000 and 9000 must each
    // start a line, matching the film's segments.
    EXPECT_EQ(subs.rfind("\x7f" "0\r\n", 0), 0u);
    EXPECT_NE(subs.find("\r\n\x7f" "4000\r\n"), std::string::npos);
    EXPECT_NE(subs.find("\r\n\x7f" "9000\r\n"), std::string::npos);
    const std::string fra = read_all(kFilm + "001FRA.txt");
    EXPECT_NE(fra.find("Bienvenue \xe0 la gare"), std::string::npos);  // code page 1252
    // Eleven questions (two result columns), each with a text, a good
    // answer, and at most eight answers in all.
    for (int n = 1; n <= 12; ++n) {
        char name[32];
        // Three digits with leading zeros: type8.001 up to type8.012.
        std::snprintf(name, sizeof name, "Exercice/type8.%03d", n);
        const std::string ini = read_all(kFilm + name);
        // The twelfth file must be missing or empty, which fixes the count at eleven.
        if (n == 12) {
            EXPECT_TRUE(ini.empty());
            break;
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(ini.rfind("[Type8]\r\nTEXT=", 0), 0u);
        EXPECT_NE(ini.find("\r\nGOOD1="), std::string::npos);
        size_t answers = 0;
        // Visits the start of every line after a CRLF and adds one when it begins with GOOD or
        // BAD. The first line is passed over, being the section's heading.
        for (size_t at = ini.find("\r\n"); at != std::string::npos; at = ini.find("\r\n", at + 2))
            answers += ini.compare(at + 2, 4, "GOOD") == 0 || ini.compare(at + 2, 3, "BAD") == 0;
        EXPECT_LE(answers, 8u);
    }
}

}  // namespace
}  // namespace kestrova::test

namespace kestrova::test {
namespace {

// An 8-bit bitmap as palette indexes without row padding, so at() can use the width as its stride.
// at() does not check its arguments.
struct Bmp8 {
    int width = 0, height = 0, bits = 0;
    std::vector<uint8_t> rows;  // top row first
    uint8_t at(int x, int y) const { return rows[static_cast<size_t>(y) * width + x]; }
};

// Reads an uncompressed bottom-up bitmap. Without a valid signature, or when shorter than the
// headers, the result keeps its zeros, so the caller checks bits before looking at pixels.
Bmp8 read_bmp8(const std::string& path) {
    const std::string b = read_all(path);
    Bmp8 out;
    // 54 bytes are the 14 of the file header and the 40 of the information header, so the fixed
    // offsets read below lie inside the data.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return out;
    // Goes through uint8_t first: a plain char may be signed, and its sign bits would spoil the
    // higher bytes.
    auto le32 = [&](size_t at) {
        return static_cast<int>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                                static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
    };
    out.width = le32(18);
    out.height = le32(22);
    out.bits = static_cast<uint8_t>(b[28]);
    // Stored rows are padded to a multiple of four bytes: 530 pixels take 532, 830 take 832.
    const size_t offset = static_cast<size_t>(le32(10)), stride = (static_cast<size_t>(out.width) + 3) & ~size_t{3};
    if (out.bits != 8 || b.size() < offset + stride * out.height) return out;
    // The file stores the bottom row first, so going from the last stored row to the first puts
    // the top row at the front. The padding is left out.
    for (int y = out.height - 1; y >= 0; --y)
        out.rows.insert(out.rows.end(), b.begin() + static_cast<std::ptrdiff_t>(offset + stride * y),
                        b.begin() + static_cast<std::ptrdiff_t>(offset + stride * y + out.width));
    return out;
}

// The slide show's strips: eight square cells a strip, at x = 5, 71, 137 …
// for the 56-pixel strips of a 640 page (gap 10), on black between them.
TEST(SampleStrips, EachStripHoldsItsLessonsInSquareCells) {
    for (const char* course : {"ANG10001", "ANG10002"}) {
        SCOPED_TRACE(course);
        const std::string image = std::string(KESTROVA_BINARY_DIR) + "/courses/" + course + "/IMAGE/";
        // The two layouts must hold the same lessons in different cell sizes.
        const struct {
            const char* prefix;
            int width, cell;
        } layouts[] = {{"06", 530, 56}, {"10", 830, 88}};
        int strips[2] = {0, 0};
        for (int li = 0; li < 2; ++li) {
            const auto& l = layouts[li];
            char name[32];
            for (;;) {
                // Strips are numbered from 01 without holes; the first missing name ends the
                // count.
                std::snprintf(name, sizeof name, "L%sB%02d.BMP", l.prefix, strips[li] + 1);
                if (!std::filesystem::exists(image + name)) break;
                ++strips[li];
            }
            ASSERT_GT(strips[li], 0);
            std::snprintf(name, sizeof name, "L%sB01.BMP", l.prefix);
            Bmp8 first = read_bmp8(image + name);
            ASSERT_EQ(first.bits, 8);
            EXPECT_EQ(first.width, l.width);
            EXPECT_EQ(first.height, l.cell);
            // Integer division: (530 − 448) / 8 gives 10 and (830 − 704) / 8 gives 15.
            const int gap = (l.width - 8 * l.cell) / 8;
            if (l.cell == 56) {
                EXPECT_EQ(gap, 10);
            }
            // The lessons fill a prefix of the cells: all of them when a
            // second strip follows.
            int drawn_cells = 0;
            bool ended = false;
            for (int k = 0; k < 8; ++k) {
                // Half a gap comes before the first cell. With cells of 56 that gives 5, 71, 137;
                // with cells of 88 it gives 7, 110, 213.
                const int x0 = gap / 2 + k * (gap + l.cell);
                bool drawn = false;
                // A cell counts as drawn when its middle row has any pixel other than index 0, the
                // black background.
                for (int x = x0; x < x0 + l.cell && !drawn; ++x) drawn = first.at(x, l.cell / 2) != 0;
                // ended is set by the first empty cell, so a drawn cell after it breaks the rule
                // that lessons fill the strip from the left.
                EXPECT_FALSE(drawn && ended) << "cell " << k << " after an empty one";
                ended = ended || !drawn;
                drawn_cells += drawn;
                // The pixel just left of the cell must be background, which catches a cell drawn
                // too wide or shifted.
                EXPECT_EQ(first.at(x0 - 1, l.cell / 2), 0) << "gap before cell " << k;
            }
            EXPECT_GT(drawn_cells, 0);
            std::snprintf(name, sizeof name, "L%sB02.BMP", l.prefix);
            if (std::filesystem::exists(image + name)) {
                EXPECT_EQ(drawn_cells, 8);
            }
        }
        // Eight lessons go on a strip in either size, so the same lessons need the same number of
        // strips.
        EXPECT_EQ(strips[0], strips[1]);
    }
}

}  // namespace
}  // namespace kestrova::test
