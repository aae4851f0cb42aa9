/*
 * Finds and parses a course's CONFIGUR.CFG and answers questions about its settings. Load fills
 * m_values through Parse; the getters look keys up there with a default, and several of them take
 * the value from g_Parametres instead while UseSettings is on. Title, name and version templates
 * go through expand, which draws on the current course, the interface texts and the program's
 * version. Until a Load succeeds in reading a file, lookups in an empty table give the defaults.
 * MakeScreenFileName needs the folder from RefreshFolder and the values from SetScreenMetrics.
 */
#include "core/config/course_config.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/config/text_format.h"
#include "platform/afx/app.h"
#include "platform/base/exceptions.h"
#include "platform/fs/file.h"
#include "platform/fs/file_ops.h"
#include "platform/resources/resource.h"
#include "platform/base/exception_owner.h"
#include "platform/base/host_slot.h"

CourseConfig g_CourseConfig;

namespace {

// A "Configur.cfg" is a few hundred bytes; anything past this is no
// configuration file.
constexpr DWORD kMaxConfigFile = 1u << 20;

kestrova::HostSlot<CurrentCourseHost> g_current_course_host;

std::optional<CurrentCourseTexts> current_course() { return GetCurrentCourseHost().CurrentCourse(); }

// Keys are upper-cased in ASCII only: the file's other bytes stay as written.
CString ascii_upper(CString s) {
    for (int i = 0; i < s.GetLength(); ++i) {
        const char c = s[i];
        if (c >= 'a' && c <= 'z') s.SetAt(i, static_cast<char>(c - 32));
    }
    return s;
}

// The closing separator is kept, so a file name can be appended directly: "C:\p\a.hlp" gives
// "C:\p\". A path without any separator gives an empty string.
CString folder_of(const CString& path) {
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return slash < 0 ? CString() : path.Left(slash + 1);
}

// True while FormatName is being expanded on this thread: a FormatName that
// uses %a then expands that code to nothing instead of without end.
thread_local bool t_expanding_format_name = false;

}  // namespace

CurrentCourseHost& GetCurrentCourseHost() { return g_current_course_host.get(); }
void SetCurrentCourseHost(CurrentCourseHost* host) { g_current_course_host.set(host); }

// The result has exactly the length of kDefaultNavigation. A value of two characters keeps both
// and takes the default's from the third on; a longer one is cut, and an empty one becomes the
// whole default.
CString NormalizeNavigation(const CString& flags) {
    const std::string_view def(kDefaultNavigation);
    std::string out(flags.view().substr(0, std::min<size_t>(flags.GetLength(), def.size())));
    out += def.substr(out.size());
    return CString(std::string_view(out));
}

CourseConfig::CourseConfig() = default;

CString CourseConfig::RefreshFolder() {
    // The help file sits beside the program, so its folder is the program
    // folder. Without one (start-up found no help file) the folder stays;
    // before any, it is the program file's.
    CWinApp* app = AfxGetApp();
    const CString help = app && app->m_pszHelpFilePath ? CString(app->m_pszHelpFilePath) : CString();
    CString folder = folder_of(help);
    if (folder.IsEmpty() && m_strFolder.IsEmpty()) {
        char path[MAX_PATH] = {};
        const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
        // A length equal to the buffer size means the path was cut, so its folder is not used.
        if (n > 0 && n < sizeof path) folder = folder_of(path);
    }
    if (!folder.IsEmpty()) m_strFolder = folder;
    return m_strFolder;
}

