/*
 * Resolves a drive letter to a native folder and, the other way, a native path to the drive that
 * holds it. find_drive asks the process overrides, then the host's stored mapping, then the
 * built-in defaults, and checks the first answer with acceptable_root. drive_of_native runs the
 * same lookup for each letter. g_mutex guards the override table only; the host and the file
 * system are consulted without it.
 */
#include "platform/fs/drive_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>
#include <array>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <strings.h>

#include "platform/base/host_slot.h"
#include "platform/base/trusted_folder.h"
#include "platform/fs/user_folders.h"

namespace kestrova::fs {

namespace {

std::mutex g_mutex;
// Slot 0 is A and slot 25 is Z; an empty slot sends the lookup on to the stored mapping.
std::array<std::optional<Drive>, 26> g_overrides;
kestrova::HostSlot<DriveHost> g_drive_host;

// Stops at one character, so "///" becomes "/", which acceptable_root then refuses, and an empty
// root stays empty.
std::string strip_trailing_slashes(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// The folder a root names once ".", ".." and repeated slashes are gone,
// for a root that does not exist (yet).
std::string lexically_normal(const std::string& root) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= root.size()) {
        size_t end = root.find('/', at);
        if (end == std::string::npos) end = root.size();
        const std::string part = root.substr(at, end - at);
        // For "/tmp/a/../b" the parts are tmp and a, then ".." drops a, and the result is
        // "/tmp/b". At the top there is nothing to drop, so "/.." stays "/".
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

// Absolute, and not the file-system root however it is spelt: "/.",
// "/tmp/.." and a link to "/" are "/" once resolved.
bool acceptable_root(const std::string& root) {
    if (root.size() < 2 || root[0] != '/') return false;
    char resolved[PATH_MAX];
    // realpath fails for a folder that does not exist, and the textual form then stands in. The
    // result serves only this comparison; the drive keeps the root as it was spelt.
    const std::string folder = ::realpath(root.c_str(), resolved) ? std::string(resolved) : lexically_normal(root);
    return folder != "/";
}

DriveKind kind_from_text(const std::string& text) {
    if (strcasecmp(text.c_str(), "cdrom") == 0) return DriveKind::cdrom;
    if (strcasecmp(text.c_str(), "remote") == 0) return DriveKind::remote;
    if (strcasecmp(text.c_str(), "removable") == 0) return DriveKind::removable;
    return DriveKind::fixed;
}

// The user's own mapping of a letter: nullopt when there is none, an empty
// root when it is there but unusable.
std::optional<Drive> stored_drive(char letter) {
    auto stored = GetDriveHost().StoredDrive(letter);
    if (!stored) return std::nullopt;
    Drive drive{letter, strip_trailing_slashes(std::move(stored->root)), DriveKind::fixed};
    if (stored->kind) drive.kind = kind_from_text(*stored->kind);
    return drive;
}

std::optional<Drive> default_drive(char letter) {
    if (letter == 'C') {
        const std::string data = user_data_folder();
        if (!is_trusted_folder(data)) return std::nullopt;  // another account could remap C:
        const std::string root = data + "/drive_c";
        // EEXIST is the ordinary result once the folder has been made; any other error leaves C:
        // without a default.
        if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
        return Drive{'C', root, DriveKind::fixed};
    }
    if (letter == 'K') {
        std::string folder = program_folder();
        if (!acceptable_root(folder)) return std::nullopt;
        return Drive{'K', folder, DriveKind::fixed};
    }
    return std::nullopt;
}

}  // namespace

std::optional<StoredDriveText> DriveHost::StoredDrive(char) { return std::nullopt; }

DriveHost& GetDriveHost() { return g_drive_host.get(); }

void SetDriveHost(DriveHost* host) { g_drive_host.set(host); }

std::string program_folder() {
    std::string buf(4096, '\0');
    // readlink adds no terminator and returns the length, which the resize below applies. On
    // failure the empty result is refused by acceptable_root, so K: has no default.
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    buf.resize(static_cast<size_t>(n));
    const size_t slash = buf.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return buf.substr(0, slash);
}

void set_drive(char letter, std::string native_root, DriveKind kind) {
    // The cast matters because toupper is undefined for negative char values.
    const int up = std::toupper(static_cast<unsigned char>(letter));
    if (up < 'A' || up > 'Z') return;
    std::lock_guard lock(g_mutex);
    auto& slot = g_overrides[static_cast<size_t>(up - 'A')];
    if (native_root.empty()) {
        slot.reset();
        return;
    }
    slot = Drive{static_cast<char>(up), strip_trailing_slashes(std::move(native_root)), kind};
}

std::optional<Drive> find_drive(char letter) {
    const int up = std::toupper(static_cast<unsigned char>(letter));
    if (up < 'A' || up > 'Z') return std::nullopt;
    const char l = static_cast<char>(up);
    std::optional<Drive> drive;
    {
        // The slot is copied and the lock released before the host is asked: std::mutex is not
        // recursive, so a host that called find_drive itself would otherwise deadlock.
        std::lock_guard lock(g_mutex);
        drive = g_overrides[static_cast<size_t>(up - 'A')];
    }
    if (!drive) drive = stored_drive(l);
    if (!drive) drive = default_drive(l);
    // The check follows the choice, so a refused override or stored root does not fall through to
    // the next source. A stored empty root for C thus hides the default C:.
    if (!drive || !acceptable_root(drive->root)) return std::nullopt;
    return drive;
}

std::optional<DriveHit> drive_of_native(const std::string& native) {
    std::optional<DriveHit> best;
    for (char l = 'A'; l <= 'Z'; ++l) {
        auto d = find_drive(l);
        if (!d) continue;
        const std::string& root = d->root;
        if (native.compare(0, root.size(), root) != 0) continue;
        // The match must end at a folder boundary: root "/home/ann" is a prefix of "/home/annex",
        // but the character at index 9 is "e", so that path is not on the drive.
        if (native.size() > root.size() && native[root.size()] != '/') continue;
        // With equally long roots the earlier letter stays, since the loop runs from A to Z.
        if (best && best->drive.root.size() >= root.size()) continue;
        best = DriveHit{*d, native.substr(root.size())};
    }
    return best;
}

}  // namespace kestrova::fs
