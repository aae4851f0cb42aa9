/*
 * Holds the single application object and starts the program around it. The CWinApp constructor
 * registers the object, so one must exist before AfxWinMain runs. AfxWinMain stores the arguments,
 * has the object fill in its handles and names, and only then calls its initialization and Run.
 * Profile calls pass the object's current key and name to the profile layer before each read or
 * write.
 */
#include "platform/afx/app.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/base/code_page.h"
#include "platform/fs/file_ops.h"
#include "platform/registry/app_profile.h"
#include "platform/resources/library.h"

namespace {

CWinApp* g_app = nullptr;

std::mutex g_args_lock;
std::vector<std::string> g_args;  // ANSI, argv[0] first

// The fields own strings from strdup, so they must hold either null or malloc memory. The old
// string is freed before the new one is copied, so value must not point into the same field.
void replace(LPCSTR& field, const char* value) {
    std::free(const_cast<char*>(field));
    field = value ? strdup(value) : nullptr;
}

}  // namespace

CWinApp::CWinApp(LPCSTR lpszAppName) {
    if (lpszAppName) m_pszAppName = strdup(lpszAppName);
    g_app = this;
}

CWinApp::~CWinApp() {
    for (LPCSTR* field : {&m_pszAppName, &m_pszExeName, &m_pszHelpFilePath, &m_pszProfileName, &m_pszRegistryKey})
        replace(*field, nullptr);
    // A later CWinApp may have taken over the registration; destroying an older one must not clear
    // it.
    if (g_app == this) g_app = nullptr;
}

void CWinApp::SetCurrentHandles() {
    m_hInstance = GetModuleHandleA(nullptr);
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that fills the buffer was cut off, so it is treated as empty rather than used in
    // part.
    const std::string module(path, n < sizeof path ? n : 0);
    const size_t slash = module.find_last_of("\\/");
    const std::string file = slash == std::string::npos ? module : module.substr(slash + 1);
    const size_t dot = file.rfind('.');
    const std::string title = dot == std::string::npos ? file : file.substr(0, dot);
    const size_t path_dot = module.rfind('.');
    // A dot counts only after the last slash. "C:\Apps\Demo.exe" gives the title "Demo" and the
    // help file "C:\Apps\Demo.HLP", while "C:\v1.2\demo" keeps its folder name and just gains
    // ".HLP".
    const bool has_ext = path_dot != std::string::npos && (slash == std::string::npos || path_dot > slash);
    const std::string help = (has_ext ? module.substr(0, path_dot) : module) + ".HLP";

    replace(m_pszExeName, title.c_str());
    replace(m_pszHelpFilePath, help.c_str());
    // A name given to the constructor wins, then the title resource, then the program's file name.
    if (m_pszAppName == nullptr) {
        CString name;
        if (!name.LoadString(AFX_IDS_APP_TITLE) || name.IsEmpty()) name = title.c_str();
        replace(m_pszAppName, name);
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    std::vector<std::string> args;
    {
        std::lock_guard lock(g_args_lock);
        args = g_args;
    }
    // Element 0 is the program itself. For a switch, its one leading character is dropped before
    // ParseParam, whose last argument marks the final parameter.
    for (size_t i = 1; i < args.size(); ++i) {
        const char* param = args[i].c_str();
        const BOOL flag = rCmdInfo.IsSwitchParam(param);
        if (flag) ++param;
        rCmdInfo.ParseParam(param, flag, i + 1 == args.size());
    }
}

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey) {
    replace(m_pszRegistryKey, lpszRegistryKey);
    // The profile name is a copy of the application name at this moment, so that name must be set
    // already; a later change to it does not carry over.
    replace(m_pszProfileName, m_pszAppName);
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
    CString key;
    key.LoadString(nIDRegistryKey);
    SetRegistryKey(key);
}

// The profile layer keeps one company and name; the fields may have been
// replaced since the last call, so each call hands them over again.
void CWinApp::select_profile() const {
    kestrova::set_registry_key(m_pszRegistryKey ? m_pszRegistryKey : "");
    kestrova::set_profile_app_name(m_pszProfileName ? m_pszProfileName : "");
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
    select_profile();
    return kestrova::profile_get_int(lpszSection, lpszEntry, nDefault);
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) {
    select_profile();
    return CString(kestrova::profile_get_string(lpszSection, lpszEntry, lpszDefault).c_str());
}

BOOL CWinApp::GetProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, BYTE** ppData, UINT* pBytes) {
    // Outputs are cleared before any check, so a failed call leaves null and 0 in those that were
    // supplied.
    if (ppData) *ppData = nullptr;
    if (pBytes) *pBytes = 0;
    if (ppData == nullptr || pBytes == nullptr) return FALSE;
    select_profile();
    std::vector<BYTE> data;
    // On success the caller owns the array and frees it with delete[]. An empty value still yields
    // a non-null array of one byte, with a count of 0.
    if (!kestrova::profile_get_binary(lpszSection, lpszEntry, data)) return FALSE;
    *ppData = new BYTE[data.empty() ? 1 : data.size()];
    if (!data.empty()) std::memcpy(*ppData, data.data(), data.size());
    *pBytes = static_cast<UINT>(data.size());
    return TRUE;
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue) {
    select_profile();
    return kestrova::profile_write_int(lpszSection, lpszEntry, nValue) ? TRUE : FALSE;
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue) {
    select_profile();
    return kestrova::profile_write_string(lpszSection, lpszEntry, lpszValue) ? TRUE : FALSE;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR lpszSection, LPCSTR lpszEntry, LPBYTE pData, UINT nBytes) {
    select_profile();
    return kestrova::profile_write_binary(lpszSection, lpszEntry, pData, nBytes) ? TRUE : FALSE;
}

CWinApp* AfxGetApp() { return g_app; }

HINSTANCE AfxGetInstanceHandle() {
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle() { return kestrova::resource_module(); }

void AfxSetResourceHandle(HINSTANCE hInstResource) { kestrova::set_resource_module(hInstResource); }

int AfxWinMain(int argc, char** argv) {
    kestrova::afx_win_init(argc, argv);
    CWinApp* app = AfxGetApp();
    if (app == nullptr || !app->InitApplication()) return -1;
    // A false InitInstance skips Run, and ExitInstance supplies the exit code.
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}

namespace kestrova {

void afx_set_command_line(std::vector<std::string> arguments_utf8) {
    // Conversion happens before the lock is taken, which then covers only the move.
    for (std::string& a : arguments_utf8) a = utf8_to_ansi(a);
    std::lock_guard lock(g_args_lock);
    g_args = std::move(arguments_utf8);
}

void afx_win_init(int argc, char** argv) {
    std::vector<std::string> args;
    // A null argument becomes an empty string, so the following ones keep their positions.
    for (int i = 0; i < argc && argv; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    afx_set_command_line(std::move(args));
    if (CWinApp* app = AfxGetApp()) app->SetCurrentHandles();
}

}  // namespace kestrova