// The program folder is refreshed even when the load then fails. For "D:\course" the files tried
// are "D:\course\CONFIGUR.CFG" and then "D:\CONFIGUR.CFG"; a folder without a drive letter has no
// second try.
BOOL CourseConfig::Load(CString folder) {
    RefreshFolder();
    if (folder.IsEmpty()) return FALSE;
    if (folder[folder.GetLength() - 1] != '\\' && folder[folder.GetLength() - 1] != '/') folder += '\\';
    CString path = folder + "CONFIGUR.CFG";
    if (!FileExists(path)) {
        // The drive root's file, for a folder that is on a drive.
        if (folder.GetLength() < 2 || folder[1] != ':') return FALSE;
        path = folder.Left(1) + ":\\CONFIGUR.CFG";
        if (!FileExists(path)) return FALSE;
    }
    // From here on the old values are gone: a file that can't be opened or is too long leaves the
    // table empty and the getters on their defaults. When no file was found above, the earlier
    // values stay.
    m_values.RemoveAll();
    std::string text;
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
        const DWORD length = file.GetLength();
        if (length > kMaxConfigFile) return FALSE;
        text.resize(length);
        const UINT got = length ? file.Read(text.data(), length) : 0;
        // A short read must not leave the zero bytes that the first resize put at the end.
        text.resize(got);
        file.Close();
    } catch (CException* e) {
        const CaughtException owned(e);
        return FALSE;
    }
    // Read in text mode: carriage returns go.
    std::erase(text, '\r');
    Parse(CString(std::string_view(text)));
    return TRUE;
}

// Adds to the table without clearing it, and a repeated key keeps its last value. Blanks around
// keys and values are not trimmed. In "junk\nA=1", with a real line feed, the key is "junk", the
// line feed and "A", so GetString("A") misses it.
void CourseConfig::Parse(const CString& text) {
    // A key runs to the first '=' whatever lies between (line feeds too); its
    // value to the end of the line. "\n" written out in either becomes a
    // blank and a line feed.
    const std::string_view s = text.view();
    size_t at = 0;
    while (at < s.size()) {
        const size_t eq = s.find('=', at);
        // Text after the last pair that holds no '=' is dropped.
        if (eq == std::string_view::npos) break;
        const size_t end = std::min(s.find('\n', eq + 1), s.size());
        CString key(s.substr(at, eq - at));
        CString value(s.substr(eq + 1, end - eq - 1));
        // This has to come before ascii_upper, which would turn the written "\n" into "\N" and
        // hide it from the replacement.
        key.Replace("\\n", " \n");
        value.Replace("\\n", " \n");
        m_values.SetAt(ascii_upper(key), value);
        // Steps over the line feed; after a last line without one, this lands past the end and
        // stops the loop.
        at = end + 1;
    }
}

// The default stands in for a missing key only: "Name=" with nothing after it gives an empty
// string.
CString CourseConfig::GetString(CString key, CString defaultValue) const {
    CString value;
    return m_values.Lookup(ascii_upper(key), value) ? value : defaultValue;
}

// A value that does not start with a number reads as 0, not as the default; "12px" reads as 12.
int CourseConfig::GetInt(CString key, int defaultValue) const {
    CString value;
    return m_values.Lookup(ascii_upper(key), value) ? std::atoi(value) : defaultValue;
}

// The settings' own text is returned as it stands, while the file's template is expanded. expand
// calls back here for %a, so a FormatName of "%a x" ends as " x": the inner call finds the flag
// set and returns nothing.
CString CourseConfig::GetFormatName() const {
    if (g_Parametres.UseSettings) return g_Parametres.FormatName;
    if (t_expanding_format_name) return CString();
    // The destructor clears the flag on an exception too; left set, it would make later calls on
    // this thread return an empty name.
    struct Guard {
        Guard() { t_expanding_format_name = true; }
        ~Guard() { t_expanding_format_name = false; }
    } guard;
    return expand(GetString("FormatName", "%n"));
}

CString CourseConfig::GetFormatVersion() const { return expand(GetString("FormatVersion", "%w %s")); }

CString CourseConfig::GetFormatTitle() const {
    if (g_Parametres.UseSettings) return g_Parametres.FormatTitle;
    return expand(GetString("FormatTitle", "%a - %c"));
}

CString CourseConfig::GetId() const { return g_Parametres.UseSettings ? g_Parametres.Id : GetString("Id", ""); }

