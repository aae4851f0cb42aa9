/*
 * Turns Windows paths into native ones and back, and words error messages with native paths.
 * Resolving picks a root, adds the current folder's components when the path is relative, applies
 * the text's components to that list, and only then walks the list on disk, matching names without
 * regard to case. So ".." is settled as text, before links or missing folders matter. A walk that
 * fails still leaves the path built so far, which lets callers show it or use it for a file yet to
 * be created.
 */
#include "platform/fs/windows_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/base/exceptions.h"
#include "platform/fs/drive_table.h"
#include "platform/fs/name_match.h"
#include "platform/fs/native_file.h"

namespace kestrova::fs {

namespace {

// Resolved components come from the current folder, so their spelling is already the disk's: the
// walk joins them without conversion, name check or lookup.
struct Component {
    std::string name;   // ANSI as given, or native when `resolved`
    bool resolved = false;
};

// ASCII bytes are the same in the ANSI code page and in UTF-8, so such names skip conversion both
// ways.
bool is_ascii(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool valid_component(const std::string& name) {
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32) return false;
        switch (c) {
        case '<': case '>': case ':': case '"': case '|': case '?': case '*': return false;
        default: break;
        }
    }
    return true;
}

std::string join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// lstat does not follow links, so a dangling link counts as an existing name.
bool entry_exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// stat follows links, so a link to a folder can be walked through like the folder itself.
bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name in `dir` that `utf8` (or, failing that, the caller's raw bytes)
// stands for: exact first, else the smallest case-insensitive match.
std::optional<std::string> lookup(const std::string& dir, const std::string& utf8, const std::string& raw) {
    if (entry_exists(join(dir, utf8))) return utf8;
    // Finds a name stored on disk in code-page bytes: "é" given as the byte E9 is tried as C3 A9
    // first, then as E9.
    if (raw != utf8 && entry_exists(join(dir, raw))) return raw;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return std::nullopt;
    const std::u32string want = fold_name(utf8);
    const std::u32string want_raw = raw != utf8 ? fold_name(raw) : want;
    std::optional<std::string> best;
    while (dirent* e = ::readdir(d.get())) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::u32string f = fold_name(name);
        if (f != want && f != want_raw) continue;
        // readdir gives names in no fixed order, so the smallest is kept to make the choice
        // repeatable: of "Cours.qv" and "COURS.QV" the second wins, as 'O' sorts before 'o'.
        if (!best || name < *best) best = name;
    }
    return best;
}

std::vector<std::string> split_native(const std::string& rest) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = rest.find('/', i);
        if (j == std::string::npos) j = rest.size();
        // Empty pieces are dropped, so "/a//b/" gives "a" and "b", and "/" gives none.
        if (j > i) out.push_back(rest.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::string current_folder() {
    std::string buf(4096, '\0');
    if (!::getcwd(buf.data(), buf.size())) return "/";
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

// Applies the text's components to the base, as Windows does: "." stays,
// ".." goes up but never above the root.
void add_components(std::vector<Component>& comps, const std::string& text) {
    size_t i = 0;
    // The bound includes the size, so empty text makes one pass with an empty part and adds
    // nothing. Doubled and trailing separators likewise leave empty parts that are skipped.
    while (i <= text.size()) {
        size_t j = i;
        while (j < text.size() && !is_separator(text[j])) ++j;
        const std::string part = text.substr(i, j - i);
        if (part == "..") {
            // This can also remove components that came from the current folder: "..\x" in a/b
            // leaves a, x. On an empty list it does nothing, which is what stops at the root.
            if (!comps.empty()) comps.pop_back();
        } else if (!part.empty() && part != ".") {
            comps.push_back({part, false});
        }
        i = j + 1;
    }
}

}  // namespace

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string name_to_native(const std::string& ansi) { return is_ascii(ansi) ? ansi : kestrova::ansi_to_utf8(ansi); }
std::string name_from_native(const std::string& utf8) {
    return is_ascii(utf8) ? utf8 : kestrova::utf8_to_ansi(utf8);
}

ResolvedPath resolve_path(const char* windows_path) {
    ResolvedPath r;
    const std::string p = windows_path ? windows_path : "";
    if (p.empty()) {
        r.error = ERROR_PATH_NOT_FOUND;
        return r;
    }
    // Tested before the single leading separator below, which would otherwise take
    // "\\server\share" for a native absolute path. "//home" is refused too.
    if (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) {
        r.error = ERROR_BAD_NETPATH;
        return r;
    }

    std::string root;
    std::vector<Component> comps;
    std::string rest;
    auto base_on = [&](const std::string& native_base) {
        for (auto& c : split_native(native_base)) comps.push_back({c, true});
    };
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        const auto drive = find_drive(p[0]);
        if (!drive) {
            r.error = ERROR_PATH_NOT_FOUND;
            return r;
        }
        root = drive->root;
        rest = p.substr(2);
        if (rest.empty() || !is_separator(rest[0])) {
            const auto hit = drive_of_native(current_folder());
            // The current folder counts only when it lies on the drive named. Otherwise the list
            // stays empty and "D:x" means x in the root of D.
            if (hit && hit->drive.letter == drive->letter) base_on(hit->rest);
        }
    } else if (is_separator(p[0])) {
        // A native absolute path does not go through the drive table, so its ".." can climb as far
        // as "/".
        root = "/";
        rest = p;
    } else {
        const std::string cwd = current_folder();
        if (const auto hit = drive_of_native(cwd)) {
            root = hit->drive.root;
            base_on(hit->rest);
        } else {
            root = "/";
            base_on(cwd);
        }
        rest = p;
    }
    add_components(comps, rest);

    r.native = root;
    if (!is_directory(root)) {
        r.error = ERROR_PATH_NOT_FOUND;
        return r;
    }
    bool missing = false;
    for (size_t i = 0; i < comps.size(); ++i) {
        const Component& c = comps[i];
        const bool last = i + 1 == comps.size();
        if (c.resolved) {
            r.native = join(r.native, c.name);
            continue;
        }
        // Replaces an earlier ERROR_PATH_NOT_FOUND, so a bad character anywhere in the text
        // decides the error. The walk goes on only to finish the native path.
        if (!valid_component(c.name)) r.error = ERROR_INVALID_NAME;
        const std::string utf8 = name_to_native(c.name);
        std::optional<std::string> found;
        // Once a component is missing nothing below it can exist, so the remaining names are
        // appended as given, converted to UTF-8.
        if (!missing && r.error == 0) found = lookup(r.native, utf8, c.name);
        r.native = join(r.native, found ? *found : utf8);
        if (!found) {
            missing = true;
            // Only a missing folder on the way is an error. With b absent, "a\b" ends with error 0
            // and exists false, ready for creation, while "a\b\c" gives ERROR_PATH_NOT_FOUND.
            if (!last && r.error == 0) r.error = ERROR_PATH_NOT_FOUND;
        } else if (!last && !is_directory(r.native)) {
            missing = true;
            if (r.error == 0) r.error = ERROR_PATH_NOT_FOUND;
        }
    }
    r.exists = !missing && r.error == 0;
    r.is_root = r.exists && (r.native == root);
    if (r.exists && comps.empty()) r.is_root = true;
    return r;
}

std::string to_windows_path(const std::string& native) {
    std::string head;
    std::string rest = native;
    if (const auto hit = drive_of_native(native)) {
        head = std::string(1, hit->drive.letter) + ":";
        rest = hit->rest;
    }
    std::string out = head;
    const auto parts = split_native(rest);
    for (const auto& part : parts) out += "\\" + name_from_native(part);
    // A drive's root needs the separator: "C:" alone would be drive-relative when read back by
    // resolve_path.
    if (parts.empty()) out += "\\";
    return out;
}

std::string shown_path(const std::string& windows_path) {
    if (windows_path.empty()) return windows_path;
    const ResolvedPath r = resolve_path(windows_path.c_str());
    // An unknown drive leaves the native path empty, so the caller's text is returned unchanged.
    if (r.native.empty() || r.error == ERROR_BAD_NETPATH) return windows_path;
    std::string shown = name_from_native(r.native);
    // Resolving drops a trailing separator, so it is put back here, except after "/", which
    // already ends in one.
    if (is_separator(windows_path.back()) && shown.back() != '/') shown += '/';
    return shown;
}

CString shown_error_message(const CException& e, UINT max) {
    std::vector<char> text(max ? max : 1, '\0');
    if (const auto* fe = dynamic_cast<const CFileException*>(&e)) {
        // The message is made by a second exception with the same cause and system error but the
        // shown path; the caller's exception stays unchanged.
        const CFileException shown(fe->m_cause, fe->m_lOsError, shown_path(fe->m_strFileName));
        shown.GetErrorMessage(text.data(), static_cast<UINT>(text.size()));
    } else if (const auto* ae = dynamic_cast<const CArchiveException*>(&e)) {
        const CArchiveException shown(ae->m_cause, shown_path(ae->m_strFileName));
        shown.GetErrorMessage(text.data(), static_cast<UINT>(text.size()));
    } else {
        e.GetErrorMessage(text.data(), static_cast<UINT>(text.size()));
    }
    // The buffer holds at least one character even for max 0, so there is a last place to end the
    // text in.
    text.back() = '\0';
    return CString(text.data());
}

std::string native_path(const char* windows_path, bool must_exist_parent) {
    const ResolvedPath r = resolve_path(windows_path);
    if (r.error == 0) return r.native;
    // With the parent not required, a path below a missing folder is still returned. An invalid
    // name or a network path gives an empty string either way.
    if (r.error == ERROR_PATH_NOT_FOUND && !must_exist_parent && !r.native.empty()) return r.native;
    return {};
}

}  // namespace kestrova::fs
