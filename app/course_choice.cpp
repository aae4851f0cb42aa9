// Opening the current course: its course file (read with a polling retry),
// recognition databases, catalogue, glossary, grammar list, language course
// file and fonts; the home-picture and video flags.
#include "app/app.h"
#include "app/close_requests.h"
#include "app/local_copy.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/language_table.h"
#include "core/config/settings.h"
#include "core/course/course_file.h"
#include "core/course/course_summary.h"
#include "core/course/exercise_catalogue.h"
#include "core/course/glossary.h"
#include "display/text/font_table.h"
#include "display/widgets/grammar_list.h"
#include "display/widgets/information.h"
#include "display/widgets/splash.h"
#include "media/reco_front.h"
#include "platform/base/clock.h"
#include "platform/base/tick.h"
#include "platform/registry/profile.h"
#include "core/config/interface_texts.h"
#include "tracking/student_record.h"
#include "platform/fs/windows_path.h"

namespace {

// Moves the application from one course to another in a single pass: the old course is saved and
// released, the new folder is checked and possibly swapped for a local copy, and cours.qv is read
// from it. Only when that file has lessons and the recogniser, if there is one, accepts it do the
// language, flags, lists, glossary and fonts follow. A failure on the way leaves both the current
// course and its file null, which other code tests before using them. The small helpers keep
// folder names joined by exactly one backslash.
CString WithSlash(CString folder) {
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\') folder += '\\';
    return folder;
}

// Takes off one trailing backslash at most, so that a format string can add its own separator.
CString WithoutSlash(CString folder) {
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '\\') folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

// "<course folder>\image\<E|L><06|10>Home.bmp".
CString HomePicture(const CResumeCours& course, char colour) {
    // The course path may come with or without its final backslash: with "C:\Courses" or
    // "C:\Courses\", folder "ENG", colour E and prefix "10", both give
    // "C:\Courses\ENG\image\E10Home.bmp".
    CString path;
    path.Format("%s\\image\\%c%sHome.bmp", (LPCSTR)WithoutSlash(WithSlash(course.GetPath()) + course.GetFolderName()),
                colour, g_CourseConfig.GetResolutionPrefix());
    return path;
}

// The course file, read again up to 100 times 100 ms apart while it is not
// readable; a close asked for during start-up ends the waiting at once, in
// the middle of a pause too.
DWORD LoadCourseFileUnlessClosing(CBaseCours& course, const CString& path) {
    // The first read has no pause before it, so a readable file costs no delay. A file that stays
    // unreadable costs 101 reads and 100 pauses, about ten seconds plus the reads. Zero means not
    // read, whether the tries ran out or a close was asked for.
    for (int attempt = 0; attempt <= 100; ++attempt) {
        if (attempt > 0 && kestrova::clock::sleep_ms_unless(100, kestrova::app::StartupCloseAsked)) return 0;
        if (const DWORD size = LoadCourseFileWithRetry(course, path, 0)) return size;
    }
    return 0;
}

}  // namespace

void CPravettoApp::CountHomeImages() {
    // From 16 bits per pixel up the E picture is looked for first and the L picture counts as a
    // substitute. Below 16 bits only L counts, so a course with just an E picture is left out.
    const char colour = g_CourseConfig.GetColorDepth() >= 16 ? 'E' : 'L';
    int count = 0;
    CObArray* selection = m_courses.SelectCourses(CString(), 0);
    if (selection) {
        for (CObject* o : *selection) {
            const auto* course = static_cast<CResumeCours*>(o);
            BOOL found = FileExists(HomePicture(*course, colour));
            if (!found && colour == 'E') found = FileExists(HomePicture(*course, 'L'));
            if (found) ++count;
        }
    }
    // The array is this method's to delete; the course summaries in it stay with m_courses.
    delete selection;
    // Bit 2 says that at least two courses have a home picture; one alone leaves nothing to choose
    // between.
    if (count >= 2)
        m_bCourseFlags |= 2;
    else
        m_bCourseFlags &= static_cast<BYTE>(~2);
}

void CPravettoApp::UpdateVideoFlag() {
    CString folder = g_Parametres.GetMainString(g_CourseConfig.GetIdPrefix() + "Course");
    // Bit 1 is set first and taken back by whichever test fails: the course folder, its video.ini,
    // or the video folder named in that file.
    m_bCourseFlags |= 1;
    // The folder goes in as the bare name from the settings and is used as a path afterwards, so
    // LocateFolder has to come before the file test.
    if (!g_Parametres.LocateFolder(folder) || !FileExists(WithSlash(folder) + "video.ini")) {
        m_bCourseFlags &= static_cast<BYTE>(~1);
        return;
    }
    char video[260] = {};
    GetPrivateProfileStringA("MAIN", "VIDEO", "", video, sizeof video, WithSlash(folder) + "video.ini");
    CString videoFolder = video;
    if (!g_Parametres.LocateFolder(videoFolder)) m_bCourseFlags &= static_cast<BYTE>(~1);
}

