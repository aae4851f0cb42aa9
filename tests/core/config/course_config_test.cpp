// The course configuration: the file's rules, the accessors, the title
// codes and the screen-layout file names.
#include "core/config/course_config.h"

#include <gtest/gtest.h>

#include <string>

#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "platform/resources/library.h"
#include "tests/core/config/config_fixture.h"

namespace {

using kestrova::test::ConfigTest;

struct ParseCase {
    const char* file;
    const char* key;
    const char* expected;  // null: not found
};

// The quirks of "Configur.cfg": keys run to the first '=' across line feeds,
// "\n" written out becomes a blank and a line feed, nothing is trimmed, the
// last of two equal keys wins, keys match in any case.
TEST(CourseConfigFile, Rules) {
    // In "Name = A" the key is "Name " with its blank and the value is " A", so asking for "Name"
    // finds nothing. A line without '=' joins the key of the next one, and a text with no '=' at
    // all gives no key. A later empty value still replaces an earlier one, and the last value
    // needs no closing line feed.
    const ParseCase cases[] = {
        {"name=Course A\nId=X1\n", "Name", "Course A"},
        {"name=Course A\nId=X1\n", "ID", "X1"},
        {"Name = A\n", "Name", nullptr},
        {"Name = A\n", "NAME ", " A"},
        {"Text=Line1\\nLine2\n", "Text", "Line1 \nLine2"},
        {"Odd\\nKey=v\n", "ODD \nKEY", "v"},
        {"Loose\nName=A\n", "Name", nullptr},
        {"Loose\nName=A\n", "LOOSE\nNAME", "A"},
        {"\nName=A\n", "Name", nullptr},
        {"\nName=A\n", "\nNAME", "A"},
        {"Name=A\nName=B\n", "Name", "B"},
        {"Name=A\nNAME=\n", "name", ""},
        {"Name=A", "Name", "A"},
        {"Name=a=b\n", "Name", "a=b"},
        {"Empty=\n", "Empty", ""},
        {"Name=\xE9l\xE8ve\n", "NAME", "\xE9l\xE8ve"},
        {"\xE9t\xE9=1\n", "\xE9T\xE9", "1"},  // only ASCII letters are upper-cased
        {"no equals sign at all\n", "no equals sign at all\n", nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A new object for each case keeps the keys of one text from answering for the next.
        CourseConfig config;
        config.Parse(c.file);
        const CString got = config.GetString(c.key, "<none>");
        EXPECT_STREQ(got, c.expected ? c.expected : "<none>");
    }
}

TEST(CourseConfigFile, Numbers) {
    CourseConfig config;
    config.Parse("NbQ=12\nBad=abc\nLead=7x\nNeg=-3\n");
    EXPECT_EQ(config.GetInt("nbq", 0), 12);
    // The fallback 5 is not used here, because the key exists: text that does not start with a
    // number reads as 0. Only a missing key gives the fallback, as with "Missing" below.
    EXPECT_EQ(config.GetInt("Bad", 5), 0);
    // Reading stops at the first character that is not a digit, so "7x" gives 7.
    EXPECT_EQ(config.GetInt("Lead", 0), 7);
    EXPECT_EQ(config.GetInt("Neg", 0), -3);
    EXPECT_EQ(config.GetInt("Missing", 9), 9);
    // The parsed text holds nothing for these two accessors, so they answer with their own
    // defaults: -1 for tracking and true for context help.
    EXPECT_EQ(config.GetStudentTracking(), -1);
    EXPECT_TRUE(config.IsContextHelp());
}

TEST(CourseConfigFile, RectanglesAndDefaults) {
    CourseConfig config;
    // Only the left edge and the width are given. The right edge is their sum, 10 + 100 = 110,
    // while top and height come from the defaults: 215 + 24 = 239. Each of the four values falls
    // back on its own.
    config.Parse("PosXIntroText=10\nPosWIntroText=100\n");
    const RECT r = config.GetIntroTextRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 215);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 239);
    // With no key in the text the whole rectangle is the default one, again kept as position plus
    // size: 256 + 187 = 443 for the right edge.
    const RECT v = config.GetVersionIntroRect();
    EXPECT_EQ(v.left, 256);
    EXPECT_EQ(v.right, 256 + 187);
    const RECT m = config.GetIntroMsgRect();
    EXPECT_EQ(m.top, 247);
    EXPECT_EQ(m.bottom, 247 + 18);
    EXPECT_EQ(config.GetIntroTextSize(), 11);
    EXPECT_EQ(config.GetVersionIntroSize(), 15);
    EXPECT_STREQ(config.GetIntroPicture(), "INTRO1.BMP");
    EXPECT_FALSE(config.GetIntroText().IsEmpty());
    // Without a line of its own a screen gets eleven flags, all on.
    EXPECT_STREQ(config.GetNavigation("DIAL"), "1,1,1,1,1,1,1,1,1,1,1");
}

