// Start-up and shut-down of the application object.
#include "app/app.h"

#include <fcntl.h>
#include <chrono>
#include <mutex>
#include <optional>
#include <cstring>
#include <unistd.h>

#include "app/close_requests.h"
#include "app/home.h"
#include "app/hosts.h"
#include "app/main_frame.h"
#include "core/config/course_config.h"
#include "core/config/dbcs_text.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/config/language_table.h"
#include "core/config/settings.h"
#include "core/config/text_format.h"
#include "core/config/trace.h"
#include "core/course/course_file.h"
#include "core/course/course_summary.h"
#include "display/text/credits_text.h"
#include "core/course/exercise_catalogue.h"
#include "display/bitmaps/dib_dc.h"
#include "display/text/font_install.h"
#include "display/text/font_table.h"
#include "display/widgets/information.h"
#include "display/widgets/splash.h"
#include "display/widgets/textures.h"
#include "media/mixer_state.h"
#include "media/noise.h"
#include "media/reco_front.h"
#include "media/son.h"
#include "media/tone.h"
#include "platform/base/last_error.h"
#include "platform/base/sync.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/find.h"
#include "platform/fs/native_file.h"
#include "platform/fs/windows_path.h"
#include "platform/gdi/gdi.h"
#include "platform/registry/registry.h"
#include "platform/resources/library.h"
#include "platform/ui/cursor.h"
#include "platform/ui/window.h"
#include "tracking/spoken_records.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"


namespace {

// Set by the constructor and handed out by GetPravettoApp(), which is how free functions such as
// LoadStartupLanguageDll reach the application object.
CPravettoApp* g_pApp = nullptr;
// When not empty, it replaces the module's path in GetProgramFile(), so every folder derived from
// the program file follows it too.
CString g_programFileForTests;
// The library message of the start-up library: the configuration folder is
// the program folder, so the same message would otherwise come twice.
CString g_startupLibraryMessage;

// Keeps the trailing backslash, so callers append a file name directly: "C:\K\a.exe" gives
// "C:\K\". A path with no backslash gives an empty string.
CString FolderOf(const CString& path) {
    const int slash = path.ReverseFind('\\');
    return slash < 0 ? CString() : path.Left(slash + 1);
}

// An empty folder stays empty instead of becoming "\", which would name the root; InitInstance
// relies on this when it tests the local path.
CString WithSlash(CString folder) {
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\') folder += '\\';
    return folder;
}

// The first "???40.LAN" of a folder ("" when none).
CString FirstLanguageLibrary(const CString& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(folder + "???40.LAN", &data);
    if (find == INVALID_HANDLE_VALUE) return CString();
    CString found;
    do {
        // The length test keeps only names of exactly nine characters, as in ANG40.LAN (3 + 2 +
        // 4), whatever else the wildcard match lets through.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && strlen(data.cFileName) == 9) {
            found = folder + data.cFileName;
            break;
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return found;
}

CString BaseName(const CString& path) {
    // With no backslash ReverseFind gives -1, so Mid(0) returns the whole string.
    const int slash = path.ReverseFind('\\');
    return path.Mid(slash + 1);
}

// One lock guards both lists of marks, start-up's and shut-down's.
std::mutex g_marksLock;
std::vector<kestrova::app::StartupMark> g_marks;
std::chrono::steady_clock::time_point g_startupBegan;

// The clock is read before the lock is taken, so waiting for it is not counted. Each mark holds
// the time since start-up began, not the step's own length: marks of 120 for step 4 and 200 for
// step 6 mean that steps 5 and 6 took 80 together.
void MarkStep(int step) {
    const long long ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_startupBegan).count();
    std::lock_guard g(g_marksLock);
    g_marks.push_back({step, ns});
}

std::vector<kestrova::app::StartupMark> g_shutdownMarks;
std::chrono::steady_clock::time_point g_shutdownBegan;

}  // namespace

std::vector<kestrova::app::StartupMark> kestrova::app::StartupMarks() {
    std::lock_guard g(g_marksLock);
    return g_marks;
}

void kestrova::app::MarkShutdownStep(int step) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard g(g_marksLock);
    // Step 0 starts a new list and becomes the origin, so its own mark is 0 ns. It has to come
    // first: later steps are measured from g_shutdownBegan.
    if (step == 0) {
        g_shutdownMarks.clear();
        g_shutdownBegan = now;
    }
    g_shutdownMarks.push_back(
        {step, std::chrono::duration_cast<std::chrono::nanoseconds>(now - g_shutdownBegan).count()});
}

