/*
 * Checks the rules that turn option values into what is stored and shown, and the choice of a
 * course's picture. Most tests walk a table of cases and pass inputs straight to free functions,
 * so no dialog is opened. The picture test instead needs real files in a temporary folder and the
 * colour depth held in the global g_CourseConfig, which it sets before each lookup.
 */
#include "reference/options_rules.h"

#include <gtest/gtest.h>

#include "core/config/course_config.h"
#include "core/course/course_summary.h"
#include "reference/course_choice_screen.h"
#include "tests/support/temp_folder.h"


namespace {

using namespace kestrova::reference;

TEST(OptionsRules, TheAcceptanceLevelWrittenStaysWithinItsBounds) {
    struct Case {
        int index, mini, level;
    };
    // The expected level is index + 1, raised to mini and then held within 1 to 7: {4, 3} gives 5,
    // {1, 3} gives 3, and {2, 9} gives 7 because the upper bound wins over mini.
    const Case cases[] = {{3, 1, 4}, {5, 1, 6}, {0, 1, 1}, {-1, 1, 1}, {6, 1, 7}, {9, 1, 7},
                          {0, 3, 3}, {1, 3, 3}, {4, 3, 5}, {0, 0, 1}, {2, 9, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(AppliedAcceptLevel(c.index, c.mini), c.level) << "index " << c.index << " mini " << c.mini;
}

CStringArray Drivers(std::initializer_list<const char*> names) {
    CStringArray a;
    for (const char* n : names) a.Add(n);
    return a;
}

TEST(OptionsRules, TheVideoPlayerChosenOnOk) {
    struct Case {
        const char* what;
        int pageType;
        const char* current;
        CStringArray drivers;
        int type;
        const char* driver;
    };
    // Page type 0 or an empty list gives type 0 with AVIVIDEO, whatever was current. Otherwise
    // only a current AVIVIDEO is replaced, by the ActiveMovie entry if there is one, else by the
    // last. The match ignores case but returns the list's own spelling, "activeMovie". MPEGVIDEO1
    // stays although the list lacks it.
    const Case cases[] = {
        {"no driver", 1, "AVIVIDEO", Drivers({}), 0, "AVIVIDEO"},
        {"no driver, another kept before", 1, "MPEGVIDEO", Drivers({}), 0, "AVIVIDEO"},
        {"the default player chosen", 0, "MPEGVIDEO", Drivers({"MPEGVIDEO"}), 0, "AVIVIDEO"},
        {"one driver", 1, "AVIVIDEO", Drivers({"MPEGVIDEO"}), 1, "MPEGVIDEO"},
        {"the first with ActiveMovie", 1, "AVIVIDEO", Drivers({"activeMovie", "MPEGVIDEO"}), 1, "activeMovie"},
        {"ActiveMovie in the second", 1, "AVIVIDEO", Drivers({"MPEGVIDEO", "ActiveMovie"}), 1, "ActiveMovie"},
        {"neither: the last", 1, "AVIVIDEO", Drivers({"MPEGVIDEO", "MPEGVIDEO2"}), 1, "MPEGVIDEO2"},
        {"another current driver stays", 1, "MPEGVIDEO1", Drivers({"MPEGVIDEO", "ActiveMovie"}), 1, "MPEGVIDEO1"},
    };
    for (const Case& c : cases) {
        const VideoChoice choice = ChooseVideoDriver(c.pageType, c.current, c.drivers);
        EXPECT_EQ(choice.videoType, c.type) << c.what;
        EXPECT_STREQ((LPCSTR)choice.driver, c.driver) << c.what;
    }
}

TEST(OptionsRules, StoredValuesAreShownOnTheirSliders) {
    EXPECT_EQ(TimingIndex(2), 0);
    EXPECT_EQ(TimingIndex(20), 9);
    // The ten positions are two units apart from 2, rounded down: (11 - 2) / 2 gives 4.
    EXPECT_EQ(TimingIndex(11), 4);
    EXPECT_EQ(TimingIndex(0), 0) << "a damaged value keeps the thumb on its track";
    EXPECT_EQ(TimingIndex(40), 9);
    EXPECT_EQ(VolumeShown(14), 10);
    EXPECT_EQ(VolumeShown(-2), 0);
    // This undoes the index + 1 of AppliedAcceptLevel, where index 3 is written as level 4.
    EXPECT_EQ(AcceptIndex(4), 3);
    EXPECT_EQ(WrongAnswerIndex(9), 3) << "DialogNbFalse 9 shows 4 wrong answers";
    EXPECT_EQ(WrongAnswerIndex(0), 0);
    EXPECT_EQ(ModeValue(-1), 0);
    EXPECT_EQ(ModeValue(1), 1);
    EXPECT_EQ(ModeValue(7), 1);
}

// The course choice's picture: 'E' from 16 bits up, the 'L' one standing
// in when the 'E' one is missing; none at 8 bits without an 'L' one.
TEST(CourseChoicePictures, TheLPictureStandsInForAMissingEOne) {
    kestrova::test::TempFolder root;
    // Two bytes are enough, as the expected paths depend on which files exist and not on a
    // readable image.
    root.write("ANG10003/image/L06Home.bmp", "BM");
    root.write("ANG10004/image/E06Home.bmp", "BM");
    root.write("ANG10004/image/L06Home.bmp", "BM");
    root.write("ANG10005/image/E06Home.bmp", "BM");
    const CString folder = root.path().string().c_str();
    const CResumeCours onlyL(folder, "ANG", 1, 3, "three", "", 0, 1);
    const CResumeCours both(folder, "ANG", 1, 4, "four", "", 0, 1);
    const CResumeCours onlyE(folder, "ANG", 1, 5, "five", "", 0, 1);
    struct Case {
        WORD depth;
        const CResumeCours* course;
        const char* ending;
    };
    const Case cases[] = {{16, &onlyL, "ANG10003\\image\\L06Home.bmp"}, {16, &both, "ANG10004\\image\\E06Home.bmp"},
                          {32, &onlyE, "ANG10005\\image\\E06Home.bmp"}, {8, &both, "ANG10004\\image\\L06Home.bmp"},
                          {8, &onlyE, ""}};
    for (const Case& c : cases) {
        g_CourseConfig.SetScreenMetrics(640, 480, c.depth);
        // The std::string copies the characters before the temporary CString is destroyed at the
        // end of the statement.
        const std::string path = (LPCSTR)CVueXCours::GetHomePicturePath(*c.course);
        EXPECT_TRUE(path.ends_with(c.ending)) << c.depth << " bits: " << path;
        // Every string ends with "", so the check above would accept any path for the last case;
        // this one demands an empty path there.
        EXPECT_EQ(path.empty(), *c.ending == 0) << path;
    }
    // The configuration is global and outlives this test, so the last case's depth is set again
    // explicitly.
    g_CourseConfig.SetScreenMetrics(640, 480, 8);
}

}  // namespace
