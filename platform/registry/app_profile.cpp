/*
 * Keeps application settings as typed registry values below a path built from two process-wide
 * names, which a mutex guards. The names have to be set first: while either is empty there is no
 * path, and every read and write falls through to its default or to false. Typed reads go through
 * read_value, which opens the section without creating it and fetches type and bytes; the caller
 * then checks the type. Typed writes go through write_value, which creates the section's key on
 * the way. Keys are opened for each call and closed at its end, so no handle is kept between
 * calls.
 */
#include "platform/registry/app_profile.h"

#include <cstring>
#include <mutex>

#include "platform/registry/registry.h"

namespace kestrova {

namespace {

// The mutex covers both strings, so a path is never built from a name that is half replaced.
struct ProfileNames {
    std::mutex mutex;
    std::string company;
    std::string app;
};

ProfileNames& names() {
    // Built on first use, so the setters also work from another file's static initialisers.
    static ProfileNames n;
    return n;
}

// An open key closed on scope exit.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey() {
        if (key_) RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    // For the registry call to fill in. Use one OpenKey for one open: a second call through out()
    // would overwrite the first handle, which would then never be closed.
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Opens (or, for writes, creates) the section's key. A null or empty section
// is the application key itself.
bool section_key(const char* section, bool create, OpenKey& key) {
    // This takes and releases the names' mutex itself and returns a copy, so the registry calls
    // below run without it. Calling it with the mutex held would lock twice.
    std::string path = profile_app_key_path();
    if (path.empty()) return false;
    // A backslash inside the section is kept, so "A\B" names key B below key A.
    if (section && *section) path += std::string("\\") + section;
    LONG r = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_WRITE | KEY_READ, nullptr, key.out(), nullptr)
                    : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.out());
    return r == ERROR_SUCCESS;
}

bool read_value(const char* section, const char* entry, DWORD& type, std::vector<BYTE>& data) {
    OpenKey key;
    if (!section_key(section, false, key)) return false;
    DWORD size = 0;
    // The value may grow between the size query and the read (another thread
    // or process); ask again until it fits.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // With no buffer the call only reports type and size. Size is asked anew on each attempt,
        // as the failed read before may have changed it.
        if (RegQueryValueExA(key.get(), entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
        data.resize(size);
        LONG r = RegQueryValueExA(key.get(), entry, nullptr, &type, data.data(), &size);
        if (r == ERROR_SUCCESS) {
            // The value may also have shrunk since the query; size now holds the bytes really
            // read, and the surplus is cut off.
            data.resize(size);
            return true;
        }
        // Only a buffer that was too small is worth another try. A value that outgrows it four
        // times running counts as unreadable.
        if (r != ERROR_MORE_DATA) return false;
    }
    return false;
}

bool write_value(const char* section, const char* entry, DWORD type, const BYTE* data, DWORD size) {
    OpenKey key;
    return section_key(section, true, key) && RegSetValueExA(key.get(), entry, 0, type, data, size) == ERROR_SUCCESS;
}

}  // namespace

void set_registry_key(const char* company) {
    std::lock_guard guard(names().mutex);
    names().company = company ? company : "";
}

void set_profile_app_name(const char* app_name) {
    std::lock_guard guard(names().mutex);
    names().app = app_name ? app_name : "";
}

std::string profile_app_key_path() {
    std::lock_guard guard(names().mutex);
    // With one name missing the path would point at a key shared with others, such as the
    // company's, so there is no path at all.
    if (names().company.empty() || names().app.empty()) return "";
    return "Software\\" + names().company + "\\" + names().app;
}

UINT profile_get_int(const char* section, const char* entry, int default_value) {
    DWORD type = 0;
    std::vector<BYTE> data;
    // The size is checked as well as the type, since the registry does not tie REG_DWORD to four
    // bytes; the memcpy below relies on it.
    if (!read_value(section, entry, type, data) || type != REG_DWORD || data.size() != sizeof(DWORD))
        return static_cast<UINT>(default_value);
    DWORD v = 0;
    std::memcpy(&v, data.data(), sizeof v);
    // Negative numbers survive as bits: -1 is written as 0xFFFFFFFF and comes back as that UINT,
    // which the caller converts to int.
    return v;
}

std::string profile_get_string(const char* section, const char* entry, const char* default_value) {
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!read_value(section, entry, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return default_value ? default_value : "";
    std::string text(data.begin(), data.end());
    // Stored text need not end in a NUL. Without one, find gives npos and substr keeps the whole
    // text.
    return text.substr(0, text.find('\0'));
}

bool profile_get_binary(const char* section, const char* entry, std::vector<BYTE>& data) {
    DWORD type = 0;
    if (read_value(section, entry, type, data) && type == REG_BINARY) return true;
    // read_value may have filled this with a value of another type, which must not reach the
    // caller.
    data.clear();
    return false;
}

bool profile_write_int(const char* section, const char* entry, int value) {
    auto v = static_cast<DWORD>(value);
    BYTE bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    return write_value(section, entry, REG_DWORD, bytes, sizeof bytes);
}

bool profile_write_string(const char* section, const char* entry, const char* value) {
    if (!entry) {
        std::string app = profile_app_key_path();
        // An empty section stands for the application key elsewhere; here it is refused, so that
        // deleting a section cannot aim at the application's own key.
        if (app.empty() || !section || !*section) return false;
        return RegDeleteKeyA(HKEY_CURRENT_USER, (app + "\\" + section).c_str()) == ERROR_SUCCESS;
    }
    if (!value) {
        OpenKey key;
        return section_key(section, false, key) && RegDeleteValueA(key.get(), entry) == ERROR_SUCCESS;
    }
    // The terminating NUL is stored and counted: "abc" takes 4 bytes.
    return write_value(section, entry, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(std::strlen(value) + 1));
}

bool profile_write_binary(const char* section, const char* entry, const BYTE* data, UINT bytes) {
    return write_value(section, entry, REG_BINARY, data, bytes);
}

}  // namespace kestrova