// Tries the interface language's own file, then ANG.QV for AME, then the default name. For code
// "AME" without AME.QV and ANG.QV, the default's .QV is loaded. The member ends up either with a
// loaded course that has lessons or null.
void CPravettoApp::FindLanguageCourseFile(CString courseFolder, CString code, CString defaultName) {
    delete m_pLanguageCourse;
    m_pLanguageCourse = new CBaseCours(9);
    CString candidate = courseFolder + code + ".QV";
    if (!FileExists(candidate)) {
        candidate.Empty();
        if (code == "AME") candidate = courseFolder + "ANG.QV";
    }
    if (candidate.IsEmpty() || !FileExists(candidate)) candidate = courseFolder + defaultName + ".QV";
    if (FileExists(candidate)) {
        m_pLanguageCourse->SetPath(candidate);
        // A file that exists but cannot be loaded, or has no lessons, is reported and ends the
        // search; the default is not tried after it. When no file exists at all, nothing is shown.
        if (m_pLanguageCourse->Load() && m_pLanguageCourse->GetLessonCount() != 0) return;
        CInformation::ShowMessageText(CInformation::FormatOne(GetUiText(4748), kestrova::fs::shown_path(candidate)), 0,
                                      FALSE, 1);
    }
    delete m_pLanguageCourse;
    m_pLanguageCourse = nullptr;
}

void CPravettoApp::ChooseCourse(HWND notifyWindow) {
    // 1 to 3
    if (!m_pCurrentCourse) return;
    if (CurrentCourseFile) {
        // The student's record is saved while the old course file still exists, since the tracking
        // host takes sentence and lesson texts from that file.
        if (m_pSuiviEleve) m_pSuiviEleve->Save();
        delete CurrentCourseFile;
        CurrentCourseFile = nullptr;
        if (m_pListeExercice) m_pListeExercice->Clear();
    }
    delete m_pLanguageCourse;
    m_pLanguageCourse = nullptr;
    // 4 to 6
    if (m_pSplash) m_pSplash->SetStatus(0);
    CountHomeImages();
    CString root = WithSlash(m_pCurrentCourse->GetPath());
    CString folder = WithSlash(root + m_pCurrentCourse->GetFolderName());
    const CString name = m_pCurrentCourse->GetFolderName();
    // 7
    if (!FileExists(folder + "cours.qv")) {
        CInformation::ShowMessageF(4719, name, 0, 269);
        m_pCurrentCourse = nullptr;
        return;
    }
    // 8, 9: a course on a network drive is copied locally and opened there.
    if (m_pSplash) m_pSplash->SetStatus(11181);
    if (g_Parametres.GetProfileBool("PRO", "LocalCopyEnable", FALSE) && GetDriveKind(folder, nullptr) == 3) {
        const CString local = g_Parametres.GetLocalPath();
        CString located = name;
        // If the course can be located it is copied and the copy is opened. Otherwise a local
        // folder that already exists is used as it stands, and root moves there too, so the
        // grammar list is later read from the same place.
        if (g_Parametres.LocateFolder(located)) {
            folder = CopyCourseLocally(root, name, m_nInterfaceLanguage) + name;
        } else if (IsDirectory(local)) {
            root = WithSlash(local);
            folder = root + name;
        }
    }
    // 10, 11
    folder = WithSlash(folder);
    CurrentCourseFile = new CBaseCours(9);
    const DWORD read = LoadCourseFileUnlessClosing(*CurrentCourseFile, folder + "cours.qv");
    // All three conditions must hold before any course setting is changed: bytes were read, there
    // is at least one lesson, and the recogniser, when present, opened its databases.
    if (!read || CurrentCourseFile->GetLessonCount() == 0 ||
        (g_pReco && !g_pReco->OpenCourseDatabases(CurrentCourseFile, notifyWindow))) {
        // A program closing during start-up asks nothing more.
        if (!kestrova::app::StartupCloseAsked()) CInformation::ShowMessageF(4719, name, 0, 269);
        delete CurrentCourseFile;
        CurrentCourseFile = nullptr;
        m_pCurrentCourse = nullptr;
        return;
    }
    // 12, 13
    if (m_pSplash) m_pSplash->SetStatus(0);
    m_nCourseLanguage = CurrentCourseFile->GetLanguage();
    m_nCourseCharset = CurrentCourseFile->GetCharset();
    // Right to left needs both a system that supports it and a course language that is not written
    // left to right.
    m_bCourseRtl = (m_bRtlSystem && !LanguageIsLeftToRight(m_nCourseLanguage)) ? 1 : 0;
    // 14 to 16
    if (g_CourseConfig.GetNbQ() != 0) CurrentCourseFile->SetLessonLimit(static_cast<WORD>(g_CourseConfig.GetNbQ()));
    // The name has to be stored before UpdateVideoFlag, which reads this same entry back to find
    // the course folder.
    g_Parametres.WriteProfileString("MAIN", g_CourseConfig.GetIdPrefix() + "Course", name);
    UpdateVideoFlag();
    // 17 to 21
    if (m_pListeExercice) m_pListeExercice->Load(CurrentCourseFile->GetExerciseIniPath());
    g_Glossaire.Load(CurrentCourseFile->GetFolder(), LanguageCodeFromIndex(m_nInterfaceLanguage), m_nCourseCharset);
    GetGrammaire().LoadFileList(root, LanguageCodeFromIndex(m_nCourseLanguage));
    FindLanguageCourseFile(folder, LanguageCodeFromIndex(m_nInterfaceLanguage), g_Parametres.GetDefault());
    LoadCourseFonts(m_nCourseLanguage);
}

void CPravettoApp::OpenCourseTracking() {
    // Does nothing without a record or a course, so it can follow a ChooseCourse that failed.
    if (m_pSuiviEleve && m_pCurrentCourse)
        m_pSuiviEleve->OpenCourse(m_pCurrentCourse->GetFolderName(), m_pCurrentCourse->GetTitle());
}
