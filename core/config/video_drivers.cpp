/*
 * Lists the video devices recorded in the registry, as captions for an optional list and device
 * names for an array, and can create the entries it reads. EnumVideoDrivers tries the media
 * resources key first and turns to the MCI32 key only when that yields no names. Both readers
 * filter with is_video_device and append through add, which hands over caption and name in the
 * same order.
 */
#include "core/config/video_drivers.h"

#include <string.h>
#include <strings.h>

#include "platform/base/code_page.h"
#include "platform/registry/registry.h"

namespace {

bool is_video_device(const char* name) {
    // The whole name must match, in either case, so a numbered variant outside this list is
    // refused.
    for (const char* d : {"ActiveMovie", "MPEGVIDEO", "MPEGVIDEO1", "MPEGVIDEO2"})
        if (strcasecmp(name, d) == 0) return true;
    return false;
}

bool contains_activemovie(CString text) {
    text.MakeUpper();
    return text.Find("ACTIVEMOVIE") >= 0;
}

// The list may be null but names may not; EnumVideoDrivers returns before reaching here without
// it.
void add(IVideoDriverList* list, CStringArray* names, const CString& shown, const CString& name) {
    if (list) {
        // The first call only measures. Passing the explicit length leaves the terminator out of
        // the count, and an empty or failed conversion adds an empty caption.
        const int n = MultiByteToWideChar(CP_ACP, 0, shown, shown.GetLength(), nullptr, 0);
        std::u16string wide(n > 0 ? static_cast<size_t>(n) : 0, u'\0');
        if (n > 0) MultiByteToWideChar(CP_ACP, 0, shown, shown.GetLength(), wide.data(), n);
        list->AddString(CStringW(wide));
    }
    names->Add(name);
}

// A REG_SZ of at most 260 bytes; false when missing, longer or of another type.
bool read_text(HKEY key, const char* value, CString& out) {
    char data[260] = {};
    DWORD type = 0, size = sizeof data;
    // Data longer than the buffer also ends here, since the query then returns ERROR_MORE_DATA.
    if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size) != 0) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // Registry strings need not be null-terminated, so the search for the end stops at the size
    // returned.
    out = CString(data, static_cast<int>(strnlen(data, size)));
    return true;
}

void from_media_resources(IVideoDriverList* list, CStringArray* names) {
    HKEY mci = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMciMediaResourcesKey, 0, KEY_READ, &mci) != 0) return;
    for (DWORD i = 0;; ++i) {
        char name[261] = {};
        // The call overwrites length with the name's actual length, so it is set again for each
        // key.
        DWORD length = sizeof name - 1;
        if (RegEnumKeyExA(mci, i, name, &length, nullptr, nullptr, nullptr, nullptr) != 0) break;
        if (!is_video_device(name)) continue;
        HKEY device = nullptr;
        if (RegOpenKeyExA(mci, name, 0, KEY_READ, &device) != 0) continue;
        CString friendly;
        // A device without a readable FriendlyName is left out. A caption such as "ActiveMovie
        // video" is shown as it is, but the name stored is "ActiveMovie", whatever the key is
        // called.
        if (read_text(device, "FriendlyName", friendly))
            add(list, names, friendly, contains_activemovie(friendly) ? CString("ActiveMovie") : CString(name));
        RegCloseKey(device);
    }
    RegCloseKey(mci);
}

void from_mci32(IVideoDriverList* list, CStringArray* names) {
    HKEY drivers = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMci32Key, 0, KEY_READ, &drivers) != 0) return;
    for (DWORD i = 0;; ++i) {
        char name[261] = {};
        DWORD length = sizeof name - 1;
        char data[261] = {};
        DWORD type = 0, size = sizeof data - 1;
        const LONG r = RegEnumValueA(drivers, i, name, &length, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
        if (r == ERROR_MORE_DATA) continue;  // a value too long for a driver file: not one of ours
        if (r != 0) break;
        if (!is_video_device(name)) continue;
        CString file(data, static_cast<int>(strnlen(data, size)));
        file.MakeUpper();
        // Only a file text that begins with the DLL name counts, so one with a folder in front
        // keeps the value's own name.
        const CString device = file.Find("MCIQTZ32.DLL") == 0 ? CString("ActiveMovie") : CString(name);
        add(list, names, device, device);
    }
    RegCloseKey(drivers);
}

bool seed_text(HKEY root, const char* path, const char* value, const char* text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0) return false;
    bool ok = true;
    DWORD type = 0, size = 0;
    // Passing no data buffer just asks whether the value exists. One already there is kept
    // whatever its type or content, so seeding again overwrites nothing.
    if (RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) != 0)
        ok = RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            static_cast<DWORD>(strlen(text) + 1)) == 0;
    RegCloseKey(key);
    return ok;
}

}  // namespace

void EnumVideoDrivers(IVideoDriverList* list, CStringArray* names) {
    if (list) list->ResetContent();
    // Without names nothing is enumerated, and a list that was passed stays empty after its reset.
    if (names == nullptr) return;
    names->RemoveAll();
    // The system's own player files ("Amovie.ocx", "MciQtz32.dll") do not
    // exist here; the registry lists every device there is.
    from_media_resources(list, names);
    if (names->IsEmpty()) from_mci32(list, names);
}

BOOL SeedVideoDeviceKeys() {
    const CString mci = kMciMediaResourcesKey;
    bool ok = seed_text(HKEY_LOCAL_MACHINE, mci + "\\MPEGVIDEO", "FriendlyName", "MPEG video");
    // seed_text stands left of && so that it runs even after an earlier failure; one failure still
    // makes the result FALSE.
    ok = seed_text(HKEY_LOCAL_MACHINE, mci + "\\ActiveMovie", "FriendlyName", "ActiveMovie video") && ok;
    ok = seed_text(HKEY_LOCAL_MACHINE, kMci32Key, "MPEGVideo", "mcimpeg.dll") && ok;
    ok = seed_text(HKEY_LOCAL_MACHINE, kMci32Key, "ActiveMovie", "mciqtz32.dll") && ok;
    return ok ? TRUE : FALSE;
}
