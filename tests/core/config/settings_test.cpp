// The settings record: defaults, clamps, saving, and the navigation flags
// merged from the course configurations.
#include "core/config/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/config/config_fixture.h"

namespace {

using kestrova::test::ConfigTest;

// Checks the settings record against stored registry values and Configur.cfg files. A test first
// puts its values and files in place, then calls load(), looks at the global g_Parametres, and in
// some cases calls SaveSettings and reads the registry directly. The program's configuration is
// written in the constructor because load() needs it; its key list KEY1;KEY2 decides which courses
// are accepted. The derived Navigation fixture adds a course folder whose configuration is merged
// into the record during load().
class Settings : public ConfigTest {
protected:
    Settings() { write("prog/Configur.cfg", "ConfigKey=KEY1;KEY2\n"); }

    // Raw registry read below ...\Ver40\<section>, names asked in another case.
    bool stored(const std::string& section, const char* name, DWORD& type, std::string& data) {
        // Reads through the registry API and not through the record, so an error shared by the
        // record's saving and loading cannot hide. Registry key and value names ignore case, which
        // is why the lower-case path finds the same key.
        HKEY key = nullptr;
        const std::string path = "SOFTWARE\\talvesk\\KESTROVA\\ver40\\" + section;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != 0) return false;
        char buffer[256] = {};
        DWORD size = sizeof buffer;
        const bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) == 0;
        RegCloseKey(key);
        data.assign(buffer, size);
        return ok;
    }
    DWORD stored_dword(const std::string& section, const char* name) {
        DWORD type = 0;
        std::string data;
        EXPECT_TRUE(stored(section, name, type, data)) << section << " " << name;
        EXPECT_EQ(type, REG_DWORD) << name;
        DWORD value = 0;
        // Data that is not exactly four bytes long leaves the result at 0.
        if (data.size() == 4) memcpy(&value, data.data(), 4);
        return value;
    }
    std::string stored_text(const std::string& section, const char* name) {
        DWORD type = 0;
        std::string data;
        EXPECT_TRUE(stored(section, name, type, data)) << section << " " << name;
        EXPECT_EQ(type, REG_SZ) << name;
        // The size of a REG_SZ value normally counts its closing zero. Going through c_str() drops
        // it, so the text compares equal to a plain literal.
        return std::string(data.c_str());
    }
};

