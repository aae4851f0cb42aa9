/*
 * Judges a folder first by where it lies, then by what it holds. The target and the folders to
 * keep are turned into canonical native paths, so that links and relative parts do not hide that
 * two paths meet.
 */
#include "media/reco_folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/fs/windows_path.h"

namespace {

namespace stdfs = std::filesystem;

// The folder's canonical native path; empty when it cannot be told.
stdfs::path Canonical(const CString& windowsPath) {
    if (windowsPath.IsEmpty()) return {};
    auto resolved = kestrova::fs::resolve_path(windowsPath);
    if (resolved.error) return {};
    std::error_code ec;
    stdfs::path p = stdfs::weakly_canonical(resolved.native, ec);
    return ec ? stdfs::path{} : p;
}

// `inner` is `outer` or lies below it.
bool Within(const stdfs::path& inner, const stdfs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // a trailing separator
        // Whole components are compared, not characters: "/a/bc" does not lie in "/a/b", because
        // "bc" differs from "b".
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

}  // namespace

BOOL IsSafeEngineFolder(const CString& folder, std::initializer_list<CString> kept) {
    stdfs::path target = Canonical(folder);
    std::error_code ec;
    if (target.empty() || !stdfs::is_directory(target, ec) || stdfs::is_symlink(target, ec)) return FALSE;
    if (target == target.root_path()) return FALSE;
    if (const char* home = std::getenv("HOME"); home && *home) {
        stdfs::path h = stdfs::weakly_canonical(home, ec);
        // With a home of /home/u, both /home/u and /home are refused, while /home/u/x goes on to
        // the next tests.
        if (!ec && Within(h, target)) return FALSE;
    }
    for (const CString& k : kept) {
        stdfs::path p = Canonical(k);
        if (!p.empty() && Within(p, target)) return FALSE;
    }
    bool empty = true, marked = false;
    for (const auto& entry : stdfs::directory_iterator(target, ec)) {
        empty = false;
        std::string name = entry.path().filename().string();
        if (name.size() == 7) {
            std::string lower;
            for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == "asr.ini" && entry.is_regular_file(ec)) marked = true;
        }
    }
    // A folder that cannot be listed gives no entries and would otherwise pass as empty.
    if (ec) return FALSE;
    return empty || marked;
}