class CourseConfigLoad : public ConfigTest {};

TEST_F(CourseConfigLoad, FindsTheFileInAnyCaseAndKeepsValuesWhenThereIsNone) {
    // The name on disk differs in case from "Configur.cfg", and the lines end in CR LF, so both
    // the lookup and the dropping of carriage returns are exercised.
    write("a/configur.CFG", "Name=Course A\r\nId=X1\r\nDIAL=1,1,0,1,1,1,1,1,1,1,1\r\n");
    CourseConfig config;
    ASSERT_TRUE(config.Load(folder("a").c_str()));
    EXPECT_STREQ(config.GetString("Name", ""), "Course A");  // carriage returns dropped
    // The prefix is the Id value with an underscore added.
    EXPECT_STREQ(config.GetIdPrefix(), "X1_");
    // Flags and commas alternate, so flag n sits at index 2n: index 4 is the third flag of
    // "1,1,0,...".
    EXPECT_EQ(config.GetNavigation("dial")[4], '0');  // the video lesson is off
    EXPECT_STREQ(config.GetFolder(), folder("prog").c_str());  // the program folder

    // A folder without the file and an empty path both make Load fail, and neither may clear what
    // the earlier Load read.
    EXPECT_FALSE(config.Load(folder("empty").c_str()));
    EXPECT_FALSE(config.Load(""));
    EXPECT_STREQ(config.GetString("Name", ""), "Course A");  // kept
}

TEST_F(CourseConfigLoad, TheFolderFollowsTheHelpFileAndStaysWithoutOne) {
    CourseConfig config;
    // Load fails here, yet it still sets the folder, which is why its result is not checked.
    config.Load("");
    EXPECT_STREQ(config.GetFolder(), folder("prog").c_str());
    std::free(const_cast<char*>(app_.m_pszHelpFilePath));
    // The replacement is made with strdup to match the free above. With an empty help path there
    // is nothing to take a folder from, so the earlier one must remain.
    app_.m_pszHelpFilePath = strdup("");
    config.Load("");
    EXPECT_STREQ(config.GetFolder(), folder("prog").c_str());
}

TEST_F(CourseConfigLoad, TitleCodes) {
    struct Case {
        const char* file;
        const char* templateText;
        const char* expected;
    };
    // %n inserts the name and %N the same in capitals; %a inserts FormatName, itself expanded, or
    // the name when there is none. In "<%a>" with FormatName "%A%a[%n]" the inner %A and %a refer
    // to the text being expanded and give nothing, and %n gives "Kestrova", which leaves
    // "<[Kestrova]>".
    const Case cases[] = {
        {"Name=Abc\nFormatName=%N\n", "%a", "ABC"},
        {"Name=Abc\n", "%a - %c", "Abc - "},  // no current course yet
        {"", "%a", "Kestrova"},
        {"", "%x%n", "Kestrova"},        // an unknown code gives nothing
        {"", "100%%", "100%%"},          // the result may serve as a format
        {"", "ends with %", "ends with "},
        {"Name=50% off %s\n", "%n", "50%% off %%s"},  // inserted texts are escaped
        {"Name=50%\n", "%N", "50%%"},
        {"FormatName=X%a\n", "%a", "X"},        // names itself: nothing the second time
        {"FormatName=%A%a[%n]\n", "<%a>", "<[Kestrova]>"},
        {"", "%w", "?"},  // no interface library in this test
        {"", "%l%L", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateText);
        CourseConfig config;
        // Each case overwrites the same file. An empty file still counts as loaded, which the
        // cases with "" rely on.
        write("c/Configur.cfg", c.file);
        ASSERT_TRUE(config.Load(folder("c").c_str()));
        EXPECT_STREQ(config.FormatTitleString(c.templateText), c.expected);
    }
}

TEST_F(CourseConfigLoad, DefaultTitleUsesTheCurrentCourse) {
    write("c/Configur.cfg", "Name=Abc\n");
    CourseConfig config;
    ASSERT_TRUE(config.Load(folder("c").c_str()));
    // A host with one fixed course. The "%s" in its title shows that course texts are escaped like
    // those of the file, and "fra" is the code that %L turns into a language name in capitals.
    struct OneCourse : CurrentCourseHost {
        std::optional<CurrentCourseTexts> CurrentCourse() override { return CurrentCourseTexts{"Course %s 1", "fra"}; }
    } course;
    SetCurrentCourseHost(&course);
    HMODULE english = LoadLibraryA(BUNDLE_FOLDER "/ANG40.LAN");
    // The language names behind %L and %w are read from this library, so it must be set before the
    // titles are formatted.
    g_TexteLangue.SetLanguage("ANG", english);
    EXPECT_STREQ(config.GetFormatTitle(), "Abc - Course %%s 1");
    EXPECT_STREQ(config.FormatTitleString("%L"), "FRENCH");
    EXPECT_STREQ(config.FormatTitleString("%w"), "English");
    // The host is a local object and the library is about to be freed, so both global references
    // are cleared first; otherwise later tests would reach through dangling ones.
    SetCurrentCourseHost(nullptr);
    g_TexteLangue.SetLanguage("ANG", nullptr);
    FreeLibrary(english);
}

