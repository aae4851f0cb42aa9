/*
 * Reads the program's options from the application profile, merges them with the configurations of
 * the course folders and writes them back. LoadSettings sets SectionPrefix before its first
 * profile access, collects options, folders and navigation strings, and then has ApplyCourseConfig
 * work out the states. g_CourseConfig is one shared object reloaded for folder after folder, so
 * its answers depend on the last Load. UseSettings decides whether GetNavigation answers from
 * memory or from the profile. SaveSettings stores the options and the navigation states.
 */
#include "core/config/settings.h"

#include <algorithm>

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "platform/afx/app.h"

// The position is the index into Navigations and the rows of NavigationState, and the name is the
// profile key under "NAVIGATIONS", so reordering or renaming touches all of them.
const char* const kActivities[kActivityCount] = {"DIAL", "PRON",  "EXO",  "AIDE",  "MARK",  "GRADI", "SYNTH",
                                                 "OPT",  "CHOP", "VIDEO", "VIDEX", "CHOC", "DIAPO"};

CParametres g_Parametres;

namespace {

int clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

// Flag k of a navigation string of 21 characters.
char flag(const CString& s, int k) { return s[2 * k]; }
// Flags stand at the even positions: flag 3 is character 6, flag 10 is character 20, the last. The
// characters between are left alone. Strings go through NormalizeNavigation before they are
// indexed here.
void set_flag(CString& s, int k, char c) { s.SetAt(2 * k, c); }

}  // namespace

CParametres::CParametres() = default;

// ---- profile access ---------------------------------------------------

BOOL CParametres::GetProfileBool(CString section, CString key, BOOL defaultValue) {
    // Only a stored 1 is TRUE; a 2 reads as FALSE.
    return GetProfileInt(section, key, defaultValue ? 1 : 0) == 1;
}

int CParametres::GetProfileInt(CString section, CString key, int defaultValue) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return defaultValue;
    // With the version "X" the section "MAIN" becomes "X\MAIN\". The prefix is set by
    // LoadSettings, so each version keeps its own options.
    return static_cast<int>(app->GetProfileInt(SectionPrefix + section + "\\", key, defaultValue));
}

CString CParametres::GetProfileString(CString section, CString key, CString defaultValue) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return defaultValue;
    return app->GetProfileString(SectionPrefix + section + "\\", key, defaultValue);
}

BOOL CParametres::WriteProfileBool(CString section, CString key, BOOL value) {
    // Stored as a number of which only 1 reads back as TRUE, so callers pass TRUE itself and not
    // just any non-zero value.
    return WriteProfileInt(section, key, static_cast<BYTE>(value));
}

BOOL CParametres::WriteProfileInt(CString section, CString key, int value) {
    CWinApp* app = AfxGetApp();
    return app ? app->WriteProfileInt(SectionPrefix + section + "\\", key, value) : FALSE;
}

BOOL CParametres::WriteProfileString(CString section, CString key, CString value) {
    CWinApp* app = AfxGetApp();
    return app ? app->WriteProfileString(SectionPrefix + section + "\\", key, value) : FALSE;
}

BOOL CParametres::GetAdaptMixer() { return GetProfileBool("MAIN", "AdaptMixer", TRUE); }

BOOL CParametres::GetImageWordMode() { return GetProfileBool("EXERCISES", "ImageWordMode", TRUE); }

// The default 0 lies below the range on purpose of the clamp: a missing entry gives 2.
int CParametres::GetImageWordNbActif() { return clamp(GetProfileInt("EXERCISES", "ImageWordNbActif", 0), 2, 4); }

// Any non-zero number counts here, unlike in GetProfileBool.
BOOL CParametres::IsTimingEnabled() { return GetProfileInt("MAIN", "TimingEnable", 0) != 0 ? TRUE : FALSE; }

int CParametres::GetCrossWordDim() { return clamp(GetProfileInt("EXERCISES", "CrossWordDim", 0), 5, 11); }

// ---- loading ----------------------------------------------------------

