#pragma once
// The Win32 INI profile calls, with Windows' reading rules:
// - section and key names are matched without regard to case (ASCII and
//   code page 1252 letters) and without their surrounding blanks;
// - values are trimmed of blanks and lose one pair of enclosing quotes
//   (single or double); a line with a name but no '=' is a key with an empty
//   value; lines starting with ';' are comments;
// - the first section of a name and its first key of a name count;
// - bytes pass unchanged (ANSI text, never UTF-8 conversion); lines of any
//   length are read;
// - a missing or unreadable file gives the defaults.
// Files are named by Windows paths (resolved through platform/fs). INI
// files are small: each call reads the file whole, with no cache, so a
// change by another process is seen at once. Writes keep every other line
// byte for byte, end new lines with "\r\n" and replace the file by writing a
// new one and renaming it into place.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/win_types.h"

// section null: the section names; key null: the keys of the section; both as
// a list of NUL-terminated names ending with one more NUL. A value that does
// not fit is cut and NUL-terminated and the result is size - 1; a list that
// does not fit ends with two NULs and the result is size - 2. The default
// (null: "") loses its trailing blanks.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR out, DWORD size,
                               LPCSTR file);
// The value read as an integer: optional sign, then decimal digits, or
// hexadecimal after "0x", octal after "0o", binary after "0b", up to the
// first other character (so "12ab" is 12 and "ab" is 0), modulo 2^32; a
// negative value comes back as its two's complement. A missing key or an
// empty value gives the default.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file);
// The section's entries as "key=value" (or "key" alone), in a list as above.
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR file);
DWORD GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR file);
// value null deletes the key, key null deletes the section (with its lines);
// creates the file when needed.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
// Replaces the section's entries by the given list ("key=value" strings, each
// NUL-terminated, one more NUL at the end).
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR file);

inline DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR out, DWORD size,
                                     LPCSTR file) {
    return GetPrivateProfileStringA(section, key, default_value, out, size, file);
}
inline UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file) {
    return GetPrivateProfileIntA(section, key, default_value, file);
}
inline BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    return WritePrivateProfileStringA(section, key, value, file);
}

namespace kestrova {

// The text of one INI file, line by line, with the lookups and edits of the
// profile calls. Lines keep their bytes and their own line ends.
class IniText {
public:
    explicit IniText(std::string_view bytes);

    std::vector<std::string> section_names() const;
    bool has_section(std::string_view section) const;
    // nullopt when the section or key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::vector<std::string> keys(std::string_view section) const;
    std::vector<std::string> entries(std::string_view section) const;  // "key=value" or "key"

    void set_value(std::string_view section, std::string_view key, std::string_view value);
    void erase_key(std::string_view section, std::string_view key);
    void erase_section(std::string_view section);
    void replace_entries(std::string_view section, const std::vector<std::string>& entries);

    std::string bytes() const;

private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\r\n", "\n" or "" for a last line without one
    };
    // Where the sections and keys are, made once from the lines and again
    // only after an edit, so that a lookup costs no parsing of the file.
    struct Index {
        std::vector<size_t> headers;                            // section header lines, in order
        std::unordered_map<std::string, size_t> first_header;   // folded name -> first header line
        std::unordered_map<size_t, size_t> end;                 // header line -> end of its lines
        std::unordered_map<size_t, std::unordered_map<std::string, size_t>> keys;  // first line of each key
    };
    const Index& index() const;
    void changed() { index_.reset(); }

    // Index of the section's header line, or npos; and the end of its lines.
    size_t find_section(std::string_view section) const;
    size_t section_end(size_t header) const;
    size_t find_key(size_t header, std::string_view key) const;
    void ensure_line_end_before(size_t index);
    size_t append_section(std::string_view section);

    std::vector<Line> lines_;
    mutable std::optional<Index> index_;
};

// Reading rule of INI names: blanks around them do not count, letters match
// in either case (ASCII and code page 1252).
bool ini_names_equal(std::string_view a, std::string_view b);
// The one form of all the names ini_names_equal takes for equal (for an index).
std::string ini_name_key(std::string_view name);

// The entries of the first section of that name in INI text, in order, as
// the profile calls read them (names and values trimmed, a value's
// enclosing quotes dropped, a line without '=' a name with an empty value),
// each given to `visit` until it answers false. One pass over the text
// that keeps nothing: for a single question of a long text.
void for_each_profile_entry(std::string_view text, std::string_view section,
                            const std::function<bool(std::string_view name, std::string_view value)>& visit);

// A file read once for a reader that asks it many values: its text as the
// profile calls read it (empty when it cannot be read), then the answers
// GetPrivateProfileStringA and GetPrivateProfileIntA give from that text.
IniText read_profile_file(LPCSTR file);
DWORD profile_string(const IniText& text, LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR out,
                     DWORD size);
UINT profile_int(const IniText& text, LPCSTR section, LPCSTR key, INT default_value);

}  // namespace kestrova