// An empty id stays empty, so no lone "_" is put before a name.
CString CourseConfig::GetIdPrefix() const {
    const CString id = GetId();
    return id.IsEmpty() ? id : id + "_";
}

int CourseConfig::GetNbQ() const { return g_Parametres.UseSettings ? g_Parametres.NbQ : GetInt("NbQ", 0); }

// With the settings in use, NoTracking overrides TrackingMode. From the file, -1 tells a missing
// key apart from a written 0.
int CourseConfig::GetStudentTracking() const {
    if (g_Parametres.UseSettings) return g_Parametres.NoTracking ? 0 : g_Parametres.TrackingMode;
    return GetInt("StudentTracking", -1);
}

CString CourseConfig::GetLanFile() const { return GetString("LAN_File", ""); }
BOOL CourseConfig::IsContextHelp() const { return GetInt("ContextHelp", 1) != 0; }
BOOL CourseConfig::IsHelpEnabled() const { return GetInt("EnableHelp", 1) != 0; }

CString CourseConfig::GetIntroPicture() const {
    return g_Parametres.UseSettings ? g_Parametres.IntroPicture : GetString("IntroPicture", "INTRO1.BMP");
}

// In d, right and bottom hold a width and a height, not edges. The version defaults {256, 171,
// 187, 27} give the edges 256, 171, 443, 198; a file that sets only the x key moves the box and
// keeps its size.
RECT CourseConfig::rect(LPCSTR x, LPCSTR y, LPCSTR w, LPCSTR h, const RECT& d) const {
    const int left = GetInt(x, d.left), top = GetInt(y, d.top);
    return RECT{left, top, left + GetInt(w, d.right), top + GetInt(h, d.bottom)};
}

// Defaults given as x, y, width, height.
RECT CourseConfig::GetVersionIntroRect() const {
    return rect("PosXVersionIntro", "PosYVersionIntro", "PosWVersionIntro", "PosHVersionIntro", {256, 171, 187, 27});
}
RECT CourseConfig::GetIntroTextRect() const {
    return rect("PosXIntroText", "PosYIntroText", "PosWIntroText", "PosHIntroText", {232, 215, 233, 24});
}
RECT CourseConfig::GetIntroMsgRect() const {
    return rect("PosXIntroMsg", "PosYIntroMsg", "PosWIntroMsg", "PosHIntroMsg", {232, 247, 233, 18});
}

CString CourseConfig::GetPostVersion() const {
    return g_Parametres.UseSettings ? g_Parametres.PostVersion : GetString("PostVersion", "");
}

int CourseConfig::GetIntroTextSize() const { return GetInt("SizeIntroText", 11); }
int CourseConfig::GetVersionIntroSize() const { return GetInt("SizeVersionIntro", 15); }

CString CourseConfig::GetIntroText() const {
    return g_Parametres.UseSettings ? g_Parametres.IntroText
                                    : GetString("IntroText", "Listen, speak and practise at your own pace.");
}

CString CourseConfig::GetName() const { return GetString("Name", "Kestrova"); }
CString CourseConfig::GetConfigKey() const { return GetString("ConfigKey", ""); }

// The file's value is brought to the default's length, so callers can index its flags by position.
CString CourseConfig::GetNavigation(CString activity) const {
    if (g_Parametres.UseSettings) return g_Parametres.GetNavigation(activity);
    return NormalizeNavigation(GetString(activity, kDefaultNavigation));
}

BOOL CourseConfig::AreOptionsFixed() const {
    return g_Parametres.UseSettings && g_Parametres.GetProfileInt("PRO", "IsFixOptions", 0) == 1;
}

CString CourseConfig::FormatTitleString(CString templateText) const { return expand(templateText); }

