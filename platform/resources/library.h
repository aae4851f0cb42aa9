#pragma once
// Modules as the program knows them: LoadLibrary, GetProcAddress and
// GetModuleHandle. A file on disk is only ever a resource library (a PE file
// read as data, never executed); code comes from modules this layer provides
// itself, registered under their DLL names.
#include <string>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"

// LoadLibraryEx flags. Every file is loaded as data whatever the flags say,
// so they are accepted and otherwise change nothing.
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u

// A resource name or procedure name that is really a 16-bit number.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA

// Loads a module: one of ours registered under that DLL name, else a PE
// resource library found as Windows would (a path as given; a bare name in
// the program folder, then the current folder). Fails with
// ERROR_MOD_NOT_FOUND, or ERROR_BAD_EXE_FORMAT for a damaged file (see
// kestrova::last_load_error for the reason). Each load adds a reference.
HMODULE LoadLibraryA(LPCSTR file_name);
HMODULE LoadLibraryExA(LPCSTR file_name, HANDLE reserved, DWORD flags);
// Drops one reference; the module goes away with the last one. The program's
// own module is never freed.
BOOL FreeLibrary(HMODULE module);
// The module already loaded under that name (with or without ".dll"), without
// adding a reference; NULL names the program itself.
HMODULE GetModuleHandleA(LPCSTR module_name);
// An entry of one of our modules, by name or by ordinal (MAKEINTRESOURCE).
// Resource libraries export nothing: NULL with ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name);

// The names the program's sources use (functions, not macros, so that
// members of the same name elsewhere are left alone).
inline HMODULE LoadLibrary(LPCSTR file_name) { return LoadLibraryA(file_name); }
inline HMODULE LoadLibraryEx(LPCSTR file_name, HANDLE reserved, DWORD flags) {
    return LoadLibraryExA(file_name, reserved, flags);
}
inline HMODULE GetModuleHandle(LPCSTR module_name) { return GetModuleHandleA(module_name); }

namespace kestrova {

// The module the framework takes resources from (AfxGetResourceHandle): the
// interface-language library once start-up sets it, the program before.
void set_resource_module(HMODULE module);
HMODULE resource_module();

// The reason the calling thread's last failed LoadLibrary gave, in words a
// message box can show ("ANG40.LAN: resource directory loops back on itself").
std::string last_load_error();

using ProcsByName = std::vector<std::pair<std::string, FARPROC>>;
using ProcsByOrdinal = std::vector<std::pair<WORD, FARPROC>>;

// Makes one of our own modules loadable under a DLL name (case-insensitive,
// ".dll" optional): "asrapi.dll", the dictionaries, "HookMsKb.dll", ...
// Registering a name again replaces its entries.
void register_builtin_module(const char* dll_name, ProcsByName by_name, ProcsByOrdinal by_ordinal = {});
// Removes the name; handles still loaded keep working until freed.
void unregister_builtin_module(const char* dll_name);

}  // namespace kestrova
