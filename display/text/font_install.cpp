/*
 * Finds the faces, size ratios and character set for a language's four font roles and installs
 * font files that are lacking. GetDescriptions reads the language's .fcg file through
 * ReadWithInstallation, which hands each named file to InstallFile, and falls back to the standard
 * faces when that fails. Results are kept per language code in one shared object. Descriptions and
 * font files come from two separate folders, and SetFolder sets the one for the font files.
 */
#include "display/text/font_install.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "core/config/file_utils.h"
#include "core/config/language_table.h"
#include "platform/registry/profile.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/native_file.h"
#include "platform/fs/windows_path.h"
#include "platform/gdi/gdi.h"
#include "platform/fs/user_folders.h"

namespace {

CString without_backslash(CString s) {
    // A path of a single separator is kept, since the loop stops at length 1.
    while (s.GetLength() > 1 && (s[s.GetLength() - 1] == '\\' || s[s.GetLength() - 1] == '/'))
        s = s.Left(s.GetLength() - 1);
    return s;
}

// A missing key and a value of blanks both come back empty, so callers need only one test.
CString read_key(const CString& file, LPCSTR section, LPCSTR key) {
    char buffer[1024] = {};
    GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, file);
    CString s(buffer);
    s.TrimLeft();
    s.TrimRight();
    return s;
}

bool same_bytes(const CString& a, const CString& b) {
    std::ifstream fa(kestrova::fs::native_path(a), std::ios::binary);
    std::ifstream fb(kestrova::fs::native_path(b), std::ios::binary);
    if (!fa || !fb) return false;
    std::istreambuf_iterator<char> ia(fa), ib(fb), end;
    for (; ia != end && ib != end; ++ia, ++ib)
        if (*ia != *ib) return false;
    // Both files must end together; otherwise a file that is merely the beginning of the other
    // would count as equal. A file that cannot be opened equals nothing.
    return ia == end && ib == end;
}

// Name and extension of a plain file name ("font.ttf" -> "font", ".ttf").
void split_name(const CString& file, CString& name, CString& ext) {
    const int dot = file.ReverseFind('.');
    name = dot < 0 ? file : file.Left(dot);
    ext = dot < 0 ? CString() : file.Mid(dot);
}

}  // namespace

const FontDescription* StandardFonts() {
    // The position is the font role, and each face name is also the section name under which that
    // role is read from the .fcg file.
    static const FontDescription fonts[kFontRoles] = {
        {"Arial", 1.0f, 0}, {"Times New Roman", 1.0f, 0}, {"Courier New", 1.0f, 0}, {"MS Sans Serif", 1.0f, 0}};
    return fonts;
}

InstallFont::InstallFont() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    CString program(path, static_cast<int>(n));
    const int slash = std::max(program.ReverseFind('\\'), program.ReverseFind('/'));
    // Without any separator slash is -1, Left(0) is empty and the folder becomes the relative
    // "Fonts".
    CString folder = program.Left(slash + 1) + "Fonts";
    try {
        // SetFolder is borrowed to tidy and check the path. Its result moves to the description
        // folder and the font folder is emptied again, so InstallFile depends on a later SetFolder
        // call.
        SetFolder(folder);
        m_strDescriptionFolder = m_strFontFolder;
    } catch (const Exception&) {
        m_strDescriptionFolder.Empty();
    }
    m_strFontFolder.Empty();
}

InstallFont::~InstallFont() = default;

void InstallFont::SetFolder(CString path) {
    path = without_backslash(path);
    // The test comes before the assignment, so a refused path leaves the earlier folder in place.
    if (path.IsEmpty() || !IsDirectory(path)) throw Exception{1};
    m_strFontFolder = path;
}

CString InstallFont::GetInstallFolder() const {
    if (!m_strInstallFolder.IsEmpty()) return m_strInstallFolder;
    return CString(kestrova::fs::to_windows_path(kestrova::user_data_folder()).c_str()) + "\\Fonts";
}

BOOL InstallFont::IsFileValueSafe(const CString& file) {
    // The value is joined to the source and install folders, so it must be a bare file name. A
    // name such as "a..b.ttf" is refused as well.
    if (file.IsEmpty()) return FALSE;
    if (file.FindOneOf("\\/:") >= 0) return FALSE;
    if (file.Find("..") >= 0) return FALSE;
    return TRUE;
}

const FontDescription* InstallFont::GetDescriptions(int languageIndex) {
    const BYTE row = static_cast<BYTE>(languageIndex);
    const std::string code = LanguageCodeFromIndex(row) ? LanguageCodeFromIndex(row) : "";
    const BYTE charset = LanguageCharsetFromIndex(row);
    auto found = m_records.find(code);
    // A good record is final. A bad one is loaded again at each request until 11 loads have been
    // made, after which its standard faces stay.
    if (found != m_records.end() && (found->second.loadedWell || found->second.loadCount >= 11))
        return found->second.fonts;

    Record record;
    // The count is carried over into the new record; starting from 0 each time would never reach
    // the limit.
    if (found != m_records.end()) record.loadCount = found->second.loadCount;
    CString path;
    path.Format("%s\\%s.fcg", static_cast<LPCSTR>(m_strDescriptionFolder), code.c_str());
    BOOL well = FALSE;
    const bool exists = !m_strDescriptionFolder.IsEmpty() && FileExists(path) && !IsDirectory(path);
    if (exists) well = ReadWithInstallation(path, charset, record);
    if (!well) {
        // The standard faces with the language's character set; the record
        // counts as loaded well when every role at least names a face.
        well = exists;
        for (int role = 0; role < kFontRoles && well; ++role)
            if (read_key(path, StandardFonts()[role].face, "Font").IsEmpty()) well = FALSE;
        // This also replaces whatever roles ReadWithInstallation had filled before it failed, so
        // the four entries come from one source. If the file names all four faces and only an
        // installation failed, the record still counts as good and is not tried again.
        for (int role = 0; role < kFontRoles; ++role) {
            record.fonts[role].face = StandardFonts()[role].face;
            record.fonts[role].ratio = 1.0f;
            record.fonts[role].charset = charset;
        }
    }
    record.loadedWell = well ? 1 : 0;
    record.loadCount += 1;
    Record& stored = m_records[code];
    stored = record;
    return stored.fonts;
}