void CParametres::LoadSettings(CString version, BYTE test, BYTE testReco, BYTE waitIn, BYTE waitOut) {
    // 1. The program defaults of the six merged texts.
    IntroText = g_CourseConfig.GetIntroText();
    IntroPicture = g_CourseConfig.GetIntroPicture();
    FormatTitle = g_CourseConfig.GetFormatTitle();
    PostVersion = g_CourseConfig.GetPostVersion();
    Id = g_CourseConfig.GetId();
    FormatName = g_CourseConfig.GetFormatName();

    // 2. The switches and the version.
    TestMode = test;
    TestReco = testReco;
    WaitIn = waitIn;
    WaitOut = waitOut;
    // Must come before the first profile read below, which would otherwise look under the previous
    // prefix.
    SectionPrefix = version + "\\";
    VersionName = version;

    // 3. The options, each with its current value as default.
    AcceptLevelMini = clamp(GetProfileInt("PRO", "AcceptLevelMini", AcceptLevelMini), 1, 7);
    // AcceptLevelMini is read first because it is the lower bound here: with a minimum of 3, a
    // stored level of 1 becomes 3.
    AcceptLevel = clamp(GetProfileInt("MAIN", "AcceptLevel", AcceptLevel), AcceptLevelMini, 7);
    const int volume = clamp(GetProfileInt("MAIN", "Volume", Volume), 0, 10);
    // With AdaptMixer off the stored volume is ignored and Volume keeps the value it had.
    if (GetAdaptMixer()) Volume = volume;
    Noise = GetProfileInt("MAIN", "Noise", Noise);
    Speed = clamp(GetProfileInt("MAIN", "Speed", Speed), 0, 2);
    RecoEnable = GetProfileBool("MAIN", "RecoEnable", RecoEnable) ? 1 : 0;
    ToneEnable = GetProfileBool("MAIN", "ToneEnable", ToneEnable) ? 1 : 0;
    Timing = clamp(GetProfileInt("MAIN", "Timing", Timing), 2, 20);
    VideoType = clamp(GetProfileInt("MAIN", "VideoType", VideoType), 0, 1);

    // 4. The video device, its default following the video type.
    VideoDriver = VideoType == 1 ? "MPEGVIDEO" : "AVIVIDEO";
    SetVideoDriver(GetProfileString("PRO", "VideoDriver", VideoDriver));

    // 5. The program's own configuration key, from the program folder.
    if (g_CourseConfig.Load(g_CourseConfig.RefreshFolder()))
        ConfigKey = g_CourseConfig.GetConfigKey();
    else
        ConfigKey.Empty();
    // Emptied first, as a second load would otherwise add its tokens to the old ones.
    ConfigKeyTokens.RemoveAll();
    int at = 0;
    // Tokenize sets "at" to -1 once no token is left, which ends the loop.
    for (CString token = ConfigKey.Tokenize(" ;,\r\t\n", at); at >= 0; token = ConfigKey.Tokenize(" ;,\r\t\n", at))
        if (!token.IsEmpty()) ConfigKeyTokens.Add(token);

    // 6. The course folders.
    CourseFolders.RemoveAll();
    // Step 7 appends one string per activity; without this a second load would leave the old
    // strings at the indexes the rest of the code uses.
    Navigations.RemoveAll();
    LoadCoursePaths(-1);

    // 7, 8. The engine parameter and the stored navigation strings.
    TSCount = GetProfileInt("ASR", "TSCount", 0);
    // Even if UseSettings is still 1 from an earlier load, this gives the stored string: the
    // activity's own entry is not in Navigations yet, so GetMemoryNavigation falls through to the
    // profile.
    for (const char* activity : kActivities) Navigations.Add(GetNavigation(activity));
    ActivityCount = kActivityCount;

    // 9.
    NavigationState.assign(static_cast<size_t>(ActivityCount * kNavigationFlags), kNavOn);
    // 0 means no value yet; the merge then keeps the smallest non-zero one.
    NbQ = 0;
    TrackingMode = clamp(GetProfileInt("PRO", "TrackingMode", 0), 0, 2);
    // Stays 1 unless an accepted folder asks for tracking in ApplyCourseConfig.
    NoTracking = 1;

    // 10.
    ApplyCourseConfig();
    FindWritableFolder();
}

CString CParametres::stored_navigation(const CString& activity) {
    return NormalizeNavigation(GetProfileString("NAVIGATIONS", activity, kDefaultNavigation));
}

BOOL CParametres::local_copy_folder(CString& folder) {
    // Only a stored 1 enables the local copy; otherwise the caller's folder is left as it was.
    if (GetProfileInt("PRO", "LocalCopyEnable", 0) != 1) return FALSE;
    folder = GetLocalPath();
    return !folder.IsEmpty();
}

