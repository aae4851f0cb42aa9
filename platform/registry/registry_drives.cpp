/*
 * Answers drive lookups from the string values of one registry key. Each lookup opens the key,
 * reads the letter's value and then the optional type value beside it, and closes the key again,
 * so a change shows at the next lookup. A missing key or root value gives nullopt.
 */
#include "platform/registry/registry_drives.h"

#include <algorithm>

#include "platform/registry/registry.h"

namespace kestrova {

namespace {

constexpr const char* kDrivesKey = "Software\\Kestrova\\Drives";

std::optional<std::string> query_string(HKEY key, const std::string& name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::string data(size, '\0');
    if (size > 0 &&
        RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The size counts a stored terminator, so "/mnt" set with its NUL arrives as 5 bytes and is
    // trimmed to 4.
    data.resize(std::min<size_t>(size, data.size()));
    while (!data.empty() && data.back() == '\0') data.pop_back();
    return data;
}

class RegistryDriveHost : public fs::DriveHost {
public:
    std::optional<fs::StoredDriveText> StoredDrive(char letter) override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kDrivesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
        const std::string name(1, letter);
        std::optional<fs::StoredDriveText> drive;
        if (auto root = query_string(key, name)) drive = fs::StoredDriveText{*root, query_string(key, name + ".Type")};
        RegCloseKey(key);
        return drive;
    }
};

}  // namespace

fs::DriveHost& registry_drive_host() {
    static RegistryDriveHost host;
    return host;
}

}  // namespace kestrova
