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

const std::string kFilm = std::string(KESTROVA_BINARY_DIR) + "/courses/ANG10001/FILM/";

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
        EXPECT_EQ(f.length_ms(), 12000u);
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
            size_t at = start * 22050ull / 1000, loud = 0, quiet_before = 0;
            for (size_t i = at; i < at + 22050 / 4 && i < s.size(); ++i) loud = std::max<size_t>(loud, std::abs(s[i]));
            for (size_t i = at >= 2205 ? at - 2205 : 0; i < at; ++i)
                quiet_before = std::max<size_t>(quiet_before, std::abs(s[i]));
            EXPECT_GT(loud, 2000u) << start;
            if (start) {
                EXPECT_LT(quiet_before, 1500u) << start;
            }
        }
    }
}

TEST(SampleFilms, SubtitlesAndTheVideoDescription) {
    EXPECT_EQ(read_all(std::string(KESTROVA_BINARY_DIR) + "/courses/ANG10001/video.ini"),
              "[MAIN]\r\nVIDEO=ANG10001\\FILM\r\n");
    const std::string subs = read_all(kFilm + "001.txt");
    EXPECT_EQ(subs.rfind("\x7f" "0\r\n", 0), 0u);
    EXPECT_NE(subs.find("\r\n\x7f" "4000\r\n"), std::string::npos);
    EXPECT_NE(subs.find("\r\n\x7f" "9000\r\n"), std::string::npos);
    const std::string fra = read_all(kFilm + "001FRA.txt");
    EXPECT_NE(fra.find("Bienvenue \xe0 la gare"), std::string::npos);  // code page 1252
}

}  // namespace
}  // namespace kestrova::test
