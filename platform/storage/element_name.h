#pragma once
// Element names as the compound-file format orders them: a shorter name
// comes first; names of one length compare by their upper-cased UTF-16 code
// units. Equality under that order is the case-insensitive match of lookups.
#include <string>

#include "platform/base/win_types.h"

namespace kestrova::storage {

inline constexpr size_t kMaxNameLength = 31;

char16_t upper_name_char(char16_t c);
// < 0, 0 or > 0 in the format's order.
int compare_names(const std::u16string& a, const std::u16string& b);
inline bool same_name(const std::u16string& a, const std::u16string& b) { return compare_names(a, b) == 0; }
// 1..31 code units, none of '/', '\\', ':', '!' (reserved by the format's users).
bool valid_name(const std::u16string& name);
// A NUL-terminated wide name, or nullopt-like empty result with ok = false.
bool name_from_wide(const WCHAR* wide, std::u16string& out);

// The one rule for the name field of a directory entry (64 bytes of UTF-16
// and a 16-bit byte length after them), shared by reading and writing so
// that what is listed can be opened and is written back as it was read: at
// most kMaxNameLength code units, ending at the first NUL or where the
// length says, whichever comes first.
inline constexpr size_t kNameFieldBytes = 64;
std::u16string read_entry_name(const BYTE* entry);
// Writes the field and its length (the name cut to kMaxNameLength units).
void write_entry_name(BYTE* entry, const std::u16string& name);

}  // namespace kestrova::storage
