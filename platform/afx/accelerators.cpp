/*
 * Keeps accelerator tables in a locked map and matches key messages against them. A table enters
 * the map from a resource or from an array, and the caller gets a handle that is merely its key.
 * Lookups work on a copy of the entries, so the lock is not held while a command is being sent.
 */
#include "platform/afx/accelerators.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/afx/app.h"
#include "platform/resources/resource.h"

namespace {

std::mutex g_lock;
std::unordered_map<uintptr_t, std::vector<ACCEL>> g_tables;
uintptr_t g_next = 0x5A000;

HACCEL add_table(std::vector<ACCEL> entries) {
    std::lock_guard g(g_lock);
    // The counter only moves forward, starting at 0x5A004, so the handle of a destroyed table is
    // not given to the next one.
    const uintptr_t id = g_next += 4;
    g_tables.emplace(id, std::move(entries));
    return reinterpret_cast<HACCEL>(id);
}

bool copy_table(HACCEL table, std::vector<ACCEL>& out) {
    std::lock_guard g(g_lock);
    auto it = g_tables.find(reinterpret_cast<uintptr_t>(table));
    if (it == g_tables.end()) return false;
    out = it->second;
    return true;
}

}  // namespace

namespace kestrova::afx {

bool parse_accelerators(const BYTE* data, size_t size, std::vector<ACCEL>& out) {
    out.clear();
    // A trailing piece shorter than 8 bytes is not read. Flags of 0x89 give fVirt 0x09, a virtual
    // key with control, and the 0x80 bit ends the table. On a false return, out still holds the
    // entries read so far.
    for (size_t at = 0; at + 8 <= size; at += 8) {
        WORD flags, key, cmd;
        std::memcpy(&flags, data + at, 2);
        std::memcpy(&key, data + at + 2, 2);
        std::memcpy(&cmd, data + at + 4, 2);
        out.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), key, cmd});
        if (flags & 0x80) return true;
    }
    // No entry marked last: the table was cut short.
    return false;
}

}  // namespace kestrova::afx

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
    if (entries == nullptr || count <= 0) return nullptr;
    return add_table(std::vector<ACCEL>(entries, entries + count));
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR table_name) {
    HRSRC r = FindResourceA(instance, table_name, RT_ACCELERATOR);
    if (r == nullptr) return nullptr;
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, r)));
    std::vector<ACCEL> entries;
    if (bytes == nullptr || !kestrova::afx::parse_accelerators(bytes, SizeofResource(instance, r), entries))
        return nullptr;
    return add_table(std::move(entries));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    std::lock_guard g(g_lock);
    return g_tables.erase(reinterpret_cast<uintptr_t>(table)) ? TRUE : FALSE;
}

int CopyAcceleratorTableA(HACCEL table, LPACCEL out, int count) {
    std::vector<ACCEL> entries;
    if (!copy_table(table, entries)) return 0;
    // A null buffer asks for the number of entries, so a caller can size its array first.
    if (out == nullptr) return static_cast<int>(entries.size());
    const int n = std::min<int>(count, static_cast<int>(entries.size()));
    for (int i = 0; i < n; ++i) out[i] = entries[static_cast<size_t>(i)];
    return n;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
    if (hwnd == nullptr || msg == nullptr) return 0;
    const bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    const bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!key && !chr) return 0;
    std::vector<ACCEL> entries;
    if (!copy_table(table, entries)) return 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR || GetKeyState(VK_MENU) < 0;
    for (const ACCEL& a : entries) {
        if (a.fVirt & FVIRTKEY) {
            if (!key || a.key != static_cast<WORD>(msg->wParam)) continue;
            // Modifiers must match exactly in both directions: with control and shift held, an
            // entry flagged FCONTROL alone is passed over.
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control ||
                ((a.fVirt & FALT) != 0) != alt)
                continue;
        } else {
            // A character entry ("^D" is character 4) with alt only when flagged.
            if (!chr || a.key != static_cast<WORD>(msg->wParam) || ((a.fVirt & FALT) != 0) != alt) continue;
        }
        // The first matching entry wins. The command is handled before this returns, and its
        // handler may destroy the table because the loop runs over a copy.
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
