#pragma once
// CWinApp: the application object, as much of it as start-up needs before
// the framework's windows exist: the program's names and help-file path,
// the profile in the registry, the resource module, the command line.
//
// The name fields are C strings owned by the object and allocated with
// malloc, so that a program may replace one the framework's way:
//     free((void*)m_pszHelpFilePath); m_pszHelpFilePath = strdup(path);
//
// Profile calls go to HKEY_CURRENT_USER, key "Software", then the company
// (m_pszRegistryKey), the profile name and the section, one below the other
// (platform/registry/app_profile.h); before
// SetRegistryKey reads give their defaults and writes fail.
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/command_line_info.h"
#include "platform/afx/win_thread.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CDocManager;
class CDocTemplate;

class CWinApp : public CWinThread {
public:
    // The one application object: AfxGetApp() answers with it from here on.
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitApplication() { return TRUE; }
    virtual BOOL InitInstance() { return TRUE; }
    // The standard message loop of the main thread (CWinThread::Run).
    int Run() override;
    virtual int ExitInstance() { return 0; }

    // The command line given to kestrova::afx_win_init, parameter by
    // parameter (the program's own name excluded), into the record.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);

    // Profile in the registry under "Software\<company>"; the profile name
    // becomes the application name.
    void SetRegistryKey(LPCSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);

    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    // A new[] copy of the value in *ppData (the caller delete[]s it), its
    // size in *pBytes; FALSE (null, 0) when there is none.
    BOOL GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, BYTE** ppData, UINT* pBytes);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    // A null value deletes the entry; a null entry deletes the section.
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);
    BOOL WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes);

    // Sets the handle and the names from the program file: m_pszExeName is
    // its name without extension, m_pszHelpFilePath its path with ".HLP"
    // for the extension, m_pszAppName (when not given) the string resource
    // AFX_IDS_APP_TITLE or else the executable's name.
    void SetCurrentHandles();

    HINSTANCE m_hInstance = nullptr;
    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszExeName = nullptr;
    LPCSTR m_pszHelpFilePath = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;

private:
    void select_profile() const;

    // ---- the framework's application: documents, help, wait cursor, commands
public:
    // Help through the help service (platform/afx/help.h) with the
    // application's help file; the main window's handle goes along.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
    void AddDocTemplate(CDocTemplate* pTemplate);
    // +1 shows the wait cursor, -1 ends one request, 0 shows it again.
    virtual void DoWaitCursor(int nCode);
    BOOL PreTranslateMessage(MSG* pMsg) override;
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const;
    HICON LoadIcon(UINT nIDResource) const;
    // The dialogs' background colour and text colour (the plain look draws
    // dialogs with it).
    void SetDialogBkColor(COLORREF clrCtlBk = RGB(192, 192, 192), COLORREF clrCtlText = RGB(0, 0, 0));
    COLORREF m_crDlgBk = RGB(192, 192, 192);
    COLORREF m_crDlgText = RGB(0, 0, 0);
    CDocManager* m_pDocManager = nullptr;
    // Owns the document manager (and through it the templates).
    struct DocManagerDeleter {
        void operator()(CDocManager* manager) const;
    };
    std::unique_ptr<CDocManager, DocManagerDeleter> m_docManagerOwner;

    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnHelp();
    afx_msg void OnHelpIndex();
    afx_msg void OnHelpFinder();
    afx_msg void OnHelpUsing();
    afx_msg void OnContextHelp();
    afx_msg void OnAppExit();

    DECLARE_MESSAGE_MAP()
};

// The application title's string resource.
#define AFX_IDS_APP_TITLE 0xE000

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
// The module resources are loaded from: the interface-language library once
// start-up sets it, the program before.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);

// The program's entry into the framework: afx_win_init, then
// InitApplication, InitInstance and Run (ExitInstance when InitInstance
// fails); the result is the exit code.
int AfxWinMain(int argc, char** argv);

namespace kestrova {

// Keeps the command line (UTF-8 from the system, turned into the ANSI code
// page; argv[0] is the program) and sets the application's handles.
void afx_win_init(int argc, char** argv);
void afx_set_command_line(std::vector<std::string> arguments_utf8);

}  // namespace kestrova
