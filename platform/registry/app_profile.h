#pragma once
// The application framework's profile calls over the registry: once
// set_registry_key() has named the company, sections are keys under
// HKEY_CURRENT_USER\Software\<company>\<profile app name>\<section>.
//
// Before set_registry_key() (or without an app name) reads give their
// defaults and writes fail. Reads never create keys, so looking for a setting
// cannot make a missing section (or version key) appear.
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova {

// SetRegistryKey(company).
void set_registry_key(const char* company);
// The profile name (the framework's m_pszProfileName, by default the app name).
void set_profile_app_name(const char* app_name);
// "Software\<company>\<app>", or "" while no registry key is set.
std::string profile_app_key_path();

// GetProfileInt: a REG_DWORD value; `default_value` when missing or not a DWORD.
UINT profile_get_int(const char* section, const char* entry, int default_value);
// GetProfileString: a REG_SZ (or REG_EXPAND_SZ, unexpanded) value up to its
// first NUL; `default_value` (null: "") when missing or of another type.
std::string profile_get_string(const char* section, const char* entry, const char* default_value);
// GetProfileBinary: a REG_BINARY value; false (and `data` emptied) when missing.
bool profile_get_binary(const char* section, const char* entry, std::vector<BYTE>& data);

// WriteProfileInt: REG_DWORD, creating the section's keys.
bool profile_write_int(const char* section, const char* entry, int value);
// WriteProfileString: REG_SZ with its NUL; a null `value` deletes the entry,
// a null `entry` deletes the section key (refused while it has sub-keys).
bool profile_write_string(const char* section, const char* entry, const char* value);
// WriteProfileBinary: REG_BINARY.
bool profile_write_binary(const char* section, const char* entry, const BYTE* data, UINT bytes);

}  // namespace kestrova
