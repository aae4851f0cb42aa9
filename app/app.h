#pragma once
// CPravettoApp: the one application object. InitInstance brings the system
// up in a fixed order (single instance, screen, texts, palettes, profile and
// command line, settings, course configuration, language library, fonts,
// display mode, help, splash, trace, mixer, course list, recognition,
// tracking, the course, the main frame and the student); ExitInstance takes
// down exactly what was made, in a fixed order.
#include <memory>
#include <vector>

#include "core/config/command_line.h"
#include "core/course/course_list.h"
#include "display/bitmaps/dib.h"
#include "display/bitmaps/image.h"
#include "media/exos.h"
#include "platform/afx/afx.h"
#include "platform/ui/display_mode.h"

class CBaseCours;
class CBruit;
class CListeExercice;
class CResumeCours;
class CSon;
class CSuiviDialogue;
class CSuiviEleve;
class CSuiviPrononciation;
class CSuiviVideo;
class CTexteCredit;
class SplashThread;
class CRecoQv;

namespace kestrova::app {
class ApplicationHosts;
// The one name of the program: the single-instance mutex, the window
// property the running instance is found by, the frame's window class and
// the executable.
constexpr const char* kProgramName = "Kestrova";
constexpr const char* kExecutableName = "kestrova";
// The maker's registry key.
constexpr const char* kMakerKey = "Talvesk";
}  // namespace kestrova::app

namespace kestrova::app {
// Start-up's steps as they ended: (step, nanoseconds since InitInstance
// began, real time). The bench shows each step's share.
struct StartupMark {
    int step;
    long long ns;
};
// A copy, safe from any thread.
std::vector<StartupMark> StartupMarks();
// Shut-down's steps the same way, from the frame's close (step 0) to the
// display's end; the step script's run prints them once the program ends.
void MarkShutdownStep(int step);
std::vector<StartupMark> ShutdownMarks();
}  // namespace kestrova::app

// The recognition front object, made by start-up and deleted at shut-down.
extern CRecoQv* g_pReco;

class CPravettoApp : public CWinApp {
public:
    CPravettoApp();
    ~CPravettoApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;

    BOOL CheckSingleInstance();
    // The interface-language library of the course configuration; the
    // language code chosen, empty on failure (the message was shown).
    void LoadInterfaceLanguageDll(CString& code, CString lanFile);
    void ChooseHelpFile(CString code);
    BOOL LoadCourses();
    void StartSplash(BOOL want);
    void StopSplash();
    BOOL NegotiateDisplayMode(BOOL keepResolution, BOOL afterDisplayChange);
    void ReloadDisplayResources();

    // Course choice and opening.
    void ChooseCourse(HWND notifyWindow);
    void OpenCourseTracking();
    void FindLanguageCourseFile(CString courseFolder, CString code, CString defaultName);
    void CountHomeImages();
    void UpdateVideoFlag();
    BOOL HasVideo() const { return m_pCurrentCourse && (m_bCourseFlags & 1); }
    BOOL HasSeveralHomeImages() const { return (m_bCourseFlags & 2) != 0; }

    // The program file: GetModuleFileName, or what a test gave.
    CString GetProgramFile() const;
    static void SetProgramFileForTests(CString windowsPath);

    // The fields, in the class's order.
    BYTE m_bFullScreenVideo = 0;
    SplashThread* m_pSplash = nullptr;
    HANDLE m_hMutex = nullptr;
    DEVMODEA* m_pSavedMode = nullptr;
    int m_nCursorKind = 0;
    HCURSOR m_hProgramCursor = nullptr;
    HCURSOR m_hResizeCursor = nullptr;
    HCURSOR m_hArrowCursor = nullptr;
    BYTE m_bCourseFlags = 0;
    CDib256 m_palette;
    CDib256 m_accentPalette;
    BYTE m_bDisplayModeChanged = 0;
    CImage m_coursePalette;
    CBaseCours* m_pLanguageCourse = nullptr;
    CTexteCredit* m_pCredits = nullptr;
    int m_b256Colours = 0;
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    SHORT m_nColorDepth = 0;
    int m_bMixerSaved = 0;
    HMODULE m_hLanguage = nullptr;
    BYTE m_nInterfaceLanguage = 0;
    BYTE m_nCourseLanguage = 0;
    BYTE m_nInterfaceCharset = 0;
    BYTE m_nCourseCharset = 0;
    int m_bInterfaceRtl = 0;
    int m_bCourseRtl = 0;
    int m_bRtlSystem = 0;
    CExos m_exos;
    CBruit* m_pBruit = nullptr;
    CSuiviEleve* m_pSuiviEleve = nullptr;
    CListeExercice* m_pListeExercice = nullptr;
    CSuiviDialogue* m_pSuiviDialogue = nullptr;
    CSuiviPrononciation* m_pSuiviPrononciation = nullptr;
    CSuiviVideo* m_pSuiviVideo = nullptr;
    CCoursLst m_courses;
    CResumeCours* m_pCurrentCourse = nullptr;
    CBaseCours* CurrentCourseFile = nullptr;
    BYTE m_bSplashWanted = 1;

    PravettoCommandLineInfo m_cmdInfo;

private:
    BOOL LoadPalettes();
    BOOL CheckSettingsVersion(const CString& version);
    void OpenTrace();
    void MakeCredits();
    BOOL StartRecognition();
    void ReportPaletteMissing(LPCSTR name, BOOL framework);
    void ReadScreen();

    std::unique_ptr<kestrova::app::ApplicationHosts> m_hosts;
    CString m_strTracePath;
    DECLARE_MESSAGE_MAP()
};

// The running application (null outside a run).
CPravettoApp* GetPravettoApp();

// Free functions of start-up.
void LoadStartupLanguageDll(CString& code);