void CParametres::ApplyCourseConfig() {
    // 1.
    UseSettings = 0;
    NavigationState.resize(static_cast<size_t>(ActivityCount * kNavigationFlags));
    // Starts from all on, so locks set by an earlier course do not carry over.
    std::fill(NavigationState.begin(), NavigationState.end(), kNavOn);
    // Copies taken before the merge. A folder's text counts only if it is not empty and differs
    // from these: if the first folder sets another Id and the second has the default one, the
    // first folder's Id stays.
    const CString defaults[6] = {FormatName, Id, PostVersion, FormatTitle, IntroPicture, IntroText};

    // 2. The program folder F goes last in the list.
    g_CourseConfig.Load(CourseFolders.IsEmpty() ? g_CourseConfig.RefreshFolder() : CourseFolders[0]);
    CString programFolder = g_CourseConfig.GetFolder();
    // The comparisons below are between whole strings, so the ending must be settled before the
    // folder is added and looked for again.
    if (!programFolder.IsEmpty() && programFolder[programFolder.GetLength() - 1] != '\\') programFolder += '\\';
    CString local;
    if (local_copy_folder(local)) CourseFolders.Add(local);
    CourseFolders.Add(programFolder);

    // 3. Merge every accepted folder.
    for (INT_PTR i = 0; i < CourseFolders.GetSize();) {
        // A folder that cannot be loaded is judged by an empty key, not by the one left from the
        // folder before.
        const CString key = g_CourseConfig.Load(CourseFolders[i]) ? g_CourseConfig.GetConfigKey() : CString();
        if (!IsConfigKeyAccepted(key)) {
            // The index is not advanced, as the next folder has just moved into this place.
            CourseFolders.RemoveAt(i);
            continue;
        }
        CString* fields[6] = {&FormatName, &Id, &PostVersion, &FormatTitle, &IntroPicture, &IntroText};
        const CString values[6] = {g_CourseConfig.GetFormatName(),  g_CourseConfig.GetId(),
                                   g_CourseConfig.GetPostVersion(), g_CourseConfig.GetFormatTitle(),
                                   g_CourseConfig.GetIntroPicture(), g_CourseConfig.GetIntroText()};
        for (int f = 0; f < 6; ++f)
            if (!values[f].IsEmpty() && values[f] != defaults[f]) *fields[f] = values[f];
        const int nbq = g_CourseConfig.GetNbQ();
        // Values 20, 0 and 10 from three folders give 10; the 0 is ignored.
        if (nbq != 0 && (NbQ == 0 || nbq < NbQ)) NbQ = nbq;
        if (g_CourseConfig.GetStudentTracking() >= 1) NoTracking = 0;
        for (int a = 0; a < ActivityCount && a < Navigations.GetSize(); ++a) {
            CString course = NormalizeNavigation(g_CourseConfig.GetNavigation(kActivities[a]));
            CString stored = stored_navigation(kActivities[a]);
            CString mine = NormalizeNavigation(Navigations[a]);
            for (int k = 0; k < kNavigationFlags; ++k) {
                // A '2' from the course or the profile locks the flag, and no later folder can
                // undo it. Only a stored '0' switches a flag off; a '0' in the course's string
                // alone changes nothing.
                if (flag(course, k) == '2' || flag(stored, k) == '2') {
                    set_flag(mine, k, '2');
                    state(a, k) = kNavLocked;
                } else if (state(a, k) != kNavLocked && flag(stored, k) == '0') {
                    state(a, k) = kNavOff;
                }
            }
            Navigations[a] = mine;
        }
        ++i;
    }

    // 4. The merged values answer for the configuration when the course
    //    folder is not the program folder itself.
    if (!CourseFolders.IsEmpty()) {
        // The Load matters beyond its result: it leaves g_CourseConfig holding the program
        // folder's configuration. If it fails, UseSettings stays 0 and GetNavigation reads the
        // profile.
        if (programFolder.CompareNoCase(CourseFolders[0]) != 0) {
            if (g_CourseConfig.Load(programFolder)) UseSettings = 1;
        } else if (local_copy_folder(local) && IsDirectory(local) && g_CourseConfig.Load(local)) {
            UseSettings = 1;
        }
    } else {
        // 5.
        for (int a = 0; a < ActivityCount && a < Navigations.GetSize(); ++a) {
            // No folder was accepted, so the states come from Navigations alone; a '1' needs no
            // case because everything starts on.
            CString mine = NormalizeNavigation(Navigations[a]);
            for (int k = 0; k < kNavigationFlags; ++k) {
                if (flag(mine, k) == '2') state(a, k) = kNavLocked;
                if (flag(mine, k) == '0') state(a, k) = kNavOff;
            }
        }
    }

    // 6.
    for (INT_PTR i = 0; i < CourseFolders.GetSize(); ++i) {
        // Takes out one entry only, the one added for the merge. If the program folder was also
        // listed as a course folder, the other entry stays.
        if (CourseFolders[i].CompareNoCase(programFolder) == 0) {
            CourseFolders.RemoveAt(i);
            break;
        }
    }
    // Without a course folder no NbQ applies, even if the program folder's configuration gave one
    // during the merge.
    if (CourseFolders.IsEmpty()) NbQ = 0;
}