std::vector<kestrova::app::StartupMark> kestrova::app::ShutdownMarks() {
    std::lock_guard g(g_marksLock);
    return g_shutdownMarks;
}

CPravettoApp* GetPravettoApp() { return g_pApp; }

BEGIN_MESSAGE_MAP(CPravettoApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
    ON_COMMAND(ID_HELP_INDEX, CWinApp::OnHelpIndex)
    ON_COMMAND(ID_HELP_FINDER, CWinApp::OnHelpFinder)
    ON_COMMAND(ID_DEFAULT_HELP, CWinApp::OnHelpFinder)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CPravettoApp::CPravettoApp() : CWinApp(kestrova::app::kProgramName) { g_pApp = this; }

CPravettoApp::~CPravettoApp() {
    // After the framework has ended: the mutex, then the members.
    if (m_hMutex) CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    // A newer application object may have registered itself in the meantime; its pointer is left
    // alone.
    if (g_pApp == this) g_pApp = nullptr;
}

void CPravettoApp::SetProgramFileForTests(CString windowsPath) { g_programFileForTests = std::move(windowsPath); }

CString CPravettoApp::GetProgramFile() const {
    if (!g_programFileForTests.IsEmpty()) return g_programFileForTests;
    // The buffer starts zeroed, so a failed call gives an empty path, and FolderOf then gives an
    // empty folder.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

void CPravettoApp::WinHelp(DWORD_PTR dwData, UINT nCmd) { CWinApp::WinHelp(dwData, nCmd); }

// ---- start-up

BOOL CPravettoApp::CheckSingleInstance() {
    // If the name exists already, the call still returns a handle and only GetLastError tells the
    // difference, so the error is read before any other call can change it. A null handle is also
    // treated as "not the first instance".
    m_hMutex = CreateMutexA(nullptr, TRUE, kestrova::app::kProgramName);
    if (m_hMutex && GetLastError() != ERROR_ALREADY_EXISTS) return TRUE;
    // Forgotten, never released: the other instance owns the name.
    m_hMutex = nullptr;
    // Walks the top-level windows from the top of the Z order and stops at the first one that
    // carries the program's property; neither title nor class is looked at.
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        if (!::GetPropA(w, kestrova::app::kProgramName)) continue;
        // Restored first, because bringing a minimized window to the foreground does not open it.
        // The last active popup comes after the window, so that an open dialog of the running
        // instance gets the focus.
        if (::IsIconic(w)) ::ShowWindow(w, SW_RESTORE);
        ::SetForegroundWindow(w);
        ::SetForegroundWindow(::GetLastActivePopup(w));
        break;
    }
    // Reached whether or not a window was found, for instance while the other instance is still
    // starting and has no frame yet.
    kestrova::app::AskRunningInstanceToShow();
    return FALSE;
}

void CPravettoApp::ReadScreen() {
    HDC dc = ::GetDC(nullptr);
    m_nScreenWidth = ::GetDeviceCaps(dc, HORZRES);
    m_nScreenHeight = ::GetDeviceCaps(dc, VERTRES);
    // Depth is bits per pixel times planes: 8 x 1 gives 8, 32 x 1 gives 32. The flag below is
    // therefore also set for depths far above 256 colours.
    m_nColorDepth = static_cast<SHORT>(::GetDeviceCaps(dc, BITSPIXEL) * ::GetDeviceCaps(dc, PLANES));
    ::ReleaseDC(nullptr, dc);
    m_b256Colours = m_nColorDepth >= 8;
    g_CourseConfig.SetScreenMetrics(m_nScreenWidth, m_nScreenHeight, static_cast<WORD>(m_nColorDepth));
}

// Finds the first language library in the program folder, so that texts exist before the course
// configuration is known. On failure code stays empty and a message has been shown; InitInstance
// goes on regardless and lets LoadInterfaceLanguageDll decide in step 12.
void LoadStartupLanguageDll(CString& code) {
    CPravettoApp* app = GetPravettoApp();
    code.Empty();
    const CString folder = FolderOf(app->GetProgramFile());
    // A first configuration, read from the program folder; InitInstance loads it again from the
    // course root in step 10.
    g_CourseConfig.Load(folder);
    CString language = g_Parametres.GetStudentLang();
    if (language.IsEmpty()) language = "ANG";
    CString path = folder + language + "40.LAN";
    if (!FileExists(path)) {
        const CString other = FirstLanguageLibrary(folder);
        if (other.IsEmpty()) {
            // Kept as well as shown: LoadInterfaceLanguageDll compares its own message with this
            // one and stays silent if they are equal.
            g_startupLibraryMessage = CString("Cannot find ") + kestrova::fs::shown_path(path);
            AfxMessageBox(g_startupLibraryMessage, MB_OK);
            return;
        }
        path = other;
    }
    HMODULE module = LoadLibraryA(path);
    // Handles below 32, null among them, count as errors, after the old LoadLibrary convention.
    if (reinterpret_cast<uintptr_t>(module) < 32) {
        g_startupLibraryMessage = CString("Error with ") + kestrova::fs::shown_path(path);
        AfxMessageBox(g_startupLibraryMessage, MB_OK);
        return;
    }
    app->m_hLanguage = module;
    // Takes the code from the file really loaded, digits included: "ANG40.LAN" gives "ANG40".
    // LoadInterfaceLanguageDll returns its code without the digits.
    code = BaseName(path).Left(5);
    g_TexteLangue.SetLanguage(code, module);
}

// framework chooses the plain framework box, which LoadPalettes uses early in start-up; step 16
// passes FALSE for the program's own box. The text comes from the language library, so that has to
// be tried first.
void CPravettoApp::ReportPaletteMissing(LPCSTR name, BOOL framework) {
    CString text = GetUiText(4718);
    text += CString(" '") + name + "'";
    if (framework)
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    else
        CInformation::ShowMessageText(text, MB_OK, FALSE, 1);
}

BOOL CPravettoApp::LoadPalettes() {
    const CString folder = FolderOf(GetProgramFile());
    // Both files are checked before either is read, so a missing one leaves both palettes
    // untouched.
    for (LPCSTR name : {"palette.bmp", "palacc.bmp"}) {
        if (!FileExists(folder + name)) {
            ReportPaletteMissing(name, TRUE);
            return FALSE;
        }
    }
    m_palette.ReadFile(folder + "palette.bmp");
    m_accentPalette.ReadFile(folder + "palacc.bmp");
    MakeDisplayPalette(&m_palette, &m_accentPalette);
    return TRUE;
}

// Accepts a version only if the current user's key Software\maker\program has a subkey of that
// name, compared without case. A missing key counts as not found, and the user is told either way.
BOOL CPravettoApp::CheckSettingsVersion(const CString& version) {
    HKEY key = nullptr;
    BOOL found = FALSE;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, CString("Software\\") + kestrova::app::kMakerKey + "\\" +
                                             kestrova::app::kProgramName,
                      0, KEY_ENUMERATE_SUB_KEYS, &key) == ERROR_SUCCESS) {
        for (DWORD i = 0; !found; ++i) {
            char name[261];
            // Reset on each pass, because RegEnumKeyEx overwrites it with the length of the name
            // it returned.
            DWORD length = sizeof name;
            // Any error ends the loop, and running out of subkeys is the usual one.
            if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            found = version.CompareNoCase(name) == 0;
        }
        RegCloseKey(key);
    }
    if (!found)
        AfxMessageBox(FormatAtText(GetUiText(10524), kestrova::app::kProgramName), MB_OK | MB_ICONSTOP);
    return found;
}

