#pragma once
// The course configuration: the KEY=value pairs of the "Configur.cfg" last
// loaded, with typed accessors; the names of the screen-layout files; the
// screen metrics start-up measured.
#include <optional>

#include "platform/base/coll_map.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

// What the title codes c and l need of the current course. The course list
// provides it once it exists (start-up installs it); the default has no
// current course, so both codes expand to nothing.
struct CurrentCourseTexts {
    CString title;     // the course's display title
    CString language;  // its three-letter language code
};
class CurrentCourseHost {
public:
    virtual ~CurrentCourseHost() = default;
    virtual std::optional<CurrentCourseTexts> CurrentCourse() { return std::nullopt; }
};

// The installed host, or the default one; never null.
CurrentCourseHost& GetCurrentCourseHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetCurrentCourseHost(CurrentCourseHost* host);

class CourseConfig {
public:
    CourseConfig();

    // Loads "<folder>\CONFIGUR.CFG" (for a folder on a drive, the drive root's
    // when the folder has none). FALSE for an empty folder or no file, the
    // values kept; FALSE with the values emptied when the file cannot be read.
    BOOL Load(CString folder);

    // The key is upper-cased; a key that is present answers with its value
    // even when that is empty. Numbers read as the C library's atoi does.
    CString GetString(CString key, CString defaultValue) const;
    int GetInt(CString key, int defaultValue) const;

    CString GetFormatName() const;     // "FormatName", expanded
    CString GetFormatVersion() const;  // "FormatVersion", expanded
    CString GetFormatTitle() const;    // "FormatTitle", expanded
    CString GetId() const;
    CString GetIdPrefix() const;  // the Id and '_', or "" when there is no Id
    int GetNbQ() const;
    int GetStudentTracking() const;
    CString GetLanFile() const;
    BOOL IsContextHelp() const;
    BOOL IsHelpEnabled() const;
    CString GetIntroPicture() const;
    RECT GetVersionIntroRect() const;
    CString GetPostVersion() const;
    RECT GetIntroTextRect() const;
    int GetIntroTextSize() const;
    RECT GetIntroMsgRect() const;
    int GetVersionIntroSize() const;
    CString GetIntroText() const;
    CString GetName() const;
    CString GetConfigKey() const;
    CString GetNavigation(CString activity) const;
    BOOL AreOptionsFixed() const;

    // The configuration folder (the program folder), ending with "\", as
    // the last load took it.
    CString GetFolder() const { return m_strFolder; }
    // Takes the folder again from the help-file path (kept when there is
    // none; the program file's folder before any) and returns it.
    CString RefreshFolder();

    // Expands the title codes (%a %c %l %n %s %v %w and %%). The result is
    // safe to use as a format string: every '%' of an inserted text comes
    // out doubled, as does "%%". A FormatName that names itself (%a) expands
    // that code to nothing the second time.
    CString FormatTitleString(CString templateText) const;
    // "4.01" (short) or "4.01.49 LH" from the program's version resource;
    // interface text 4696 when it has none.
    CString GetVersionString(BOOL shortForm) const;

    // "<folder><L|E><06|10><screen>.ECR": L below 16 bits per pixel, 06 on a
    // 640-wide screen.
    CString MakeScreenFileName(CString screenName) const;
    LPCSTR GetResolutionPrefix() const;

    // Start-up's measures of the screen (640x480 in 8 bits until then).
    void SetScreenMetrics(int width, int height, WORD colorDepth);
    int GetScreenWidth() const { return m_nScreenWidth; }
    int GetScreenHeight() const { return m_nScreenHeight; }
    void GetScreenSize(SIZE& size) const { size = SIZE{m_nScreenWidth, m_nScreenHeight}; }
    WORD GetColorDepth() const { return m_wColorDepth; }

    // Parses the text of a "Configur.cfg" into the values (for tests of the
    // file's rules).
    void Parse(const CString& text);

private:
    CString expand(const CString& templateText) const;
    RECT rect(LPCSTR x, LPCSTR y, LPCSTR w, LPCSTR h, const RECT& defaults) const;

    CMapStringToString m_values{10};
    CString m_strFolder;
    int m_nScreenWidth = 640;
    int m_nScreenHeight = 480;
    WORD m_wColorDepth = 8;
};

// The one course configuration.
extern CourseConfig g_CourseConfig;

// Interface texts the configuration uses.
constexpr UINT kTextVersionUnknown = 4696;
// The default navigation flags: every frame command offered.
constexpr const char* kDefaultNavigation = "1,1,1,1,1,1,1,1,1,1,1";
// A navigation string of any length as 21 characters: what is missing or
// past the end is taken from the default.
CString NormalizeNavigation(const CString& flags);