// Replaces each % code by its text; an upper-case letter gives the text in capitals. With the name
// "Kestrova" and no course open, "%N - %c" becomes "KESTROVA - ". An unknown code vanishes with
// its '%'. The result is still a format text, where "%%" stands for one percent sign.
CString CourseConfig::expand(const CString& templateText) const {
    const std::string_view t = templateText.view();
    CString out;
    // The limit is tested before each character or code, so the last text added may overshoot it;
    // BoundFormattedText sees to that after the loop.
    for (size_t i = 0; i < t.size() && out.GetLength() <= kMaxFormattedText; ++i) {
        if (t[i] != '%') {
            out += t[i];
            continue;
        }
        if (++i == t.size()) break;  // a '%' that ends the template ends it
        const char code = t[i];
        CString text;
        bool safe = false;  // already doubled its '%'
        switch (code) {
            case '%': text = "%%", safe = true; break;
            case 'a':
            case 'A': text = GetFormatName(), safe = true; break;
            case 'c':
            case 'C':
                if (auto course = current_course()) text = course->title;
                break;
            case 'l':
            case 'L':
                if (auto course = current_course()) g_TexteLangue.LanguageNameFromCode(&text, course->language);
                break;
            case 'n':
            case 'N': text = GetName(); break;
            case 's':
            case 'S': text = GetVersionString(TRUE); break;
            case 'v':
            case 'V': text = GetVersionString(FALSE); break;
            case 'w':
            case 'W': LoadUiText(text, kTextInterfaceLanguage); break;
            default: break;
        }
        // Names and titles are plain text, so their '%' is doubled here. %a comes from an
        // expansion of its own, and a second doubling would turn its "%%" into "%%%%".
        if (!safe) text = EscapePercent(text);
        if (code >= 'A' && code <= 'Z') text.MakeUpper();
        out += text;
    }
    BoundFormattedText(out);
    return out;
}

// Whatever is missing, be it the application, its name or its version block, the answer is the
// "unknown" text and not an empty string.
CString CourseConfig::GetVersionString(BOOL shortForm) const {
    CString unknown;
    LoadUiText(unknown, kTextVersionUnknown);
    CWinApp* app = AfxGetApp();
    if (app == nullptr || app->m_pszExeName == nullptr) return unknown;
    const CString program = CString(app->m_pszExeName) + ".EXE";
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(program, &handle);
    if (size == 0) return unknown;
    // info will point into this block, so the block must outlive the last read through it.
    std::vector<BYTE> block(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(program, handle, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&info), &length) || info == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return unknown;
    // The upper half of the product version is printed as one number, the lower half as two. With
    // MS 4 and LS 0x0002000B the short form is "4.02" and the long one "4.02.11 LH".
    const LONG ms = static_cast<LONG>(info->dwProductVersionMS);
    const int high = static_cast<int>(info->dwProductVersionLS >> 16);
    const int low = static_cast<int>(info->dwProductVersionLS & 0xFFFF);
    CString text;
    if (shortForm)
        text.Format("%ld.%02d", ms, high);
    else
        text.Format("%ld.%02d.%02d LH", ms, high, low);
    return text;
}

// With the folder "C:\p\", depth 16 and width 640, the screen "HOME" gives "C:\p\E06HOME.ECR"; a
// depth below 16 changes the E to L. No separator is added, so m_strFolder must end in one, as
// folder_of leaves it.
CString CourseConfig::MakeScreenFileName(CString screenName) const {
    CString name;
    name.Format("%s%c%s%s.ECR", m_strFolder, m_wColorDepth < 16 ? 'L' : 'E', GetResolutionPrefix(), screenName);
    return name;
}

// Only a width of exactly 640 selects "06"; every other width, smaller ones too, selects "10".
LPCSTR CourseConfig::GetResolutionPrefix() const { return m_nScreenWidth == 640 ? "06" : "10"; }

void CourseConfig::SetScreenMetrics(int width, int height, WORD colorDepth) {
    m_nScreenWidth = width;
    m_nScreenHeight = height;
    m_wColorDepth = colorDepth;
}