void CPravettoApp::OpenTrace() {
    // The path is set even when tracing is off; only the file depends on g_bTraceOut.
    m_strTracePath = g_Parametres.GetWritableFolder() + "TRACE.OUT";
    if (g_bTraceOut) {
        const kestrova::fs::ResolvedPath where = kestrova::fs::resolve_path(m_strTracePath);
        // A reported write fault skips the open and leads to the same message as a failed one.
        // O_APPEND keeps earlier sessions, O_NOFOLLOW refuses a symbolic link as the file itself,
        // and 0600 limits a newly created file to its owner.
        const int fd = kestrova::fs::write_fault_for(where.native)
                           ? -1
                           : ::open(where.native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        FILE* file = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
        // If fdopen fails, nothing owns the descriptor yet and it must be closed here. Once it
        // succeeds, the FILE owns it and the fclose in ExitInstance closes both.
        if (!file && fd >= 0) ::close(fd);
        if (file) {
            g_pTraceFile = file;
            fputs("\n\nNouvelle session\n", file);
            fflush(file);
        } else {
            // A trace that cannot be written is reported but does not stop start-up.
            CInformation::ShowMessageText("Impossible d'ecrire le fichier trace", MB_OK, FALSE, 1);
        }
    }
    TracePrintf("Flags: test:%d  test_reco:%d  wait_in:%d  wait_out:%d  keep_res:%d\n", m_cmdInfo.m_bTest,
                m_cmdInfo.m_bTestReco, m_cmdInfo.m_bWaitIn, m_cmdInfo.m_bWaitOut, m_cmdInfo.m_bKeepResolution);
}

BOOL CPravettoApp::StartRecognition() {
    g_pReco = new CRecoQv;
    // Init runs only if Create succeeded. After a failure the object stays in g_pReco, where
    // ExitInstance destroys its engine and deletes it.
    if (g_pReco->Create(CString()) && g_pReco->Init()) return TRUE;
    DoWaitCursor(-1);
    const int status = g_pReco->GetStatus();
    // The splash goes before the box opens. Statuses 19 and 17 have messages of their own; the
    // others share one error number.
    StopSplash();
    if (status == 19)
        CInformation::ShowMessage(4780, 0, 1);
    else if (status == 17)
        CInformation::ShowMessage(4778, 0, 1);
    else
        CInformation::ShowErrorNumber(2, 0);
    return FALSE;
}

void CPravettoApp::MakeCredits() {
    // The returned array is the caller's to delete. CObArray does not delete the objects it points
    // to, so the courses stay in m_courses.
    CObArray* selection = m_courses.SelectCourses(CString(), 0);
    m_pCredits = new CTexteCredit(selection);
    delete selection;
}

// The steps run in order of need, and a FALSE return at any of them ends the program. ExitInstance
// therefore has to cope with members that were never made: it tests them or deletes null pointers,
// so a new member needs the same care.
BOOL CPravettoApp::InitInstance() {
    g_startupBegan = std::chrono::steady_clock::now();
    {
        std::lock_guard g(g_marksLock);
        g_marks.clear();
    }
    kestrova::trace_streams();
    // The settings start-up writes are saved once, after the first frame.
    std::optional<kestrova::DeferredSaves> heldSettings(std::in_place);
    // A close asked for before the main window exists (close_requests.h)
    // ends start-up after the step it came in: its box has ended with its
    // cancel answer. The program then ends as a closed one, with code 0.
    const auto closeAsked = [this] {
        if (!kestrova::app::StartupCloseAsked()) return false;
        m_msgCur.wParam = 0;
        return true;
    };
    // The mark is set before the close is looked at, so a step ended by a close is still timed. A
    // false result means that InitInstance must return FALSE.
    const auto carryOn = [&](int step) {
        MarkStep(step);
        return !closeAsked();
    };
    // 1
    if (!CheckSingleInstance()) return FALSE;
    // Started only once this is known to be the first instance; ExitInstance stops it in its step
    // 7.
    kestrova::app::StartInstanceListener();
    // 2, 3
    DoWaitCursor(1);
    ReadScreen();
    SetSystemTextSupport(::GetSystemMetrics(SM_DBCSENABLED), ::GetSystemMetrics(SM_MIDEASTENABLED));
    // The help path names the program's folder until a help file is chosen.
    {
        const CString program = GetProgramFile();
        // The framework releases this string with free, so each replacement must come from strdup.
        // A program file "C:\K\kestrova.exe" gives "C:\K\kestrova.HLP".
        free(const_cast<char*>(m_pszHelpFilePath));
        m_pszHelpFilePath = strdup(FolderOf(program) + kestrova::app::kExecutableName + ".HLP");
    }
    if (!carryOn(3)) return FALSE;
    // 4
    CString startupCode;
    LoadStartupLanguageDll(startupCode);
    if (!carryOn(4)) return FALSE;
    // 5, 6
    if (!LoadPalettes()) return FALSE;
    Texture::LoadAll();
    if (!carryOn(6)) return FALSE;
    // 7
    SetRegistryKey(kestrova::app::kMakerKey);
    ParseCommandLine(m_cmdInfo);
    // With the maker's key set above, this name makes the framework's profile live under the same
    // registry path that CheckSettingsVersion opens.
    free(const_cast<char*>(m_pszProfileName));
    m_pszProfileName = strdup(kestrova::app::kProgramName);
    // 8, 9
    if (!CheckSettingsVersion(m_cmdInfo.m_strVersion)) return FALSE;
    g_Parametres.LoadSettings(m_cmdInfo.m_strVersion, m_cmdInfo.m_bTest, m_cmdInfo.m_bTestReco, m_cmdInfo.m_bWaitIn,
                              m_cmdInfo.m_bWaitOut);
    m_hosts = std::make_unique<kestrova::app::ApplicationHosts>(*this);
    m_hosts->Install();
    if (!carryOn(9)) return FALSE;
    // 10
    CString root;
    // A local copy is used only if it is enabled, has a path and really holds a Configur.cfg.
    // Otherwise root stays empty and the course paths from the settings supply it.
    if (g_Parametres.GetProfileBool("PRO", "LocalCopyEnable", FALSE)) {
        CString local = WithSlash(g_Parametres.GetLocalPath());
        if (!local.IsEmpty() && FileExists(local + "Configur.cfg")) root = local;
    }
    if (root.IsEmpty()) root = g_Parametres.LoadCoursePaths(0);
    g_CourseConfig.Load(root);
    // 11
    m_bRtlSystem = ::GetSystemMetrics(SM_MIDEASTENABLED) ? 1 : 0;
    // 12: the start-up library is freed only once the new one is in place, so
    // no text is ever read from a freed library.
    HMODULE startupLibrary = m_hLanguage;
    CString code;
    LoadInterfaceLanguageDll(code, m_cmdInfo.m_strLanguageFile);
    // Empty means that no library could be loaded. The user has been told, here or already in step
    // 4.
    if (code.IsEmpty()) return FALSE;
    // If both loads gave the same handle, it is still the one in use and must stay.
    if (startupLibrary && startupLibrary != m_hLanguage) FreeLibrary(startupLibrary);
    if (!carryOn(12)) return FALSE;
    // 13
    CString fonts = "Fonts";
    if (g_Parametres.LocateFolder(fonts)) {
        try {
            // An exception here is dropped: start-up goes on, and the interface fonts are loaded
            // in either case.
            GetInstallFont().SetFolder(fonts);
        } catch (const InstallFont::Exception&) {
        }
    }
    LoadInterfaceFonts(m_nInterfaceLanguage, 17);
    if (!carryOn(13)) return FALSE;
    // 14, 15
    SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
    m_hProgramCursor = LoadCursor(140);
    m_hResizeCursor = LoadStandardCursor(IDC_SIZEWE);
    m_hArrowCursor = LoadStandardCursor(IDC_ARROW);
    if (!carryOn(15)) return FALSE;
    // 16
    const CString configFolder = WithSlash(g_CourseConfig.GetFolder());
    // This palette belongs to the configuration folder; the one read by LoadPalettes came from the
    // program folder, and the two may differ.
    if (!FileExists(configFolder + "palette.bmp")) {
        ReportPaletteMissing("palette.bmp", FALSE);
        return FALSE;
    }
    m_coursePalette.LoadFile(configFolder + "palette.bmp", CString(), FALSE);
    m_coursePalette.SetSharedPalette(TRUE);
    LoadInterfaceFonts(m_nInterfaceLanguage, 17);
    if (!carryOn(16)) return FALSE;
    // 17
    if (!NegotiateDisplayMode(m_cmdInfo.m_bKeepResolution, FALSE)) return FALSE;
    // The fonts are loaded once more now that the display mode is settled.
    LoadInterfaceFonts(m_nInterfaceLanguage, 17);
    if (!carryOn(17)) return FALSE;
    // 18, 19
    ChooseHelpFile(code);
    if (m_bSplashWanted) StartSplash(TRUE);
    if (!carryOn(19)) return FALSE;
    // 20
    OpenTrace();
    if (!carryOn(20)) return FALSE;
    // 21
    if (g_Parametres.GetAdaptMixer() && g_Mixer.SaveUserSettings(g_Parametres.GetWritableFolder() + "MIXER.SER"))
        m_bMixerSaved = 1;
    if (!carryOn(21)) return FALSE;
    // 22
    m_exos.LoadSoundLists(g_CourseConfig.GetFolder());
    m_exos.PlayIntroSound();
    if (!carryOn(22)) return FALSE;
    // 23
    if (!g_Parametres.CourseFolderAvailable) {
        // One second chance: after the message the course paths are read again, and if the folder
        // is still unavailable start-up ends. The close is checked straight after the box, since a
        // close request may be what ended it.
        StopSplash();
        CInformation::ShowMessage(11182, 0, 269);
        if (closeAsked()) return FALSE;
        const CString again = g_Parametres.LoadCoursePaths(0);
        if (!g_Parametres.CourseFolderAvailable) return FALSE;
        g_CourseConfig.Load(again);
        // TRUE is needed because StopSplash has cleared the wish for a splash.
        StartSplash(TRUE);
    }
    if (!carryOn(23)) return FALSE;
    // 24
    if (!LoadCourses()) return FALSE;
    if (!carryOn(24)) return FALSE;
    // 25
    if (!StartRecognition()) return FALSE;
    if (!carryOn(25)) return FALSE;
    // 26
    m_pSuiviEleve = new CSuiviEleve;
    m_pListeExercice = new CListeExercice;
    m_pSuiviDialogue = new CSuiviDialogue;
    m_pSuiviPrononciation = new CSuiviPrononciation;
    m_pSuiviVideo = new CSuiviVideo{};
    // The student record points to all three others, while only the dialogue and pronunciation
    // records point back. ExitInstance deletes the student record first for that reason.
    m_pSuiviEleve->SetRecords(m_pSuiviDialogue, m_pSuiviPrononciation, m_pSuiviVideo);
    m_pSuiviDialogue->SetStudentRecord(m_pSuiviEleve);
    m_pSuiviPrononciation->SetStudentRecord(m_pSuiviEleve);
    m_hosts->SetCatalogue(m_pListeExercice);
    if (!carryOn(26)) return FALSE;
    // 27
    ChooseCourse(nullptr);
    if (!carryOn(27)) return FALSE;
    // 28
    m_pBruit = new CBruit(g_bTraceOut, g_pReco);
    // 29, 30
    DoWaitCursor(0);
    MakeCredits();
    if (!carryOn(30)) return FALSE;
    // 31
    auto* docTemplate = new CSingleDocTemplate(2, RUNTIME_CLASS(CPravettoDoc), RUNTIME_CLASS(CMainFrame),
                                               RUNTIME_CLASS(CPravettoView));
    AddDocTemplate(docTemplate);
    // Creates document, frame and view from the template just added, which sets m_pMainWnd. The
    // cast below gives null if that failed or produced another kind of window.
    OnFileNew();
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (!frame) return FALSE;
    // From here a close is the frame's, which ends what start-up still shows.
    if (kestrova::app::EndStartupCloses()) frame->PostMessage(WM_CLOSE);
    // From here on MarkStep is called directly instead of carryOn: EndStartupCloses has ended
    // start-up's closes, so closeAsked can no longer be true.
    MarkStep(31);
    // 32
    frame->StartFirstView();
    DoWaitCursor(-1);
    MarkStep(32);
    // Ends the holding back of settings saves. On the early returns above, the optional's
    // destructor does the same.
    heldSettings.reset();
    // 33
    int level = 0;
    CString folder;
    // Level 0 means no tracking: the course configuration or NoTracking can force it, and the
    // folder then stays empty. With tracking allowed, a TrackingMode of 2 and no path set, the
    // result is level 2 and "Tracking\" under the writable folder.
    if (g_CourseConfig.GetStudentTracking() != 0) {
        level = g_Parametres.NoTracking ? 0 : g_Parametres.TrackingMode;
        if (level != 0) {
            folder = g_Parametres.GetTrackingPath();
            if (folder.IsEmpty()) folder = g_Parametres.GetWritableFolder() + "Tracking\\";
        }
    }
    MarkStep(33);
    // 34
    StopSplash();
    frame->SetForegroundWindow();
    MarkStep(34);
    // 35, 36
    m_pSuiviEleve->Init(level, folder);
    // The record must be initialised before a course is opened in it. With no current course this
    // is skipped.
    if (m_pCurrentCourse) m_pSuiviEleve->OpenCourse(m_pCurrentCourse->GetFolderName(), m_pCurrentCourse->GetTitle());
    MarkStep(36);
    // 37
    EvtSeuil threshold;
    // Only the low eight bits are kept, so AcceptLevel has to lie between 0 and 255.
    threshold.m_value = static_cast<BYTE>(g_Parametres.AcceptLevel);
    m_pSuiviEleve->OnEvent(threshold);
    MarkStep(37);
    // 38
    m_exos.PlayIntroMusic();
    MarkStep(38);
    return TRUE;
}

// The code is the first non-empty one of the lanFile argument, the course configuration, the
// student's language and "ANG". result is filled only at the very end, so each failure leaves it
// empty.
void CPravettoApp::LoadInterfaceLanguageDll(CString& result, CString lanFile) {
    result.Empty();
    CString code = lanFile;
    if (code.IsEmpty()) code = g_CourseConfig.GetLanFile();
    if (code.IsEmpty()) code = g_Parametres.GetStudentLang();
    if (code.IsEmpty()) code = "ANG";
    const CString folder = WithSlash(g_CourseConfig.GetFolder());
    CString path = folder + code + "40.LAN";
    if (!FileExists(path)) {
        const CString other = FirstLanguageLibrary(folder);
        if (other.IsEmpty()) {
            StopSplash();
            const CString text = CString("Cannot find ") + kestrova::fs::shown_path(path);
            if (text != g_startupLibraryMessage) CInformation::ShowMessageText(text, MB_OK, FALSE, 1);
            return;
        }
        path = other;
    }
    const CString base = BaseName(path);
    // Language, charset and direction come from the file really found, not from the code asked
    // for, since the path may have fallen back to another library.
    const int row = LanguageIndexFromCode(base.Left(3));
    m_nInterfaceLanguage = static_cast<BYTE>(row);
    m_nInterfaceCharset = LanguageCharsetFromIndex(row);
    // Right-to-left needs both a system that supports it and a language written that way.
    m_bInterfaceRtl = (m_bRtlSystem && !LanguageIsLeftToRight(row)) ? 1 : 0;
    HMODULE module = LoadLibraryA(path);
    if (reinterpret_cast<uintptr_t>(module) < 32) {
        StopSplash();
        const CString text = CString("Error with ") + kestrova::fs::shown_path(path);
        if (text != g_startupLibraryMessage) CInformation::ShowMessageText(text, MB_OK, FALSE, 1);
        return;
    }
    // Replaces the start-up library's handle without freeing it; InitInstance kept a copy and
    // frees it after this returns.
    m_hLanguage = module;
    g_TexteLangue.SetLanguageByIndex(row, module);
    g_Parametres.SetLanguageLAN(base);
    g_Parametres.SetStudentLang(base.Left(3));
    // Gives the code asked for, even after a fallback: with "DEU" missing and ANG40.LAN loaded,
    // result is "DEU" while the settings receive "ANG". ChooseHelpFile then looks for DEU.HLP
    // first.
    result = code;
}

void CPravettoApp::ChooseHelpFile(CString code) {
    const CString folder = WithSlash(g_CourseConfig.GetFolder());
    CString found;
    // The interface language comes first, then English and French by name; only after these is any
    // three-letter help file accepted.
    for (const CString& name : {code + ".HLP", CString("ANG.HLP"), CString("FRA.HLP")}) {
        if (FileExists(folder + name)) {
            found = folder + name;
            break;
        }
    }
    if (found.IsEmpty()) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(folder + "???.hlp", &data);
        if (find != INVALID_HANDLE_VALUE) {
            found = folder + data.cFileName;
            FindClose(find);
        }
    }
    if (found.IsEmpty()) {
        // The help path names the file this box names as missing rather
        // than becoming none: the configuration folder is the help path's
        // and stays the program folder, and every help request then names
        // the file that is missing.
        const CString missing = folder + code + ".HLP";
        CInformation::ShowMessageF(4718, kestrova::fs::shown_path(missing), 0, 1);
        free(const_cast<char*>(m_pszHelpFilePath));
        m_pszHelpFilePath = strdup(missing);
        return;
    }
    free(const_cast<char*>(m_pszHelpFilePath));
    m_pszHelpFilePath = strdup(found);
}

