// The course video's subtitle files: segments, starts and texts as the
// video screen pairs them.
#include "media/video_subtitles.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace {

using kestrova::media::VideoSubtitles;

struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    std::vector<int32_t> starts;
    std::vector<std::string> texts;
};

TEST(VideoSubtitles, SegmentsPairStartsWithTexts) {
    const std::string long_line(300, 'x');
    const Case cases[] = {
        {"three segments, CRLF", "\x7f" "0\r\nHello.\r\n\x7f" "4000\r\nOne\r\ntwo\r\n\x7f" "9000\r\nBye.\r\n", true,
         {0, 4000, 9000}, {"Hello.\n", "One\ntwo\n", "Bye.\n"}},
        {"LF only, no final line end", "\x7f" "0\nA\n\x7f" "10\nB", true, {0, 10}, {"A\n", "B"}},
        {"blanks before the start, digits up to the first other character", "\x7f   1500ms\nA\n", true, {1500},
         {"A\n"}},
        {"a -1 segment is left out with its text", "\x7f" "0\nA\n\x7f-1\nhidden\n\x7f" "20\nC\n", true, {0, 20},
         {"A\n", "C\n"}},
        {"text before the first segment belongs to none", "intro\nmore\n\x7f" "5\nA\n", true, {5}, {"A\n"}},
        {"a segment without text gets an empty one", "\x7f" "0\n\x7f" "7\nB\n", true, {0, 7}, {"", "B\n"}},
        // The first read stops at 29 characters: the rest of that line is
        // the first segment's first text line.
        {"a first line over 29 characters", "\x7f" "0" + std::string(37, '-') + "\nA\n", true, {0},
         {std::string(10, '-') + "\nA\n"}},
        // Other lines are read 259 at a time; the pieces join without a break.
        {"a 300-character line", "\x7f" "0\n" + long_line + "\n", true, {0}, {long_line + "\n"}},
        {"a start past 32 bits is held at the largest", "\x7f" "99999999999\nA\n", true, {INT32_MAX}, {"A\n"}},
        {"an empty file", "", false, {}, {}},
        {"only text", "no segments here\n", true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoSubtitles s;
        EXPECT_EQ(kestrova::media::parse_video_subtitles(c.bytes, s), c.ok);
        EXPECT_EQ(s.starts, c.starts);
        EXPECT_EQ(s.texts, c.texts);
        EXPECT_EQ(s.starts.size(), s.texts.size());
    }
}

TEST(VideoSubtitles, FilesAndIndexesOutsideTheList) {
    kestrova::test::TempFolder folder;
    VideoSubtitles s;
    EXPECT_FALSE(kestrova::media::load_video_subtitles((folder.str() + "none.txt").c_str(), s));
    folder.write("001.txt", "\x7f" "0\r\nHi\r\n");
    ASSERT_TRUE(kestrova::media::load_video_subtitles((folder.str() + "001.txt").c_str(), s));
    EXPECT_EQ(kestrova::media::subtitle_text(s, 0), "Hi\n");
    // A shorter translation, or an archived index: empty, never a read past the end.
    EXPECT_EQ(kestrova::media::subtitle_text(s, 1), "");
    EXPECT_EQ(kestrova::media::subtitle_text(s, -1), "");
}

}  // namespace