// The option fields with nothing stored.
TEST_F(Settings, DefaultsOfTheKeyTable) {
    load();
    const CParametres& p = g_Parametres;
    struct Case {
        const char* key;
        int value, expected;
    };
    // The table copies the fields as it is built, so it has to come after load().
    const Case cases[] = {
        {"PRO AcceptLevelMini", p.AcceptLevelMini, 1}, {"MAIN AcceptLevel", p.AcceptLevel, 4},
        {"MAIN Volume", p.Volume, 8},                  {"MAIN Noise", p.Noise, 4000},
        {"MAIN Speed", p.Speed, 0},                    {"MAIN RecoEnable", p.RecoEnable, 1},
        {"MAIN ToneEnable", p.ToneEnable, 1},          {"MAIN Timing", p.Timing, 20},
        {"MAIN VideoType", p.VideoType, 0},            {"PRO TrackingMode", p.TrackingMode, 0},
        {"ASR TSCount", p.TSCount, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.key;
    // This default belongs to VideoType 0; type 1 gives another device, as
    // VideoTypeChoosesTheDefaultDevice shows.
    EXPECT_STREQ(p.VideoDriver, "AVIVIDEO");
    EXPECT_TRUE(g_Parametres.GetAdaptMixer());
    EXPECT_STREQ(g_Parametres.GetLocalPath(), "");
    EXPECT_STREQ(g_Parametres.GetStudentLang(), "");
    // One flag for each of eleven buttons: 0 is off, 1 on and 2 locked.
    EXPECT_STREQ(g_Parametres.GetNavigation("DIAL"), "1,1,1,1,1,1,1,1,1,1,1");
    EXPECT_EQ(p.ActivityCount, 13);
    EXPECT_STREQ(p.SectionPrefix, "Ver40\\");
    EXPECT_STREQ(p.VersionName, "Ver40");
}

TEST_F(Settings, ClampsOnReading) {
    struct Stored {
        const char* section;
        const char* key;
        int value;
    };
    struct Case {
        // A list, because some limits depend on a second value. A stored AcceptLevelMini of 3
        // raises an AcceptLevel of 2 to 3, and AdaptMixer 0 makes Volume 8 whatever was stored.
        std::vector<Stored> stored;
        // A pointer to member lets one table check different fields of the record.
        int CParametres::*field;
        int expected;
    };
    const Case cases[] = {
        {{{"PRO", "AcceptLevelMini", 9}}, &CParametres::AcceptLevelMini, 7},
        {{{"PRO", "AcceptLevelMini", 0}}, &CParametres::AcceptLevelMini, 1},
        {{{"PRO", "AcceptLevelMini", 3}, {"MAIN", "AcceptLevel", 2}}, &CParametres::AcceptLevel, 3},
        {{{"MAIN", "AcceptLevel", 8}}, &CParametres::AcceptLevel, 7},
        {{{"MAIN", "Volume", 11}}, &CParametres::Volume, 10},
        {{{"MAIN", "Volume", -3}}, &CParametres::Volume, 0},
        {{{"MAIN", "Volume", 3}, {"MAIN", "AdaptMixer", 0}}, &CParametres::Volume, 8},
        {{{"MAIN", "Noise", 123456}}, &CParametres::Noise, 123456},
        {{{"MAIN", "Speed", -1}}, &CParametres::Speed, 0},
        {{{"MAIN", "Speed", 3}}, &CParametres::Speed, 2},
        {{{"MAIN", "Timing", 1}}, &CParametres::Timing, 2},
        {{{"MAIN", "Timing", 25}}, &CParametres::Timing, 20},
        {{{"MAIN", "VideoType", 5}}, &CParametres::VideoType, 1},
        {{{"MAIN", "VideoType", -5}}, &CParametres::VideoType, 0},
        {{{"PRO", "TrackingMode", 3}}, &CParametres::TrackingMode, 2},
        {{{"PRO", "TrackingMode", -1}}, &CParametres::TrackingMode, 0},
        {{{"ASR", "TSCount", 777}}, &CParametres::TSCount, 777},
    };
    for (const Case& c : cases) {
        // Names the last value stored, which need not be the field under test: the Volume case
        // with two values is shown as AdaptMixer=0.
        SCOPED_TRACE(std::string(c.stored.back().key) + "=" + std::to_string(c.stored.back().value));
        kestrova::registry_reset_for_tests();
        HKEY key = nullptr;
        // Each case has to start with nothing stored. Otherwise the AcceptLevelMini of 3 from one
        // case would still set the lower limit of AcceptLevel in the next.
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Talvesk\\Kestrova\\Ver40\\MAIN");
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Talvesk\\Kestrova\\Ver40\\PRO");
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Talvesk\\Kestrova\\Ver40\\ASR");
        (void)key;
        for (const Stored& s : c.stored) put_int(s.section, s.key, s.value);
        // A fresh record, so no field keeps its value from the case before.
        g_Parametres = CParametres();
        load();
        EXPECT_EQ(g_Parametres.*c.field, c.expected);
    }
}

TEST_F(Settings, BooleansAreTrueOnlyForOne) {
    // Only 1 counts as true, so 2 reads as false here, unlike the usual C test for non-zero.
    put_int("MAIN", "RecoEnable", 2);
    put_int("MAIN", "ToneEnable", 1);
    put_int("MAIN", "AdaptMixer", 2);
    load();
    EXPECT_EQ(g_Parametres.RecoEnable, 0);
    EXPECT_EQ(g_Parametres.ToneEnable, 1);
    EXPECT_FALSE(g_Parametres.GetAdaptMixer());
    // The TRUE default applies only to a missing value. RecoEnable is stored as 2, so it gives
    // false, while the missing name below gives the default.
    EXPECT_FALSE(g_Parametres.GetProfileBool("MAIN", "RecoEnable", TRUE));
    EXPECT_TRUE(g_Parametres.GetProfileBool("MAIN", "Missing", TRUE));
}

TEST_F(Settings, PictureAndWordOptions) {
    load();
    EXPECT_TRUE(g_Parametres.GetImageWordMode());
    EXPECT_EQ(g_Parametres.GetImageWordNbActif(), 2);
    // No second load() follows: these two getters see a changed value at once. The count is held
    // between 2 and 4, so 5 shows as 4 and -7 as 2.
    put_int("EXERCISES", "ImageWordMode", 0);
    const struct {
        int stored, shown;
    } counts[] = {{0, 2}, {1, 2}, {3, 3}, {4, 4}, {5, 4}, {-7, 2}};
    for (const auto& c : counts) {
        put_int("EXERCISES", "ImageWordNbActif", c.stored);
        EXPECT_EQ(g_Parametres.GetImageWordNbActif(), c.shown) << c.stored;
    }
    EXPECT_FALSE(g_Parametres.GetImageWordMode());
}

// Read from the profile each time they are asked: an options page's OK
// shows at once.
TEST_F(Settings, TimingSwitchAndCrossWordSize) {
    load();
    EXPECT_FALSE(g_Parametres.IsTimingEnabled());
    EXPECT_EQ(g_Parametres.GetCrossWordDim(), 5) << "0 by default, brought to 5";
    put_int("MAIN", "TimingEnable", 1);
    EXPECT_TRUE(g_Parametres.IsTimingEnabled());
    const struct {
        int stored, shown;
    } sizes[] = {{14, 11}, {8, 8}, {5, 5}, {-3, 5}};
    // The size is held between 5 and 11: 14 shows as 11, 8 stays, and -3 becomes 5.
    for (const auto& c : sizes) {
        put_int("EXERCISES", "CrossWordDim", c.stored);
        EXPECT_EQ(g_Parametres.GetCrossWordDim(), c.shown) << c.stored;
    }
}

TEST_F(Settings, VideoTypeChoosesTheDefaultDevice) {
    // 5 is first brought down to 1, and type 1 then selects MPEGVIDEO as the default device.
    put_int("MAIN", "VideoType", 5);
    load();
    EXPECT_STREQ(g_Parametres.VideoDriver, "MPEGVIDEO");
    // A stored device name wins over the default that goes with the type, which is still 1 here.
    put_string("PRO", "VideoDriver", "ActiveMovie");
    load();
    EXPECT_STREQ(g_Parametres.GetVideoDriver(), "ActiveMovie");
}

TEST_F(Settings, SaveWritesEveryValueUnderItsSectionWithItsType) {
    load();
    CParametres& p = g_Parametres;
    // Values such as AcceptLevel 5 and Timing 12 differ from the defaults 4 and 20, so reading
    // them back after the save proves they were really stored.
    p.AcceptLevelMini = 2;
    p.AcceptLevel = 5;
    p.Speed = 1;
    p.Volume = 6;
    p.Noise = 4321;
    p.ToneEnable = 0;
    p.RecoEnable = 1;
    p.Timing = 12;
    p.VideoType = 1;
    p.SetVideoDriver("MPEGVIDEO");
    p.TrackingMode = 2;
    // Needed for TrackingMode to be written at all; with NoTracking at 1 the save leaves it out,
    // as the next test shows.
    p.NoTracking = 0;
    p.SaveSettings();

    EXPECT_EQ(stored_dword("PRO", "ACCEPTLEVELMINI"), 2u);
    EXPECT_EQ(stored_dword("main", "acceptlevel"), 5u);
    EXPECT_EQ(stored_dword("Main", "SPEED"), 1u);
    EXPECT_EQ(stored_dword("MAIN", "volume"), 6u);
    EXPECT_EQ(stored_dword("MAIN", "Noise"), 4321u);
    EXPECT_EQ(stored_dword("MAIN", "toneenable"), 0u);
    EXPECT_EQ(stored_dword("MAIN", "RECOENABLE"), 1u);
    EXPECT_EQ(stored_dword("MAIN", "timing"), 12u);
    EXPECT_EQ(stored_dword("MAIN", "VIDEOTYPE"), 1u);
    EXPECT_EQ(stored_text("pro", "videodriver"), "MPEGVIDEO");
    EXPECT_EQ(stored_dword("Pro", "trackingmode"), 2u);
    // The navigation rows are saved as well, although this test never sets them.
    EXPECT_EQ(stored_text("navigations", "dial"), "1,1,1,1,1,1,1,1,1,1,1");
    EXPECT_EQ(stored_text("NAVIGATIONS", "Diapo"), "1,1,1,1,1,1,1,1,1,1,1");
    EXPECT_TRUE(p.UseSettings);

    // And a new record reads them back.
    g_Parametres = CParametres();
    load();
    EXPECT_EQ(g_Parametres.AcceptLevel, 5);
    EXPECT_EQ(g_Parametres.Timing, 12);
    EXPECT_EQ(g_Parametres.ToneEnable, 0);
    EXPECT_EQ(g_Parametres.Noise, 4321);
}

TEST_F(Settings, TrackingModeIsWrittenOnlyWhenACourseAsksForTracking) {
    load();
    EXPECT_EQ(g_Parametres.NoTracking, 1);
    g_Parametres.TrackingMode = 2;
    g_Parametres.SaveSettings();
    DWORD type = 0;
    std::string data;
    // The record holds 2, but nothing reaches the registry while NoTracking is 1.
    EXPECT_FALSE(stored("PRO", "TrackingMode", type, data));
}

class Navigation : public Settings {
protected:
    Navigation() {
        // The base constructor has already written the program's configuration. The course folder
        // is created and stored as CoursePath here, so a test only has to add the course's
        // Configur.cfg before load().
        course_ = folder("courses/A");
        put_string("MAIN", "CoursePath", course_.c_str());
    }
    std::string course_;
};

TEST_F(Navigation, ACourseLockIsKeptInMemoryAndNeverSaved) {
    // The key matches KEY2 in the program's list, since case is ignored. The 2 in DIAL locks the
    // second button, and StudentTracking=1 is what turns NoTracking to 0.
    write("courses/A/Configur.cfg", "ConfigKey=key2\nDIAL=1,2,1,1,1,1,1,1,1,1,1\nStudentTracking=1\nNbQ=5\n");
    load();
    CParametres& p = g_Parametres;
    ASSERT_EQ(p.CourseFolders.GetSize(), 1);
    EXPECT_STREQ(p.CourseFolders[0], course_.c_str());
    EXPECT_STREQ(p.Navigations[0], "1,2,1,1,1,1,1,1,1,1,1");
    // The states form one flat array, with kNavigationFlags entries for each row. Index 1 is
    // therefore the second flag of row 0, DIAL.
    EXPECT_EQ(p.NavigationState[1], kNavLocked);
    EXPECT_EQ(p.NavigationState[0], kNavOn);
    EXPECT_TRUE(p.UseSettings);  // the course folder is not the program folder
    EXPECT_EQ(p.NoTracking, 0);
    EXPECT_EQ(p.NbQ, 5);
    EXPECT_STREQ(g_CourseConfig.GetNavigation("dial"), "1,2,1,1,1,1,1,1,1,1,1");
    EXPECT_EQ(g_CourseConfig.GetNbQ(), 5);

    p.SaveSettings();
    EXPECT_EQ(stored_text("NAVIGATIONS", "DIAL"), "1,1,1,1,1,1,1,1,1,1,1");  // the stored '1' stays
}

TEST_F(Navigation, BackComesBackWhenNeitherBackNorHomeIsOn) {
    write("courses/A/Configur.cfg", "ConfigKey=KEY1\n");
    put_string("NAVIGATIONS", "DIAL", "0,0,1,1,1,1,1,1,1,1,1");
    // The first flag is locked, not off, so this row needs no repair and is saved unchanged.
    put_string("NAVIGATIONS", "PRON", "2,1,0,1,1,1,1,1,1,1,1");
    load();
    EXPECT_EQ(g_Parametres.NavigationState[0], kNavOff);
    EXPECT_EQ(g_Parametres.NavigationState[kNavigationFlags + 0], kNavLocked);
    EXPECT_EQ(g_Parametres.NavigationState[kNavigationFlags + 2], kNavOff);
    g_Parametres.SaveSettings();
    // With the first two flags both 0, saving writes the first as 1, so "0,0,1" is stored as
    // "1,0,1". The row in memory keeps its 0, as the next check shows.
    EXPECT_EQ(stored_text("NAVIGATIONS", "DIAL"), "1,0,1,1,1,1,1,1,1,1,1");
    EXPECT_STREQ(g_Parametres.Navigations[0], "0,0,1,1,1,1,1,1,1,1,1");
    EXPECT_EQ(stored_text("NAVIGATIONS", "PRON"), "2,1,0,1,1,1,1,1,1,1,1");
}

TEST_F(Navigation, ShortStringsReadAsTheDefaultBeyondTheirEnd) {
    // The course's 2 locks the second flag of EXO, but its 0 does not switch off the first, which
    // stays 1.
    write("courses/A/Configur.cfg", "ConfigKey=KEY1\nEXO=0,2\n");
    put_string("NAVIGATIONS", "DIAL", "0,1");
    load();
    // Two flags were stored; the other nine are filled with 1.
    EXPECT_STREQ(g_Parametres.Navigations[0], "0,1,1,1,1,1,1,1,1,1,1");
    EXPECT_STREQ(g_Parametres.Navigations[2], "1,2,1,1,1,1,1,1,1,1,1");
    g_Parametres.SaveSettings();
    // The leading 0 is kept this time because the second flag is on. The filled-up row is what
    // gets saved, not the short text.
    EXPECT_EQ(stored_text("NAVIGATIONS", "DIAL"), "0,1,1,1,1,1,1,1,1,1,1");
}

TEST_F(Navigation, CreditsUseTheHelpRowFromMemory) {
    // The 2 at the end of the AIDE row makes it recognisable when it is asked for under the name
    // "credi", in either case.
    write("courses/A/Configur.cfg", "ConfigKey=KEY1\nAIDE=1,1,1,1,1,1,1,1,1,1,2\n");
    load();
    ASSERT_TRUE(g_Parametres.UseSettings);
    EXPECT_STREQ(g_Parametres.GetNavigation("credi"), "1,1,1,1,1,1,1,1,1,1,2");
    EXPECT_STREQ(g_Parametres.GetNavigation("CREDI"), "1,1,1,1,1,1,1,1,1,1,2");
    // An unknown name gives the default row, not an empty text.
    EXPECT_STREQ(g_Parametres.GetNavigation("Unknown"), "1,1,1,1,1,1,1,1,1,1,1");
}

TEST_F(Navigation, RefusedCoursesDoNotMerge) {
    // OTHER is not in the program's key list, so the course is refused as a whole: neither its
    // locks nor its tracking request may show in the record.
    write("courses/A/Configur.cfg", "ConfigKey=OTHER\nDIAL=2,2,2,2,2,2,2,2,2,2,2\nStudentTracking=2\n");
    load();
    EXPECT_EQ(g_Parametres.CourseFolders.GetSize(), 0);
    EXPECT_EQ(g_Parametres.CourseFolderAvailable, 0);
    EXPECT_STREQ(g_Parametres.Navigations[0], "1,1,1,1,1,1,1,1,1,1,1");
    EXPECT_EQ(g_Parametres.NoTracking, 1);
    EXPECT_FALSE(g_Parametres.UseSettings);
}

TEST_F(Navigation, MergedTextsOverrideTheProgramDefaults) {
    write("prog/Configur.cfg", "ConfigKey=KEY1\nName=Prog\nId=P\n");
    write("courses/A/Configur.cfg", "ConfigKey=KEY1\nName=Course\nFormatName=%n!\nId=X1\nIntroPicture=\n");
    // Loads the program's texts first, so that the merge in load() has something to override.
    g_CourseConfig.Load(folder("prog").c_str());
    load();
    // The %n in the course's FormatName stands for its Name, so "%n!" with "Course" gives
    // "Course!".
    EXPECT_STREQ(g_Parametres.FormatName, "Course!");
    EXPECT_STREQ(g_Parametres.Id, "X1");
    EXPECT_STREQ(g_Parametres.IntroPicture, "INTRO1.BMP");  // an empty value does not win
    // The prefix is the merged Id with an underscore added.
    EXPECT_STREQ(g_CourseConfig.GetIdPrefix(), "X1_");
    EXPECT_STREQ(g_CourseConfig.GetFormatName(), "Course!");
}

}  // namespace