BOOL CPravettoApp::LoadCourses() {
    // Points into m_courses, which is about to be loaded, and is not owned. It stays null if
    // loading fails.
    m_pCurrentCourse = nullptr;
    const CString list = g_Parametres.GetWritableFolder() + "Serie.SER";
    BOOL loaded = FALSE;
    // The local copy serves as the course root only when the settings name no course folders; if
    // its list does not load, the configured folders are tried next.
    if (g_Parametres.GetProfileBool("PRO", "LocalCopyEnable", FALSE) && g_Parametres.CourseFolders.GetSize() == 0) {
        CStringArray roots;
        roots.Add(WithSlash(g_Parametres.GetLocalPath()));
        loaded = m_courses.LoadCourseList(list, &roots);
    }
    if (!loaded) loaded = m_courses.LoadCourseList(list, &g_Parametres.CourseFolders);
    if (!loaded) {
        DoWaitCursor(-1);
        StopSplash();
        CInformation::ShowMessage(4701, 0, 269);
        return FALSE;
    }
    CObArray* selection = m_courses.SelectCourses(CString(), 0);
    CString id = g_Parametres.GetMainString(g_CourseConfig.GetIdPrefix() + "Course");
    if (!id.IsEmpty()) m_pCurrentCourse = m_courses.FindCourse(&id);
    // No remembered course, or one no longer in the list, falls back to the first selected. With
    // an empty selection the pointer stays null, and later code tests for that.
    if (!m_pCurrentCourse && selection && selection->GetSize() > 0)
        m_pCurrentCourse = static_cast<CResumeCours*>(selection->GetAt(0));
    delete selection;
    CountHomeImages();
    return TRUE;
}

