/*
 * Checks how the text of a Type9 exercise becomes the list of words shown, and which picture file
 * goes with it. The fixture writes each text to a file of its own in a temporary folder, then
 * loads it with the random generator seeded with 1, so the drawn order can be worked out by hand.
 * Loads that succeed are judged by the words' file numbers, refused ones by the section and key
 * left in the failure record.
 */
#include "exercises/picture_word_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exercises/exercise_files.h"
#include "platform/base/crt_rand.h"
#include "tests/support/temp_folder.h"

namespace {

// Four words, the last two only usable with recognition.
const char* const kStation =
    "[Type9]\r\nSRC= station \r\nDEST1=train\r\nCOMMENT1=the\r\nDIFFICULT1=1\r\nDEST2=ticket\r\nCOMMENT2=a\r\n"
    "DIFFICULT2=0\r\nDEST3=platform\r\nDIFFICULT3=2\r\nDEST4=bag\r\nDIFFICULT4=1\r\n";

class PictureWordTest : public ::testing::Test {
protected:
    // The counter goes up before it is used, so the files are Type9.1, Type9.2 and so on, and a
    // test that loads several texts does not overwrite an earlier one.
    CString Write(const std::string& text) {
        return folder_.write("EXERCICE/Type9." + std::to_string(++files_), text).string().c_str();
    }
    std::vector<int> Shown(int mode, int setting, BOOL testReco = FALSE, const char* text = kStation) {
        exo::PictureWordFile file;
        exo::LoadFailure failure;
        // Seeding here, on each call, makes the result independent of earlier loads: two calls
        // with the same arguments draw the same words in the same order.
        crt_srand(1);
        EXPECT_TRUE(exo::LoadPictureWordFile(Write(text), mode, setting, testReco, file, failure));
        std::vector<int> numbers;
        for (const exo::PictureWord& w : file.shown) numbers.push_back(w.number);
        return numbers;
    }
    kestrova::test::TempFolder folder_;
    int files_ = 0;
};

TEST_F(PictureWordTest, SeedOneShowsTheWorkedOrders) {
    // Others ticket, platform, bag: 41 % 2 and 18467 % 3 keep them, 6334 % 3
    // puts platform first. Two shown: 26500 % 2 = 0 swaps them, 19169 % 2
    // = 1 swaps them back.
    EXPECT_EQ(Shown(0, 2), (std::vector<int>{1, 3}));
    // Four shown: 26500 % 2 = 0, 19169 % 3 = 2, 15724 % 4 = 0, then
    // 11478 % 4 = 2: ticket, train, bag, platform.
    EXPECT_EQ(Shown(0, 4), (std::vector<int>{2, 1, 4, 3}));
}

TEST_F(PictureWordTest, ShownCountsAndRecognitionFilter) {
    EXPECT_EQ(Shown(0, 3).size(), 3u);
    // Recognition drops ticket (DIFFICULT 0): three candidates at most.
    const std::vector<int> reco = Shown(1, 4);
    EXPECT_EQ(reco.size(), 3u);
    for (int n : reco) EXPECT_NE(n, 2);
    // Fewer candidates than the setting show them all; test_reco shows all.
    EXPECT_EQ(Shown(0, 4, FALSE, "[Type9]\r\nDEST1=a\r\nDEST2=b\r\nDEST3=c\r\n").size(), 3u);
    EXPECT_EQ(Shown(0, 2, TRUE).size(), 4u);
}

TEST_F(PictureWordTest, FewerThanTwoCandidatesAreRefused) {
    // DEST2 is named when the file itself gives fewer than two words; a gap ends the list, so
    // DEST3 after a missing DEST2 does not count. In the third case both words exist, but only b
    // has a DIFFICULT value, so recognition leaves one candidate and DIFFICULT1 is named.
    const struct {
        const char* text;
        int mode;
        const char* key;
    } cases[] = {
        {"[Type9]\r\nSRC=x\r\n", 0, "DEST2"},
        {"[Type9]\r\nDEST1=one\r\nDEST3=gap\r\n", 0, "DEST2"},
        {"[Type9]\r\nDEST1=a\r\nDEST2=b\r\nDIFFICULT2=1\r\n", 1, "DIFFICULT1"},
        {"[Type9]\r\nDEST1=a\r\nDIFFICULT1=1\r\n", 2, "DEST2"},
    };
    for (const auto& c : cases) {
        exo::PictureWordFile file;
        exo::LoadFailure failure;
        EXPECT_FALSE(exo::LoadPictureWordFile(Write(c.text), c.mode, 4, FALSE, file, failure)) << c.text;
        EXPECT_EQ(failure.section, CString("Type9"));
        EXPECT_EQ(failure.key, CString(c.key)) << c.text;
    }
}

TEST_F(PictureWordTest, FolderSourceCommentsAndThePictureByDepth) {
    exo::PictureWordFile file;
    exo::LoadFailure failure;
    crt_srand(1);
    const CString path = Write(kStation);
    ASSERT_TRUE(exo::LoadPictureWordFile(path, 0, 2, FALSE, file, failure));
    EXPECT_EQ(file.source, CString("station"));
    EXPECT_EQ(file.pictureFolder, CString((folder_.str() + "EXERCICE/image\\").c_str()));
    EXPECT_EQ(file.shown[0].comment, CString("the"));
    // Seed 1 with two shown gives train, then platform, which has no COMMENT3 line: a missing
    // comment loads as an empty string.
    EXPECT_EQ(file.shown[1].comment, CString(""));

    const CString folder = (folder_.str() + "image/").c_str();
    const CString l = folder + "L06station.pcx", e = folder + "E06station.pcx";
    EXPECT_EQ(exo::PictureWordPicturePath(folder, "06", "station", 16), l);  // no E file yet
    folder_.write("image/E06station.pcx", "x");
    // The E picture needs both its file and enough colours: at depth 8 the L name is still
    // returned although the E file now exists.
    EXPECT_EQ(exo::PictureWordPicturePath(folder, "06", "station", 8), l);
    EXPECT_EQ(exo::PictureWordPicturePath(folder, "06", "station", 24), e);
}

}  // namespace
