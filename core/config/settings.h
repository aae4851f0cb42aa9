#pragma once
// The settings record: the user's options kept in the registry profile
// (sections PRO, MAIN, EXERCISES, ASR and NAVIGATIONS below the settings
// version), the command-line flags, the course folders, the writable
// folder and the navigation flags of each kind of screen.
#include <vector>

#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

// The activities, in the order of the rows of Navigations and NavigationState.
constexpr int kActivityCount = 13;
extern const char* const kActivities[kActivityCount];
// Flags per navigation string (frame commands Back, Home, video lesson,
// pronunciation, lesson, exercises, grammar, translation, statistics,
// options, help).
constexpr int kNavigationFlags = 11;

// NavigationState values.
enum : BYTE { kNavLocked = 0, kNavOn = 1, kNavOff = 2 };

class CParametres {
public:
    CParametres();

    // Fills the record from the profile of `version` and the switches, merges
    // the configurations and chooses the writable folder.
    void LoadSettings(CString version, BYTE test, BYTE testReco, BYTE waitIn, BYTE waitOut);
    // Merges the program's and the accepted course folders' "Configur.cfg".
    void ApplyCourseConfig();
    // Writes the options and the navigation strings back.
    void SaveSettings();

    CString GetNavigation(CString activity);
    CString GetMemoryNavigation(CString activity);

    // Course folders and the writable folder.
    void SplitCoursePath(const CString& paths);
    BOOL IsConfigKeyAccepted(CString key) const;
    CString LoadCoursePaths(int index);
    BOOL LocateFolder(CString& name);
    // $KESTROVA_HOME's data folder when that is set; otherwise the program
    // folder when a file can be made there, else PRO "LocalDirForWriting",
    // else the per-user data folder. Created when missing.
    void FindWritableFolder();
    CString GetWritableFolder() const { return WritableFolder; }

    BOOL GetAdaptMixer();
    // Picture and word with recognition: TRUE lists the words, FALSE hides
    // them (EXERCISES "ImageWordMode", default TRUE).
    BOOL GetImageWordMode();
    // Words the picture and word shows: EXERCISES "ImageWordNbActif"
    // (default 0) brought into 2 to 4.
    int GetImageWordNbActif();
    // MAIN "TimingEnable" (default off), read each time it is asked.
    BOOL IsTimingEnabled();
    // The crossword's grid size: EXERCISES "CrossWordDim" (default 0)
    // brought into 5 to 11.
    int GetCrossWordDim();
    CString GetVideoDriver() const { return VideoDriver; }
    void SetVideoDriver(CString driver) { VideoDriver = driver; }

    // The profile below "<version>\<section>\" through the application
    // object (defaults, and FALSE for writes, without one). A boolean is TRUE
    // only when the stored integer is 1.
    BOOL GetProfileBool(CString section, CString key, BOOL defaultValue);
    int GetProfileInt(CString section, CString key, int defaultValue);
    CString GetProfileString(CString section, CString key, CString defaultValue);
    BOOL WriteProfileBool(CString section, CString key, BOOL value);
    BOOL WriteProfileInt(CString section, CString key, int value);
    BOOL WriteProfileString(CString section, CString key, CString value);

    // Named values of the profile.
    CString GetStudentLang() { return GetProfileString("MAIN", "StudentLang", ""); }
    void SetStudentLang(CString code) { WriteProfileString("MAIN", "StudentLang", code); }
    void SetLanguageLAN(CString file) { WriteProfileString("MAIN", "LanguageLAN", file); }
    CString GetMainString(CString key, CString defaultValue = "") { return GetProfileString("MAIN", key, defaultValue); }
    CString GetTrackingPath() { return GetProfileString("PRO", "TrackingPath", ""); }
    CString GetDefault() { return GetProfileString("MAIN", "Default", ""); }
    CString GetLocalPath() { return GetProfileString("PRO", "LocalPath", ""); }
    CString GetLocalLesson() { return GetProfileString("PRO", "LocalLesson", ""); }
    CString GetLastNetWorkDir() { return GetProfileString("PRO", "LastNetWorkDir", ""); }

    // The fields, in the record's order.
    BYTE CourseFolderAvailable = 0;
    int NbQ = 0;
    int ActivityCount = 0;
    BYTE UseSettings = 0;
    int TrackingMode = 0;
    BYTE RecoEnable = 1;
    CString VersionName;
    CString FormatName;
    CString Id;
    CString PostVersion;
    CString FormatTitle;
    CString IntroPicture;
    CString IntroText;
    CString ConfigKey;
    CStringArray ConfigKeyTokens;
    CString SectionPrefix;
    BYTE TestMode = 0;
    BYTE TestReco = 0;
    int Volume = 8;
    int Noise = 4000;
    int AcceptLevelMini = 1;
    int AcceptLevel = 4;
    int Speed = 0;
    int Timing = 20;
    BYTE ToneEnable = 1;
    int VideoType = 0;
    CString VideoDriver = "AVIVIDEO";
    CStringArray Navigations;
    BYTE WaitIn = 0;
    BYTE WaitOut = 0;
    int TSCount = 0;
    CString WritableFolder;
    CStringArray CourseFolders;
    std::vector<BYTE> NavigationState;  // ActivityCount x kNavigationFlags
    BYTE NoTracking = 0;

private:
    BYTE& state(int activity, int flag) { return NavigationState[static_cast<size_t>(activity * kNavigationFlags + flag)]; }
    CString stored_navigation(const CString& activity);
    BOOL local_copy_folder(CString& folder);
    void drop_refused_folders();
};

// The one settings record.
extern CParametres g_Parametres;
