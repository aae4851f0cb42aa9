#pragma once
// Font descriptions per language and the installation of the font files a
// language needs. For each language there are four font roles, named after
// the standard faces "Arial", "Times New Roman", "Courier New" and
// "MS Sans Serif"; a description file "<code>.fcg" in the program's "Fonts"
// folder says per role which face to use, its size ratio and which files
// provide it.
//
// Missing fonts are copied from the course's "Fonts" folder into a "Fonts"
// folder of our per-user data folder (never a system one) and registered for
// this process only. A file already there with the same bytes is reused; a
// different file of the same name keeps its place and the copy takes the
// next free name ("<name>0.ttf", "<name>1.ttf", ...). File values that could
// reach outside the course's folder (a separator, ':' or "..") are refused.
#include <map>
#include <string>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

struct FontDescription {
    CString face;
    float ratio = 1.0f;
    BYTE charset = 0;
};

constexpr int kFontRoles = 4;
// "Arial", "Times New Roman", "Courier New", "MS Sans Serif": ratio 1.0,
// character set 0. Their faces are also the sections of a description file.
const FontDescription* StandardFonts();

class InstallFont {
public:
    // code 1: the path is not an existing folder.
    struct Exception {
        int code;
    };

    // The description folder: the program's folder followed by "Fonts";
    // empty when that folder does not exist.
    InstallFont();
    virtual ~InstallFont();

    // The course's font files. Throws Exception{1} when the path is not an
    // existing folder; a trailing "\" is removed.
    void SetFolder(CString path);
    // The four descriptions of the language (a row of the language table).
    // The pointer stays valid while the program runs.
    const FontDescription* GetDescriptions(int languageIndex);

    // For tests: where description files are looked for, and where font
    // files are installed (the per-user "Fonts" folder when empty).
    void SetDescriptionFolder(CString path) { m_strDescriptionFolder = std::move(path); }
    void SetInstallFolder(CString path) { m_strInstallFolder = std::move(path); }
    // Forgets every language record (for tests).
    void Reset() { m_records.clear(); }
    const CString& GetFolder() const { return m_strFontFolder; }
    const CString& GetDescriptionFolder() const { return m_strDescriptionFolder; }
    // The folder installed fonts go to.
    CString GetInstallFolder() const;

    // A File value that names a plain file in the font-file folder.
    static BOOL IsFileValueSafe(const CString& file);

private:
    struct Record {
        FontDescription fonts[kFontRoles];
        BYTE loadedWell = 0;
        int loadCount = 0;
    };
    BOOL ReadWithInstallation(const CString& path, BYTE charset, Record& record);
    BOOL InstallFile(const CString& face, const CString& file, BOOL bold, BOOL italic, BYTE charset);
    BOOL IsFaceInstalled(const CString& face, BOOL bold, BOOL italic, BYTE charset);

    CString m_strFontFolder;
    CString m_strDescriptionFolder;
    std::map<std::string, Record> m_records;  // by language code
    BYTE m_bSearch = 0;
    CString m_strSearchedFace;
    CString m_strInstallFolder;
};

// The one object (made at its first use).
InstallFont& GetInstallFont();
