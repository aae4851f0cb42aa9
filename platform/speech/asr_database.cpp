/*
 * Finds a speech database's folder and reads its settings, vocabularies and extra words. The usual
 * path starts at the registry, which gives the configuration folder; the INI file there turns a
 * database name into a folder, and the readers take that folder. Nothing is cached, so each call
 * reads its source again. Failed lookups of folders come back as empty strings, while a vocabulary
 * that cannot be read or parsed is nullopt, distinct from a valid one without phrases.
 */
#include "platform/speech/asr_database.h"

#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "platform/registry/profile.h"
#include "platform/fs/native_file.h"
#include "platform/registry/registry.h"
#include "platform/speech/asr_api.h"

namespace kestrova::speech {

namespace {
constexpr size_t kMaxFile = 1u << 20;

// An empty folder stays empty, so that it does not turn into the root of the drive.
std::string with_backslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

// Through the one file door, so a FIFO or device in the data's place is
// "missing" rather than an open that never returns.
std::optional<std::string> read_small_file(const std::string& windows_path) {
    const fs::OpenResult file =
        fs::open_file(windows_path.c_str(), fs::Access::read, fs::Share::deny_none, fs::Disposition::open_existing);
    if (file.fd < 0) return std::nullopt;
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(file.fd, buf, sizeof buf);
        // A read interrupted by a signal is retried; any other failure discards what was read, so
        // callers never get a truncated text.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fs::close_file(file.fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        // Checked after each chunk, so a source that keeps delivering is dropped soon after it
        // passes 1 MiB.
        if (text.size() > kMaxFile) {
            fs::close_file(file.fd);
            return std::nullopt;
        }
    }
    fs::close_file(file.fd);
    return text;
}

// A missing file, section or key gives an empty string, the same as an empty value. Values are cut
// to 1023 characters by the buffer.
std::string profile_string(const std::string& file, const char* section, const char* key) {
    char buf[1024] = {};
    GetPrivateProfileStringA(section, key, "", buf, sizeof buf, file.c_str());
    return buf;
}

bool equal_no_case(const std::string& a, const std::string& b) { return ini_names_equal(a, b); }

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}
}  // namespace

std::string registered_config_folder() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAsrRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    char buf[1024] = {};
    // One byte is held back because registry strings may be stored without a terminator; the line
    // after the type check adds one.
    DWORD size = sizeof buf - 1, type = 0;
    LONG rc = RegQueryValueExA(key, kAsrDirectoryValue, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return {};
    buf[std::min<DWORD>(size, sizeof buf - 1)] = 0;
    return buf;
}

std::string resolve_database_folder(const std::string& config_folder, const std::string& database) {
    if (config_folder.empty()) return {};
    std::string ini = with_backslash(config_folder) + "ASRAPI.INI";
    UINT n = GetPrivateProfileIntA("Databases", "NbrOfDatabases", 0, ini.c_str());
    // The upper bound of 99 limits the work whatever count the file states. Entries are tried in
    // order and the first matching name decides, even when its folder is empty.
    for (UINT i = 1; i <= n && i <= 99; ++i) {
        std::string key = "DBDir" + std::to_string(i);
        if (!equal_no_case(profile_string(ini, "Databases", (key + "Name").c_str()), database)) continue;
        std::string folder = profile_string(ini, "Databases", key.c_str());
        return folder.empty() ? std::string() : with_backslash(folder);
    }
    return {};
}

// Splits each line at its first tab and trims both halves: "1<tab> yes " gives the name "1" and
// the transcript "yes". Blank lines and those with ';' in the first column are skipped; one bad
// line rejects the whole text.
std::optional<std::vector<Phrase>> parse_vocabulary(const std::string& text) {
    if (text.size() > kMaxFile) return std::nullopt;
    std::vector<Phrase> phrases;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trim(line).empty() || line[0] == ';') continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos) return std::nullopt;
        Phrase p{trim(line.substr(0, tab)), trim(line.substr(tab + 1))};
        if (p.name.empty() || p.transcript.empty()) return std::nullopt;
        phrases.push_back(std::move(p));
    }
    return phrases;
}

std::optional<std::vector<Phrase>> read_vocabulary(const std::string& folder, const std::string& name) {
    // Separators and colons are refused, so that a name cannot lead out of the folder.
    if (folder.empty() || name.empty() || name.find_first_of("\\/:") != std::string::npos) return std::nullopt;
    auto text = read_small_file(with_backslash(folder) + name + ".voc");
    if (!text) return std::nullopt;
    return parse_vocabulary(*text);
}

std::vector<std::pair<std::string, std::string>> read_extra_words(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> words;
    auto text = read_small_file(with_backslash(folder) + "extra.dic");
    // The file is optional, so one that cannot be read just means no extra words.
    if (!text) return words;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        // The line is already trimmed, so a blank found here has text on both sides. "Hello HH AH
        // L OW" gives "hello" and "HH AH L OW"; a word alone is skipped, and repeated words are
        // kept in file order.
        size_t sp = line.find_first_of(" \t");
        if (line.empty() || sp == std::string::npos) continue;
        std::string word = line.substr(0, sp);
        for (auto& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        words.emplace_back(word, trim(line.substr(sp + 1)));
    }
    return words;
}

std::string database_language(const std::string& folder) {
    std::string lang = profile_string(with_backslash(folder) + "Asr.ini", "Engine", "Language");
    return lang.empty() ? "en-US" : lang;
}

// Accepts "en" alone or followed by '-' or '_', in either case: "EN_gb" passes, "eng" does not.
bool language_recognised(const std::string& language) {
    return language.size() >= 2 && std::tolower(static_cast<unsigned char>(language[0])) == 'e' &&
           std::tolower(static_cast<unsigned char>(language[1])) == 'n' &&
           (language.size() == 2 || language[2] == '-' || language[2] == '_');
}

}  // namespace kestrova::speech