void CPravettoApp::StartSplash(BOOL want) {
    if (want) m_bSplashWanted = 1;
    // A running splash is not started twice. With want FALSE, one starts only if the wish is still
    // set.
    if (m_bSplashWanted && !m_pSplash)
        m_pSplash = static_cast<SplashThread*>(AfxBeginThread(RUNTIME_CLASS(SplashThread)));
}

void CPravettoApp::StopSplash() {
    // The wish is cleared even when no splash runs, so a later StartSplash(FALSE) shows nothing.
    // Calling this repeatedly does no harm.
    m_bSplashWanted = 0;
    if (!m_pSplash) return;
    m_pSplash->Close();
    delete m_pSplash;
    m_pSplash = nullptr;
}

// ---- shut-down

int CPravettoApp::ExitInstance() {
    // 1: display modes are the program's own; nothing of the machine changed.
    if (m_pSavedMode) {
        // The saved mode is put back only if the program changed it, but the structure is freed in
        // both cases. The failure text needs the language library, which is not unloaded until
        // step 7.
        if (m_bDisplayModeChanged) {
            m_pSavedMode->dmSize = sizeof(DEVMODEA);
            if (ChangeDisplaySettingsA(m_pSavedMode, CDS_UPDATEREGISTRY) != DISP_CHANGE_SUCCESSFUL)
                AfxMessageBox(GetUiText(4784), MB_OK);
        }
        delete m_pSavedMode;
        m_pSavedMode = nullptr;
    }
    StopSplash();
    kestrova::app::MarkShutdownStep(1);
    // 2
    if (g_pReco) {
        g_pReco->DestroyEngine();
        delete g_pReco;
        g_pReco = nullptr;
    }
    kestrova::app::MarkShutdownStep(2);
    // 3: the student record saves its course records as it closes, the
    // exercise progress through the catalogue: it stays reachable until then.
    delete m_pSuiviEleve;
    m_pSuiviEleve = nullptr;
    // The hosts are null if start-up ended before step 9. They must let go of the catalogue before
    // it is deleted below.
    if (m_hosts) m_hosts->SetCatalogue(nullptr);
    delete m_pListeExercice;
    m_pListeExercice = nullptr;
    delete m_pSuiviDialogue;
    m_pSuiviDialogue = nullptr;
    delete m_pSuiviPrononciation;
    m_pSuiviPrononciation = nullptr;
    delete m_pSuiviVideo;
    m_pSuiviVideo = nullptr;
    delete CurrentCourseFile;
    CurrentCourseFile = nullptr;
    delete m_pBruit;
    m_pBruit = nullptr;
    delete m_pLanguageCourse;
    m_pLanguageCourse = nullptr;
    delete m_pCredits;
    m_pCredits = nullptr;
    kestrova::app::MarkShutdownStep(3);
    // 4, 5
    PlayTone(2);
    if (g_pTraceFile) {
        fclose(g_pTraceFile);
        g_pTraceFile = nullptr;
    }
    kestrova::app::MarkShutdownStep(5);
    // 6
    if (m_bMixerSaved) g_Mixer.RestoreUserSettings(g_Parametres.GetWritableFolder() + "MIXER.SER");
    kestrova::app::MarkShutdownStep(6);
    // 7
    if (m_hProgramCursor) DestroyCursor(m_hProgramCursor);
    // The resize and arrow cursors are not destroyed: they are standard system cursors, which are
    // shared.
    m_hProgramCursor = nullptr;
    if (m_hLanguage) {
        // The texts are detached from the library before it is freed, so that no lookup reaches an
        // unloaded module.
        g_TexteLangue.SetLanguageByIndex(0, nullptr);
        FreeLibrary(m_hLanguage);
        m_hLanguage = nullptr;
    }
    kestrova::app::UnloadDictionary();
    kestrova::app::StopInstanceListener();
    if (m_hosts) m_hosts->Uninstall();
    m_hosts.reset();
    kestrova::app::MarkShutdownStep(7);
    // In the framework this returns the wParam of the last message as the exit code, which is why
    // closeAsked sets that to 0.
    return CWinApp::ExitInstance();
}