BOOL InstallFont::ReadWithInstallation(const CString& path, BYTE charset, Record& record) {
    static const char* const kKeys[4] = {"File", "FileBold", "FileItalic", "FileBoldItalic"};
    for (int role = 0; role < kFontRoles; ++role) {
        LPCSTR section = StandardFonts()[role].face;
        // Read as signed: a negative value is out of range too.
        const int raw = static_cast<int>(GetPrivateProfileIntA(section, "Ratio", 100, path));
        // The value is a percentage: 85 gives 0.85 and a missing key 1.0. Negative values and
        // those above 10000 fall back to 1.0.
        float ratio = static_cast<float>(raw) * 0.01f;
        if (ratio < 0.0f || ratio > 100.0f) ratio = 1.0f;
        const CString face = read_key(path, section, "Font");
        record.fonts[role] = FontDescription{face, ratio, charset};
        if (face.IsEmpty()) return FALSE;
        for (int k = 0; k < 4; ++k) {
            const CString file = read_key(path, section, kKeys[k]);
            if (file.IsEmpty()) continue;
            // The key's index holds the style: bit 0 is bold and bit 1 italic, so index 3,
            // "FileBoldItalic", sets both. A key that is absent is skipped, but one failed file
            // ends the whole reading.
            if (!InstallFile(face, file, (k & 1) != 0, (k & 2) != 0, charset)) return FALSE;
        }
    }
    return TRUE;
}

BOOL InstallFont::IsFaceInstalled(const CString& face, BOOL bold, BOOL italic, BYTE charset) {
    // Bit 0x04 records bold, 0x08 italic, and 0x01 is added once the face is found: a bold italic
    // face that is there leaves 0x0D.
    m_bSearch = static_cast<BYTE>((bold ? 0x04 : 0) | (italic ? 0x08 : 0));
    // A LOGFONT face name holds 31 characters and its terminator. The comparison below uses the
    // same shortened name.
    m_strSearchedFace = face.Left(31);
    LOGFONTA lf{};
    std::strncpy(lf.lfFaceName, m_strSearchedFace, LF_FACESIZE - 1);
    lf.lfCharSet = charset;
    lf.lfWeight = bold ? 700 : 400;
    lf.lfItalic = italic ? 1 : 0;
    const kestrova::gdi::ResolvedFace resolved = kestrova::gdi::resolve_face(lf);
    // The face counts as there when the font machinery finds that very
    // family, or the family it maps a standard face to.
    bool found = !resolved.file.empty() && m_strSearchedFace.CompareNoCase(resolved.family.c_str()) == 0;
    if (!found) {
        for (int role = 0; role < kFontRoles && !found; ++role)
            if (m_strSearchedFace.CompareNoCase(StandardFonts()[role].face) == 0) found = !resolved.file.empty();
    }
    if (found) m_bSearch |= 0x01;
    return found;
}

BOOL InstallFont::InstallFile(const CString& face, const CString& file, BOOL bold, BOOL italic, BYTE charset) {
    // A face that is already there needs no file, so a wrong file value or a missing source does
    // not matter then.
    if (IsFaceInstalled(face, bold, italic, charset)) return TRUE;
    if (!IsFileValueSafe(file)) return FALSE;
    const CString source = m_strFontFolder + "\\" + file;
    if (!FileExists(source) || IsDirectory(source)) return FALSE;
    CString folder = GetInstallFolder();
    CString made = folder;
    if (!IsDirectory(folder) && !CreateDirectoryPath(made)) return FALSE;
    CString name, ext;
    split_name(file, name, ext);
    CString destination;
    destination.Format("%s\\%s%s", static_cast<LPCSTR>(folder), static_cast<LPCSTR>(name), static_cast<LPCSTR>(ext));
    // A file of that name that is this very font is reused; another one
    // keeps its place and the copy takes the next free name.
    for (int n = 0; FileExists(destination); ++n) {
        if (same_bytes(source, destination)) return AddFontResourceA(destination) != 0;
        // For "font.ttf" the names tried are font.ttf, font0.ttf, font1.ttf and so on up to
        // font999.ttf; if all are taken by other fonts, the installation fails.
        if (n > 999) return FALSE;
        destination.Format("%s\\%s%d%s", static_cast<LPCSTR>(folder), static_cast<LPCSTR>(name), n,
                           static_cast<LPCSTR>(ext));
    }
    // TRUE makes the copy fail if the destination has appeared since the test, so no existing file
    // is overwritten.
    if (!CopyFileA(source, destination, TRUE)) return FALSE;
    // A result of 0 means no font was added. The copy stays on disk, and a later call finds it by
    // its equal bytes and only registers it.
    return AddFontResourceA(destination) != 0;
}

InstallFont& GetInstallFont() {
    // Made on the first call and shared by all callers, so the folders set and the records loaded
    // hold for each of them.
    static InstallFont object;
    return object;
}
