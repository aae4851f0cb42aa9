#pragma once
// Lower case of a text in a given code page, as the C runtime's multibyte
// lower case does under a locale of that code page.
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

// The lower-case form of one UTF-16 character by the simple Unicode case
// mapping of the scripts the course code pages hold (Latin, Greek,
// Cyrillic); any other character unchanged.
WCHAR ToLowerWide(WCHAR c);

// Lowers text in place in code page codePage. 1252 goes byte by byte through
// ToLower1252; another single-byte code page through its UTF-16 form, a byte
// whose lower form the code page lacks staying as it is; a double-byte code
// page (or UTF-8, or one this system cannot convert) lowers the ASCII
// letters only and never touches the trail byte of a double-byte character.
void LowerInCodePage(CString& text, UINT codePage);
