#pragma once
// Resources of a module: the program's own (module NULL) or a resource
// library's, found by type, name and language, and the string tables,
// bitmaps, cursors and version information built on them.
#include <optional>
#include <string>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"
#include "platform/resources/language_ids.h"
#include "platform/resources/library.h"

using HRSRC = struct HRSRC__*;

// Standard resource types.
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_FONTDIR MAKEINTRESOURCEA(7)
#define RT_FONT MAKEINTRESOURCEA(8)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEA(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)

// Languages.
#define MAKELANGID(p, s) (static_cast<LANGID>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(l) (static_cast<WORD>(l) & 0x3ff)
#define SUBLANGID(l) (static_cast<WORD>(l) >> 10)

// Finds a resource. Type and name are MAKEINTRESOURCE ids, names (any case)
// or "#123" for id 123. FindResourceExA takes the language asked, else the
// neutral one, else the first present; FindResourceA asks so for the
// resource language (as Windows asks for the thread's user-interface
// language), neutral until one is set, and takes another sublanguage of it
// before the neutral one (French of Canada asking, French of France held).
// NULL with ERROR_RESOURCE_TYPE_NOT_FOUND / _NAME_NOT_FOUND.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
// The resource's bytes stay where they are as long as the module is loaded
// (the program's: always), 4-byte aligned.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL loaded);

// Text `id` of the module's string tables in the ANSI code page (CP_ACP):
// at most buffer_max - 1 bytes and a NUL (a double-byte character is never
// cut in half); returns the bytes written, 0 when absent or empty.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int buffer_max);
// The same in UTF-16. buffer_max 0 stores a read-only pointer to the text
// itself (not NUL-terminated) in *buffer and returns its length.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int buffer_max);

inline HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) { return FindResourceA(module, name, type); }
inline HRSRC FindResourceEx(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    return FindResourceExA(module, type, name, language);
}
inline int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int buffer_max) {
    return LoadStringA(module, id, buffer, buffer_max);
}

// Version information (RT_VERSION 1 of a module file).
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// The size GetFileVersionInfoA needs for the file's version resource, 0
// when it has none. The program's own executable (its path, its name, or
// any path ending in it) answers with the version built into the program.
DWORD GetFileVersionInfoSizeA(LPCSTR file_name, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR file_name, DWORD handle, DWORD length, LPVOID data);
// Queries a block from GetFileVersionInfoA: "\\" (VS_FIXEDFILEINFO),
// "\\VarFileInfo\\Translation" (language and code page pairs) and
// "\\StringFileInfo\\040904E4\\ProductVersion" (ANSI text, NUL included
// in *length as Windows counts it).
BOOL VerQueryValueA(LPCVOID block, LPCSTR sub_block, LPVOID* buffer, PUINT length);

inline DWORD GetFileVersionInfoSize(LPCSTR file_name, LPDWORD handle) { return GetFileVersionInfoSizeA(file_name, handle); }
inline BOOL GetFileVersionInfo(LPCSTR file_name, DWORD handle, DWORD length, LPVOID data) {
    return GetFileVersionInfoA(file_name, handle, length, data);
}
inline BOOL VerQueryValue(LPCVOID block, LPCSTR sub_block, LPVOID* buffer, PUINT length) {
    return VerQueryValueA(block, sub_block, buffer, length);
}

namespace kestrova {

// The language FindResourceA asks for, for the whole process (the program
// sets it to its interface language); neutral at first.
void set_resource_language(LANGID language);
LANGID resource_language();
// The language of a module's string tables (of its first block), neutral
// when it has none.
LANGID module_language(HMODULE module);

// Text `id` converted to `code_page` rather than the ANSI code page: the
// interface-language library's code page may differ from the system's.
// nullopt when its block or entry is absent; an empty entry of a present
// block gives "" (the interface texts tell the two apart; LoadString cannot).
std::optional<std::string> load_string_cp(HMODULE module, UINT id, UINT code_page);

// CString::LoadString's host over the current resource module's string
// tables; start-up installs it with SetStringHost(&resource_string_host()).
StringHost& resource_string_host();

// A bitmap resource as a packed DIB: BITMAPINFOHEADER, colour table and
// bits, without the file header. Name as for FindResource (an id or
// "OK"). Empty when missing or too short to be a DIB.
std::vector<uint8_t> find_bitmap_resource(HMODULE module, LPCSTR name);

// One cursor picture of a cursor group: its hot spot and the picture (a
// BITMAPINFOHEADER of double height, colour table, XOR then AND mask).
struct CursorResource {
    WORD hotspot_x = 0;
    WORD hotspot_y = 0;
    int width = 0;
    int height = 0;  // of the cursor, half the DIB's height
    std::vector<uint8_t> dib;
};
// The group cursor `name` (RT_GROUP_CURSOR), taking its first picture.
std::optional<CursorResource> find_cursor_resource(HMODULE module, LPCSTR name);

// One picture of an icon group (RT_GROUP_ICON): the one `size` pixels
// wide, else the group's first. The DIB is as for a cursor picture.
struct IconResource {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> dib;
};
std::optional<IconResource> find_icon_resource(HMODULE module, LPCSTR name, int size);

}  // namespace kestrova