// ---- navigation -------------------------------------------------------

CString CParametres::GetNavigation(CString activity) {
    if (UseSettings) return GetMemoryNavigation(activity);
    return stored_navigation(activity);
}

CString CParametres::GetMemoryNavigation(CString activity) {
    // "Credi" has no entry of its own and shares that of "AIDE", in memory and in the profile
    // fallback below.
    if (activity.CompareNoCase("Credi") == 0) activity = "AIDE";
    for (int a = 0; a < ActivityCount && a < kActivityCount && a < Navigations.GetSize(); ++a)
        if (activity.CompareNoCase(kActivities[a]) == 0) return NormalizeNavigation(Navigations[a]);
    return stored_navigation(activity);
}

// ---- saving -----------------------------------------------------------

void CParametres::SaveSettings() {
    WriteProfileInt("PRO", "AcceptLevelMini", AcceptLevelMini);
    WriteProfileInt("MAIN", "AcceptLevel", AcceptLevel);
    WriteProfileInt("MAIN", "Speed", Speed);
    WriteProfileInt("MAIN", "Volume", Volume);
    WriteProfileInt("MAIN", "Noise", Noise);
    WriteProfileBool("MAIN", "ToneEnable", ToneEnable ? TRUE : FALSE);
    WriteProfileBool("MAIN", "RecoEnable", RecoEnable ? TRUE : FALSE);
    WriteProfileInt("MAIN", "Timing", Timing);
    WriteProfileInt("MAIN", "VideoType", VideoType);
    WriteProfileString("PRO", "VideoDriver", VideoDriver);
    // Written only when a folder asked for tracking, so the stored mode survives sessions without
    // it.
    if (NoTracking == 0) WriteProfileInt("PRO", "TrackingMode", TrackingMode);

    UseSettings = 0;
    // Keeps state() inside the vector: if the states were never set up, the options are saved but
    // the navigation strings are left alone.
    const bool have_states = NavigationState.size() >= static_cast<size_t>(ActivityCount * kNavigationFlags);
    for (int a = 0; have_states && a < ActivityCount && a < kActivityCount && a < Navigations.GetSize(); ++a) {
        CString stored = stored_navigation(kActivities[a]);
        CString mine = NormalizeNavigation(Navigations[a]);
        for (int k = 0; k < kNavigationFlags; ++k) {
            // On and off go to both strings. A locked flag keeps its stored character, so a lock
            // that comes from a course is not written to the profile: a stored '1' stays '1'.
            switch (state(a, k)) {
                case kNavOff:
                    set_flag(stored, k, '0');
                    set_flag(mine, k, '0');
                    break;
                case kNavOn:
                    set_flag(stored, k, '1');
                    set_flag(mine, k, '1');
                    break;
                default: set_flag(mine, k, flag(stored, k)); break;
            }
        }
        // A screen never starts again without Back and Home both.
        if (state(a, 0) != kNavOn && state(a, 1) != kNavOn) set_flag(stored, 0, '1');
        // The '1' forced just above goes to the profile only. With both flags off, the string in
        // memory keeps its '0' and the next load reads '1'.
        WriteProfileString("NAVIGATIONS", kActivities[a], stored);
        Navigations[a] = mine;
    }
    // From here GetNavigation answers from the strings just updated.
    UseSettings = 1;
}