TEST_F(CourseConfigLoad, BoundedOutput) {
    write("c/Configur.cfg", "Name=" + std::string(3000, 'n') + "\n");
    CourseConfig config;
    ASSERT_TRUE(config.Load(folder("c").c_str()));
    // Four names of 3000 characters would make 12000, so the result has to be cut at the limit of
    // 4096.
    EXPECT_LE(config.FormatTitleString("%n%n%n%n").GetLength(), 4096);
}

TEST_F(CourseConfigLoad, VersionOfTheProgram) {
    CourseConfig config;
    // The version is looked up through the program's name, so the test sets the name of its own
    // executable.
    app_.m_pszExeName = strdup("test_core_config");
    EXPECT_STREQ(config.GetVersionString(TRUE), "4.01");
    EXPECT_STREQ(config.GetVersionString(FALSE), "4.01.49 LH");
    // In this format %s stands for the short version and %v for the full one, the two forms that
    // TRUE and FALSE select above.
    write("c/Configur.cfg", "FormatVersion=v%s (%v)\n");
    ASSERT_TRUE(config.Load(folder("c").c_str()));
    EXPECT_STREQ(config.GetFormatVersion(), "v4.01 (4.01.49 LH)");

    std::free(const_cast<char*>(app_.m_pszExeName));
    app_.m_pszExeName = strdup("no_such_program");
    EXPECT_STREQ(config.GetVersionString(TRUE), "?");  // text 4696, no library loaded
}

TEST_F(CourseConfigLoad, ScreenFileNames) {
    CourseConfig config;
    config.Load("");
    const std::string prog = folder("prog");
    // The file name is the program folder, a letter, two digits, the screen's name and ".ECR". A
    // width of 640 gives 06, while 800 and 1024 both give 10.
    config.SetScreenMetrics(640, 480, 8);
    EXPECT_STREQ(config.MakeScreenFileName("Dial"), (prog + "L06Dial.ECR").c_str());
    EXPECT_STREQ(config.GetResolutionPrefix(), "06");
    config.SetScreenMetrics(1024, 768, 16);
    EXPECT_STREQ(config.MakeScreenFileName("Home"), (prog + "E10Home.ECR").c_str());
    config.SetScreenMetrics(800, 600, 15);
    // The screen's name is inserted as plain text: a "%s" in it comes through unchanged and is not
    // taken as a format.
    EXPECT_STREQ(config.MakeScreenFileName("%s"), (prog + "L10%s.ECR").c_str());
    SIZE size{};
    config.GetScreenSize(size);
    EXPECT_EQ(size.cx, 800);
    EXPECT_EQ(size.cy, 600);
    EXPECT_EQ(config.GetColorDepth(), 15);
}

TEST_F(CourseConfigLoad, MergedValuesAnswerWhileUseSettingsIsSet) {
    write("c/Configur.cfg", "StudentTracking=2\nNbQ=4\nId=File\n");
    CourseConfig config;
    ASSERT_TRUE(config.Load(folder("c").c_str()));
    // From here the merged values answer instead of the file, which holds different ones for NbQ
    // and Id so that the source can be told.
    g_Parametres.UseSettings = 1;
    // NoTracking outranks TrackingMode: tracking reads 0 although the mode is 2, and the mode
    // shows again once the flag is cleared.
    g_Parametres.NoTracking = 1;
    g_Parametres.TrackingMode = 2;
    g_Parametres.NbQ = 3;
    g_Parametres.Id = "Merged";
    EXPECT_EQ(config.GetStudentTracking(), 0);
    g_Parametres.NoTracking = 0;
    EXPECT_EQ(config.GetStudentTracking(), 2);
    EXPECT_EQ(config.GetNbQ(), 3);
    EXPECT_STREQ(config.GetIdPrefix(), "Merged_");
    EXPECT_FALSE(config.AreOptionsFixed());
    put_int("PRO", "IsFixOptions", 1);
    g_Parametres.SectionPrefix = "Ver40\\";
    EXPECT_TRUE(config.AreOptionsFixed());
    // With the switch off the file answers again, and the stored IsFixOptions no longer counts
    // although it is still there.
    g_Parametres.UseSettings = 0;
    EXPECT_FALSE(config.AreOptionsFixed());
    EXPECT_EQ(config.GetStudentTracking(), 2);
    EXPECT_STREQ(config.GetId(), "File");
}

}  // namespace
